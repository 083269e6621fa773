/*
 * Runs the outside SIP peers that the line tests call against, and finds the loopback ports they
 * need. freePort and bindUnusedPort retry, because a port seen as unused can be taken by a test
 * running alongside. Baresip writes config, accounts and contacts files into its own directory,
 * starts the program on them, then connects to its TCP control port. Commands and events travel as
 * JSON in netstrings and are parsed by readControl into events_ and responses_, which command,
 * hasEvent and waitEvent poll. Sipp writes its scenario file when constructed, and start and
 * waitExit launch it again on new ports when it exits with kBindFailed before sending anything.
 */
#include "SipPeers.h"

#include "LineTestSupport.h"
#include "tests/support/Ports.h"
#include "tests/support/Programs.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTcpServer>
#include <QUdpSocket>

namespace zolt::test {

using namespace std::chrono_literals;

quint16 freePort() {
    // Tries up to 50 candidates from unusedPort. A port counts only if UDP on it, UDP on port + 1
    // and TCP on it all bind on loopback, and 0 comes back when every attempt fails. The probe
    // sockets close at the end of each pass, so the port is free for the caller but not reserved.
    for (int attempt = 0; attempt < 50; ++attempt) {
        const quint16 port = unusedPort();
        // The port after it is kept free too: RTP and control sockets come in pairs.
        QUdpSocket udp;
        QUdpSocket next;
        QTcpServer tcp;
        // port < 65535 keeps port + 1 inside the quint16 range.
        if (port < 65535 && udp.bind(QHostAddress::LocalHost, port) &&
            next.bind(QHostAddress::LocalHost, port + 1) && tcp.listen(QHostAddress::LocalHost, port))
            return port;
    }
    return 0;
}

bool bindUnusedPort(QUdpSocket& socket, const QHostAddress& address) {
    // A port found unused can be taken before it is bound: another one then.
    for (int attempt = 0; attempt < 20; ++attempt) {
        // Each attempt asks unusedPort for a new number; after 20 failures the socket stays
        // unbound and false comes back.
        if (socket.bind(address, unusedPort()))
            return true;
    }
    return false;
}

namespace {

// Looks without binding, so the look never takes the port itself.
bool udpPortBound(quint16 port) {
    QFile table(QStringLiteral("/proc/net/udp"));
    // If the kernel table cannot be read the port counts as bound, which ends Sipp::start's wait
    // at once instead of after its full limit.
    if (!table.open(QIODevice::ReadOnly))
        return true;
    // The table shows each local port as four upper-case hex digits after a colon: port 5060
    // becomes ":13C4 ", and the trailing space anchors the match to the end of the field.
    const QByteArray local = ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0') + ' ';
    for (const QByteArray& line : table.readAll().split('\n')) {
        // "  sl  local_address rem_address ...": the local address is the second field.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 1 && (fields[1] + ' ').endsWith(local))
            return true;
    }
    return false;
}

bool writeText(const QString& path, const QByteArray& text) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

QByteArray netstring(const QByteArray& payload) {
    // Frames a payload as length, colon, payload, comma: "{}" becomes "2:{},".
    return QByteArray::number(payload.size()) + ':' + payload + ',';
}

} // namespace

Baresip::Baresip(const Options& options) : options_(options) {}

Baresip::~Baresip() {
    stop();
}

QString Baresip::uri() const {
    return QStringLiteral("sip:%1@127.0.0.1:%2").arg(options_.user).arg(sipPort_);
}

bool Baresip::start() {
    // A port found free can be taken by a test running beside this one before
    // baresip binds it: start again on other ports.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (startOnce())
            return true;
        // stop ends any half-started process and aborts the control socket; the resets drop both,
        // so the next attempt builds new ones.
        stop();
        control_.reset();
        process_.reset();
    }
    return false;
}

bool Baresip::startOnce() {
    // Without a valid dir_ there is nowhere to write the program's files.
    if (!dir_.isValid())
        return false;
    output_.clear();
    sipPort_ = freePort();
    controlPort_ = freePort();
    // Two freePort calls can return the same number, and the SIP and control ports must differ.
    if (!sipPort_ || !controlPort_ || sipPort_ == controlPort_)
        return false;
    QString say = options_.sayWave;
    if (say.isEmpty()) {
        // A long stretch of near silence: the peer's source never runs dry in a test.
        say = dir_.filePath(QStringLiteral("quiet.wav"));
        // 8000 × 120 zero samples is two minutes at 8 kHz.
        if (!writeWave(say, QVector<qint16>(8000 * 120, 0)))
            return false;
    }
    // Its audio ports too stay below the system's own range.
    const std::pair<quint16, quint16> rtpPorts = unusedPortRange();
    // Each tab-separated line is one setting. snd_path is dir_, the same directory that heard()
    // later searches, and rtp_ports limits the peer's media to the range from unusedPortRange.
    const QByteArray config = QStringLiteral("poll_method\tepoll\n"
                                             "sip_listen\t127.0.0.1:%1\n"
                                             "audio_player\taubridge,nil\n"
                                             "audio_source\taufile,%2\n"
                                             "audio_alert\taubridge,nil\n"
                                             "module_path\t/usr/lib/baresip/modules\n"
                                             "module\tg711.so\n"
                                             "module\taufile.so\n"
                                             "module\taubridge.so\n"
                                             "module\tsndfile.so\n"
                                             "module_app\taccount.so\n"
                                             "module_app\tmenu.so\n"
                                             "module_app\tctrl_tcp.so\n"
                                             "ctrl_tcp_listen\t127.0.0.1:%3\n"
                                             "snd_path\t%4\n"
                                             "rtp_ports\t%5-%6\n")
                                  .arg(sipPort_)
                                  .arg(say)
                                  .arg(controlPort_)
                                  .arg(dir_.path())
                                  .arg(rtpPorts.first)
                                  .arg(rtpPorts.second)
                                  .toUtf8();
    QByteArray account = QStringLiteral("<sip:%1@127.0.0.1>;regint=0").arg(options_.user).toUtf8();
    // With autoAnswer the account gets answermode=auto, so the peer picks up incoming calls
    // itself.
    if (options_.autoAnswer)
        account += ";answermode=auto";
    if (!writeText(dir_.filePath(QStringLiteral("config")), config) ||
        !writeText(dir_.filePath(QStringLiteral("accounts")), account + '\n') ||
        !writeText(dir_.filePath(QStringLiteral("contacts")), {}))
        return false;

    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::MergedChannels);
    // Output and errors are merged into output_, which failure messages show and which is checked
    // below for a bind failure.
    QObject::connect(process_.get(), &QProcess::readyRead, process_.get(),
                     [this] { output_ += QString::fromUtf8(process_->readAll()); });
    process_->start(QStringLiteral("baresip"), {QStringLiteral("-f"), dir_.path()});
    if (!process_->waitForStarted(5000))
        return false;
    // The control socket is there once the program is ready.
    control_ = std::make_unique<QTcpSocket>();
    QObject::connect(control_.get(), &QTcpSocket::readyRead, control_.get(), [this] { readControl(); });
    // Polls for up to 15 s and reconnects whenever the socket falls back to unconnected because
    // the program is not listening yet. Success also needs the output to show no "Address already
    // in use", otherwise start() tries again on other ports.
    return waitUntil(
               [&] {
                   if (control_->state() == QAbstractSocket::ConnectedState)
                       return true;
                   if (control_->state() == QAbstractSocket::UnconnectedState)
                       control_->connectToHost(QHostAddress::LocalHost, controlPort_);
                   spin(50ms);
                   return control_->state() == QAbstractSocket::ConnectedState;
               },
               15s) &&
           !output_.contains(QStringLiteral("Address already in use"));
}

void Baresip::readControl() {
    // Parses as many whole netstrings as pending_ holds. For "12:{...}," it takes the 12 bytes
    // after the colon and removes them with the two length digits, the colon and the comma. A
    // partial message waits for the next read, and an unreadable length discards everything
    // buffered.
    pending_ += control_->readAll();
    for (;;) {
        const qsizetype colon = pending_.indexOf(':');
        if (colon < 0)
            return;
        bool ok = false;
        const qsizetype length = pending_.left(colon).toLongLong(&ok);
        if (!ok || length < 0) {
            pending_.clear();
            return;
        }
        if (pending_.size() < colon + 1 + length + 1)
            return;
        const QJsonObject object = QJsonDocument::fromJson(pending_.mid(colon + 1, length)).object();
        pending_.remove(0, colon + 1 + length + 1);
        // Objects flagged event go to events_ and those flagged response go to responses_;
        // anything else is dropped.
        if (object.value(QStringLiteral("event")).toBool())
            events_.push_back(object);
        else if (object.value(QStringLiteral("response")).toBool())
            responses_.push_back(object);
    }
}

bool Baresip::command(const QString& name, const QString& params) {
    if (!control_)
        return false;
    // Each command gets a new token, and the response carrying that token decides the result.
    // After up to 10 s, no response, a response with ok false, or no control socket all give
    // false.
    const QString token = QString::number(++token_);
    QJsonObject object{{QStringLiteral("command"), name}, {QStringLiteral("token"), token}};
    if (!params.isEmpty())
        object.insert(QStringLiteral("params"), params);
    control_->write(netstring(QJsonDocument(object).toJson(QJsonDocument::Compact)));
    control_->flush();
    bool ok = false;
    waitUntil(
        [&] {
            for (const QJsonObject& r : responses_) {
                if (r.value(QStringLiteral("token")).toString() == token) {
                    ok = r.value(QStringLiteral("ok")).toBool();
                    return true;
                }
            }
            return false;
        },
        10s);
    return ok;
}

bool Baresip::hasEvent(const QString& type) const {
    // events_ keeps every event since the start, so an event from an earlier call in the same test
    // also counts.
    for (const QJsonObject& e : events_) {
        if (e.value(QStringLiteral("type")).toString() == type)
            return true;
    }
    return false;
}

QStringList Baresip::eventTypes() const {
    QStringList types;
    for (const QJsonObject& e : events_)
        types << e.value(QStringLiteral("type")).toString();
    return types;
}

bool Baresip::waitEvent(const QString& type, std::chrono::milliseconds limit) {
    return waitUntil([&] { return hasEvent(type); }, limit);
}

QVector<qint16> Baresip::heard() const {
    // The sound filter dumps what the peer decoded from the line as
    // dump-<call>-dec.wav.
    const QStringList files =
        QDir(dir_.path()).entryList({QStringLiteral("dump-*-dec.wav")}, QDir::Files, QDir::Time);
    if (files.isEmpty())
        return {};
    const WaveData data = readWave(dir_.filePath(files.first()));
    return data.rate == 8000 && data.channels == 1 ? data.samples : QVector<qint16>();
}

void Baresip::stop() {
    // The control socket is aborted first; the program is then asked to terminate and is killed if
    // it has not finished after 5 s.
    if (control_)
        control_->abort();
    if (process_ && process_->state() != QProcess::NotRunning) {
        process_->terminate();
        if (!process_->waitForFinished(5000)) {
            process_->kill();
            process_->waitForFinished(3000);
        }
    }
}

Sipp::Sipp(const QString& scenario, const QString& target, const QStringList& extra)
    : target_(target), extra_(extra) {
    // The scenario is written once; every later startOnce reuses the same file.
    if (dir_.isValid())
        writeText(dir_.filePath(QStringLiteral("scenario.xml")), scenario.toUtf8());
}

Sipp::~Sipp() {
    // A SIPp still running is killed outright, with no request to terminate first.
    if (process_ && process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished(3000);
    }
}

// A port found free can be taken by a test running beside this one before
// SIPp binds it; SIPp then ends at once with kBindFailed, having sent nothing,
// and starts again on other ports.
bool Sipp::start() {
    for (int attempt = 0; attempt < 3; ++attempt) {
        // A failed launch ends start at once; only an exit with kBindFailed leads to another try,
        // up to three launches.
        if (!startOnce())
            return false;
        // Bound once its SIP port shows among the bound ones, unless it ended meanwhile.
        waitUntil([&] { return process_->state() == QProcess::NotRunning || udpPortBound(port_); }, 10s);
        // Started if it is running, or if it ended for a reason other than kBindFailed; waitExit
        // then reports that exit code.
        if (process_->state() == QProcess::Running || process_->exitCode() != kBindFailed)
            return true;
    }
    return false;
}

bool Sipp::startOnce() {
    port_ = freePort();
    quint16 media = freePort();
    // SIPp binds its media port and the one two above it (audio and video):
    // both stay clear of the SIP port and the one after it.
    while (media != 0 && media + 3 >= port_ && media <= port_ + 1)
        media = freePort();
    if (!dir_.isValid() || !port_ || !media)
        return false;
    // The log is removed so messages() shows only this run; waitExit relies on that to tell
    // whether anything was sent.
    QFile::remove(dir_.filePath(QStringLiteral("messages.log")));
    process_ = std::make_unique<QProcess>();
    process_->setWorkingDirectory(dir_.path());
    process_->setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(process_.get(), &QProcess::readyRead, process_.get(),
                     [this] { output_ += QString::fromUtf8(process_->readAll()); });
    QStringList args{QStringLiteral("-sf"),
                     dir_.filePath(QStringLiteral("scenario.xml")),
                     QStringLiteral("-i"),
                     QStringLiteral("127.0.0.1"),
                     QStringLiteral("-p"),
                     QString::number(port_),
                     QStringLiteral("-m"),
                     QStringLiteral("1"),
                     QStringLiteral("-mp"),
                     QString::number(media),
                     QStringLiteral("-trace_msg"),
                     QStringLiteral("-message_file"),
                     dir_.filePath(QStringLiteral("messages.log")),
                     QStringLiteral("-trace_err"),
                     QStringLiteral("-error_file"),
                     dir_.filePath(QStringLiteral("errors.log"))};
    args += extra_;
    // The target goes first on the command line; without one, SIPp only listens on port_, as the
    // callee and registrar scenarios do.
    if (!target_.isEmpty())
        args.prepend(target_);
    process_->start(QStringLiteral("sipp"), args);
    return process_->waitForStarted(5000);
}

int Sipp::waitExit(std::chrono::milliseconds limit) {
    // Gives -1 when nothing was started, on timeout, or when the process crashed, and otherwise
    // the exit code.
    if (!process_)
        return -1;
    for (int attempt = 0;; ++attempt) {
        if (!waitUntil([&] { return process_->state() == QProcess::NotRunning; }, limit))
            return -1;
        const int code = process_->exitStatus() == QProcess::NormalExit ? process_->exitCode() : -1;
        // A media port taken after the start's check: nothing was sent yet.
        if (code != kBindFailed || attempt == 2 || !messages().isEmpty() || !startOnce())
            return code;
    }
}

QString Sipp::messages() const {
    QFile f(dir_.filePath(QStringLiteral("messages.log")));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace zolt::test
