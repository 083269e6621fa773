/*
 * Shared fixture for the outbox tests. MailOutboxTest gives each test a temporary directory whose
 * Outbox folder a Mail keeps its mails in, with helpers to list the kept *.mail files, write
 * attachments and start a keeping Mail. MailSettings passes account values between the test thread
 * and the mail's worker under a mutex, so a test can change them while tries go on. Deferrals
 * records each Deferred signal, while receivedBy and modeOf read back what the server took and a
 * path's permission bits.
 */
#pragma once

#include "platform/mail/Mail.h"
#include "tests/platform/mail/MailTestSupport.h"
#include "tests/support/SmtpServer.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

#include <sys/stat.h>

namespace zolt::test {

using namespace std::chrono_literals;

// The recipients of the mails the server took, in the order it took them.
inline QStringList receivedBy(const SmtpServer& server) {
    QStringList received;
    for (const QJsonObject& m : server.messages())
        received << m["rcpt_tos"].toArray().first().toString();
    return received;
}

// Short waits, so that a retry comes within the test.
inline mail::RetryPolicy quickRetries() {
    return mail::RetryPolicy::startingWith(200ms);
}

inline int modeOf(const QString& path) {
    struct stat st {};
    // Only the 0777 permission bits are returned, or -1 when stat fails, so a missing path never
    // equals an expected mode.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// The mail server settings as the owner sets them; read by the mail's
// worker at each try.
class MailSettings {
public:
    explicit MailSettings(mail::Mail::Account account) : account_(std::move(account)) {}
    mail::Mail::Account get() const {
        std::lock_guard guard(lock_);
        return account_;
    }
    void set(mail::Mail::Account account) {
        std::lock_guard guard(lock_);
        account_ = std::move(account);
    }

private:
    mutable std::mutex lock_;
    mail::Mail::Account account_;
};

class MailOutboxTest : public ::testing::Test {
protected:
    QString outbox() const { return dir.filePath(QStringLiteral("Outbox")); }
    QStringList kept() const { return QDir(outbox()).entryList({QStringLiteral("*.mail")}, QDir::Files); }
    QString attachment(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(writeFile(path, bytes));
        return path;
    }
    std::unique_ptr<mail::Mail> keeping(const mail::RetryPolicy& policy = quickRetries(),
                                        MailSettings* settings = nullptr) {
        auto mail = std::make_unique<mail::Mail>();
        QString error;
        mail::Mail::AccountNow account;
        // Without settings the AccountNow stays empty. With them, each call reads the current
        // account, so a later set() is seen, and the settings object must outlive the returned
        // Mail.
        if (settings)
            account = [settings] { return settings->get(); };
        EXPECT_TRUE(mail->keepIn(outbox(), policy, &error, nullptr, account)) << error.toStdString();
        return mail;
    }

    QTemporaryDir dir;
    MailArgs args;
};

// Counts the Deferred of one Mail.
struct Deferrals {
    explicit Deferrals(mail::Mail& mail) {
        QObject::connect(&mail, &mail::Mail::Deferred, &mail,
                         [this](const QString& error, const QString&, int tries, qint64) {
                             errors.append(error);
                             lastTries = tries;
                         });
    }
    QStringList errors;
    int lastTries = 0;
};

} // namespace zolt::test
