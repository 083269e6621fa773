#pragma once

#include "platform/mail/MailMessage.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>

namespace zolt::mail {

// How one mail reaches its server.
struct TransferSettings {
    ServerAddress server;
    QString userName; // empty: no AUTH
    QString password;
    QString caFile; // empty: the system's certificate store
    std::chrono::milliseconds connectTimeout{30000};
    std::chrono::milliseconds responseTimeout{60000};
};

struct TransferResult {
    bool ok = false;
    QString error; // never holds the password
};

// Called with (total, sent) as the message goes out.
using TransferProgress = std::function<void(qint64 total, qint64 sent)>;

// Hands one finished message to the server with libcurl and returns when the
// server took it or the attempt failed. STARTTLS is used whenever the server
// offers it, and a certificate that does not verify fails the mail rather
// than falling back to plain text. With a user name, a server on another
// machine must offer it: the login is never sent unencrypted over a network.
// Blocks: run it on a worker thread. Setting cancel aborts the transfer soon
// after.
TransferResult sendMessage(const TransferSettings& settings, const QString& envelopeFrom,
                           const QStringList& recipients, const QByteArray& message,
                           const TransferProgress& progress, const std::atomic_bool& cancel);

// Starts libcurl once per process; safe from any thread.
void initTransferLibrary();

} // namespace zolt::mail
