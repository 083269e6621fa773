/*
 * Runs Mail against a test SMTP server started per test, or against an unused port where nothing
 * listens, and checks what happens to the outbox. A mail is on disk before its first try, stays
 * through deferrals, leaves once the server answers its data, and is given up or set aside when it
 * cannot go. MailEvents, Deferrals and direct connects record the signals, and waitUntil waits for
 * a condition up to a limit. A restart is a Mail going out of scope followed by keepIn on the same
 * outbox, which reloads what is kept.
 */
#include "platform/mail/Mail.h"
#include "tests/platform/mail/MailOutboxFixture.h"
#include "tests/platform/mail/MailTestSupport.h"
#include "tests/support/Ports.h"
#include "tests/support/Programs.h"
#include "tests/support/SmtpServer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <mutex>

#include <sys/stat.h>

using namespace std::chrono_literals;

namespace zolt::test {
namespace {

TEST_F(MailOutboxTest, AMailIsKeptUntilTheServerThatWasDownIsBack) {
    // Nothing listens on this port until a server is started on it later, so every try before then
    // fails to connect.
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

    // Two tries show that a retry follows the failure; lastTries holds the count from the latest
    // deferral.
    ASSERT_TRUE(waitUntil([&] { return deferrals.lastTries >= 2; }, 20s));
    EXPECT_TRUE(events.dones().isEmpty());
    // The deferral's error names the unreachable server.
    EXPECT_TRUE(deferrals.errors.first().contains(args.server)) << deferrals.errors.first().toStdString();

    SmtpServer::Options options;
    options.port = port;
    // The server now takes the port the tries were aimed at, so the next retry reaches it.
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
    // The test server reports attachment data in base64. Decoding it must give back the original
    // 30000 bytes, even though the file was deleted.
    EXPECT_EQ(QByteArray::fromBase64(attachments.first().toObject()["data"].toString().toLatin1()), wave);
    // Both counters are back to zero once the only mail has gone.
    EXPECT_EQ(mail->kept(), 0);
    EXPECT_EQ(mail->pending(), 0);
}

TEST_F(MailOutboxTest, ATryAgainLaterReplyIsTriedAgainAndTheMailGoesOnce) {
    SmtpServer server;
    ASSERT_TRUE(server.started()) << server.output().toStdString();
    // A 451 to the data is a temporary refusal, so the mail is deferred and kept rather than given
    // up.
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

    // Once the 451 is lifted, a later retry succeeds. One message and one Done show the retries
    // did not send it twice.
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
        // Each mail is copied from args and differs only in its recipient, so the server's log can
        // tell them apart.
        MailArgs one = args;
        one.recipient = QStringLiteral("owner%1@example.org").arg(i);
        sent << one.recipient;
        send(*mail, one);
        // Waiting for each mail's first deferral before giving the next means all nine are kept
        // and waiting by the time the loop ends.
        ASSERT_TRUE(waitUntil([&] { return deferrals.errors.size() > i; }, 20s)) << i;
    }
    EXPECT_EQ(kept().size(), kMails);

    server.setReply(QStringLiteral("DATA"), QString());
    ASSERT_TRUE(waitUntil([&] { return delivered.size() + failures.size() == kMails; }, 60s))
        << delivered.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QStringLiteral(" | ")).toStdString();
    // Both lists are sorted because only the set of delivered recipients is checked here, not
    // their order.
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
        QStringList givenUp;
        QObject::connect(mail.get(), &mail::Mail::GivenUp, mail.get(),
                         [&](const QString& reason, const QString& recipient, const QString& about) {
                             givenUp << reason << recipient << about;
                         });
        send(*mail, args);
        ASSERT_TRUE(events.waitDone(1, 30s));
        const auto done = events.dones().first();
        EXPECT_FALSE(done.success);
        // The first three characters of the reply are its code, and the error must contain that
        // code.
        EXPECT_TRUE(done.error.contains(QString::fromLatin1(c.reply).left(3))) << done.error.toStdString();
        // In plain words for the owner, with which mail it was.
        // The server's own words say why.
        EXPECT_EQ(givenUp,
                  (QStringList{QStringLiteral("the mail server %1 refused the mail (it answered \"%2\")")
                                   .arg(args.server, QString::fromLatin1(c.reply)),
                               args.recipient, args.subject}));
        // No deferral, no kept file and a single MAIL command together show the mail was not tried
        // again.
        EXPECT_TRUE(deferrals.errors.isEmpty());
        EXPECT_TRUE(kept().isEmpty());
        EXPECT_EQ(server.commands().filter(QRegularExpression(QStringLiteral("^MAIL"))).size(), 1);
    }
}

TEST_F(MailOutboxTest, AMailNotTakenWithinItsTimeIsGivenUp) {
    const int port = unusedPort();
    args.server = QStringLiteral("127.0.0.1:%1").arg(port);
    mail::RetryPolicy policy = quickRetries();
    // Tries start 200 ms apart but the mail may be kept only 1.5 s. Since nothing ever listens, it
    // ends as given up, after at least one try.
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
    // The account holds the server alone, with an empty user and password.
    MailSettings settings({args.server, {}, {}});
    {
        // A new Mail on the same outbox loads the two kept mails and sends them through the
        // settings' server.
        auto mail = keeping(quickRetries(), &settings);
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

TEST_F(MailOutboxTest, KeptMailsHoldNoPasswordAndLogInWithTheOneOfTheSettingsAfterARestart) {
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
    // The password given with the mail must not be written into its kept file.
    EXPECT_FALSE(file.readAll().contains("Right-S3cret"));

    SmtpServer::Options options;
    options.port = port;
    options.authUser = QStringLiteral("alice");
    options.authPassword = QStringLiteral("Right-S3cret");
    SmtpServer server(options);
    ASSERT_TRUE(server.started()) << server.output().toStdString();
    // After the restart the password comes only from the settings.
    MailSettings settings({args.server, QStringLiteral("alice"), QStringLiteral("Right-S3cret")});
    auto mail = keeping(quickRetries(), &settings);
    MailEvents events(*mail);
    ASSERT_TRUE(events.waitDone(1, 30s));
    EXPECT_TRUE(events.dones().first().success) << events.dones().first().error.toStdString();
    // The test server logs a login as a CREDENTIALS line with the user and password. Finding it
    // shows the settings' password was used.
    EXPECT_TRUE(server.commands().contains("CREDENTIALS alice Right-S3cret"));
    EXPECT_TRUE(kept().isEmpty());
}

// A kept mail is the call's mail: each try goes through the server and login
// the settings name at that try, whatever they were when it was kept.
TEST_F(MailOutboxTest, KeptMailsGoThroughTheServerTheSettingsNameAtEachTry) {
    SmtpServer::Options options;
    options.authUser = QStringLiteral("carol");
    options.authPassword = QStringLiteral("N3w-secret");
    SmtpServer server(options);
    ASSERT_TRUE(server.started()) << server.output().toStdString();

    // Kept by an earlier version: it names a server and user of its own.
    const QByteArray message = "From: <machine@example.org>\r\nTo: <owner@example.org>\r\n"
                               "Subject: Message from Bob\r\n\r\nCall Details-\r\n";
    ASSERT_TRUE(QDir().mkpath(outbox()));
    // Its own server, user and count of tries are ignored: the test expects it to go through the
    // settings' server and login.
    ASSERT_TRUE(writeFile(QDir(outbox()).filePath(QStringLiteral("20261201-090000000-aaaaaaaaaaaa.mail")),
                          R"({"server":"127.0.0.1:1","user":"bob","from":"machine@example.org",)"
                          R"("to":["owner@example.org"],"recipient":"owner@example.org",)"
                          R"("queued":)" +
                              QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + R"(,"tries":3})" +
                              "\n" + message));

    // The owner's server was wrong at first.
    MailSettings settings(
        {QStringLiteral("127.0.0.1:%1").arg(unusedPort()), QStringLiteral("bob"), QStringLiteral("old")});
    auto mail = keeping(quickRetries(), &settings);
    MailEvents events(*mail);
    Deferrals deferrals(*mail);
    // The new mail names the same unreachable server as the settings, so both mails fail until the
    // settings change.
    args.server = settings.get().server;
    send(*mail, args);
    ASSERT_TRUE(waitUntil([&] { return deferrals.errors.size() >= 2; }, 20s));
    EXPECT_TRUE(events.dones().isEmpty());

    // Changing the settings alone, with no new send, must get both mails through at the next
    // tries.
    settings.set({server.address(), QStringLiteral("carol"), QStringLiteral("N3w-secret")});
    ASSERT_TRUE(events.waitDone(2, 30s));
    for (const auto& done : events.dones())
        EXPECT_TRUE(done.success) << done.error.toStdString();
    const auto messages = server.messages();
    ASSERT_EQ(messages.size(), 2);
    // The older first.
    EXPECT_EQ(messages[0]["headers"].toObject()["Subject"].toString(), QStringLiteral("Message from Bob"));
    EXPECT_EQ(messages[1]["headers"].toObject()["Subject"].toString(), args.subject);
    // Both logins used the new user and password; the user named in the kept file is not used.
    EXPECT_EQ(server.commands().filter(QStringLiteral("CREDENTIALS")),
              QStringList(2, QStringLiteral("CREDENTIALS carol N3w-secret")));
    EXPECT_TRUE(kept().isEmpty());
}

// A damaged count of tries or time would overflow what is counted from it.
TEST_F(MailOutboxTest, AKeptMailWithADamagedCountOfTriesOrTimeIsSetAside) {
    ASSERT_TRUE(QDir().mkpath(outbox()));
    struct Case {
        const char* name;
        QByteArray fields;
    };
    // Each row damages one field: a count of tries at the int maximum, negative or fractional, or
    // a queued or call time out of range or before the epoch.
    const Case cases[] = {
        {"overflowing", R"("queued":1765000000000,"tries":2147483647)"},
        {"negative", R"("queued":1765000000000,"tries":-1)"},
        {"not whole", R"("queued":1765000000000,"tries":2.5)"},
        {"queued out of range", R"("queued":1e300,"tries":0)"},
        {"queued before the epoch", R"("queued":-5,"tries":0)"},
        {"call out of range", R"("queued":1765000000000,"call":-1e300,"tries":0)"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(writeFile(QDir(outbox()).filePath(QString::fromLatin1(c.name) + QStringLiteral(".mail")),
                              R"({"from":"machine@example.org","to":["owner@example.org"],)"
                              R"("recipient":"owner@example.org",)" +
                                  c.fields + "}\nSubject: x\r\n\r\nbody\r\n"));
    }
    auto mail = std::make_unique<mail::Mail>();
    QString error;
    QStringList problems;
    // keepIn still succeeds. Each unreadable file is reported in problems instead of failing the
    // whole outbox.
    ASSERT_TRUE(mail->keepIn(outbox(), quickRetries(), &error, &problems)) << error.toStdString();
    EXPECT_EQ(problems.size(), std::size(cases)) << problems.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(mail->pending(), 0);
    EXPECT_TRUE(kept().isEmpty());
    // Every damaged file is renamed to .bad, so none stays pending or is read again as a mail.
    EXPECT_EQ(QDir(outbox()).entryList({QStringLiteral("*.bad")}, QDir::Files).size(), std::size(cases));
}

// The mail leaves the outbox at the server's reply to the end of its data:
// QUIT's answer says nothing about the mail and must not hold it, nor the
// mails after it.
TEST_F(MailOutboxTest, AMailLeavesTheOutboxAtTheServersReplyToItsData) {
    struct Case {
        const char* name;
        const char* dataReply; // nullptr: "250 OK"
    };
    const Case cases[] = {
        {"QUIT never answered", nullptr},
        {"a 251 to the data", "251 2.1.5 User not local; will forward"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmtpServer server;
        ASSERT_TRUE(server.started()) << server.output().toStdString();
        // With QUIT unanswered, any wait on QUIT would last the full 60 s set below.
        server.setQuitHangs(true);
        if (c.dataReply)
            server.setReply(QStringLiteral("DATA"), QString::fromLatin1(c.dataReply));
        args.server = server.address();
        {
            auto mail = keeping();
            // QUIT unanswered would hold the mail for this long.
            mail->setReplyLimits(mail::ReplyLimits::all(60s));
            MailEvents events(*mail);
            Deferrals deferrals(*mail);
            send(*mail, args);
            // The server has the message, the kept file is gone within 10 s and Done reports
            // success, all well before the 60 s QUIT limit.
            ASSERT_TRUE(waitUntil([&] { return server.messages().size() == 1; }, 20s));
            ASSERT_TRUE(waitUntil([&] { return kept().isEmpty(); }, 10s));
            ASSERT_TRUE(events.waitDone(1, 10s));
            EXPECT_TRUE(events.dones().first().success) << events.dones().first().error.toStdString();
            EXPECT_EQ(mail->kept(), 0);

            MailArgs second = args;
            second.recipient = QStringLiteral("other@example.org");
            // The second mail must also go within 15 s without a deferral, so the hung QUIT holds
            // up neither this mail nor the worker.
            send(*mail, second);
            ASSERT_TRUE(waitUntil([&] { return server.messages().size() == 2; }, 15s));
            ASSERT_TRUE(events.waitDone(2, 10s));
            EXPECT_TRUE(deferrals.errors.isEmpty()) << deferrals.errors.join(QLatin1Char(' ')).toStdString();
        }
        // Ended like a service killed before QUIT's answer: nothing goes again.
        auto again = keeping();
        EXPECT_EQ(again->pending(), 0);
        EXPECT_EQ(server.messages().size(), 2);
        EXPECT_TRUE(kept().isEmpty());
    }
}

TEST_F(MailOutboxTest, AMailCutOffMidSendStaysKept) {
    SmtpServer::Options options;
    // With every reply delayed 1 s, the session is still running when the Mail is destroyed just
    // after EHLO.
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
    // The file stays, and the server has no message, so the mail will be tried again at the next
    // start.
    EXPECT_EQ(kept().size(), 1);
    EXPECT_TRUE(server.messages().isEmpty());
}

// Waiting for every answer of a slow server: the limit on making the
// connection does not cover the greeting and what follows.
TEST_F(MailOutboxTest, ASlowServerGetsTheMail) {
    SmtpServer::Options options;
    // Each reply takes 800 ms, longer than the 300 ms connect limit, yet the mail goes, so that
    // limit ends once the connection is made.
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
    // The server needs 3 s for each reply but only 1 s is allowed, so the first step, the
    // greeting, runs out. The error names that step and its limit.
    mail.setReplyLimits(mail::ReplyLimits::all(1s));
    MailEvents events(mail);
    args.server = server.address();
    send(mail, args);
    ASSERT_TRUE(events.waitDone(1, 30s));
    const auto done = events.dones().first();
    EXPECT_FALSE(done.success);
    EXPECT_TRUE(done.error.contains(QStringLiteral("did not greet within 1 s"))) << done.error.toStdString();
}

// The waits belong to the server: the moment it takes a mail, the mails
// that waited go too, oldest first, however long their own wait would be.
TEST_F(MailOutboxTest, WhenTheServerTakesAMailEveryKeptMailGoesAtOnceOldestFirst) {
    const int port = unusedPort();
    ASSERT_GT(port, 0);
    args.server = QStringLiteral("127.0.0.1:%1").arg(port);
    // Retries start 60 s apart, so a kept mail could only go within the test because another mail
    // got through.
    auto mail = keeping(mail::RetryPolicy::startingWith(60s));
    Deferrals deferrals(*mail);
    QStringList waiting;
    QList<int> went;
    QObject::connect(mail.get(), &mail::Mail::Waiting, mail.get(),
                     [&](int mails, const QString& reason) { waiting << QString::number(mails) << reason; });
    QObject::connect(mail.get(), &mail::Mail::Went, mail.get(), [&](int sent) { went << sent; });
    QStringList order;
    // Three calls in turn each fail against the unused port.
    for (int i = 1; i <= 3; ++i) {
        MailArgs one = args;
        one.recipient = QStringLiteral("call%1@example.org").arg(i);
        order << one.recipient;
        send(*mail, one);
        // The first failure is tried again at once; the waits start at the second.
        ASSERT_TRUE(waitUntil([&] { return deferrals.errors.size() == i + 1; }, 20s)) << i;
        if (i == 1) {
            // The first mail's Waiting signal is awaited before the next mail is given.
            ASSERT_TRUE(waitUntil([&] { return !waiting.isEmpty(); }, 20s));
        }
    }
    // Told once, when the first started to wait.
    EXPECT_EQ(waiting,
              (QStringList{QStringLiteral("1"),
                           QStringLiteral("the mail server %1 cannot be reached").arg(args.server)}));

    SmtpServer::Options options;
    options.port = port;
    SmtpServer server(options);
    ASSERT_TRUE(server.started()) << server.output().toStdString();
    MailArgs fresh = args;
    fresh.recipient = QStringLiteral("call4@example.org");
    send(*mail, fresh);
    // The fresh mail goes first because it was given after the server started. The server taking
    // it sends the three kept mails at once, in the order they were given, with no 60 s wait.
    ASSERT_TRUE(waitUntil([&] { return server.messages().size() == 4; }, 30s)) << server.messages().size();
    QStringList received;
    for (const QJsonObject& m : server.messages())
        received << m["rcpt_tos"].toArray().first().toString();
    EXPECT_EQ(received, QStringList{fresh.recipient} + order);
    ASSERT_TRUE(waitUntil([&] { return !went.isEmpty(); }, 10s));
    // Went reports the three kept mails that followed. Two entries in waiting mean Waiting was
    // still emitted only once, since each emission adds two entries.
    EXPECT_EQ(went, QList<int>{3});
    EXPECT_EQ(waiting.size(), 2);
    EXPECT_TRUE(kept().isEmpty());
}

// The server may take its time to confirm the whole message (RFC 5321
// 4.5.3.2.6): that wait is its own, not the one between parts of the data.
TEST_F(MailOutboxTest, TheServerHasItsOwnTimeToConfirmTheWholeMessage) {
    struct Case {
        const char* name;
        std::chrono::milliseconds dataBlock;
        std::chrono::milliseconds dataEnd;
        bool sent;
    };
    // Only one case allows a long wait for the confirmation of the whole message. Success follows
    // that limit, dataEnd, and not dataBlock.
    const Case cases[] = {
        {"confirmed within its time", 1s, 30s, true},
        {"not confirmed in time", 30s, 1s, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmtpServer server;
        ASSERT_TRUE(server.started()) << server.output().toStdString();
        // The test server's data delay is set, while every other limit stays at 30 s.
        server.setDataDelay(3);
        mail::Mail mail;
        mail::ReplyLimits limits = mail::ReplyLimits::all(30s);
        limits.dataBlock = c.dataBlock;
        limits.dataEnd = c.dataEnd;
        mail.setReplyLimits(limits);
        MailEvents events(mail);
        args.server = server.address();
        // A 200000-byte attachment makes the data long enough to be sent in many parts.
        args.attachmentPath = attachment(QStringLiteral("Ann.wav"), binaryBytes(200000));
        send(mail, args);
        ASSERT_TRUE(events.waitDone(1, 60s));
        const auto done = events.dones().first();
        EXPECT_EQ(done.success, c.sent) << done.error.toStdString();
        if (!c.sent) {
            // On failure the error names the whole-message confirmation and its 1 s limit.
            EXPECT_TRUE(done.error.contains(QStringLiteral("did not confirm the whole message within 1 s")))
                << done.error.toStdString();
        }
    }
}

} // namespace
} // namespace zolt::test
