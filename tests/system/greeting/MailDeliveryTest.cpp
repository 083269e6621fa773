#include "MailSystem.h"

#include "common/ChannelMessage.h"
#include "common/ChannelWords.h"
#include "platform/channel/uDi.h"
#include "tests/support/Ports.h"
#include "tests/support/Programs.h"
#include "tests/support/SmtpServer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

using namespace std::chrono_literals;

namespace zolt::test {
namespace {

const QString kApp = QStringLiteral("Forward\\App");
const QByteArray kFailed = "ErrMail1_Done->Sending the call details to owner@example.com failed: ";
const QByteArray kSent = " : ->Sent the call details to owner@example.com complete(0)";
const QString kGivenUp = QStringLiteral("The call mail of ");
const QString kGivenUpTo =
    QStringLiteral(" to owner@example.com is given up for good and will not be sent: ");
const QString kWaiting = QStringLiteral("A call mail cannot be sent now: ");
const QString kWent = QStringLiteral("The call mail that waited has been sent.");

// Mails that could not go are tried again within a fraction of a second.
QProcessEnvironment quickRetries() {
    QProcessEnvironment env;
    env.insert(QStringLiteral("ZOLT_MAIL_RETRY_MS"), QStringLiteral("300"));
    return env;
}

class MailDelivery : public Mailing {
protected:
    QStringList outbox() const {
        return QDir(home.file(QStringLiteral("Data/Outbox")))
            .entryList({QStringLiteral("*.mail")}, QDir::Files);
    }

    // The recording of the call's record, as the server got it attached to mail n.
    void expectMessageAttached(const SmtpServer& server, int n = 0) {
        const auto recs = records();
        ASSERT_GT(int(recs.size()), n);
        const QJsonArray attachments = server.messages().value(n)[QStringLiteral("attachments")].toArray();
        ASSERT_EQ(attachments.size(), 1);
        QFile wave(messagePath(recs[size_t(n)]));
        ASSERT_TRUE(wave.open(QIODevice::ReadOnly)) << wave.fileName().toStdString();
        EXPECT_EQ(QByteArray::fromBase64(
                      attachments.first().toObject()[QStringLiteral("data")].toString().toLatin1()),
                  wave.readAll());
    }

    // The notices to the owner on 207 that start with text.
    QStringList notices(const QString& text) const {
        return withKeyword(kChannelCallProgress, QStringLiteral("ServiceNotice"))
            .filter(QRegularExpression(QStringLiteral("^ServiceNotice\\r\\n0\\r\\n") +
                                       QRegularExpression::escape(text)));
    }

    // The owner's program appends the caller's number to runs.txt.
    QString runEveryCall() {
        const QString runs = home.file(QStringLiteral("runs.txt"));
        setSetting(kApp, QStringLiteral("chkApp"), QStringLiteral("1"));
        setSetting(kApp, QStringLiteral("cmbActApp"), QStringLiteral("0"));
        setSetting(kApp, QStringLiteral("txtAppTo"),
                   QStringLiteral("/bin/sh -c \"echo <CALLER_NUMBER> >> '%1'\"").arg(runs));
        return runs;
    }
    QStringList runs() const {
        QFile file(home.file(QStringLiteral("runs.txt")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    void unload() {
        uDi control;
        ASSERT_TRUE(control.Connect(kChannelProcessControl));
        ASSERT_TRUE(control.Send(QStringLiteral("UNLOAD")));
    }
};

TEST_F(MailDelivery, AMailForAServerThatIsDownGoesOnceItIsBack) {
    const int port = unusedPort();
    ASSERT_GT(port, 0);
    mailEveryCall(QStringLiteral("127.0.0.1:%1").arg(port));
    startCalls(quickRetries());
    leaveMessage(QStringLiteral("Ann Lee"));
    ASSERT_TRUE(waitForJournal(kFailed, 20s)) << sysJournal().constData();
    EXPECT_EQ(outbox().size(), 1);

    SmtpServer::Options options;
    options.port = port;
    SmtpServer server(options);
    ASSERT_TRUE(server.started()) << server.output().toStdString();
    ASSERT_TRUE(waitForJournal(kSent, 30s)) << sysJournal().constData();
    ASSERT_EQ(server.messages().size(), 1);
    expectMessageAttached(server);
    // Told once, however often it was tried.
    EXPECT_EQ(sysJournal().count(kFailed), 1) << sysJournal().constData();
    EXPECT_TRUE(outbox().isEmpty());
    EXPECT_TRUE(notices(kGivenUp).isEmpty());
    // The owner heard once that it waited, and once that it went.
    ASSERT_TRUE(waitUntil([&] { return !notices(kWent).isEmpty(); }, 10s));
    const QStringList waiting = notices(kWaiting);
    ASSERT_EQ(waiting.size(), 1);
    EXPECT_TRUE(
        waiting.first().contains(QStringLiteral("the mail server 127.0.0.1:%1 cannot be reached. It is "
                                                "kept and tried again at ")
                                     .arg(port)))
        << waiting.first().toStdString();
    EXPECT_EQ(notices(kWent).size(), 1);
}

// The owner set a wrong server and login, saw the mail wait, and corrected
// them: the call's mail goes through the corrected server, with its login.
TEST_F(MailDelivery, ACorrectedServerReachesTheMailAlreadyKept) {
    SmtpServer::Options options;
    options.authUser = QStringLiteral("carol");
    options.authPassword = QStringLiteral("N3w-secret");
    SmtpServer server(options);
    ASSERT_TRUE(server.started()) << server.output().toStdString();
    mailEveryCall(QStringLiteral("127.0.0.1:%1").arg(unusedPort()));
    setSetting(kSmtp, QStringLiteral("txtSMTPUserName"), QStringLiteral("bob"));
    setSetting(kSmtp, QStringLiteral("txtSMTPPass"), QStringLiteral("Old-pass"));
    startCalls(quickRetries());
    leaveMessage(QStringLiteral("Ann Lee"));
    ASSERT_TRUE(waitUntil([&] { return !notices(kWaiting).isEmpty(); }, 20s)) << sysJournal().constData();
    EXPECT_EQ(outbox().size(), 1);

    setSetting(kSmtp, QStringLiteral("txtSMTP"), server.address());
    setSetting(kSmtp, QStringLiteral("txtSMTPUserName"), QStringLiteral("carol"));
    setSetting(kSmtp, QStringLiteral("txtSMTPPass"), QStringLiteral("N3w-secret"));
    ASSERT_TRUE(waitForJournal(kSent, 30s)) << sysJournal().constData();
    ASSERT_EQ(server.messages().size(), 1);
    expectMessageAttached(server);
    EXPECT_EQ(server.commands().filter(QStringLiteral("CREDENTIALS")),
              QStringList{QStringLiteral("CREDENTIALS carol N3w-secret")});
    EXPECT_TRUE(outbox().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return !notices(kWent).isEmpty(); }, 10s));
}

// The server has the mail at its reply to the end of the data: a server
// that never answers QUIT neither keeps the mail waiting nor sends it twice.
TEST_F(MailDelivery, AMailTheServerTookIsNotKeptForItsQuit) {
    SmtpServer server;
    ASSERT_TRUE(server.started()) << server.output().toStdString();
    server.setQuitHangs(true);
    mailEveryCall(server.address());
    startCalls();
    leaveMessage(QStringLiteral("Ann Lee"));
    // QUIT follows the reply to the data, once the mail has left the outbox.
    ASSERT_TRUE(waitUntil([&] { return server.commands().contains(QStringLiteral("QUIT")); }, 20s));
    EXPECT_EQ(server.messages().size(), 1);
    EXPECT_TRUE(outbox().isEmpty());
    unload();
    ASSERT_TRUE(svc->waitForFinished(15000));
    EXPECT_FALSE(sysJournal().contains("call mail waits")) << sysJournal().constData();

    forget();
    startCalls();
    leaveMessage(QStringLiteral("Bob Ray"), QStringLiteral("5550145"));
    ASSERT_TRUE(waitUntil([&] { return server.messages().size() == 2; }, 20s));
    EXPECT_TRUE(waitUntil([&] { return outbox().isEmpty(); }, 10s));
    EXPECT_EQ(server.messages().size(), 2);
}

// A wrong password is the owner's account, not the calls' mails: they
// wait, the owner is told once, and they go, in call order, as soon as the
// password is corrected, without waiting for the next try's time.
TEST_F(MailDelivery, AWrongPasswordKeepsEveryCallsMailUntilTheOwnerCorrectsIt) {
    SmtpServer::Options options;
    options.authUser = QStringLiteral("alice");
    options.authPassword = QStringLiteral("Right-S3cret");
    SmtpServer server(options);
    ASSERT_TRUE(server.started()) << server.output().toStdString();
    mailEveryCall(server.address());
    setSetting(kSmtp, QStringLiteral("txtSMTPUserName"), QStringLiteral("alice"));
    setSetting(kSmtp, QStringLiteral("txtSMTPPass"), QStringLiteral("Wrong-pass"));
    // The waits as they are for the owner: a minute after the second failure.
    startCalls();
    leaveMessage(QStringLiteral("Ann Lee"));
    ASSERT_TRUE(waitUntil([&] { return !notices(kWaiting).isEmpty(); }, 20s)) << sysJournal().constData();
    leaveMessage(QStringLiteral("Bob Ray"), QStringLiteral("5550145"));
    ASSERT_TRUE(waitUntil([&] { return sysJournal().count(kFailed) == 2; }, 20s)) << sysJournal().constData();
    EXPECT_EQ(outbox().size(), 2);
    // The first failure says what follows it.
    EXPECT_TRUE(
        sysJournal().contains(" The mail is kept and tried again at once; should that fail too, it is "
                              "tried again at growing intervals."))
        << sysJournal().constData();
    EXPECT_FALSE(sysJournal().contains("tried again in 0 s")) << sysJournal().constData();
    const QStringList waiting = notices(kWaiting);
    ASSERT_EQ(waiting.size(), 1);
    EXPECT_TRUE(waiting.first().contains(
        QStringLiteral("the mail server %1 did not accept the user name or password").arg(server.address())))
        << waiting.first().toStdString();
    EXPECT_TRUE(notices(kGivenUp).isEmpty()) << notices(kGivenUp).join(QLatin1Char('\n')).toStdString();

    setSetting(kSmtp, QStringLiteral("txtSMTPPass"), QStringLiteral("Right-S3cret"));
    ASSERT_TRUE(waitUntil([&] { return server.messages().size() == 2; }, 30s)) << sysJournal().constData();
    const auto messages = server.messages();
    EXPECT_TRUE(
        messages[0][QStringLiteral("headers")].toObject()[QStringLiteral("Subject")].toString().contains(
            QStringLiteral("Ann Lee")));
    EXPECT_TRUE(
        messages[1][QStringLiteral("headers")].toObject()[QStringLiteral("Subject")].toString().contains(
            QStringLiteral("Bob Ray")));
    EXPECT_TRUE(waitUntil([&] { return outbox().isEmpty(); }, 10s));
    EXPECT_TRUE(waitUntil(
        [&] { return !notices(QStringLiteral("The 2 call mails that waited have been sent.")).isEmpty(); },
        10s));
    EXPECT_TRUE(notices(kGivenUp).isEmpty());
}

// A stop while the server confirms a mail it has whole waits for the reply:
// the next start does not send that mail again.
TEST_F(MailDelivery, AStopWhileTheServerConfirmsAMailSendsItOnce) {
    SmtpServer server;
    ASSERT_TRUE(server.started()) << server.output().toStdString();
    server.setDataDelay(2);
    mailEveryCall(server.address());
    startCalls();
    leaveMessage(QStringLiteral("Ann Lee"));
    // The whole message is out: the progress of the mail says 100 %.
    ASSERT_TRUE(waitUntil(
        [&] {
            return !withKeyword(kChannelCallProgress, channel::progress::kMail)
                        .filter(QStringLiteral(" 100 %"))
                        .isEmpty();
        },
        30s))
        << withKeyword(kChannelCallProgress, channel::progress::kMail).join(QLatin1Char('|')).toStdString();
    stopService();
    ASSERT_TRUE(waitUntil([&] { return server.messages().size() == 1; }, 10s));
    EXPECT_TRUE(outbox().isEmpty());
    EXPECT_FALSE(sysJournal().contains("call mail waits")) << sysJournal().constData();

    forget();
    server.setDataDelay(0);
    startCalls();
    leaveMessage(QStringLiteral("Bob Ray"), QStringLiteral("5550145"));
    ASSERT_TRUE(waitForJournal(kSent, 30s)) << sysJournal().constData();
    EXPECT_TRUE(waitUntil([&] { return outbox().isEmpty(); }, 10s));
    const auto messages = server.messages();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(
        messages[1][QStringLiteral("headers")].toObject()[QStringLiteral("Subject")].toString().contains(
            QStringLiteral("Bob Ray")));
}

// A "451" to the recipient is the server's state, not one call's mail: the
// calls' mails wait on the server together and go in call order once it
// takes them.
TEST_F(MailDelivery, MailsRefusedForNowAtTheRecipientGoInCallOrder) {
    SmtpServer server;
    ASSERT_TRUE(server.started()) << server.output().toStdString();
    server.setReply(QStringLiteral("RCPT"), QStringLiteral("451 4.3.0 Try again later"));
    mailEveryCall(server.address());
    startCalls(quickRetries());
    const QStringList callers{QStringLiteral("Ann Lee"), QStringLiteral("Bob Ray"),
                              QStringLiteral("Cid Moe")};
    for (int i = 0; i < int(callers.size()); ++i) {
        leaveMessage(callers[i], QStringLiteral("555014%1").arg(i));
        ASSERT_TRUE(waitUntil([&] { return sysJournal().count(kFailed) == i + 1; }, 20s))
            << sysJournal().constData();
    }
    EXPECT_EQ(outbox().size(), 3);

    server.setReply(QStringLiteral("RCPT"), QString());
    ASSERT_TRUE(waitUntil([&] { return server.messages().size() == 3; }, 60s)) << sysJournal().constData();
    QStringList subjects;
    for (const QJsonObject& m : server.messages())
        subjects << m[QStringLiteral("headers")].toObject()[QStringLiteral("Subject")].toString();
    for (int i = 0; i < int(callers.size()); ++i)
        EXPECT_TRUE(subjects[i].contains(callers[i])) << subjects.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(waitUntil([&] { return outbox().isEmpty(); }, 10s));
    EXPECT_TRUE(notices(kGivenUp).isEmpty());
}

TEST_F(MailDelivery, ATryLaterReplyIsTriedAgainUntilTheServerTakesTheMail) {
    SmtpServer server;
    ASSERT_TRUE(server.started()) << server.output().toStdString();
    server.setReply(QStringLiteral("DATA"), QStringLiteral("451 4.3.0 Try again later"));
    mailEveryCall(server.address());
    startCalls(quickRetries());
    leaveMessage(QStringLiteral("Ann Lee"));
    ASSERT_TRUE(
        waitUntil([&] { return server.commands().filter(QStringLiteral("REPLIED 451")).size() >= 2; }, 30s))
        << server.commands().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(server.messages().isEmpty());

    server.setReply(QStringLiteral("DATA"), QString());
    ASSERT_TRUE(waitForJournal(kSent, 30s)) << sysJournal().constData();
    ASSERT_EQ(server.messages().size(), 1);
    expectMessageAttached(server);
    EXPECT_EQ(sysJournal().count(kFailed), 1) << sysJournal().constData();
    EXPECT_TRUE(sysJournal().contains("451")) << sysJournal().constData();
    EXPECT_TRUE(outbox().isEmpty());
}

TEST_F(MailDelivery, AMailThatCannotGoIsGivenUpAndTheOwnerIsTold) {
    struct Case {
        const char* name;
        const char* command; // answered with reply; none: the server is down
        const char* reply;
        const char* journalled;
        const char* told; // in plain words
    };
    const Case cases[] = {
        {"554 to the data", "DATA", "554 5.7.1 Refused", "the server answered \"554 5.7.1 Refused\"",
         "refused the mail (it answered \"554 5.7.1 Refused\")."},
        {"550 to the recipient", "RCPT", "550 5.1.1 No such user",
         "the server answered \"550 5.1.1 No such user\"",
         "refused the mail (it answered \"550 5.1.1 No such user\")."},
        {"down for longer than mails are kept", nullptr, nullptr, "and is given up",
         "it could not be sent for "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmtpServer server;
        ASSERT_TRUE(server.started()) << server.output().toStdString();
        QProcessEnvironment env = quickRetries();
        if (c.command) {
            server.setReply(QString::fromLatin1(c.command), QString::fromLatin1(c.reply));
            mailEveryCall(server.address());
        } else {
            mailEveryCall(QStringLiteral("127.0.0.1:%1").arg(unusedPort()));
            env.insert(QStringLiteral("ZOLT_MAIL_KEEP_MS"), QStringLiteral("1500"));
        }
        startCalls(env);
        const QByteArray before = sysJournal();
        leaveMessage(QStringLiteral("Ann Lee"));
        ASSERT_TRUE(waitUntil([&] { return !notices(kGivenUp).isEmpty(); }, 30s)) << sysJournal().constData();
        const QByteArray journal = sysJournal().mid(before.size());
        EXPECT_TRUE(journal.contains(c.journalled)) << journal.constData();
        // Which call's mail, that it is gone for good, and why.
        const QString told = notices(kGivenUp).first();
        EXPECT_TRUE(told.contains(QStringLiteral(" from Ann Lee\")") + kGivenUpTo)) << told.toStdString();
        // Named by the call's own time, as its record has it.
        const auto recs = records();
        ASSERT_FALSE(recs.empty());
        EXPECT_TRUE(told.contains(kGivenUp + recs.back().CallDate.text() + QLatin1Char(' ') +
                                  recs.back().CallTime.text() + QStringLiteral(" (\"")))
            << told.toStdString();
        EXPECT_TRUE(told.contains(QString::fromLatin1(c.told))) << told.toStdString();
        // Gone from the outbox: never tried again, not even at the next start.
        EXPECT_TRUE(outbox().isEmpty());
        EXPECT_TRUE(server.messages().isEmpty());
        stopService();
        forget();
    }
}

// While the server takes its time to confirm one call's mail, the next
// call's mail is kept whole at once: the owner deleting its recording
// meanwhile loses nothing.
// A kept mail whose recipient holds a line break would send a command of its
// own in its RCPT TO. It is set aside as damaged at the start, and the mails
// kept behind it go.
TEST_F(MailDelivery, AKeptMailWithALineBreakInItsRecipientIsSetAsideAndHoldsNoOtherBack) {
    SmtpServer server;
    ASSERT_TRUE(server.started()) << server.output().toStdString();
    mailEveryCall(server.address());
    const QDir folder(home.file(QStringLiteral("Data/Outbox")));
    ASSERT_TRUE(QDir().mkpath(folder.path()));
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const auto plant = [&](const QString& id, const QString& to, qint64 callAt, const QByteArray& subject) {
        QJsonObject o;
        o[QStringLiteral("from")] = QStringLiteral("zolt@example.com");
        o[QStringLiteral("to")] = QJsonArray{to};
        o[QStringLiteral("recipient")] = to;
        o[QStringLiteral("about")] = QString::fromLatin1(subject);
        o[QStringLiteral("queued")] = double(callAt);
        o[QStringLiteral("call")] = double(callAt);
        o[QStringLiteral("tries")] = 0;
        QFile file(folder.filePath(id + QStringLiteral(".mail")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(o).toJson(QJsonDocument::Compact) + "\n" +
                   "From: <zolt@example.com>\r\nTo: <owner@example.com>\r\nSubject: " + subject +
                   "\r\n\r\nCall Details-\r\n");
    };
    const QString damaged = QStringLiteral("20261201-090000000-aaaaaaaaaaaa");
    plant(damaged, kOwner + QStringLiteral(">\r\nRCPT TO:<thief@example.net"), now - 300000, "Damaged");
    const QByteArray sound[] = {"Call 1", "Call 2", "Call 3"};
    for (int i = 0; i < 3; ++i)
        plant(QStringLiteral("20261201-09000%1000-bbbbbbbbbbbb").arg(i + 1), kOwner, now - 240000 + i * 60000,
              sound[i]);

    startCalls(quickRetries());
    ASSERT_TRUE(waitUntil([&] { return server.messages().size() == 3 && outbox().isEmpty(); }, 60s))
        << server.messages().size() << " " << sysJournal().constData();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(server.messages()[i]["headers"].toObject()["Subject"].toString(),
                  QString::fromLatin1(sound[i]));
    EXPECT_TRUE(QFile::exists(folder.filePath(damaged + QStringLiteral(".bad"))));
    EXPECT_TRUE(sysJournal().contains(("The kept mail " + folder.filePath(damaged + QStringLiteral(".mail")) +
                                       " cannot be read; it was set aside")
                                          .toUtf8()))
        << sysJournal().constData();
    const QStringList commands = server.commands();
    EXPECT_EQ(commands.filter(QStringLiteral("RCPT")),
              QStringList(3, QStringLiteral("RCPT TO:<owner@example.com>")));
    EXPECT_TRUE(commands.filter(QStringLiteral("thief")).isEmpty()) << commands.join('|').toStdString();
    EXPECT_TRUE(notices(kGivenUp).isEmpty());
}

TEST_F(MailDelivery, ACallsMailIsKeptWholeWhileAnotherIsBeingConfirmed) {
    SmtpServer server;
    ASSERT_TRUE(server.started()) << server.output().toStdString();
    server.setDataDelay(15);
    mailEveryCall(server.address());
    startCalls(quickRetries());
    leaveMessage(QStringLiteral("Ann Lee"));
    ASSERT_TRUE(waitUntil([&] { return server.commands().contains(QStringLiteral("DATA")); }, 30s));
    leaveMessage(QStringLiteral("Bob Ray"));
    ASSERT_TRUE(waitUntil([&] { return outbox().size() == 2; }, 10s)) << outbox().size();
    EXPECT_TRUE(server.messages().isEmpty());
    const auto recs = records();
    ASSERT_EQ(recs.size(), 2u);
    QFile wave(messagePath(recs[1]));
    ASSERT_TRUE(wave.open(QIODevice::ReadOnly)) << wave.fileName().toStdString();
    const QByteArray recording = wave.readAll();
    wave.close();
    ASSERT_TRUE(QFile::remove(wave.fileName()));

    server.setDataDelay(0);
    ASSERT_TRUE(waitUntil([&] { return server.messages().size() == 2; }, 60s)) << sysJournal().constData();
    const QJsonArray attachments = server.messages()[1][QStringLiteral("attachments")].toArray();
    ASSERT_EQ(attachments.size(), 1);
    EXPECT_EQ(
        QByteArray::fromBase64(attachments.first().toObject()[QStringLiteral("data")].toString().toLatin1()),
        recording);
    EXPECT_TRUE(notices(kGivenUp).isEmpty());
}

TEST_F(MailDelivery, AMailBeingSentWhenTheServiceIsUnloadedGoesAtTheNextStart) {
    SmtpServer::Options options;
    options.replyDelay = 1s;
    SmtpServer server(options);
    ASSERT_TRUE(server.started()) << server.output().toStdString();
    mailEveryCall(server.address());
    startCalls();
    leaveMessage(QStringLiteral("Ann Lee"));
    ASSERT_TRUE(waitUntil([&] { return !server.commands().filter(QStringLiteral("EHLO")).isEmpty(); }, 20s));
    unload();
    ASSERT_TRUE(svc->waitForFinished(15000));
    EXPECT_TRUE(server.messages().isEmpty());
    EXPECT_EQ(outbox().size(), 1);
    EXPECT_TRUE(sysJournal().contains(
        " : Form_Unload->1 call mail waits in \\Data\\Outbox\\ and is sent at the next start(0)"))
        << sysJournal().constData();

    forget();
    startCalls();
    ASSERT_TRUE(waitForJournal(kSent, 60s)) << sysJournal().constData();
    ASSERT_EQ(server.messages().size(), 1);
    expectMessageAttached(server);
    EXPECT_TRUE(outbox().isEmpty());
}

// However the service ends in the middle of a call, the next start mails
// the call with its message and starts the owner's program, once.
TEST_F(MailDelivery, ACallCutOffByTheServiceEndingIsMailedAndHandedOnAtTheNextStart) {
    SmtpServer server;
    ASSERT_TRUE(server.started()) << server.output().toStdString();
    mailEveryCall(server.address());
    runEveryCall();

    struct Case {
        const char* name;
        const char* number;
        std::function<void(QProcess&)> end;
    };
    const Case cases[] = {
        {"killed", "5550191", [](QProcess& p) { p.kill(); }},
        {"terminated", "5550192", [](QProcess& p) { p.terminate(); }},
        {"unloaded", "5550193", [this](QProcess&) { unload(); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startCalls();
        auto caller = longMessage(QString::fromLatin1(c.number));
        ASSERT_TRUE(waitMessageOverTwoSeconds());
        c.end(*svc);
        ASSERT_TRUE(svc->waitForFinished(15000));
        caller->waitExit(20s);
        EXPECT_EQ(int(records().size()), n);

        forget();
        startCalls();
        ++n;
        ASSERT_TRUE(waitUntil([&] { return server.messages().size() == n && runs().size() == n; }, 30s))
            << sysJournal().constData();
        expectMessageAttached(server, n - 1);
        EXPECT_EQ(runs().value(n - 1), QString::fromLatin1(c.number));
        stopService();
    }

    // Each went once: a later start has nothing more to send or start.
    forget();
    startCalls();
    EXPECT_TRUE(outbox().isEmpty());
    EXPECT_EQ(sysJournal().count(kSent), n);
    EXPECT_EQ(server.messages().size(), n);
    EXPECT_EQ(runs().size(), n);
    EXPECT_EQ(sysJournal().count("Recovered the call of"), n);
}

// A call whose mail went before the service ended gets only its program at
// the next start.
TEST_F(MailDelivery, WhatACallHandedOnBeforeTheServiceEndedIsNotDoneAgain) {
    SmtpServer server;
    ASSERT_TRUE(server.started()) << server.output().toStdString();
    mailEveryCall(server.address());
    runEveryCall();
    const QString name = MessageFileName(writePendingCall(home, QStringLiteral("0")));
    home.write(kDayFolder + QLatin1Char('.') + name + QStringLiteral(".sent"), "M");

    startCalls();
    ASSERT_TRUE(waitUntil([&] { return runs().size() == 1; }, 20s)) << sysJournal().constData();
    EXPECT_EQ(runs(), QStringList{QStringLiteral("5550142")});
    // The mail would have been kept before the program started.
    EXPECT_TRUE(outbox().isEmpty());
    EXPECT_TRUE(server.messages().isEmpty());
    EXPECT_EQ(records().size(), 1u);
    EXPECT_TRUE(
        QDir(home.file(kDayFolder)).entryList({".*"}, QDir::Files | QDir::Hidden).filter(".call").isEmpty());
    EXPECT_TRUE(
        QDir(home.file(kDayFolder)).entryList({".*"}, QDir::Files | QDir::Hidden).filter(".sent").isEmpty());
}

// The files the day folder keeps beside a call while it is pending.
QStringList pendingFiles(const QString& dayFolder) {
    return QDir(dayFolder).entryList({".*.call", ".*.sent"}, QDir::Files | QDir::Hidden);
}

struct EndKillCase {
    const char* step; // where the end of the call dies (ZOLT_TEST_CRASH_AT)
    // The program is started as well (the mail's worker and the line hand on
    // at the same time: a kill on one stops the other anywhere).
    bool program;
    int runs; // how often the program has run after the next start
};

// A service that dies anywhere in the end of a call, after the call's record
// is written, mails the call once at the next start, starts its program once,
// and does not take the finished call for one cut off.
TEST_F(MailDelivery, ACallIsMailedAndHandedOnOnceWhereverItsEndIsKilled) {
    // A slow server: no mail can have been taken yet when the service dies
    // (a kill between the server's taking a mail and its leaving the outbox
    // sends it twice, as README says).
    SmtpServer::Options options;
    options.replyDelay = 500ms;
    SmtpServer server(options);
    ASSERT_TRUE(server.started()) << server.output().toStdString();
    mailEveryCall(server.address());
    runEveryCall();
    const EndKillCase cases[] = {
        {"mail-kept", false, 0},
        {"program-started", true, 1},
        {"pending-call-forgotten", true, 1},
    };
    int mails = 0;
    int runsBefore = 0;
    for (const EndKillCase& c : cases) {
        SCOPED_TRACE(c.step);
        setSetting(kApp, QStringLiteral("chkApp"), QString::fromLatin1(c.program ? "1" : "0"));
        QProcessEnvironment crash;
        crash.insert(QStringLiteral("ZOLT_TEST_CRASH_AT"), QString::fromLatin1(c.step));
        startCalls(crash);
        leaveMessage(QStringLiteral("Ann Lee"), QStringLiteral("555020%1").arg(mails));
        // The worker can die while the caller still ends (its mail is kept
        // at once), before the wait starts.
        ASSERT_TRUE(svc->state() == QProcess::NotRunning || svc->waitForFinished(15000));
        EXPECT_EQ(svc->exitStatus(), QProcess::CrashExit);

        forget();
        startCalls();
        ++mails;
        ASSERT_TRUE(waitUntil([&] { return server.messages().size() >= mails; }, 60s))
            << sysJournal().constData();
        ASSERT_TRUE(waitUntil([&] { return runs().size() >= runsBefore + c.runs; }, 60s))
            << sysJournal().constData();
        expectMessageAttached(server, mails - 1);
        ASSERT_TRUE(waitUntil([&] { return pendingFiles(home.file(kDayFolder)).isEmpty(); }, 20s))
            << pendingFiles(home.file(kDayFolder)).join(QLatin1Char(' ')).toStdString();
        // The server has the mail before it says so: stopped before that,
        // the service would send it again.
        ASSERT_TRUE(waitUntil([&] { return outbox().isEmpty(); }, 20s));
        stopService();
        EXPECT_EQ(server.messages().size(), mails);
        EXPECT_EQ(int(runs().size()), runsBefore + c.runs);
        runsBefore = int(runs().size());
        mails = int(server.messages().size());
    }

    // Nothing more to send or start at a later start.
    forget();
    startCalls();
    EXPECT_TRUE(outbox().isEmpty());
    EXPECT_EQ(server.messages().size(), mails);
    EXPECT_EQ(int(runs().size()), runsBefore);
    EXPECT_EQ(int(records().size()), mails);
    EXPECT_FALSE(sysJournal().contains("cut off when the service ended")) << sysJournal().constData();
}

// A kill after the pending call went but before its marks did leaves marks
// without a call: the next start removes them and does nothing else.
TEST_F(MailDelivery, MarksLeftWithoutTheirCallAreRemovedAtTheNextStart) {
    SmtpServer server;
    ASSERT_TRUE(server.started()) << server.output().toStdString();
    mailEveryCall(server.address());
    const QString runsFile = runEveryCall();
    const QString stray = kDayFolder + QStringLiteral(".Bob 5550142.wav.sent");
    home.write(stray, "MP");
    startCalls();
    EXPECT_FALSE(QFile::exists(home.file(stray)));
    EXPECT_TRUE(server.messages().isEmpty());
    EXPECT_FALSE(QFile::exists(runsFile));
}

} // namespace
} // namespace zolt::test
