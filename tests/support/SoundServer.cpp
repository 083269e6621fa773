/*
 * Runs a private pulseaudio daemon for tests and records what its null sinks play. start()
 * launches the daemon with HOME and its runtime folder in a temporary directory. It loads a
 * unix-socket protocol module, one null sink per Sink and any extra modules, and waits for the
 * socket file. It then sets PULSE_SERVER and HOME for this process and polls pactl until every
 * requested module is listed. MonitorRecorder runs parec on a sink's monitor into a raw file and
 * returns once the server lists its stream; stop() ends parec and reads the file back through
 * recordedSamples.
 */
#include "tests/support/SoundServer.h"

#include "tests/support/Programs.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <chrono>
#include <csignal>
#include <cstring>
#include <sys/prctl.h>

namespace zolt::test {

using namespace std::chrono_literals;

// A server that never started or has already exited is left alone; otherwise it gets three seconds
// to end on SIGTERM before it is killed.
SoundServer::~SoundServer() {
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate();
    if (!process_.waitForFinished(3000))
        process_.kill();
    // Gives the killed process one more second to be reaped.
    process_.waitForFinished(1000);
}

bool SoundServer::start(const QList<Sink>& sinks, const QStringList& extraModules) {
    // Failing here, before any process starts or any variable changes, leaves this process as it
    // was; why() carries the reason.
    const QString pulseaudio = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (pulseaudio.isEmpty()) {
        why_ = QStringLiteral("pulseaudio is not installed");
        return false;
    }
    if (!dir_.isValid()) {
        why_ = QStringLiteral("no temporary folder for the sound server");
        return false;
    }
    const QString socket = dir_.filePath(QStringLiteral("pulse.sock"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // These entries change only the daemon's environment, so its own configuration and runtime
    // files stay in the temporary folder.
    env.insert(QStringLiteral("HOME"), dir_.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.path());
    process_.setProcessEnvironment(env);
    // The daemon's stderr reaches the test's stderr, so a failed start shows pulseaudio's own
    // error lines.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A test binary that is killed does not leave its server running.
    process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // -n skips the default configuration script, so the only modules are those given with -L.
    // --daemonize=no keeps the daemon as this QProcess's child so it can be terminated.
    // --exit-idle-time=-1 keeps it alive between clients, and auth-anonymous lets clients connect
    // without a cookie.
    QStringList args{QStringLiteral("-n"),
                     QStringLiteral("--daemonize=no"),
                     QStringLiteral("--use-pid-file=no"),
                     QStringLiteral("--exit-idle-time=-1"),
                     QStringLiteral("--disable-shm=yes"),
                     QStringLiteral("--log-level=error"),
                     QStringLiteral("-L"),
                     QStringLiteral("module-native-protocol-unix socket=%1 auth-anonymous=1").arg(socket)};
    for (const Sink& sink : sinks) {
        // A Sink {"out", "Speaker"} gives "module-null-sink sink_name=out
        // sink_properties=device.description=Speaker"; with no description only sink_name is set.
        QString module = QStringLiteral("module-null-sink sink_name=") + sink.name;
        if (!sink.description.isEmpty())
            module += QStringLiteral(" sink_properties=device.description=") + sink.description;
        args << QStringLiteral("-L") << module;
    }
    for (const QString& module : extraModules)
        args << QStringLiteral("-L") << module;
    process_.start(pulseaudio, args);
    // waitForStarted only says the binary ran; the socket file appears once the protocol module
    // has loaded.
    if (!process_.waitForStarted(5000) || !waitUntil([&] { return QFile::exists(socket); }, 10s)) {
        why_ = QStringLiteral("pulseaudio did not start");
        return false;
    }
    // Set only after the socket exists, so this process's clients, pactl and parec included, reach
    // the private server.
    qputenv("PULSE_SERVER", ("unix:" + socket).toUtf8());
    // Clients keep their cookies and settings out of the real home folder.
    qputenv("HOME", dir_.path().toUtf8());
    // The socket comes with the first module; the sinks follow. Qt looks at
    // the devices once, so it must not come before them.
    QStringList modules;
    // Takes the first word after each -L, the module name, keeping duplicates: for two sinks and
    // no extras the list is {module-native-protocol-unix, module-null-sink, module-null-sink}.
    for (int i = 0; i + 1 < args.size(); ++i) {
        if (args.at(i) == QStringLiteral("-L"))
            modules << args.at(i + 1).section(QLatin1Char(' '), 0, 0);
    }
    // A false from modulesLoaded while the server is still loading is simply retried, for up to
    // thirty seconds.
    if (!waitUntil([&] { return modulesLoaded(modules); }, 30s)) {
        why_ = QStringLiteral("pulseaudio did not load its modules");
        return false;
    }
    return true;
}

// Every module of the list (a name as often as it is listed) is loaded.
bool SoundServer::modulesLoaded(const QStringList& modules) {
    // pactl finds the server through PULSE_SERVER, so this only works after start() has set it.
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"),
                {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("modules")});
    if (!pactl.waitForFinished(5000) || pactl.exitCode() != 0)
        return false;
    QStringList loaded;
    // Each line is tab-separated with the module name second; the trailing empty line gives an
    // empty name that matches nothing requested.
    for (const QByteArray& line : pactl.readAllStandardOutput().split('\n'))
        loaded << QString::fromUtf8(line.split('\t').value(1));
    for (const QString& name : modules) {
        // Counted per name: with two sinks requested and one null sink loaded, 1 < 2 and the check
        // fails.
        if (loaded.count(name) < modules.count(name))
            return false;
    }
    return true;
}

// parec writes raw signed 16-bit mono at the given rate straight into file. If it does not start
// within five seconds the constructor returns without waiting, and stop() yields whatever the file
// holds.
MonitorRecorder::MonitorRecorder(const QString& sink, const QString& file, int rate) : file_(file) {
    process_.setStandardOutputFile(file);
    process_.start(QStringLiteral("parec"), {QStringLiteral("--device=%1.monitor").arg(sink),
                                             QStringLiteral("--format=s16le"), QStringLiteral("--channels=1"),
                                             QStringLiteral("--rate=%1").arg(rate), QStringLiteral("--raw")});
    if (process_.waitForStarted(5000))
        waitAttached();
}

// The server lists parec's stream once it records: what plays from then on
// is heard. On a busy machine that can take well over the moment a fixed
// pause would give it.
void MonitorRecorder::waitAttached() {
    // Matches parec's own stream by its process id in the property listing, so other recorders on
    // the same server do not count.
    const QByteArray mine = "application.process.id = \"" + QByteArray::number(process_.processId()) + '"';
    waitUntil(
        [&] {
            QProcess pactl;
            pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("source-outputs")});
            return pactl.waitForFinished(5000) && pactl.readAllStandardOutput().contains(mine);
        },
        20s);
}

bool MonitorRecorder::available() {
    return !QStandardPaths::findExecutable(QStringLiteral("parec")).isEmpty();
}

QVector<qint16> MonitorRecorder::stop() {
    // terminate() lets parec end and close its output file; the file is read whether or not parec
    // ended within five seconds.
    process_.terminate();
    process_.waitForFinished(5000);
    return recordedSamples(file_);
}

// Copies the bytes as they are, two per sample, and drops an odd last byte: 5 bytes give 2
// samples. memcpy is skipped for an empty vector.
QVector<qint16> recordedSamples(const QString& file) {
    QFile f(file);
    QVector<qint16> samples;
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray raw = f.readAll();
        samples.resize(raw.size() / 2);
        if (!samples.isEmpty())
            std::memcpy(samples.data(), raw.constData(), size_t(samples.size()) * 2);
    }
    return samples;
}

std::unique_ptr<SoundServer> SoundServer::startForTests(const QList<Sink>& sinks) {
    auto server = std::make_unique<SoundServer>();
    // parec is checked first, so no daemon starts when it is missing; after a failed start the
    // server is destroyed here, and its why() text with it.
    if (!MonitorRecorder::available() || !server->start(sinks))
        return nullptr;
    return server;
}

} // namespace zolt::test
