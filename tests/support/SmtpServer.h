#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace zolt::test {

// The real SMTP server of the mail tests: aiosmtpd in its own process on
// 127.0.0.1 (or a chosen local address), recording every command and every
// mail it takes.
class SmtpServer {
public:
    struct Options {
        QString authUser; // set: AUTH offered, only these credentials accepted
        QString authPassword;
        bool echoPassword = false;
        QString tlsCert; // set: STARTTLS offered
        QString tlsKey;
        QString listenAddress = QStringLiteral("127.0.0.1");
    };

    explicit SmtpServer(const Options& options);
    SmtpServer() : SmtpServer(Options{}) {}
    ~SmtpServer();

    bool started() const { return port_ > 0; }
    int port() const { return port_; }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }
    // The server's output, for failure messages.
    QString output() const;

    // The commands received so far, one per line.
    QStringList commands() const;
    // The mails received so far, in order, as the recorder parsed them.
    QList<QJsonObject> messages() const;
    // The bytes of mail n (from 0) as received.
    QByteArray raw(int n) const;

private:
    QTemporaryDir dir_;
    std::unique_ptr<QProcess> process_;
    int port_ = 0;
};

// A port on 127.0.0.1 where nothing listens (just closed again).
int closedPort();

// A self-signed certificate for 127.0.0.1 made with openssl in folder;
// false when openssl is not there.
bool makeCertificate(const QString& folder, QString* cert, QString* key);

} // namespace zolt::test
