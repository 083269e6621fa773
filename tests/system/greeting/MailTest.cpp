/*
 * Runs calls through the service and checks the mail it produces about them. The checks cover the
 * SMTP message's envelope, headers, body and attached recording, the journal lines on success and
 * on failure, caller text that cannot add headers, passwords that stay out of the journals, and
 * the desktop relay used when platform mail is chosen. Each test writes its settings with
 * mailEveryCall, starts call handling, places simulated calls and then waits on the server, the
 * journals or a desktop channel.
 */
#include "MailSystem.h"

#include "common/ChannelMessage.h"
#include "tests/support/Programs.h"
#include "tests/support/SmtpServer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

using namespace std::chrono_literals;

namespace zolt::test {
namespace {

TEST_F(Mailing, TheOwnServerGetsTheCallWithItsMessage) {
    SmtpServer server;
    ASSERT_TRUE(server.started()) << server.output().toStdString();
    mailEveryCall(server.address());
    // Replaces the subject template from mailEveryCall with one that also carries the caller
    // number, and is written before startCalls like the other settings.
    setSetting(kDetails, QStringLiteral("txtSubject"),
               QStringLiteral("<CALL_TYPE> from <CALLER_NAME> <CALLER_NUMBER>"));
    startCalls();
    leaveMessage(QStringLiteral("Ann Lee"));
    // The server reports each received mail as a JSON object. On a timeout, the server's own
    // output is printed to explain the failure.
    ASSERT_TRUE(waitUntil([&] { return server.messages().size() == 1; }, 20s))
        << server.output().toStdString();
    const QJsonObject mail = server.messages().first();
    EXPECT_EQ(mail[QStringLiteral("rcpt_tos")].toArray(), QJsonArray{kOwner});
    EXPECT_EQ(mail[QStringLiteral("mail_from")].toString(), QStringLiteral("zolt@example.com"));
    const QJsonObject headers = mail[QStringLiteral("headers")].toObject();
    // A mail is read: the number is written as it is, not spelled out for speech.
    EXPECT_EQ(headers[QStringLiteral("Subject")].toString(),
              QStringLiteral("Voice Message from Ann Lee 5550144"));
    // The From header's display name is checked separately from the envelope sender checked above.
    EXPECT_EQ(mail[QStringLiteral("from")].toArray().first().toObject()[QStringLiteral("name")].toString(),
              QStringLiteral("Zolt 2.0 - Varnet Edition"));
    const QString body = mail[QStringLiteral("body")].toString();
    EXPECT_TRUE(body.contains(QStringLiteral("Caller Name : Ann Lee"))) << body.toStdString();
    EXPECT_TRUE(body.contains(QStringLiteral("Call Type : Voice Message"))) << body.toStdString();
    // MultilineOption anchors the match to a single body line, and the optional CR accepts either
    // CRLF or LF line ends.
    EXPECT_TRUE(body.contains(QRegularExpression(QStringLiteral("^Caller Number : 5550144\\r?$"),
                                                 QRegularExpression::MultilineOption)))
        << body.toStdString();

    // The recording rides along, byte for byte.
    const auto recs = records();
    // With exactly one recording, recs[0] must be the attached file: its expected name comes from
    // MessageFileName and its bytes from messagePath.
    ASSERT_EQ(recs.size(), 1u);
    const QJsonArray attachments = mail[QStringLiteral("attachments")].toArray();
    ASSERT_EQ(attachments.size(), 1);
    const QJsonObject attachment = attachments.first().toObject();
    EXPECT_EQ(attachment[QStringLiteral("filename")].toString(), MessageFileName(recs[0]));
    QFile wave(messagePath(recs[0]));
    ASSERT_TRUE(wave.open(QIODevice::ReadOnly));
    // The server hands the attachment over in base64, and decoding it must give the wave file's
    // exact bytes.
    EXPECT_EQ(QByteArray::fromBase64(attachment[QStringLiteral("data")].toString().toLatin1()),
              wave.readAll());

    // The journal line marks the mail as finished, so the progress channel is examined only after
    // it appears.
    ASSERT_TRUE(waitForJournal(" : ->Sent the call details to owner@example.com complete(0)"));
    // The desktop saw the progress up to the whole mail, then the line again
    // (told just before the journal line, so perhaps not read yet).
    ASSERT_TRUE(waitFor(kChannelCallProgress, msg({"MAIL", "0", "Sending mail: 100 %"})))
        << texts(kChannelCallProgress).join(QLatin1Char('|')).toStdString();
    // Each MAIL progress text must begin with keyword MAIL, code 0 and the sending prefix, and the
    // last one must be the 100 % text.
    const QStringList progress = withKeyword(kChannelCallProgress, QStringLiteral("MAIL"));
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last(), msg({"MAIL", "0", "Sending mail: 100 %"}));
    for (const QString& p : progress)
        EXPECT_TRUE(p.startsWith(msg({"MAIL", "0", "Sending mail: "}))) << p.toStdString();
    const auto lineStatusAfterMail = [&] {
        const QStringList all = texts(kChannelCallProgress);
        // If the final progress text is absent, lastIndexOf gives -1, and the scan then starts at
        // index 0.
        const qsizetype mailAt = all.lastIndexOf(progress.last());
        for (qsizetype i = mailAt + 1; i < all.size(); ++i) {
            if (all[i].startsWith(QStringLiteral("LineStatus\r\n")))
                return true;
        }
        return false;
    };
    EXPECT_TRUE(waitUntil(lineStatusAfterMail))
        << texts(kChannelCallProgress).join(QLatin1Char('|')).toStdString();
}

// The caller name carries CRLF pairs followed by header-like text. The envelope must still hold
// only kOwner, and neither header may appear.
TEST_F(Mailing, CallerTextsCannotAddHeadersOrRecipients) {
    SmtpServer server;
    ASSERT_TRUE(server.started()) << server.output().toStdString();
    mailEveryCall(server.address());
    startCalls();
    leaveMessage(QStringLiteral("Eve\r\nBcc: spy@example.com\r\nX-Evil: 1"));
    ASSERT_TRUE(waitUntil([&] { return server.messages().size() == 1; }, 20s))
        << server.output().toStdString();
    const QJsonObject mail = server.messages().first();
    EXPECT_EQ(mail[QStringLiteral("rcpt_tos")].toArray(), QJsonArray{kOwner});
    const QStringList names = [&] {
        QStringList out;
        // Header names are lowercased so that a Bcc written in any case is caught.
        for (const auto& v : mail[QStringLiteral("header_names")].toArray())
            out << v.toString().toLower();
        return out;
    }();
    EXPECT_FALSE(names.contains(QStringLiteral("bcc"))) << names.join(QLatin1Char(',')).toStdString();
    EXPECT_FALSE(names.contains(QStringLiteral("x-evil")));
    const QString subject = mail[QStringLiteral("headers")].toObject()[QStringLiteral("Subject")].toString();
    // The name arrives whole, its line breaks folded into blanks.
    EXPECT_EQ(subject, QStringLiteral("Voice Message from Eve Bcc: spy@example.com X-Evil: 1"));
    EXPECT_FALSE(subject.contains(QLatin1Char('\n'))) << subject.toStdString();
    // The first mail's raw text is searched as well, so a line beginning with Bcc: is ruled out
    // beyond the parsed header list.
    EXPECT_FALSE(server.raw(0).contains("\r\nBcc:"));
}

TEST_F(Mailing, AServerThatIsDownIsJournalled) {
    const int port = closedPort();
    ASSERT_GT(port, 0);
    mailEveryCall(QStringLiteral("127.0.0.1:%1").arg(port));
    startCalls();
    leaveMessage(QStringLiteral("Ann Lee"));
    // Only the prefix of the failure line is matched; the reason after the colon is not checked.
    ASSERT_TRUE(waitForJournal("ErrMail1_Done->Sending the call details to owner@example.com failed: ", 20s))
        << sysJournal().constData();
    EXPECT_FALSE(sysJournal().contains("Sent the call details"));
    // The desktop's status shows the line again.
    EXPECT_TRUE(waitUntil(
        [&] { return !withKeyword(kChannelCallProgress, QStringLiteral("LineStatus")).isEmpty(); }));
}

TEST_F(Mailing, NoPasswordReachesAJournal) {
    struct Case {
        const char* name;
        const char* password;
        const char* journalLine;
    };
    // Both cases use a server that accepts only S3cret-Right and echoes the password back. In the
    // refusal case, the check is therefore that the server's replies do not carry the password
    // into a journal.
    const Case cases[] = {
        {"refused, and the server repeats the password", "S3cret-Wrong",
         "ErrMail1_Done->Sending the call details to owner@example.com failed: "},
        {"accepted", "S3cret-Right", " : ->Sent the call details to owner@example.com complete(0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmtpServer::Options options;
        options.authUser = QStringLiteral("zolt");
        options.authPassword = QStringLiteral("S3cret-Right");
        options.echoPassword = true;
        SmtpServer server(options);
        ASSERT_TRUE(server.started()) << server.output().toStdString();
        mailEveryCall(server.address());
        setSetting(kSmtp, QStringLiteral("txtSMTPUserName"), QStringLiteral("zolt"));
        setSetting(kSmtp, QStringLiteral("txtSMTPPass"), QString::fromLatin1(c.password));
        startCalls();
        leaveMessage(QStringLiteral("Ann Lee"));
        ASSERT_TRUE(waitForJournal(c.journalLine, 20s)) << sysJournal().constData();
        // The server did see the password: it is only the journals that must not.
        EXPECT_TRUE(server.commands().join(QLatin1Char('\n')).contains(QLatin1String(c.password)));
        EXPECT_FALSE(allJournals().contains(c.password)) << allJournals().constData();
        // Matching the shared prefix also catches part of either password.
        EXPECT_FALSE(allJournals().contains("S3cret"));
        // Each case calls startCalls with its own credentials, so the service is stopped at the
        // end of each pass before the next one starts it again.
        stopService();
        forget();
    }
}

// desktopRuns is written to bRun, nameInSubject is the caller name expected in the subject,
// answered sets chkRunAnsIfNotAnswered and picks the expected call type, and notRunningJournalled
// says whether the not-running journal line must appear.
struct RelayCase {
    const char* name;
    const char* desktopRuns;
    QString callerName;
    QString nameInSubject;
    bool answered;
    bool notRunningJournalled;
};

TEST_F(Mailing, TheDesktopRelaysTheMailWhenThePlatformMailIsChosen) {
    // Listens on kChannelMailRelay and collects each text delivered through MessageArrived. MAPI 1
    // selects the relay, and the .invalid SMTP host cannot resolve.
    uDi desktop;
    ASSERT_TRUE(desktop.Connect(kChannelMailRelay));
    QStringList relayed;
    QObject::connect(&desktop, &uDi::MessageArrived, [&](const QString& text) { relayed << text; });
    mailEveryCall(QStringLiteral("unused.invalid"));
    setSetting(kSmtp, QStringLiteral("MAPI"), QStringLiteral("1"));
    startCalls();

    const RelayCase cases[] = {
        {"a message, desktop not running", "0", QStringLiteral("Ann Lee"), QStringLiteral("Ann Lee"), true,
         true},
        {"an unanswered call", "0", QStringLiteral("Ann Lee"), QStringLiteral("Ann Lee"), false, true},
        {"the separator in a caller's name, desktop running", "1",
         QStringLiteral("Ann") + QChar(0x14) + QStringLiteral("Lee"), QStringLiteral("AnnLee"), true, false},
        {"line breaks in a caller's name", "1", QStringLiteral("Eve\r\nBcc: spy@example.com"),
         QStringLiteral("Eve Bcc: spy@example.com"), true, false},
    };
    // records() keeps growing across the cases and must gain one entry per call, answered or not,
    // so recs.back() is always the latest call's entry.
    int calls = 0;
    for (const RelayCase& c : cases) {
        SCOPED_TRACE(c.name);
        setSetting(QString(), QStringLiteral("bRun"), QString::fromLatin1(c.desktopRuns));
        setAnswering(QStringLiteral("chkRunAnsIfNotAnswered"),
                     c.answered ? QStringLiteral("1") : QStringLiteral("0"));
        relayed.clear();
        forget();
        // The journal is snapshotted after forget(), and mid(before.size()) later keeps only the
        // lines this call added.
        const QByteArray before = sysJournal();
        auto caller =
            linesim({"call", "--rings", "2", "--ring-ms", "300", "--from", "5550155", "--name", c.callerName,
                     "--say-at-answer", "--say", toneFile(4.0), "--hangup-ms", "4000"});
        ASSERT_EQ(caller->waitExit(30s), 0);
        ASSERT_TRUE(waitIdle());
        ++calls;
        ASSERT_TRUE(waitUntil([&] { return !relayed.isEmpty(); }));
        // The relayed text must split into exactly five fields: command, recipient, subject, body,
        // and the recording path or NOFILE.
        const QStringList parts = relayed.first().split(QChar(0x14));
        ASSERT_EQ(parts.size(), 5) << relayed.first().toStdString();
        EXPECT_EQ(parts[0], QStringLiteral("SendMail"));
        EXPECT_EQ(parts[1], kOwner);
        const QString type = c.answered ? QStringLiteral("Voice Message") : QStringLiteral("Incoming Call");
        EXPECT_EQ(parts[2], type + QStringLiteral(" from ") + c.nameInSubject);
        EXPECT_TRUE(parts[3].startsWith(QStringLiteral("Call Details-\r\nCall Type : ") + type +
                                        QStringLiteral("\r\n")))
            << parts[3].toStdString();
        const auto recs = records();
        ASSERT_EQ(int(recs.size()), calls);
        // An unanswered call leaves no message to attach, so the last field is NOFILE instead of a
        // path.
        EXPECT_EQ(parts[4], c.answered ? messagePath(recs.back()) : QStringLiteral("NOFILE"));
        const QByteArray journal = sysJournal().mid(before.size());
        // Comparing with the flag requires the not-running line when bRun is 0 and its absence
        // when bRun is 1.
        EXPECT_EQ(journal.contains(
                      "SendMail->The desktop program that relays the call details to owner@example.com "
                      "is not running; the mail may be lost(0)"),
                  c.notRunningJournalled)
            << journal.constData();
    }
}

} // namespace
} // namespace zolt::test
