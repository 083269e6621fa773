#pragma once

#include "platform/mail/MailQueue.h"
#include "platform/mail/SmtpTransfer.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace zolt::mail {

// The service's own mail sender. Send() takes a mail and returns at once; a
// worker thread hands the mails to their SMTP servers one after another, in
// the order they were sent. Every Send() ends with exactly one Done,
// preceded by Progress as the mail goes out; both arrive on the thread that
// owns the object, never from inside Send().
//
// Without an outbox (keepIn) a mail is tried once, the Done come in the order
// of the Sends, and mails still waiting when the object goes away are dropped
// without a Done. With one, every mail is kept there before its first try
// and leaves it the moment its server has answered the end of the data with
// a 2xx (Done with success), has refused it for good (a 5xx reply, but not
// to the login) or it has waited longer than the policy keeps mails (Done
// with the failure). A try that fails for a reason that can pass (no
// connection, no answer in time, a 4xx reply, a refused login) ends in
// Deferred and the mail waits; a mail being sent when the object goes away
// stays kept (see stop), and the next keepIn of the folder sends it.
//
// The waits for a server that fails (no connection, no answer in time, 421)
// belong to the server, not to each mail: while kept mails wait, only the
// oldest is tried at the next try (a new mail is tried at once), and the
// waits double after every failed try but the first after the server last
// took a mail, which only moves on to another try at once. The moment the
// server takes a mail, every kept mail goes, oldest first. A refused login
// is the server's too (the settings' account is at fault, not the mail;
// each try takes the login of the moment). A 4xx reply to MAIL FROM, RCPT
// or DATA is the server's state for that sender and those recipients: the
// mails with the same ones (every call's mail, but those of a contact with
// an address of its own) wait together in the same way, while others go. A
// 4xx reply to one mail's end of data is that mail's: it waits on its own
// (the same doubling waits, by its own tries) while the others go.
//
// Mails are built and kept by a thread of their own, so that a slow server
// never holds up the keeping; a kept mail's message is read from its file
// when it goes.
//
// A mail whose attachment cannot be read is not sent: Done reports the file
// and the reason, since a call mailed without its message would look
// complete. Error texts never hold the password.
class Mail : public QObject {
    Q_OBJECT
public:
    explicit Mail(QObject* parent = nullptr);
    ~Mail() override;

    // Ends the sending, as the object's end does: mails not sent stay kept.
    // A mail whose message the server has whole is given up to five seconds
    // for the server's reply first, so that it does not go again; its Done
    // still comes if the event loop runs. Mails given afterwards are only
    // kept.
    void stop();

    // server: "host", "host:port" (25 by default) or with "smtp://" or
    // "smtps://". recipient: one address, or several separated by "," or ";".
    // attachmentPath: empty for none. AUTH is used only when userName is not
    // empty. text1 names the sending program (X-Mailer); text2 is not used.
    // With an outbox the mail is on disk when Send returns, unless the disk
    // did not take it (it is then tried once, and its Done says so).
    void Send(const QString& server, const QString& fromAddress, const QString& fromName,
              const QString& recipient, const QString& subject, const QString& body,
              const QString& attachmentPath, const QString& userName, const QString& password,
              const QString& text1, const QString& text2);

    // The server and login a kept mail goes through.
    struct Account {
        QString server;
        QString userName;
        QString password;
    };
    // Asked on the worker thread before every try of a kept mail: a kept
    // mail is the call's mail, and goes through the server the settings
    // name at that try, with their login and password.
    using AccountNow = std::function<Account()>;

    // Keeps every mail sent from now on in folder, made owner-only, until it
    // has gone, and sends the mails kept there before at once. Call it once,
    // before the first Send. False, with error saying why, when the folder
    // cannot be used; the mails are then tried once. problems names kept
    // files that hold no mail (set aside as "<id>.bad"). The outbox keeps no
    // server, login or password: each try takes them from account (without
    // one, from the Send of the mail, and a mail kept before has none).
    bool keepIn(const QString& folder, const RetryPolicy& policy, QString* error = nullptr,
                QStringList* problems = nullptr, const AccountNow& account = {});

    // A mail the worker itself builds and keeps, for a sender that must not
    // wait for either: texts fills its subject and body there, and kept runs
    // there once the mail is in the outbox (or could not be kept there, or
    // cannot be sent at all), before its first try. A mail given an id that
    // an earlier run left in the outbox is not built again: the kept one
    // goes, and kept runs at once. Like Send, it ends in exactly one Done,
    // unless the kept one stands for it.
    struct Order {
        QString server, fromAddress, fromName, recipient, attachmentPath, userName, password, mailer;
        QString id;          // empty: the outbox names it
        qint64 callAtMs = 0; // the call's time, since the epoch (0: none)
        std::function<void(QString& subject, QString& body)> texts;
        std::function<void()> kept;
    };
    void SendLater(Order order);

    // Mails sent whose Done has not arrived yet (with kept ones from before).
    int pending() const { return pending_; }
    // Mails in the outbox: waiting, or being sent.
    int kept() const { return kept_.load(); }

    // Limits for the tries that start afterwards: how long to wait for the
    // connection (30 s), and for each answer of the server (by step).
    void setConnectTimeout(std::chrono::milliseconds timeout);
    void setReplyLimits(const ReplyLimits& limits);
    // Certificates to trust for TLS instead of the system's store (a private
    // mail server, tests). Empty: the system's store.
    void setCaFile(const QString& path);

signals:
    void Progress(qint64 total, qint64 sent);
    // The end of one mail; recipient as it was given to Send.
    void Done(bool success, QString error, QString recipient);
    // A try failed and the mail is kept for the next, waitMs from now; tries
    // counts the failed ones.
    void Deferred(QString error, QString recipient, int tries, qint64 waitMs);
    // Kept mails have started to wait for the server: the first try that
    // failed for a reason that can pass since mails last went. mails: how
    // many are kept; reason in plain words; the next try waitMs from now.
    void Waiting(int mails, QString reason, qint64 waitMs);
    // No mail waits any more; sent of those that waited went.
    void Went(int sent);
    // Just before the Done of a mail that failed: it is given up for good.
    // reason in plain words, with the server's own when it refused the
    // mail; about says which mail (its subject, or its attachment's name);
    // callAtMs: the time of its call (since the epoch), or when the mail
    // was given where it names no call.
    void GivenUp(QString reason, QString recipient, QString about, qint64 callAtMs);

private:
    using Clock = std::chrono::steady_clock;
    struct Job {
        QueuedMail mail;
        bool kept = false;
        // Set: reported as the mail's failure when its turn comes; nothing is sent.
        QString failure;
        // Why an outbox did not take it: it is tried once.
        QString notKept;
        // Tried before: it waits with the server, until its last try at
        // lastTry (when it has been kept as long as the policy keeps mails).
        bool tried = false;
        Clock::time_point lastTry;
        quint64 order = 0;
        // Refused by the server on its own: not tried before then.
        Clock::time_point ownReadyAt{};
        // Set: the mail is still to be built and kept (SendLater).
        std::shared_ptr<Order> unbuilt{};
    };
    struct Transport {
        std::chrono::milliseconds connectTimeout{30000};
        ReplyLimits replies;
        QString caFile;
    };

    void add(Job job);
    void run();
    // The builder's thread: builds and keeps the SendLater mails.
    void buildAll();
    // Whether job may be tried now, and else when it may.
    bool ready(const Job& job, Clock::time_point now, Clock::time_point* next) const;
    void process(Job& job);
    // Builds and keeps a SendLater mail; false when it is not to be sent.
    bool prepare(Order& order, Job& job);
    // What a failed try waits on: the server, the server for the mail's
    // sender and recipients, or the mail on its own.
    enum class WaitOn { Server, Envelope, Own };
    // A kept mail's failed try: kept for the next, or given up.
    void retryOrGiveUp(Job& job, const QString& error, const QString& reason, WaitOn on = WaitOn::Server);
    // A mail that leaves the outbox without going.
    void giveUp(Job& job, const QString& error, const QString& reason);
    // The server took job's mail: every kept mail may go now.
    void serverTook(const Job& job);
    // A mail left the outbox; says so once no mail waits any more.
    void left(const Job& job, bool sent);
    void postProgress(qint64 total, qint64 sent);
    void postDone(const Job& job, bool success, const QString& error, const QString& reason = {});

    int pending_ = 0;
    std::atomic_int kept_{0};
    RetryPolicy policy_;
    std::unique_ptr<MailQueue> queue_;
    AccountNow account_;
    // What keepIn found kept (read by the builder only).
    QSet<QString> keptBefore_;

    // The worker's own: whether kept mails wait (mails kept before the
    // start did), whether Waiting said so, and how many that waited went.
    bool waiting_ = false;
    bool told_ = false;
    int wentAfterWaiting_ = 0;
    // The server and login of the last try the server failed: another in
    // the settings ends the server's wait (the worker's own).
    std::optional<Account> failedAccount_;

    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::vector<Job> jobs_;
    // SendLater mails still to be built, in the order given.
    std::deque<std::shared_ptr<Order>> orders_;
    std::condition_variable buildWake_;
    Transport transport_;
    // Failed tries of the server in a row; mails that were tried wait
    // until serverReadyAt_.
    int serverFailures_ = 0;
    Clock::time_point serverReadyAt_;
    // The same for the server's refusals of one sender and recipients (by
    // envelopeOf); gone once it takes a mail of theirs.
    struct Wait {
        int failures = 0;
        Clock::time_point readyAt;
    };
    std::map<QString, Wait> envelopeWaits_;
    quint64 nextOrder_ = 0;
    bool stopping_ = false;
    std::atomic_bool cancel_{false};
    std::thread worker_;
    std::thread builder_;
};

} // namespace zolt::mail
