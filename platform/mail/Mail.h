#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace zolt::mail {

// The service's own mail sender. Send() queues a mail and returns at once; a
// worker thread hands the mails to their SMTP servers one after another, in
// the order they were sent. Every Send() ends with exactly one Done, in that
// order, preceded by Progress as the mail goes out; both arrive on the thread
// that owns the object, never from inside Send(). Mails still queued when the
// object goes away are dropped without a Done.
//
// A mail whose attachment cannot be read is not sent: Done reports the file
// and the reason, since a call mailed without its message would look
// complete. Error texts never hold the password.
class Mail : public QObject {
    Q_OBJECT
public:
    explicit Mail(QObject* parent = nullptr);
    ~Mail() override;

    // server: "host", "host:port" (25 by default) or with "smtp://" or
    // "smtps://". recipient: one address, or several separated by "," or ";".
    // attachmentPath: empty for none. AUTH is used only when userName is not
    // empty. text1 names the sending program (X-Mailer); text2 is not used.
    void Send(const QString& server, const QString& fromAddress, const QString& fromName,
              const QString& recipient, const QString& subject, const QString& body,
              const QString& attachmentPath, const QString& userName, const QString& password,
              const QString& text1, const QString& text2);

    // Mails sent whose Done has not arrived yet.
    int pending() const { return pending_; }

    // Limits for mails sent afterwards: how long to wait for the connection
    // (30 s), and for each answer of the server (60 s).
    void setConnectTimeout(std::chrono::milliseconds timeout) { connectTimeout_ = timeout; }
    void setResponseTimeout(std::chrono::milliseconds timeout) { responseTimeout_ = timeout; }
    // Certificates to trust for TLS instead of the system's store (a private
    // mail server, tests). Empty: the system's store.
    void setCaFile(const QString& path) { caFile_ = path; }

signals:
    void Progress(qint64 total, qint64 sent);
    void Done(bool success, QString error);

private:
    struct Job {
        QString server;
        QString fromAddress;
        QString fromName;
        QString recipient;
        QString subject;
        QString body;
        QString attachmentPath;
        QString userName;
        QString password;
        QString mailer;
        std::chrono::milliseconds connectTimeout{0};
        std::chrono::milliseconds responseTimeout{0};
        QString caFile;
    };

    void run();
    void process(const Job& job);
    void postProgress(qint64 total, qint64 sent);
    void postDone(bool success, const QString& error);

    std::chrono::milliseconds connectTimeout_{30000};
    std::chrono::milliseconds responseTimeout_{60000};
    QString caFile_;
    int pending_ = 0;

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<Job> queue_;
    bool stopping_ = false;
    std::atomic_bool cancel_{false};
    std::thread worker_;
};

} // namespace zolt::mail
