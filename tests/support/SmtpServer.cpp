/*
 * Runs the SMTP recorder script under the test Python in its own process and talks to it only
 * through files in a temporary folder. The recorder writes a "port" file once it listens, a
 * commands log and numbered message files. The setters drop control files that it reads. The
 * constructor waits for the port file, so started() tells whether the server came up, and the
 * destructor stops the process.
 */
#include "tests/support/SmtpServer.h"

#include "tests/support/Programs.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTcpServer>

namespace zolt::test {

namespace {

// An unreadable or missing file reads as empty. A missing log then means no commands or mails, and
// a missing port file gives port 0.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Each flag is added only when its option is set. The reply delay goes in seconds, e.g. 250 ms
// becomes "0.25".
SmtpServer::SmtpServer(const Options& options) : process_(std::make_unique<QProcess>()) {
    QStringList args{QStringLiteral(ZOLT_SMTP_RECORDER), dir_.path(), QStringLiteral("--host"),
                     options.listenAddress};
    if (options.port > 0) {
        args << QStringLiteral("--port") << QString::number(options.port);
    }
    if (options.replyDelay.count() > 0) {
        args << QStringLiteral("--delay") << QString::number(double(options.replyDelay.count()) / 1000.0);
    }
    if (!options.authUser.isEmpty()) {
        args << QStringLiteral("--auth") << options.authUser << options.authPassword;
    }
    if (options.authRequired) {
        args << QStringLiteral("--auth-required");
    }
    if (options.echoPassword) {
        args << QStringLiteral("--echo-password");
    }
    if (!options.tlsCert.isEmpty()) {
        args << QStringLiteral("--tls") << options.tlsCert << options.tlsKey;
    }
    process_->setProcessChannelMode(QProcess::MergedChannels);
    process_->start(QStringLiteral(ZOLT_TEST_PYTHON), args);
    const QString portFile = dir_.filePath(QStringLiteral("port"));
    // Waits at most 20 seconds and stops early if the process ends. toInt of an empty read leaves
    // port_ at 0.
    waitUntil([&] { return QFile::exists(portFile) || process_->state() == QProcess::NotRunning; },
              std::chrono::seconds(20));
    port_ = readFile(portFile).toInt();
}

SmtpServer::~SmtpServer() {
    // Asks the process to stop, then kills it if it is still running after 5 s.
    if (process_->state() != QProcess::NotRunning) {
        process_->terminate();
        if (!process_->waitForFinished(5000)) {
            process_->kill();
            process_->waitForFinished(5000);
        }
    }
}

QString SmtpServer::output() const {
    // readAll consumes the buffered output, so each call returns only what came since the last
    // one.
    return QString::fromUtf8(process_->readAll());
}

QStringList SmtpServer::commands() const {
    return QString::fromUtf8(readFile(dir_.filePath(QStringLiteral("commands.log"))))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QList<QJsonObject> SmtpServer::messages() const {
    QList<QJsonObject> list;
    const QStringList names =
        QDir(dir_.path()).entryList({QStringLiteral("msg-*.json")}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        // A file that is not valid JSON yields an empty object, so list positions still match the
        // files.
        list.append(QJsonDocument::fromJson(readFile(dir_.filePath(name))).object());
    }
    return list;
}

QByteArray SmtpServer::raw(int n) const {
    // Mail n is numbered from 1 with three zero-padded digits, e.g. n = 0 reads msg-001.eml.
    return readFile(dir_.filePath(QStringLiteral("msg-%1.eml").arg(n + 1, 3, 10, QLatin1Char('0'))));
}

void SmtpServer::setReply(const QString& command, const QString& reply) {
    setControl(QStringLiteral("reply-") + command, reply);
}

void SmtpServer::setReplyToRecipient(const QString& address, const QString& reply) {
    // Address and reply share one file, the address on the first line. Each call replaces the
    // file, so only one recipient rule holds at a time.
    setControl(QStringLiteral("reply-RCPT-to"),
               reply.isEmpty() ? QString() : address + QLatin1Char('\n') + reply);
}

void SmtpServer::setDataDelay(double seconds) {
    setControl(QStringLiteral("delay-DATA"), seconds > 0 ? QString::number(seconds) : QString());
}

void SmtpServer::setQuitHangs(bool hangs) {
    setControl(QStringLiteral("hang-QUIT"), hangs ? QStringLiteral("1") : QString());
}

void SmtpServer::setReplyToMailsHolding(const QString& text, const QString& reply) {
    setControl(QStringLiteral("reply-DATA-if"),
               reply.isEmpty() ? QString() : text + QLatin1Char('\n') + reply);
}

void SmtpServer::setSessionsFailing(int every) {
    setControl(QStringLiteral("fail-sessions"), every > 0 ? QString::number(every) : QString());
}

void SmtpServer::setDataAnsweredEarly(bool early) {
    setControl(QStringLiteral("early-DATA"), early ? QStringLiteral("1") : QString());
}

void SmtpServer::setDataAnsweredMidway(bool midway) {
    setControl(QStringLiteral("mid-DATA"), midway ? QStringLiteral("1") : QString());
}

// Writing to a .tmp file and renaming it keeps the recorder from reading a half-written control.
// The old file is removed first because QFile::rename does not replace an existing file.
void SmtpServer::setControl(const QString& name, const QString& text) {
    const QString path = dir_.filePath(name);
    if (text.isEmpty()) {
        QFile::remove(path);
        return;
    }
    QFile file(path + QStringLiteral(".tmp"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(text.toUtf8());
        file.close();
        QFile::remove(path);
        file.rename(path);
    }
}

int closedPort() {
    QTcpServer server;
    // Port 0 lets the system pick a free port. Once closed, nothing listens there, though another
    // program could take it later.
    if (!server.listen(QHostAddress::LocalHost, 0)) {
        return 0;
    }
    const int port = server.serverPort();
    server.close();
    return port;
}

bool makeCertificate(const QString& folder, QString* cert, QString* key) {
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty()) {
        return false;
    }
    *cert = folder + QStringLiteral("/cert.pem");
    *key = folder + QStringLiteral("/key.pem");
    QProcess process;
    process.start(openssl, {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                            QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                            *key, QStringLiteral("-out"), *cert, QStringLiteral("-days"), QStringLiteral("2"),
                            QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                            QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
    // The paths are set even when openssl fails. Success needs exit code 0 and an existing cert
    // file; -nodes leaves the key unencrypted.
    return process.waitForFinished(60000) && process.exitCode() == 0 && QFile::exists(*cert);
}

} // namespace zolt::test
