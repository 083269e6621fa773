#include "platform/mail/Mail.h"
#include "tests/platform/mail/MailOutboxFixture.h"
#include "tests/platform/mail/MailTestSupport.h"
#include "tests/support/Ports.h"
#include "tests/support/Programs.h"
#include "tests/support/SmtpServer.h"

#include <QDateTime>
#include <QJsonArray>

#include <atomic>
#include <memory>

#include <gtest/gtest.h>

namespace zolt::test {
namespace {

// What this process holds in memory, in KB.
qint64 residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

class MailKeepingTest : public MailOutboxTest {
protected:
    // A call's mail as the end of a call gives it.
    mail::Mail::Order order(const QString& recipient, const QString& attachmentPath = {}) const {
        return {.server = args.server,
                .fromAddress = args.fromAddress,
                .fromName = args.fromName,
                .recipient = recipient,
                .attachmentPath = attachmentPath,
                .userName = {},
                .password = {},
                .mailer = args.text1,
                .id = {},
                .callAtMs = 0,
                .texts =
                    [subject = args.subject, body = args.body](QString& s, QString& b) {
                        s = subject;
                        b = body;
                    },
                .kept = {}};
    }
    // Mails kept while their server was down, as a service that ended left them.
    void keepWhileDown(int port, const std::function<void(mail::Mail&)>& give, int mails) {
        args.server = QStringLiteral("127.0.0.1:%1").arg(port);
        settings.set({args.server, {}, {}});
        auto down = keeping(mail::RetryPolicy::startingWith(60s), &settings);
        give(*down);
        ASSERT_TRUE(waitUntil([&] { return int(kept().size()) == mails; }, 20s)) << kept().size();
    }
    // The server the settings name at each try.
    MailSettings settings{{}};
};

// The worker may be busy with one mail for minutes: the next call's mail is
// built and kept meanwhile, its recording inside, so deleting the recording
// loses nothing.
TEST_F(MailKeepingTest, ACallsMailIsKeptWholeWhileAnotherIsBeingSent) {
    SmtpServer server;
    ASSERT_TRUE(server.started()) << server.output().toStdString();
    server.setDataDelay(8);
    args.server = server.address();
    auto mail = keeping();
    MailEvents events(*mail);
    mail->SendLater(order(QStringLiteral("first@example.org")));
    ASSERT_TRUE(waitUntil([&] { return server.commands().contains(QStringLiteral("DATA")); }, 20s));

    const QByteArray wave = binaryBytes(200000);
    const QString recording = attachment(QStringLiteral("Bob.wav"), wave);
    auto keptNow = std::make_shared<std::atomic_bool>(false);
    mail::Mail::Order second = order(QStringLiteral("second@example.org"), recording);
    second.kept = [keptNow] { *keptNow = true; };
    mail->SendLater(std::move(second));
    // Kept while the first still waits for its confirmation.
    ASSERT_TRUE(waitUntil([&] { return kept().size() == 2 && keptNow->load(); }, 5s)) << kept().size();
    EXPECT_TRUE(server.messages().isEmpty());
    ASSERT_TRUE(QFile::remove(recording));

    server.setDataDelay(0);
    ASSERT_TRUE(events.waitDone(2, 60s));
    for (const auto& done : events.dones())
        EXPECT_TRUE(done.success) << done.error.toStdString();
    ASSERT_EQ(server.messages().size(), 2);
    const QJsonArray attachments = server.messages()[1]["attachments"].toArray();
    ASSERT_EQ(attachments.size(), 1);
    EXPECT_EQ(QByteArray::fromBase64(attachments.first().toObject()["data"].toString().toLatin1()), wave);
    EXPECT_TRUE(kept().isEmpty());
}

// A refusal that names one mail is that mail's: the others go at once, and
// it waits on its own.
TEST_F(MailKeepingTest, AMailTheServerRefusesHoldsNoOtherBack) {
    const int port = unusedPort();
    ASSERT_GT(port, 0);
    const QStringList recipients{QStringLiteral("big@example.org"), QStringLiteral("a@example.org"),
                                 QStringLiteral("b@example.org"), QStringLiteral("c@example.org")};
    keepWhileDown(
        port,
        [&](mail::Mail& down) {
            // Calls a minute apart, oldest first: the order they go in.
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            for (qsizetype i = 0; i < recipients.size(); ++i) {
                mail::Mail::Order o = order(recipients[i]);
                o.callAtMs = now - (recipients.size() - i) * 60000;
                if (recipients[i].startsWith(QStringLiteral("big")))
                    o.texts = [body = args.body](QString& s, QString& b) {
                        s = QStringLiteral("BIG message");
                        b = body;
                    };
                down.SendLater(std::move(o));
            }
        },
        4);

    SmtpServer::Options options;
    options.port = port;
    SmtpServer server(options);
    ASSERT_TRUE(server.started()) << server.output().toStdString();
    server.setReplyToMailsHolding(QStringLiteral("BIG message"),
                                  QStringLiteral("452 4.3.1 Insufficient system storage"));
    // Long waits: the others must not wait for any of them.
    auto mail = keeping(mail::RetryPolicy::startingWith(60s), &settings);
    Deferrals deferrals(*mail);
    ASSERT_TRUE(waitUntil([&] { return server.messages().size() == 3; }, 20s))
        << receivedBy(server).join(' ').toStdString();
    EXPECT_EQ(receivedBy(server), recipients.mid(1));
    // A mail leaves the Outbox once its reply is read, a moment after the
    // server has it.
    EXPECT_TRUE(waitUntil([&] { return kept().size() == 1; }, 20s)) << kept().size();
    ASSERT_EQ(deferrals.errors.size(), 1);
    EXPECT_TRUE(deferrals.errors.first().contains(QStringLiteral("Insufficient system storage")))
        << deferrals.errors.first().toStdString();
}

// A server that fails every other session: the kept mails go as fast as
// calls come, not one a success.
TEST_F(MailKeepingTest, KeptMailsDrainWhileTheServerFailsEveryOtherSession) {
    SmtpServer server;
    ASSERT_TRUE(server.started()) << server.output().toStdString();
    server.setSessionsFailing(2);
    args.server = server.address();
    // Waits far longer than the test: only the server taking mails drains them.
    auto mail = keeping(mail::RetryPolicy::startingWith(60s));
    MailEvents events(*mail);
    Deferrals deferrals(*mail);
    constexpr int kCalls = 20;
    QStringList recipients;
    for (int i = 0; i < kCalls; ++i) {
        MailArgs one = args;
        one.recipient = QStringLiteral("call%1@example.org").arg(i);
        recipients << one.recipient;
        const auto settled = events.dones().size() + deferrals.errors.size();
        send(*mail, one);
        ASSERT_TRUE(
            waitUntil([&] { return events.dones().size() + deferrals.errors.size() > settled; }, 20s));
    }
    ASSERT_TRUE(waitUntil([&] { return events.dones().size() == kCalls; }, 30s))
        << events.dones().size() << " of " << kCalls << " went; " << kept().size() << " kept";
    EXPECT_TRUE(kept().isEmpty());
    QStringList received = receivedBy(server);
    received.sort();
    recipients.sort();
    EXPECT_EQ(received, recipients);
}

// Kept under names made from their calls, the mails still go in the order
// of their calls after a restart.
TEST_F(MailKeepingTest, AfterARestartKeptMailsGoInTheOrderOfTheirCalls) {
    const int port = unusedPort();
    ASSERT_GT(port, 0);
    struct Call {
        const char* id;
        int minutesAgo;
    };
    const Call calls[] = {{"f3a9", 50}, {"0b71", 40}, {"c24e", 30}, {"7d10", 20}, {"a0e5", 10}};
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    keepWhileDown(
        port,
        [&](mail::Mail& down) {
            for (const Call& c : calls) {
                mail::Mail::Order o = order(QString::fromLatin1(c.id) + QStringLiteral("@example.org"));
                o.id = QString::fromLatin1(c.id);
                o.callAtMs = now - c.minutesAgo * 60000;
                down.SendLater(std::move(o));
            }
        },
        int(std::size(calls)));

    SmtpServer::Options options;
    options.port = port;
    SmtpServer server(options);
    ASSERT_TRUE(server.started()) << server.output().toStdString();
    auto mail = keeping(quickRetries(), &settings);
    ASSERT_TRUE(waitUntil([&] { return server.messages().size() == qsizetype(std::size(calls)); }, 30s));
    QStringList expected;
    for (const Call& c : calls)
        expected << QString::fromLatin1(c.id) + QStringLiteral("@example.org");
    EXPECT_EQ(receivedBy(server), expected);
}

// The outbox is read from disk as mails go: a large one kept does not
// stay in memory.
TEST_F(MailKeepingTest, KeptMailsStayOnDiskNotInMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP()
        << "the address sanitizer holds freed memory back, so what the process holds says nothing here";
#endif
    ASSERT_TRUE(QDir().mkpath(outbox()));
    constexpr int kMails = 40;
    const QByteArray message = "Subject: kept\r\n\r\n" + QByteArray(1 << 20, 'x') + "\r\n";
    for (int i = 0; i < kMails; ++i) {
        ASSERT_TRUE(writeFile(QDir(outbox()).filePath(QStringLiteral("m%1.mail").arg(i)),
                              R"({"from":"machine@example.org","to":["owner@example.org"],)"
                              R"("recipient":"owner@example.org","queued":)" +
                                  QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + R"(,"tries":1})" +
                                  "\n" + message));
    }
    args.server = QStringLiteral("127.0.0.1:%1").arg(unusedPort());
    settings.set({args.server, {}, {}});
    const qint64 before = residentKb();
    auto mail = keeping(mail::RetryPolicy::startingWith(60s), &settings);
    Deferrals deferrals(*mail);
    ASSERT_TRUE(waitUntil([&] { return !deferrals.errors.isEmpty(); }, 20s));
    EXPECT_EQ(mail->kept(), kMails);
    // 40 MB of mails; what is held for them is their envelopes.
    EXPECT_LT(residentKb() - before, 10 * 1024) << "before " << before << " KB";
}

// A "250" the server sends with its "354", before it has the message,
// answers nothing: the mail stays kept until a server really takes it.
TEST_F(MailKeepingTest, AReplyBeforeTheMessageWasSentDoesNotCountAsTaken) {
    SmtpServer server;
    ASSERT_TRUE(server.started()) << server.output().toStdString();
    server.setDataAnsweredEarly(true);
    args.server = server.address();
    auto mail = keeping();
    MailEvents events(*mail);
    Deferrals deferrals(*mail);
    send(*mail, args);
    ASSERT_TRUE(waitUntil([&] { return !deferrals.errors.isEmpty() || !events.dones().isEmpty(); }, 20s));
    ASSERT_TRUE(events.dones().isEmpty())
        << events.dones().first().error.toStdString() << " " << server.commands().join(' ').toStdString();
    EXPECT_TRUE(deferrals.errors.first().contains(QStringLiteral("before it had the whole message")))
        << deferrals.errors.first().toStdString();
    EXPECT_TRUE(events.dones().isEmpty());
    EXPECT_EQ(kept().size(), 1);

    server.setDataAnsweredEarly(false);
    ASSERT_TRUE(events.waitDone(1, 30s));
    EXPECT_TRUE(events.dones().first().success) << events.dones().first().error.toStdString();
    ASSERT_EQ(server.messages().size(), 1);
    EXPECT_TRUE(kept().isEmpty());
}

// On a plain connection, a "250" that comes while the message is still
// going out answers nothing of it either.
TEST_F(MailKeepingTest, AReplyWhileTheMessageGoesOutDoesNotCountAsTaken) {
    SmtpServer server;
    ASSERT_TRUE(server.started()) << server.output().toStdString();
    server.setDataAnsweredMidway(true);
    args.server = server.address();
    // More than the connection holds while the server does not read.
    args.attachmentPath = attachment(QStringLiteral("Ann.wav"), binaryBytes(12 * 1024 * 1024));
    mail::Mail mail;
    MailEvents events(mail);
    send(mail, args);
    ASSERT_TRUE(events.waitDone(1, 60s));
    const auto done = events.dones().first();
    EXPECT_FALSE(done.success);
    EXPECT_TRUE(done.error.contains(QStringLiteral("before it had the whole message")))
        << done.error.toStdString();
}

// The owner is told which call's mail was given up, by the call's own
// time, and why in the server's own words.
TEST_F(MailKeepingTest, TheGivenUpNoticeNamesTheCallsTimeAndTheServersWords) {
    SmtpServer server;
    ASSERT_TRUE(server.started()) << server.output().toStdString();
    const QString words =
        QStringLiteral("550 5.1.1 <nobody@example.org>: Recipient address rejected: User unknown");
    server.setReply(QStringLiteral("RCPT"), words);
    args.server = server.address();
    auto mail = keeping();
    MailEvents events(*mail);
    QString reason;
    qint64 callAt = 0;
    QObject::connect(mail.get(), &mail::Mail::GivenUp, mail.get(),
                     [&](const QString& why, const QString&, const QString&, qint64 at) {
                         reason = why;
                         callAt = at;
                     });
    mail::Mail::Order o = order(QStringLiteral("nobody@example.org"));
    const qint64 call = QDateTime::currentMSecsSinceEpoch() / 1000 * 1000 - 60000;
    o.callAtMs = call;
    mail->SendLater(std::move(o));
    ASSERT_TRUE(events.waitDone(1, 30s));
    EXPECT_EQ(callAt, call);
    EXPECT_TRUE(reason.contains(words)) << reason.toStdString();
}

} // namespace
} // namespace zolt::test
