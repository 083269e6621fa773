#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <vector>

class QIODevice;

namespace zolt::mail {

// The most failed tries a kept mail can have: far more than a mail is
// tried in the time it is kept.
constexpr int kMostTries = 1000000;

// A mail kept on disk until a server has taken it: the envelope and the
// message exactly as it goes out, its attachment inside. The kept mail is
// the call's mail, not a connection: the server, login and password are
// not written; each try takes those of the moment. A kept mail's message
// stays in its file (message is empty once it is kept, see MailQueue).
struct QueuedMail {
    QString id; // the file's name without ".mail"; given by write
    // As given with the mail; used only while it is not kept.
    QString server;
    QString userName;
    QString password;
    QString fromAddress;
    QStringList recipients;
    // The recipients as the sender named them, for reports.
    QString recipientText;
    // Says which mail it is: the subject, or the attachment's name without one.
    QString about;
    // The message while it is not kept; a kept mail's is read from its file.
    QByteArray message;
    qint64 queuedAtMs = 0; // first kept, since the epoch
    qint64 callAtMs = 0;   // the call it tells of, since the epoch; 0: none
    int tries = 0;         // failed tries so far (0 .. kMostTries)
};

// When a mail that could not be delivered is tried again: the first wait,
// doubled after every failed try up to the longest, for as long as the mail
// is kept; a mail still not taken then is given up.
struct RetryPolicy {
    std::chrono::milliseconds firstWait{std::chrono::minutes(1)};
    std::chrono::milliseconds longestWait{std::chrono::hours(1)};
    std::chrono::milliseconds keepFor{std::chrono::hours(24 * 5)};

    // The wait after the tries-th failed try (from 1).
    std::chrono::milliseconds waitAfter(int tries) const;
    // The same shape with the first wait given: the longest wait stays 60
    // times the first, and the mail is kept 120 longest waits.
    static RetryPolicy startingWith(std::chrono::milliseconds firstWait);
};

// The folder of kept mails (owner-only), one file per mail, "<id>.mail": a
// line of JSON with the envelope, then the message. A file is written whole
// under a temporary name, synced and renamed, so that every "<id>.mail" is a
// whole mail; removing it is what says the mail went. Messages are read
// from their files when they go, so that memory does not grow with the
// mails kept.
class MailQueue {
public:
    explicit MailQueue(QString folder) : folder_(std::move(folder)) {}

    const QString& folder() const { return folder_; }

    // Makes the folder, owner-only, and clears what an interrupted write left.
    bool prepare(QString* error);
    // Keeps mail (giving it an id when it has none), over what it kept
    // before. A mail without a message in memory takes the one its file
    // holds (a new count of tries).
    bool write(QueuedMail& mail, QString* error);
    // The message of a kept mail, read from its file as it goes; nullptr,
    // with error set, when the file cannot be read.
    std::unique_ptr<QIODevice> message(const QString& id, qint64* size, QString* error) const;
    // The mail went or was given up; false when its file stays.
    bool remove(const QString& id);
    // Every kept mail (their messages stay in the files), oldest call first.
    // A file that is no mail is renamed to "<id>.bad" and named in problems.
    std::vector<QueuedMail> load(QStringList* problems) const;

private:
    QString path(const QString& id) const;
    void syncFolder() const;

    QString folder_;
};

} // namespace zolt::mail
