#include "platform/mail/Mail.h"
#include "tests/platform/mail/MailOutboxFixture.h"
#include "tests/platform/mail/MailTestSupport.h"
#include "tests/support/Ports.h"
#include "tests/support/Programs.h"
#include "tests/support/SmtpServer.h"

#include <QElapsedTimer>
#include <QJsonArray>

#include <gtest/gtest.h>

namespace zolt::test {
namespace {

// What one Mail says about its waits and its ends.
struct Told {
    explicit Told(mail::Mail& mail) {
        QObject::connect(&mail, &mail::Mail::Waiting, &mail, [this](int mails, const QString& reason) {
            waiting << QString::number(mails) << reason;
        });
        QObject::connect(&mail, &mail::Mail::Went, &mail, [this](int sent) { went << sent; });
        QObject::connect(&mail, &mail::Mail::GivenUp, &mail,
                         [this](const QString& reason) { givenUp << reason; });
    }
    QStringList waiting;
    QList<int> went;
    QStringList givenUp;
};

// A refused login is the account's fault, not the mails': they are kept
// while the server refuses it and go, oldest first, as soon as the settings
// hold a login it takes, long before the server's next try is due.
TEST_F(MailOutboxTest, MailsWaitWhileTheServerRefusesTheLoginAndGoOnceItTakesOne) {
    struct Case {
        const char* name;
        bool authRequired;
        mail::Mail::Account wrong; // server filled in below
        QString reason;
    };
    const Case cases[] = {
        {"535 to a wrong password",
         false,
         {{}, QStringLiteral("alice"), QStringLiteral("Wr0ng")},
         QStringLiteral("the mail server %1 did not accept the user name or password")},
        {"530 without a login",
         true,
         {{}, {}, {}},
         QStringLiteral("the mail server %1 asks for a user name and password, and none is set")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmtpServer::Options options;
        options.authUser = QStringLiteral("alice");
        options.authPassword = QStringLiteral("Right-S3cret");
        options.authRequired = c.authRequired;
        SmtpServer server(options);
        ASSERT_TRUE(server.started()) << server.output().toStdString();
        args.server = server.address();
        mail::Mail::Account wrong = c.wrong;
        wrong.server = server.address();
        MailSettings settings(wrong);
        auto mail = keeping(mail::RetryPolicy::startingWith(60s), &settings);
        MailEvents events(*mail);
        Deferrals deferrals(*mail);
        Told told(*mail);
        QStringList order;
        for (int i = 1; i <= 3; ++i) {
            MailArgs one = args;
            one.recipient = QStringLiteral("call%1@example.org").arg(i);
            order << one.recipient;
            send(*mail, one);
        }
        // The first is tried twice, the others once each; then they wait a minute.
        ASSERT_TRUE(waitUntil([&] { return deferrals.errors.size() == 4; }, 30s))
            << deferrals.errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(events.dones().isEmpty());
        EXPECT_TRUE(told.givenUp.isEmpty()) << told.givenUp.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(kept().size(), 3);
        // Told once, in plain words.
        ASSERT_TRUE(waitUntil([&] { return !told.waiting.isEmpty(); }, 10s));
        ASSERT_EQ(told.waiting.size(), 2);
        EXPECT_EQ(told.waiting[1], c.reason.arg(server.address()));
        for (const QString& error : deferrals.errors)
            EXPECT_FALSE(error.contains(QStringLiteral("Wr0ng"))) << error.toStdString();

        settings.set({server.address(), QStringLiteral("alice"), QStringLiteral("Right-S3cret")});
        ASSERT_TRUE(waitUntil([&] { return server.messages().size() == 3; }, 30s))
            << server.messages().size();
        EXPECT_EQ(receivedBy(server), order);
        ASSERT_TRUE(events.waitDone(3, 10s));
        for (const auto& done : events.dones())
            EXPECT_TRUE(done.success) << done.error.toStdString();
        ASSERT_TRUE(waitUntil([&] { return !told.went.isEmpty(); }, 10s));
        EXPECT_EQ(told.went, QList<int>{3});
        EXPECT_TRUE(told.givenUp.isEmpty());
        EXPECT_EQ(told.waiting.size(), 2);
        EXPECT_TRUE(kept().isEmpty());
    }
}

// Every call's mail has the same sender and recipient: a "451" to either is
// the server's state, so the kept mails wait on the server together and go
// oldest first the moment it takes one.
TEST_F(MailOutboxTest, ATryAgainLaterToTheSenderOrRecipientHoldsTheMailsOnTheServer) {
    for (const char* command : {"MAIL", "RCPT"}) {
        SCOPED_TRACE(command);
        SmtpServer server;
        ASSERT_TRUE(server.started()) << server.output().toStdString();
        server.setReply(QString::fromLatin1(command), QStringLiteral("451 4.3.0 Try again later"));
        args.server = server.address();
        auto mail = keeping();
        Deferrals deferrals(*mail);
        int firstFailures = 0;
        QObject::connect(
            mail.get(), &mail::Mail::Deferred, mail.get(),
            [&](const QString&, const QString&, int tries) { firstFailures += tries == 1 ? 1 : 0; });
        Told told(*mail);
        QStringList order;
        // The first has failed several times, so that a wait of its own
        // would be the longest.
        for (int i = 0; i < 4; ++i) {
            MailArgs one = args;
            one.subject = QStringLiteral("Message %1").arg(i);
            order << one.subject;
            send(*mail, one);
            ASSERT_TRUE(
                waitUntil([&] { return firstFailures == i + 1 && deferrals.errors.size() >= 5; }, 30s))
                << i;
        }
        EXPECT_TRUE(deferrals.errors.first().contains(QStringLiteral("451")))
            << deferrals.errors.first().toStdString();
        EXPECT_TRUE(told.givenUp.isEmpty());

        server.setReply(QString::fromLatin1(command), QString());
        ASSERT_TRUE(waitUntil([&] { return server.messages().size() == 4; }, 60s))
            << server.messages().size();
        QStringList subjects;
        for (const QJsonObject& m : server.messages())
            subjects << m["headers"].toObject()["Subject"].toString();
        EXPECT_EQ(subjects, order);
        ASSERT_TRUE(waitUntil([&] { return kept().isEmpty(); }, 10s));
        ASSERT_TRUE(waitUntil([&] { return !told.went.isEmpty(); }, 10s));
        EXPECT_EQ(told.went, QList<int>{4});
    }
}

// The server's "451" to one recipient holds back no mail to another: the
// mails to it wait together, while the others go as the server takes them.
TEST_F(MailOutboxTest, ATryAgainLaterToOneRecipientHoldsNoMailToAnother) {
    const int port = unusedPort();
    ASSERT_GT(port, 0);
    args.server = QStringLiteral("127.0.0.1:%1").arg(port);
    auto mail = keeping();
    Deferrals deferrals(*mail);
    Told told(*mail);
    // Both kept while the server is down, the busy one first.
    MailArgs busy = args;
    busy.recipient = QStringLiteral("busy@example.org");
    send(*mail, busy);
    send(*mail, args);
    ASSERT_TRUE(waitUntil([&] { return deferrals.errors.size() >= 3; }, 20s));

    SmtpServer::Options options;
    options.port = port;
    SmtpServer server(options);
    ASSERT_TRUE(server.started()) << server.output().toStdString();
    server.setReplyToRecipient(busy.recipient, QStringLiteral("451 4.2.1 Mailbox busy, try again later"));
    ASSERT_TRUE(waitUntil([&] { return server.messages().size() == 1; }, 30s));
    EXPECT_EQ(receivedBy(server), QStringList{args.recipient});
    // The busy one is tried again meanwhile, and stays kept.
    ASSERT_TRUE(
        waitUntil([&] { return server.commands().filter(QStringLiteral("REPLIED 451")).size() >= 2; }, 30s));
    EXPECT_EQ(kept().size(), 1);
    EXPECT_TRUE(told.givenUp.isEmpty());

    server.setReplyToRecipient(busy.recipient, QString());
    ASSERT_TRUE(waitUntil([&] { return server.messages().size() == 2; }, 30s));
    EXPECT_EQ(receivedBy(server), (QStringList{args.recipient, busy.recipient}));
    ASSERT_TRUE(waitUntil([&] { return kept().isEmpty(); }, 10s));
}

// A stop while the server confirms a mail it has whole waits a while for
// its reply: a mail confirmed then is not sent again at the next start. A
// server that takes longer leaves the mail kept, and the stop stays short.
TEST_F(MailOutboxTest, AStopWhileTheServerConfirmsAMailWaitsForItsReplyAWhile) {
    struct Case {
        const char* name;
        double confirmAfter; // seconds
        bool sent;
    };
    const Case cases[] = {
        {"confirmed within the stop's wait", 2, true},
        {"confirmed after it", 30, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmtpServer server;
        ASSERT_TRUE(server.started()) << server.output().toStdString();
        server.setDataDelay(c.confirmAfter);
        args.server = server.address();
        args.attachmentPath = attachment(QStringLiteral("Ann.wav"), binaryBytes(100000));
        QElapsedTimer stopping;
        {
            auto mail = keeping();
            MailEvents events(*mail);
            send(*mail, args);
            // Handed over whole: the server has all of it.
            ASSERT_TRUE(waitUntil(
                [&] {
                    const auto progress = events.progress();
                    return !progress.isEmpty() && progress.last().sent == progress.last().total;
                },
                30s));
            stopping.start();
            mail->stop();
            EXPECT_LT(stopping.elapsed(), 15000);
            EXPECT_EQ(mail->kept(), c.sent ? 0 : 1);
        }
        if (c.sent) {
            ASSERT_TRUE(waitUntil([&] { return server.messages().size() == 1; }, 10s));
            EXPECT_TRUE(kept().isEmpty());
        } else {
            EXPECT_EQ(kept().size(), 1);
        }
        // The next start sends only what is still kept.
        server.setDataDelay(0);
        MailSettings settings({server.address(), {}, {}});
        auto again = keeping(quickRetries(), &settings);
        EXPECT_EQ(again->pending(), c.sent ? 0 : 1);
        if (!c.sent) {
            MailEvents events(*again);
            ASSERT_TRUE(events.waitDone(1, 30s)) << server.commands().join(QLatin1Char('\n')).toStdString();
        }
        EXPECT_TRUE(kept().isEmpty());
        args.attachmentPath.clear();
    }
}

} // namespace
} // namespace zolt::test
