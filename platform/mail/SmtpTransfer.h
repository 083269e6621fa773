#pragma once

#include "platform/mail/MailMessage.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>

class QIODevice;

namespace zolt::mail {

// How long the server may take over each step of the dialog, counted from
// the last thing either side said. A slow server is waited for step by step
// rather than cut off by one limit for the whole mail.
struct ReplyLimits {
    std::chrono::milliseconds greeting{std::chrono::minutes(5)};
    // EHLO, STARTTLS and AUTH.
    std::chrono::milliseconds command{std::chrono::minutes(5)};
    std::chrono::milliseconds mailFrom{std::chrono::minutes(5)};
    std::chrono::milliseconds recipient{std::chrono::minutes(5)};
    std::chrono::milliseconds dataStart{std::chrono::minutes(2)};
    // Between two blocks of the message while it goes out.
    std::chrono::milliseconds dataBlock{std::chrono::minutes(3)};
    // The server's answer once the whole message is there (RFC 5321
    // 4.5.3.2.6: it may take that long to take the mail for good).
    std::chrono::milliseconds dataEnd{std::chrono::minutes(10)};

    // The same limit for every step.
    static ReplyLimits all(std::chrono::milliseconds limit);
    std::chrono::milliseconds longest() const;
};

// How one mail reaches its server.
struct TransferSettings {
    ServerAddress server;
    QString userName; // empty: no AUTH
    QString password;
    QString caFile; // empty: the system's certificate store
    // Making the connection only; the server's answers have replies.
    std::chrono::milliseconds connectTimeout{30000};
    ReplyLimits replies;
    // How long a cancel waits for the reply to a message handed over whole.
    std::chrono::milliseconds stopWait{5000};
};

struct TransferResult {
    bool ok = false;
    // The server refused the mail for good (a 5xx reply): trying again
    // cannot help.
    bool refused = false;
    // The failure is this mail's, not the server's: a 4xx reply to the end
    // of its data, the first the server sees of the message. Other mails
    // may go meanwhile.
    bool mailsOwn = false;
    QString error; // never holds the password
    // What went wrong in plain words, for the owner: "the mail server
    // example.org cannot be reached".
    QString reason;
    // The server refused the login (a 5xx reply to AUTH, or "530" asking
    // for one): the account's fault, not the mail's, which waits until the
    // settings hold a login the server takes. refused is not set.
    bool login = false;
    // A 4xx reply (but 421) to MAIL FROM, RCPT or DATA: the server's state
    // for this sender and these recipients, not this mail's.
    bool envelope = false;
};

// Called with (total, sent) as the message goes out.
using TransferProgress = std::function<void(qint64 total, qint64 sent)>;

// Hands one finished message to the server with libcurl and returns when the
// server took it or the attempt failed. STARTTLS is used whenever the server
// offers it, and a certificate that does not verify fails the mail rather
// than falling back to plain text. With a user name, a server on another
// machine must offer it: the login is never sent unencrypted over a network.
// message is read from its start as it goes out, size bytes. accepted, when
// set, is called the moment the server has answered the end of the data with
// a 2xx, before QUIT; the result is ok from then on, and QUIT's answer is
// waited for a moment only. A reply that comes while the message is still
// going out answers nothing of it: the transfer fails.
// An envelope address that is not a plain address (a line break or other
// control character in it) fails the mail for good before any connection.
// Blocks: run it on a worker thread. Setting cancel aborts the transfer soon
// after.
// An out-of-turn reply is seen on connections without TLS only. Once the
// whole message has been handed over, a cancel waits up to
// settings.stopWait for the server's reply to it first, so that a mail the
// server has whole is not sent again.
TransferResult sendMessage(const TransferSettings& settings, const QString& envelopeFrom,
                           const QStringList& recipients, QIODevice& message, qint64 size,
                           const TransferProgress& progress, const std::atomic_bool& cancel,
                           const std::function<void()>& accepted = {});

// Starts libcurl once per process; safe from any thread.
void initTransferLibrary();

} // namespace zolt::mail
