#include "platform/mail/Mail.h"
#include "tests/platform/mail/MailTestSupport.h"
#include "tests/support/Ports.h"
#include "tests/support/Programs.h"
#include "tests/support/SmtpServer.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace std::chrono_literals;

namespace zolt::test {
namespace {

// Short waits, so that a retry comes within the test.
mail::RetryPolicy quickRetries() {
    return mail::RetryPolicy::startingWith(200ms);
}

int modeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

class MailOutboxTest : public ::testing::Test {
protected:
    QString outbox() const { return dir.filePath(QStringLiteral("Outbox")); }
    QStringList kept() const { return QDir(outbox()).entryList({QStringLiteral("*.mail")}, QDir::Files); }
    QString attachment(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(writeFile(path, bytes));
        return path;
    }
    std::unique_ptr<mail::Mail> keeping(const mail::RetryPolicy& policy = quickRetries()) {
        auto mail = std::make_unique<mail::Mail>();
        QString error;
        EXPECT_TRUE(mail->keepIn(outbox(), policy, &error)) << error.toStdString();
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

TEST_F(MailOutboxTest, AMailIsKeptUntilTheServerThatWasDownIsBack) {
    const int port = unusedPort();
    ASSERT_GT(port, 0);
    const QByteArray wave = binaryBytes(30000);
    args.server = QStringLiteral("127.0.0.1:%1").arg(port);
    args.attachmentPath = attachment(QStringLiteral("Ann.wav"), wave);
    auto mail = keeping();
    MailEvents events(*mail);
    Deferrals deferrals(*mail);
    send(*mail, args);
    // On disk before the first try, owner-only.
    ASSERT_EQ(kept().size(), 1);
    EXPECT_EQ(modeOf(outbox()), 0700);
    EXPECT_EQ(modeOf(QDir(outbox()).filePath(kept().first())), 0600);
    // The message going away does not take the mail's attachment with it.
    ASSERT_TRUE(QFile::remove(args.attachmentPath));

    ASSERT_TRUE(waitUntil([&] { return deferrals.lastTries >= 2; }, 20s));
    EXPECT_TRUE(events.dones().isEmpty());
    EXPECT_TRUE(deferrals.errors.first().contains(args.server)) << deferrals.errors.first().toStdString();

    SmtpServer::Options options;
    options.port = port;
    SmtpServer server(options);
    ASSERT_TRUE(server.started()) << server.output().toStdString();
    ASSERT_TRUE(events.waitDone(1, 30s));
    const auto done = events.dones().first();
    EXPECT_TRUE(done.success) << done.error.toStdString();
    EXPECT_TRUE(kept().isEmpty());
    const auto messages = server.messages();
    ASSERT_EQ(messages.size(), 1);
    const QJsonArray attachments = messages.first()["attachments"].toArray();
    ASSERT_EQ(attachments.size(), 1);
    EXPECT_EQ(QByteArray::fromBase64(attachments.first().toObject()["data"].toString().toLatin1()), wave);
    EXPECT_EQ(mail->kept(), 0);
    EXPECT_EQ(mail->pending(), 0);
}

TEST_F(MailOutboxTest, ATryAgainLaterReplyIsTriedAgainAndTheMailGoesOnce) {
    SmtpServer server;
    ASSERT_TRUE(server.started()) << server.output().toStdString();
    server.setReply(QStringLiteral("DATA"), QStringLiteral("451 4.3.0 Try again later"));
    args.server = server.address();
    auto mail = keeping();
    MailEvents events(*mail);
    Deferrals deferrals(*mail);
    send(*mail, args);
    ASSERT_TRUE(waitUntil([&] { return deferrals.lastTries >= 2; }, 20s));
    EXPECT_TRUE(deferrals.errors.first().contains(QStringLiteral("451")))
        << deferrals.errors.first().toStdString();
    EXPECT_EQ(kept().size(), 1);

    server.setReply(QStringLiteral("DATA"), QString());
    ASSERT_TRUE(events.waitDone(1, 30s));
    EXPECT_TRUE(events.dones().first().success) << events.dones().first().error.toStdString();
    EXPECT_EQ(server.messages().size(), 1);
    EXPECT_TRUE(kept().isEmpty());
    EXPECT_EQ(events.dones().size(), 1);
}

// New mails come while kept ones wait for their next try, so the list of
// waiting mails grows and moves while the worker waits (the sanitizer build
// catches a wait that held on to a place in it).
TEST_F(MailOutboxTest, MailsGivenWhileOthersWaitForTheirNextTryAllGoOnce) {
    SmtpServer server;
    ASSERT_TRUE(server.started()) << server.output().toStdString();
    server.setReply(QStringLiteral("DATA"), QStringLiteral("451 4.3.0 Try again later"));
    args.server = server.address();
    auto mail = keeping();
    Deferrals deferrals(*mail);
    QStringList delivered;
    QStringList failures;
    QObject::connect(mail.get(), &mail::Mail::Done, mail.get(),
                     [&](bool success, const QString& error, const QString& recipient) {
                         (success ? delivered : failures) << (success ? recipient : error);
                     });
    constexpr int kMails = 9;
    QStringList sent;
    for (int i = 0; i < kMails; ++i) {
        MailArgs one = args;
        one.recipient = QStringLiteral("owner%1@example.org").arg(i);
        sent << one.recipient;
        send(*mail, one);
        ASSERT_TRUE(waitUntil([&] { return deferrals.errors.size() > i; }, 20s)) << i;
    }
    EXPECT_EQ(kept().size(), kMails);

    server.setReply(QStringLiteral("DATA"), QString());
    ASSERT_TRUE(waitUntil([&] { return delivered.size() + failures.size() == kMails; }, 60s))
        << delivered.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QStringLiteral(" | ")).toStdString();
    delivered.sort();
    sent.sort();
    EXPECT_EQ(delivered, sent);
    EXPECT_EQ(server.messages().size(), kMails);
    EXPECT_TRUE(kept().isEmpty());
}

TEST_F(MailOutboxTest, ARefusalForGoodEndsTheMailAtOnce) {
    struct Case {
        const char* name;
        const char* command;
        const char* reply;
    };
    const Case cases[] = {
        {"554 to the data", "DATA", "554 5.7.1 Refused"},
        {"550 to the recipient", "RCPT", "550 5.1.1 No such user"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmtpServer server;
        ASSERT_TRUE(server.started()) << server.output().toStdString();
        server.setReply(QString::fromLatin1(c.command), QString::fromLatin1(c.reply));
        args.server = server.address();
        auto mail = keeping();
        MailEvents events(*mail);
        Deferrals deferrals(*mail);
        send(*mail, args);
        ASSERT_TRUE(events.waitDone(1, 30s));
        const auto done = events.dones().first();
        EXPECT_FALSE(done.success);
        EXPECT_TRUE(done.error.contains(QString::fromLatin1(c.reply).left(3))) << done.error.toStdString();
        EXPECT_TRUE(deferrals.errors.isEmpty());
        EXPECT_TRUE(kept().isEmpty());
        EXPECT_EQ(server.commands().filter(QRegularExpression(QStringLiteral("^MAIL"))).size(), 1);
    }
}

TEST_F(MailOutboxTest, AMailNotTakenWithinItsTimeIsGivenUp) {
    const int port = unusedPort();
    args.server = QStringLiteral("127.0.0.1:%1").arg(port);
    mail::RetryPolicy policy = quickRetries();
    policy.keepFor = 1500ms;
    auto mail = keeping(policy);
    MailEvents events(*mail);
    Deferrals deferrals(*mail);
    send(*mail, args);
    ASSERT_TRUE(events.waitDone(1, 30s));
    const auto done = events.dones().first();
    EXPECT_FALSE(done.success);
    EXPECT_TRUE(done.error.contains(QStringLiteral("given up"))) << done.error.toStdString();
    EXPECT_GE(deferrals.lastTries, 1);
    EXPECT_TRUE(kept().isEmpty());
}

TEST_F(MailOutboxTest, KeptMailsGoAfterARestartAndNeverTwice) {
    const int port = unusedPort();
    args.server = QStringLiteral("127.0.0.1:%1").arg(port);
    {
        auto mail = keeping();
        Deferrals deferrals(*mail);
        MailArgs second = args;
        second.recipient = QStringLiteral("other@example.org");
        send(*mail, args);
        send(*mail, second);
        ASSERT_TRUE(waitUntil([&] { return deferrals.errors.size() >= 2; }, 20s));
    }
    ASSERT_EQ(kept().size(), 2);

    SmtpServer::Options options;
    options.port = port;
    SmtpServer server(options);
    ASSERT_TRUE(server.started()) << server.output().toStdString();
    QStringList recipients;
    {
        auto mail = keeping();
        QObject::connect(mail.get(), &mail::Mail::Done, mail.get(),
                         [&](bool success, const QString&, const QString& recipient) {
                             if (success)
                                 recipients.append(recipient);
                         });
        ASSERT_TRUE(waitUntil([&] { return recipients.size() == 2; }, 30s));
    }
    recipients.sort();
    EXPECT_EQ(recipients,
              (QStringList{QStringLiteral("other@example.org"), QStringLiteral("owner@example.org")}));
    EXPECT_TRUE(kept().isEmpty());

    // Another start finds nothing to send.
    auto again = keeping();
    EXPECT_EQ(again->pending(), 0);
    EXPECT_EQ(server.messages().size(), 2);
}

TEST_F(MailOutboxTest, KeptMailsHoldNoPasswordAndLogInWithTheOneGivenAfterARestart) {
    const int port = unusedPort();
    args.server = QStringLiteral("127.0.0.1:%1").arg(port);
    args.userName = QStringLiteral("alice");
    args.password = QStringLiteral("Right-S3cret");
    {
        auto mail = keeping();
        Deferrals deferrals(*mail);
        send(*mail, args);
        ASSERT_TRUE(waitUntil([&] { return !deferrals.errors.isEmpty(); }, 20s));
    }
    ASSERT_EQ(kept().size(), 1);
    QFile file(QDir(outbox()).filePath(kept().first()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("Right-S3cret"));

    SmtpServer::Options options;
    options.port = port;
    options.authUser = QStringLiteral("alice");
    options.authPassword = QStringLiteral("Right-S3cret");
    SmtpServer server(options);
    ASSERT_TRUE(server.started()) << server.output().toStdString();
    auto mail = std::make_unique<mail::Mail>();
    MailEvents events(*mail);
    QStringList asked;
    QString error;
    ASSERT_TRUE(mail->keepIn(outbox(), quickRetries(), &error, nullptr,
                             [&](const QString& at, const QString& user) {
                                 asked.append(at + QLatin1Char(' ') + user);
                                 return QStringLiteral("Right-S3cret");
                             }))
        << error.toStdString();
    ASSERT_TRUE(events.waitDone(1, 30s));
    EXPECT_TRUE(events.dones().first().success) << events.dones().first().error.toStdString();
    EXPECT_EQ(asked, QStringList{args.server + QStringLiteral(" alice")});
    EXPECT_TRUE(server.commands().contains("CREDENTIALS alice Right-S3cret"));
    EXPECT_TRUE(kept().isEmpty());
}

TEST_F(MailOutboxTest, AMailCutOffMidSendStaysKept) {
    SmtpServer::Options options;
    options.replyDelay = 1s;
    SmtpServer server(options);
    ASSERT_TRUE(server.started()) << server.output().toStdString();
    args.server = server.address();
    {
        auto mail = keeping();
        send(*mail, args);
        ASSERT_TRUE(
            waitUntil([&] { return !server.commands().filter(QStringLiteral("EHLO")).isEmpty(); }, 20s));
    }
    EXPECT_EQ(kept().size(), 1);
    EXPECT_TRUE(server.messages().isEmpty());
}

// Waiting for every answer of a slow server: the limit on making the
// connection does not cover the greeting and what follows.
TEST_F(MailOutboxTest, ASlowServerGetsTheMail) {
    SmtpServer::Options options;
    options.replyDelay = 800ms;
    SmtpServer server(options);
    ASSERT_TRUE(server.started()) << server.output().toStdString();
    mail::Mail mail;
    mail.setConnectTimeout(300ms);
    MailEvents events(mail);
    args.server = server.address();
    send(mail, args);
    ASSERT_TRUE(events.waitDone(1, 60s));
    EXPECT_TRUE(events.dones().first().success) << events.dones().first().error.toStdString();
    EXPECT_EQ(server.messages().size(), 1);
}

TEST_F(MailOutboxTest, AStepTheServerDoesNotAnswerInTimeIsNamed) {
    SmtpServer::Options options;
    options.replyDelay = 3s;
    SmtpServer server(options);
    ASSERT_TRUE(server.started()) << server.output().toStdString();
    mail::Mail mail;
    mail.setReplyLimits(mail::ReplyLimits::all(1s));
    MailEvents events(mail);
    args.server = server.address();
    send(mail, args);
    ASSERT_TRUE(events.waitDone(1, 30s));
    const auto done = events.dones().first();
    EXPECT_FALSE(done.success);
    EXPECT_TRUE(done.error.contains(QStringLiteral("did not greet within 1 s"))) << done.error.toStdString();
}

} // namespace
} // namespace zolt::test
