#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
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
        // MAIL FROM answered "530 Authentication required" until logged in.
        bool authRequired = false;
        QString tlsCert; // set: STARTTLS offered
        QString tlsKey;
        QString listenAddress = QStringLiteral("127.0.0.1");
        int port = 0; // 0: a free one
        // Waited before every reply, the greeting too.
        std::chrono::milliseconds replyDelay{0};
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

    // From now on every MAIL FROM, every RCPT, or every mail's end of data
    // ("MAIL", "RCPT", "DATA") is answered with reply (a 4xx or 5xx line);
    // an empty reply ends that.
    void setReply(const QString& command, const QString& reply);
    // From now on every RCPT of address is answered with reply; an empty
    // reply ends that.
    void setReplyToRecipient(const QString& address, const QString& reply);
    // From now on the reply to every mail's end of data comes seconds late
    // (0: at once).
    void setDataDelay(double seconds);
    // From now on QUIT is never answered (false: answered again).
    void setQuitHangs(bool hangs);
    // From now on the end of data of every mail whose bytes hold text is
    // answered with reply; an empty reply ends that.
    void setReplyToMailsHolding(const QString& text, const QString& reply);
    // From now on every session's MAIL FROM whose number (from 1) is a
    // multiple of every is answered "421" and the connection closed (0: none).
    void setSessionsFailing(int every);
    // From now on the reply to DATA comes with a "250" right behind its
    // "354", before the message (false: as it should).
    void setDataAnsweredEarly(bool early);
    // From now on the server says "250" while the message is still coming
    // (false: as it should).
    void setDataAnsweredMidway(bool midway);

private:
    // A control file of the recorder: written whole, or removed when text is empty.
    void setControl(const QString& name, const QString& text);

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
