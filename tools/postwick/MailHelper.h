#pragma once

#include <QByteArray>
#include <QObject>
#include <QQueue>
#include <QString>

class QProcess;
class QTimer;

namespace zolt {
class uDi;
}

namespace zolt::postwick {

// The mail exchange of channel 112: each "SENDMAIL" (recipient, subject,
// content, attachment path or "NOFILE") becomes one message handed to the
// machine's sendmail ("-t -oi", the recipients read from the message), and is
// answered with one "DONE_SEND_MAIL" once sendmail has finished with it,
// whether it took the mail or not; a mail that could not be sent goes to the
// system journal. "UNLOAD" ends the program after the mail in hand.
class MailHelper : public QObject {
    Q_OBJECT
public:
    // The sendmail program: ZOLT_SENDMAIL when set, else /usr/sbin/sendmail,
    // else "sendmail" from PATH.
    static QString sendmailProgram();
    // The longest a sendmail run may take.
    static constexpr int kSendmailTimeoutMs = 60000;

    MailHelper(QString appFolder, QString sendmail, QObject* parent = nullptr);
    ~MailHelper() override;

    // Attaches to channel 112; false (with errorText) when it cannot.
    bool attach();
    QString errorText() const { return error_; }

    void arrived(const QString& text);

signals:
    // "UNLOAD" came and no mail is in hand any more.
    void finished();

private:
    struct Job {
        QString to;
        QString subject;
        QString content;
        QString attachment;
    };

    void startNext();
    // The message's wire form, or the reason it cannot be sent.
    bool buildFor(const Job& job, QByteArray& wire, QString& why) const;
    void sendmailDone(bool ok, const QString& why);
    void journal(const QString& text, long code) const;

    QString appFolder_;
    QString sendmail_;
    QString error_;
    uDi* channel_ = nullptr;
    QQueue<Job> jobs_;
    QProcess* process_ = nullptr;
    QTimer* timeout_ = nullptr;
    QString currentTo_;
    bool unloading_ = false;
};

} // namespace zolt::postwick
