// The mail relay's queue against a stand-in on channel 112, and the real
// postwick handing mails to a stand-in sendmail.

#include "common/ChannelMessage.h"
#include "desktop/startup/frmMAPI.h"
#include "tests/desktop/startup/ReactionsFixture.h"
#include "tests/support/Programs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace zolt::desktop::test {
namespace {

// Builds the exact text the relay sends, fields joined by kMailSeparator, so expected values match
// field for field.
QString mail(const QStringList& parts) {
    return parts.join(QChar(kMailSeparator));
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    // An unreadable or missing file gives an empty array, so comparisons fail instead of stopping
    // the test.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Postwick's part played by the test: it records what arrives on 112 and
// answers when told to.
class MailRelayTest : public StartupFixture {
protected:
    void SetUp() override {
        StartupFixture::SetUp();
        // The test takes the kChannelMailHelper channel that the relay sends mails to, and every
        // arriving text is collected in got_ in order.
        ASSERT_TRUE(postwick_.Connect(kChannelMailHelper));
        QObject::connect(&postwick_, &uDi::MessageArrived, [this](const QString& t) { got_ << t; });
    }
    // startWaitMs of 20 keeps start-up short; the 60000 ms answer wait keeps timeouts out of every
    // test except the one that lowers it.
    std::unique_ptr<frmMAPI> relay(int answerWaitMs = 60000) {
        MailRelayTiming timing;
        timing.startWaitMs = 20;
        timing.answerWaitMs = answerWaitMs;
        return std::make_unique<frmMAPI>(file(QStringLiteral("no-postwick")), timing);
    }
    bool waitForMails(int n) {
        // Succeeds once at least n texts have arrived, or fails after 5000 ms.
        return waitFor([&] { return got_.size() >= n; }, 5000);
    }
    void answer(const QString& text = QStringLiteral("DONE_SEND_MAIL")) { ASSERT_TRUE(postwick_.Send(text)); }
    // Lets every text in flight arrive.
    void settle() { zolt::test::spin(std::chrono::milliseconds(150)); }

    uDi postwick_;
    QStringList got_;
};

// Three mails are queued but only the first goes out; MailsFiles still counts three, so the mail
// handed over stays queued until its answer comes.
TEST_F(MailRelayTest, MailsGoOneAtATimeEachWhenTheLastIsDone) {
    auto r = relay();
    const QString wave = file(QStringLiteral("Data/Log/call.wav"));
    r->SendByQ(QStringLiteral("a@example.org"), QStringLiteral("First"), QStringLiteral("one\r\ntwo"),
               QString());
    r->SendByQ(QStringLiteral("b@example.org"), QStringLiteral("Second"), QStringLiteral("2"), wave);
    r->SendByQ(QStringLiteral("c@example.org"), QStringLiteral("Third"), QStringLiteral("3"),
               QStringLiteral("NOFILE"));
    ASSERT_TRUE(waitForMails(1));
    settle();
    EXPECT_EQ(got_, QStringList{mail({"SENDMAIL", "a@example.org", "First", "one\r\ntwo", "NOFILE"})});
    EXPECT_EQ(r->MailsFiles().size(), 3);
    answer();
    ASSERT_TRUE(waitForMails(2));
    EXPECT_EQ(got_.last(), mail({"SENDMAIL", "b@example.org", "Second", "2", wave}));
    // Extra lines after DONE_SEND_MAIL still count as the answer.
    answer(QStringLiteral("DONE_SEND_MAIL\r\nanything"));
    ASSERT_TRUE(waitForMails(3));
    EXPECT_EQ(got_.last(), mail({"SENDMAIL", "c@example.org", "Third", "3", "NOFILE"}));
    answer();
    ASSERT_TRUE(waitFor([&] { return r->MailsFiles().isEmpty(); }));
}

TEST_F(MailRelayTest, OnlyTheExactAnswerToAMailHandedOverMovesTheQueue) {
    auto r = relay();
    // An answer with nothing waiting changes nothing; the next mail still goes at once.
    answer();
    settle();
    r->SendByQ(QStringLiteral("a@example.org"), QStringLiteral("S"), QStringLiteral("B"), QString());
    r->SendByQ(QStringLiteral("b@example.org"), QStringLiteral("S"), QStringLiteral("B"), QString());
    ASSERT_TRUE(waitForMails(1));
    // Neither the lowercase text nor a shorter prefix is taken as the answer; one mail sent and
    // two queued is the proof.
    answer(QStringLiteral("done_send_mail"));
    answer(QStringLiteral("DONE"));
    settle();
    EXPECT_EQ(got_.size(), 1);
    EXPECT_EQ(r->MailsFiles().size(), 2);
}

TEST_F(MailRelayTest, FieldsCannotShiftAndOnlyDataFilesAreAttached) {
    auto r = relay();
    const QString outside = file(QStringLiteral("Settings.db"));
    r->SendByQ(QStringLiteral("a@example.org") + QChar(kMailSeparator) + QStringLiteral("x"),
               QStringLiteral("S"), QStringLiteral("B"), outside);
    ASSERT_TRUE(waitForMails(1));
    EXPECT_EQ(got_.first(), mail({"SENDMAIL", "a@example.orgx", "S", "B", "NOFILE"}));
    EXPECT_TRUE(install_.journal().contains("only files of the Data folder are attached"));
}

TEST_F(MailRelayTest, AMailNotAnsweredInTimeIsGivenUpAndJournalled) {
    // With a 300 ms answer wait, the unanswered first mail is given up and the second goes out
    // without any answer.
    auto r = relay(300);
    r->SendByQ(QStringLiteral("a@example.org"), QStringLiteral("S"), QStringLiteral("B"), QString());
    r->SendByQ(QStringLiteral("b@example.org"), QStringLiteral("S"), QStringLiteral("B"), QString());
    ASSERT_TRUE(waitForMails(2));
    EXPECT_TRUE(got_.last().contains(QStringLiteral("b@example.org")));
    const QByteArray journal = install_.journal();
    EXPECT_TRUE(journal.contains("frmMAPI->The mail to a@example.org could not be sent: the mail program "))
        << journal.constData();
}

TEST_F(MailRelayTest, ClosingAsksPostwickToEndAndJournalsTheMailsLeft) {
    auto r = relay();
    r->SendByQ(QStringLiteral("a@example.org"), QStringLiteral("S"), QStringLiteral("B"), QString());
    r->SendByQ(QStringLiteral("b@example.org"), QStringLiteral("S"), QStringLiteral("B"), QString());
    ASSERT_TRUE(waitForMails(1));
    // Destroying the relay sends UNLOAD; only b, never handed over, is journalled as not sent, and
    // a, already handed over, is not.
    r.reset();
    ASSERT_TRUE(waitForMails(2));
    EXPECT_EQ(got_.last(), QStringLiteral("UNLOAD"));
    const QByteArray journal = install_.journal();
    EXPECT_FALSE(journal.contains("The mail to a@example.org was not sent"));
    EXPECT_TRUE(journal.contains("The mail to b@example.org was not sent"));
}

// The real postwick with a stand-in sendmail that keeps its arguments and
// the message of each run.
class PostwickTest : public ReactionsFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(out_.isValid());
        const QString script = out_.filePath(QStringLiteral("sendmail"));
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Each run is numbered by the .msg files already present (0, 1, 2 ...), writes its
        // arguments one per line, and writes standard input to a .tmp file renamed to .msg, so a
        // .msg file only appears once complete.
        f.write("#!/bin/sh\n"
                "n=$(ls \"$(dirname \"$0\")\" | grep -c '\\.msg$')\n"
                "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/$n.args\"\n"
                "cat > \"$(dirname \"$0\")/$n.tmp\" && mv \"$(dirname \"$0\")/$n.tmp\" \"$(dirname "
                "\"$0\")/$n.msg\"\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Set before the fixture's SetUp so any process started afterwards inherits it.
        qputenv("ZOLT_SENDMAIL", script.toLocal8Bit());
        ReactionsFixture::SetUp();
        // The relay of this desktop starts the real postwick.
        reactions_->UnloadWindows();
        // The windows are unloaded first so the relay loaded afterwards uses the postwick program
        // set here.
        reactions_->setMailProgram(zolt::test::programPath(QStringLiteral("postwick")));
    }
    void TearDown() override {
        ReactionsFixture::TearDown();
        // Waits for postwick to end before the variable is removed and out_ is deleted.
        waitFor([] { return !postwickRuns(); }, 5000);
        qunsetenv("ZOLT_SENDMAIL");
    }
    static bool postwickRuns() { return zolt::test::programRuns(QStringLiteral("postwick")); }
    QByteArray sent(int n, const char* ext) const {
        return readFile(out_.filePath(QStringLiteral("%1.%2").arg(n).arg(ext)));
    }
    bool waitForSent(int n) {
        // Runs are numbered from 0, so the nth mail is complete when (n-1).msg exists; 15000 ms
        // allows for the real program.
        return waitFor([&] { return QFile::exists(out_.filePath(QStringLiteral("%1.msg").arg(n - 1))); },
                       15000);
    }

    QTemporaryDir out_;
};

TEST_F(PostwickTest, ThreeQuickMailsFromTheServiceReachSendmailInTurn) {
    // The file sits under Data, so it may be attached.
    write(QStringLiteral("Data/Log/Ann_555.wav"), QByteArray("RIFF-wave-bytes"));
    const QString wave = file(QStringLiteral("Data/Log/Ann_555.wav"));
    deliver(kChannelMailRelay, mail({"SendMail", "one@example.org", "Call from Ann", "Ann\r\n555", wave}));
    deliver(kChannelMailRelay, mail({"SendMail", "two@example.org", "Second", "Body two", "NOFILE"}));
    deliver(kChannelMailRelay, mail({"SendMail", "three@example.org", "Third", "Body three", ""}));
    ASSERT_TRUE(waitForSent(3)) << install_.journal().constData();

    const char* recipients[] = {"one@example.org", "two@example.org", "three@example.org"};
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        // "-t" takes the recipients from the message headers and "-oi" stops a lone dot from
        // ending the message.
        EXPECT_EQ(sent(n, "args"), QByteArray("-t\n-oi\n"));
        const QByteArray message = sent(n, "msg");
        EXPECT_TRUE(message.contains(QByteArray("\nTo: ") + recipients[n] + "\n")) << message.constData();
        // Lines end in LF only, and no From header is written.
        EXPECT_FALSE(message.contains("\r\n"));
        EXPECT_FALSE(message.contains("\nFrom:"));
    }
    const QByteArray first = sent(0, "msg");
    EXPECT_TRUE(first.contains("\nSubject: Call from Ann\n"));
    EXPECT_TRUE(first.contains("filename=\"Ann_555.wav\""));
    // Both the attachment and the body are base64 encoded, so the body's CRLF survives inside the
    // encoding.
    EXPECT_TRUE(first.contains(QByteArray("RIFF-wave-bytes").toBase64()));
    EXPECT_TRUE(first.contains(QByteArray("Ann\r\n555").toBase64()));
    // A mail without an attachment is not multipart.
    EXPECT_FALSE(sent(1, "msg").contains("multipart"));
    EXPECT_TRUE(waitFor([&] { return reactions_->mailRelay()->MailsFiles().isEmpty(); }));
    EXPECT_TRUE(install_.journal().contains("postwick->Sent the mail to three@example.org"));

    // The desktop's end takes postwick with it.
    reactions_->UnloadWindows();
    // Unloading the windows ends postwick as well.
    EXPECT_TRUE(waitFor([] { return !postwickRuns(); }, 5000));
}

TEST_F(PostwickTest, AMailSendmailRefusesIsJournalledAndTheNextOneStillGoes) {
    deliver(kChannelMailRelay, mail({"SendMail", "not an address", "S", "B", "NOFILE"}));
    deliver(kChannelMailRelay, mail({"SendMail", "ok@example.org", "S", "B", "NOFILE"}));
    // The refused address never reaches sendmail: the first message file holds the second mail.
    ASSERT_TRUE(waitForSent(1));
    EXPECT_TRUE(sent(0, "msg").contains("\nTo: ok@example.org\n"));
    EXPECT_TRUE(waitFor([&] {
        return install_.journal().contains(
            "postwick->The mail to not an address was not sent: the recipient address");
    }));
}

TEST_F(PostwickTest, PostwickTakesOnlyItsOwnCommandLineAndRunsOncePerInstallation) {
    auto wrong = zolt::test::startProgram(QStringLiteral("postwick"), {}, install_.path());
    ASSERT_TRUE(wrong->waitForFinished(5000));
    // Started without arguments, postwick exits with code 2.
    EXPECT_EQ(wrong->exitCode(), 2);
    auto first =
        zolt::test::startProgram(QStringLiteral("postwick"), {QStringLiteral("-gc")}, install_.path());
    ASSERT_TRUE(waitFor([] { return postwickRuns(); }, 5000));
    auto second =
        zolt::test::startProgram(QStringLiteral("postwick"), {QStringLiteral("-gc")}, install_.path());
    // A second start with "-gc" for the same installation exits 0 at once while the first keeps
    // running.
    ASSERT_TRUE(second->waitForFinished(5000));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(first->state(), QProcess::Running);
    uDi control;
    ASSERT_TRUE(control.Connect(kChannelMailHelper));
    // UNLOAD on the helper channel ends the running postwick with exit code 0.
    control.Send(QStringLiteral("UNLOAD"));
    ASSERT_TRUE(first->waitForFinished(5000));
    EXPECT_EQ(first->exitCode(), 0);
}

} // namespace
} // namespace zolt::desktop::test
