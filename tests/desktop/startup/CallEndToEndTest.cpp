// One call rung with linesim at a real answering service that this desktop's
// service link started, followed in the desktop's status texts, pop-up and
// count, and its mail relayed through postwick.

#include "common/ChannelMessage.h"
#include "desktop/startup/frmMessenger.h"
#include "desktop/startup/frmProc.h"
#include "tests/desktop/startup/ReactionsFixture.h"
#include "tests/platform/telephony/LineTestSupport.h"
#include "tests/support/Programs.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

namespace zolt::desktop::test {
namespace {

class CallEndToEndTest : public ReactionsFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(mailOut_.isValid());
        const QString script = mailOut_.filePath(QStringLiteral("sendmail"));
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\ncat > \"$(dirname \"$0\")/mail.tmp\" && mv \"$(dirname \"$0\")/mail.tmp\" "
                "\"$(dirname \"$0\")/mail.msg\"\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("ZOLT_SENDMAIL", script.toLocal8Bit());
        processMode_ = true;
        ReactionsFixture::SetUp();
    }
    // The settings the service reads at its start: a pop-up, and the call
    // details mailed through the platform's mail system.
    void beforeLoad() override {
        setSetting(QStringLiteral("Events\\TabInCommingCall"), QStringLiteral("cmbCallDisplayStyleIncomming"),
                   QStringLiteral("0"));
        setSetting(QStringLiteral("Forward\\Mail"), QStringLiteral("chkSendToMail"), QStringLiteral("1"));
        setSetting(QStringLiteral("Forward\\Mail"), QStringLiteral("txtMailTo"),
                   QStringLiteral("owner@example.org"));
        setSetting(QStringLiteral("MailForward\\SMTP"), QStringLiteral("MAPI"), QStringLiteral("1"));
        reactions_->setMailProgram(zolt::test::programPath(QStringLiteral("postwick")));
    }
    void TearDown() override {
        zolt::test::unloadService(std::chrono::seconds(10));
        ReactionsFixture::TearDown();
        waitFor([] { return !zolt::test::programRuns(QStringLiteral("postwick")); }, 5000);
        qunsetenv("ZOLT_SENDMAIL");
    }

    QTemporaryDir mailOut_;
};

TEST_F(CallEndToEndTest, ARingingCallIsFollowedFromTheRingToTheCountAndItsMailIsRelayed) {
    // What the main window's load would have read from the settings.
    DesktopGlobals& g = globals();
    g.gbViewCDIncoming = true;
    g.gbViewCDDisconnect = true;
    g.glDisplayStyleDisconnect = 0;
    g.gbOnlyIfGotMessage = false;
    mainWindow_.IsMinimizedAnswer = true;

    // The service came up and answered a greeting.
    ASSERT_TRUE(waitFor([&] { return mainPanel() == QStringLiteral("Line Open"); }, 20000))
        << qPrintable(mainPanel());

    // What the owner sees after each message the service sent.
    // The connections end with this test body (the list dies with it), so
    // messages the tear-down still brings in touch nothing of it.
    QStringList seen;
    QObject watching;
    for (uDi* channel : {form().udiIn, form().uDiCallerID, form().udiIdle})
        QObject::connect(channel, &uDi::MessageArrived, &watching, [&](const QString&) {
            if (seen.isEmpty() || seen.last() != mainPanel())
                seen << mainPanel();
        });

    zolt::test::LinesimRun caller(
        {"call", "--from", "5551234", "--name", "Ann Example", "--rings", "2", "--ring-ms", "400"},
        install_.path());
    ASSERT_TRUE(waitFor([&] { return seen.contains(QStringLiteral("Ready")); }, 20000))
        << qPrintable(seen.join('|'));
    EXPECT_EQ(caller.waitExit(), 0) << qPrintable(caller.errors());

    const QStringList expected = {"Incoming Call", "Ring 1", "Ann Example 5551234", "Ready"};
    qsizetype at = 0;
    for (const QString& text : seen) {
        if (at < expected.size() && text == expected.at(at))
            ++at;
    }
    EXPECT_EQ(at, expected.size()) << qPrintable(seen.join('|'));

    frmMessenger* popup = reactions_->messenger();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->lblTitle->text(), QStringLiteral("1 New Calls"));
    EXPECT_EQ(popup->lblCallerName->text(), QStringLiteral("Ann Example"));
    EXPECT_EQ(popup->lblCallerNumber->text(), QStringLiteral("5551234"));
    EXPECT_EQ(g.glNewCallsCount, 1);
    EXPECT_EQ(form().sCallStatus, QStringLiteral("NOTHING"));
    EXPECT_TRUE(mainWindow_.calls.contains(QStringLiteral("SetBlink(1)")));

    // The call's details went to 211, through postwick, into sendmail.
    const QString mailFile = mailOut_.filePath(QStringLiteral("mail.msg"));
    ASSERT_TRUE(waitFor([&] { return QFile::exists(mailFile); }, 20000));
    QFile mail(mailFile);
    ASSERT_TRUE(mail.open(QIODevice::ReadOnly));
    const QByteArray message = mail.readAll();
    EXPECT_TRUE(message.contains("\nTo: owner@example.org\n")) << message.constData();
    const QByteArray body = QByteArray::fromBase64(message.mid(message.indexOf("\n\n") + 2));
    EXPECT_TRUE(body.contains("Caller Name : Ann Example")) << body.constData();
}

} // namespace
} // namespace zolt::desktop::test
