/*
 * Starts staged programs as child processes pointed at a test installation through ZOLT_HOME,
 * talks to a running zoltsvc over uDi channels, and waits on conditions. waitUntil and spin
 * underlie the waiting: they process Qt events between checks instead of sleeping outright, so
 * queued signals such as MessageArrived can reach the lambdas the checks read. The service helpers
 * combine channel messages with these waits and with the single-instance probe.
 */
#include "tests/support/Programs.h"

#include "common/ChannelMessage.h"
#include "platform/channel/uDi.h"
#include "platform/svcmgr/SingleInstance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

namespace zolt::test {

using namespace std::chrono_literals;

namespace {

// extra is inserted after ZOLT_HOME, so it can even override it. The result of waitForStarted is
// ignored: a failed start leaves the process NotRunning for the caller to see.
std::unique_ptr<QProcess> launch(const QString& program, const QStringList& args, const QString& home,
                                 const QProcessEnvironment& extra) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZOLT_HOME"), home);
    env.insert(extra);
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->start(program, args);
    process->waitForStarted(5000);
    return process;
}

} // namespace

QString programPath(const QString& name) {
    return QStringLiteral(ZOLT_STAGE_DIR "/") + name;
}

std::unique_ptr<QProcess> startProgram(const QString& name, const QStringList& args, const QString& home) {
    return launch(programPath(name), args, home, {});
}

std::unique_ptr<QProcess> startService(const QString& home, const QProcessEnvironment& extra,
                                       const QStringList& launcher) {
    // With a launcher, the launcher's own arguments come first and the service with -gc follows,
    // as in "prlimit --nofile=64 .../zoltsvc -gc".
    const QStringList program{programPath(QStringLiteral("zoltsvc")), QStringLiteral("-gc")};
    if (launcher.isEmpty())
        return launch(program[0], program.mid(1), home, extra);
    return launch(launcher[0], launcher.mid(1) + program, home, extra);
}

bool waitForLineEngine(std::chrono::milliseconds limit) {
    uDi progress;
    uDi command;
    if (!progress.Connect(kChannelCallProgress) || !command.Connect(kChannelLineCommand))
        return false;
    bool greeted = false;
    // Captured by reference, greeted stays true once any LineStatus message has arrived.
    QObject::connect(&progress, &uDi::MessageArrived, [&](const QString& text) {
        greeted = greeted || text.startsWith(QStringLiteral("LineStatus"));
    });
    return waitUntil(
        [&] {
            if (greeted)
                return true;
            // HELLO is sent again on every check, about every 100 ms, since one sent before the
            // engine bound its channel is lost.
            command.Send(QStringLiteral("HELLO"));
            spin(100ms);
            return greeted;
        },
        limit);
}

void stopService(QProcess& service) {
    if (service.state() == QProcess::NotRunning)
        return;
    uDi process;
    if (process.Connect(kChannelProcessControl))
        process.Send(QStringLiteral("UNLOAD"));
    // The wait runs even when the channel could not be reached, so a service that never got UNLOAD
    // is killed after ten seconds.
    finishOrKill(service);
}

void finishOrKill(QProcess& process) {
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

bool programRuns(const QString& name) {
    // The probe tries to take the single-instance lock; failing to be first means another process
    // holds it.
    svcmgr::SingleInstance probe(name);
    return !probe.isFirst();
}

bool serviceRuns() {
    return programRuns(QStringLiteral("zoltsvc"));
}

bool processGone(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    // The state letter follows the last ')' and a blank, because the command name in parentheses
    // may itself hold ')'. For example, "1234 (a) b) Z 1" gives Z.
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || line.mid(close + 2, 1) == "Z";
}

bool unloadService(std::chrono::milliseconds limit) {
    return waitUntil(
        [] {
            if (!serviceRuns())
                return true;
            uDi process;
            if (process.Connect(kChannelProcessControl))
                process.Send(QStringLiteral("UNLOAD"));
            spin(200ms);
            return !serviceRuns();
        },
        limit);
}

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        // After the limit, done() is asked once more, so a condition that became true during the
        // last pause still counts.
        if (timer.elapsed() > limit.count())
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

void spin(std::chrono::milliseconds time) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < time.count()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
}

} // namespace zolt::test
