/*
 * Tests the voice-menu settings dialog: loading its three prompts and six key boxes from stored
 * settings, what OK and Cancel write, how key boxes filter input, its help link, and the speech
 * requests its say and stop buttons send. The fixture puts a RecordingServiceLink in place of the
 * ServiceLink, so every speech request lands in link_.calls. It also fixes the clock, so the dates
 * and times expanded into prompts are constant. The last test swaps in ChannelServiceLink to see
 * the same requests arrive on the speech channel.
 */
#include "common/Clock.h"
#include "common/DateFormats.h"
#include "desktop/foundation/cTextBoxXP.h"
#include "desktop/foundation/mdlHelp.h"
#include "desktop/settings/frmAccessPhoneProp.h"
#include "tests/desktop/settings/AnsweringFixture.h"
#include "tests/desktop/settings/ChannelServiceLink.h"
#include "tests/desktop/support/Controls.h"
#include "tests/support/Programs.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace zolt;
using namespace zolt::desktop;
using namespace zolt::desktop::test;
using namespace std::chrono_literals;

namespace {

const QString kMessages = QStringLiteral("Access\\Phone\\Messages");
const QString kDigits = QStringLiteral("Access\\Phone\\Digits");
// Index n of this list is the key box that key(dlg, n) returns, in the order the tests use. With
// nothing stored, box n holds n+1.
const QStringList kKeyNames{"cmbFirstMessageDigit", "cmbNextMessageDigit", "cmbPrevMessageDigit",
                            "cmbPlayMessageDigit",  "cmbDelRCDigit",       "cmbCloseRCDigit"};

class VoiceMenu : public AnsweringFixture {
protected:
    void SetUp() override {
        AnsweringFixture::SetUp();
        link_.SendSpeechAnswer = true;
        // linkScope_ keeps link_ in place of the ServiceLink until TearDown resets it.
        linkScope_.emplace(link_);
        setClockForTesting([] { return QDateTime(QDate(2026, 12, 13), QTime(9, 5, 0)); });
    }
    void TearDown() override {
        // The steps undo SetUp in reverse: the recording link goes first, then the test clock is
        // cleared.
        linkScope_.reset();
        setClockForTesting({});
        AnsweringFixture::TearDown();
    }
    // n must be 0 to 5. findChild returns null for a name no box has.
    QLineEdit* key(frmAccessPhoneProp& dlg, int n) { return dlg.findChild<QLineEdit*>(kKeyNames[n]); }
    RecordingServiceLink link_;
    std::optional<ScopedNeighbour<ServiceLink>> linkScope_;
};

TEST_F(VoiceMenu, LoadsThePromptsAndKeys) {
    set(kMessages, QStringLiteral("txtRCTTSBefore"), QStringLiteral("line one\r\nline two"));
    frmAccessPhoneProp dlg;
    EXPECT_EQ(dlg.objectName(), QStringLiteral("frmAccessPhoneProp"));
    EXPECT_EQ(dlg.windowTitle(), gsTextTable(349));
    EXPECT_EQ(control<QPlainTextEdit>(dlg, "txtRCTTSWllcome")->toPlainText(),
              frmAccessPhoneProp::kDefaultWelcome);
    EXPECT_EQ(control<QPlainTextEdit>(dlg, "txtRCTTSBefore")->toPlainText(),
              QStringLiteral("line one\nline two"));
    EXPECT_EQ(control<QPlainTextEdit>(dlg, "txtRCTTSAfter")->toPlainText(),
              frmAccessPhoneProp::kDefaultAfter);
    for (int n = 0; n < 6; ++n)
        EXPECT_EQ(key(dlg, n)->text(), QString::number(n + 1)) << kKeyNames[n].toStdString();
    EXPECT_EQ(control<QLabel>(dlg, "lblDel")->text(), gsTextTable(403));
    // Line breaks are stored as they were.
    dlg.cmdOK_Click();
    EXPECT_EQ(get(kMessages, QStringLiteral("txtRCTTSBefore")), QStringLiteral("line one\r\nline two"));
}

// With its keys emptied, OK writes exactly the defaults under these names:
// a misspelt or extra name fails here.
TEST_F(VoiceMenu, OkOverEmptyKeysWritesExactlyTheDefaults) {
    // With both sections emptied, storedValues returns only what OK wrote, so a missing, misspelt
    // or extra name makes the maps unequal.
    emptyKey(kMessages);
    emptyKey(kDigits);
    frmAccessPhoneProp dlg;
    dlg.cmdOK_Click();
    using Values = QMap<QString, QString>;
    EXPECT_EQ(storedValues(kMessages), (Values{{"txtRCTTSWllcome", frmAccessPhoneProp::kDefaultWelcome},
                                               {"txtRCTTSBefore", frmAccessPhoneProp::kDefaultBefore},
                                               {"txtRCTTSAfter", frmAccessPhoneProp::kDefaultAfter}}));
    EXPECT_EQ(storedValues(kDigits), (Values{{"cmbFirstMessageDigit", "1"},
                                             {"cmbNextMessageDigit", "2"},
                                             {"cmbPrevMessageDigit", "3"},
                                             {"cmbPlayMessageDigit", "4"},
                                             {"cmbDelRCDigit", "5"},
                                             {"cmbCloseRCDigit", "6"}}));
}

TEST_F(VoiceMenu, AnEmptyKeyBoxResetsAllSixKeys) {
    frmAccessPhoneProp dlg;
    for (int n = 0; n < 6; ++n)
        key(dlg, n)->setText(QString::number(9 - n));
    // Boxes hold 9, 8, 7, 6, empty, 4. Afterwards all six are stored as 1 to 6, not just the
    // emptied one.
    key(dlg, 4)->clear();
    QTest::mouseClick(control<QPushButton>(dlg, "cmdOK"), Qt::LeftButton);
    for (int n = 0; n < 6; ++n)
        EXPECT_EQ(get(kDigits, kKeyNames[n]), QString::number(n + 1)) << kKeyNames[n].toStdString();
}

TEST_F(VoiceMenu, OkKeepsTheKeysAsTypedWhenNoneIsEmpty) {
    frmAccessPhoneProp dlg;
    for (int n = 0; n < 6; ++n)
        key(dlg, n)->setText(QString::number(9 - n));
    // Two functions may share a key.
    key(dlg, 5)->setText(QStringLiteral("9"));
    dlg.cmdOK_Click();
    EXPECT_EQ(get(kDigits, QStringLiteral("cmbFirstMessageDigit")), QStringLiteral("9"));
    EXPECT_EQ(get(kDigits, QStringLiteral("cmbDelRCDigit")), QStringLiteral("5"));
    EXPECT_EQ(get(kDigits, QStringLiteral("cmbCloseRCDigit")), QStringLiteral("9"));
}

TEST_F(VoiceMenu, AnEmptyPromptGetsItsDefaultAndTheOthersStay) {
    set(kMessages, QStringLiteral("txtRCTTSWllcome"), QStringLiteral("Hi"));
    set(kMessages, QStringLiteral("txtRCTTSAfter"), QStringLiteral("Bye"));
    frmAccessPhoneProp dlg;
    // Only the cleared prompt falls back to kDefaultBefore; "Hi" and "Bye" stay as stored.
    control<QPlainTextEdit>(dlg, "txtRCTTSBefore")->clear();
    dlg.cmdOK_Click();
    EXPECT_EQ(get(kMessages, QStringLiteral("txtRCTTSWllcome")), QStringLiteral("Hi"));
    EXPECT_EQ(get(kMessages, QStringLiteral("txtRCTTSBefore")), frmAccessPhoneProp::kDefaultBefore);
    EXPECT_EQ(get(kMessages, QStringLiteral("txtRCTTSAfter")), QStringLiteral("Bye"));
}

TEST_F(VoiceMenu, CancelWritesNothing) {
    frmAccessPhoneProp dlg;
    control<QPlainTextEdit>(dlg, "txtRCTTSWllcome")->setPlainText(QStringLiteral("changed"));
    key(dlg, 0)->setText(QStringLiteral("8"));
    // Cancel leaves the defaults written by the fixture in place, despite the edits in both a
    // prompt and a key box.
    QTest::mouseClick(control<QPushButton>(dlg, "cmdCancel"), Qt::LeftButton);
    EXPECT_EQ(get(kMessages, QStringLiteral("txtRCTTSWllcome")), frmAccessPhoneProp::kDefaultWelcome);
    EXPECT_EQ(get(kDigits, QStringLiteral("cmbFirstMessageDigit")), QStringLiteral("1"));
}

TEST_F(VoiceMenu, TestButtonsSpeakTheExpandedPromptsAndStopStops) {
    frmAccessPhoneProp dlg;
    // Setting the play key to 0 shows up in the expanded After prompt as "press 0", while the
    // other keys keep their defaults 2, 3, 5 and 6.
    key(dlg, 3)->setText(QStringLiteral("0"));
    QTest::mouseClick(control<QPushButton>(dlg, "cmdSay_Wellcome"), Qt::LeftButton);
    QTest::mouseClick(control<QPushButton>(dlg, "cmdSay_Before"), Qt::LeftButton);
    QTest::mouseClick(control<QPushButton>(dlg, "cmdSay_After"), Qt::LeftButton);
    control<QPlainTextEdit>(dlg, "txtRCTTSBefore")
        ->setPlainText(QStringLiteral("<READ> first\nsecond <READ>"));
    QTest::mouseClick(control<QPushButton>(dlg, "cmdSay_Before"), Qt::LeftButton);
    for (QPushButton* stop :
         {control<QPushButton>(dlg, "cmdStopSay_Wellcome"), control<QPushButton>(dlg, "cmdStopSay_Before"),
          control<QPushButton>(dlg, "cmdStopSay_After")})
        QTest::mouseClick(stop, Qt::LeftButton);
    // Cancel sends one more StopSay, which is the last entry expected.
    dlg.cmdCancel_Click();

    const QStringList expected{
        "SendSpeech(Say\r\nNumber calls Listed, Number messages Listed, Number new messages, Number new "
        "calls.)",
        "SendSpeech(Say\r\nunread voice message from Sample Caller Name Sample Caller Number. recieve in: "
        "Sunday, December 13, 2026. at: 09:05 AM)",
        "SendSpeech(Say\r\nTo play this voice message again, press 0. To go the next call, press 2. To go "
        "the "
        "previous call, press 3. To delete this call press 5. for exit press 6)",
        "SendSpeech(Say\r\nunread first)",
        "SendSpeech(StopSay)",
        "SendSpeech(StopSay)",
        "SendSpeech(StopSay)",
        // Leaving the dialog stops the speech too.
        "SendSpeech(StopSay)",
    };
    // The calls must match in count and order, one entry for each click plus the one from Cancel.
    EXPECT_EQ(link_.calls, expected);
}

// Each box takes one telephone key: a digit, "*" or "#", which the
// service's voice mailbox acts on.
TEST_F(VoiceMenu, OneTelephoneKeyGoesIntoEachKeyBox) {
    frmAccessPhoneProp dlg;
    // Shown, so the boxes can take focus and receive key clicks.
    dlg.show();
    const QStringList typed{"*", "#", "0", "9", "*", "#"};
    for (int n = 0; n < 6; ++n) {
        SCOPED_TRACE(kKeyNames[n].toStdString());
        QLineEdit* box = key(dlg, n);
        box->clear();
        box->setFocus();
        // A letter is rejected: the box stays empty, and a balloon shows the title and text from
        // the text table.
        QTest::keyClicks(box, QStringLiteral("a"));
        EXPECT_EQ(box->text(), QString());
        const auto* balloon = shownBalloon(box);
        ASSERT_NE(balloon, nullptr);
        EXPECT_EQ(balloon->title(), gsTextTable(15));
        EXPECT_EQ(balloon->text(), gsTextTable(876));
        // One key at most.
        QTest::keyClicks(box, typed[n] + QStringLiteral("7"));
        EXPECT_EQ(box->text(), typed[n]);
    }
    // A pasted text keeps to the keys too.
    key(dlg, 0)->clear();
    // insert goes around typing but is filtered too: "x" is dropped and "*" is taken, so box 0
    // ends as typed[0].
    key(dlg, 0)->insert(QStringLiteral("x"));
    EXPECT_EQ(key(dlg, 0)->text(), QString());
    key(dlg, 0)->insert(QStringLiteral("*"));
    dlg.cmdOK_Click();
    for (int n = 0; n < 6; ++n)
        EXPECT_EQ(get(kDigits, kKeyNames[n]), typed[n]) << kKeyNames[n].toStdString();
}

TEST_F(VoiceMenu, TheParametersLinkOpensItsHelpPage) {
    QList<QUrl> opened;
    // The opener records the URL instead of opening it. It is reset before the asserts run.
    setHelpOpener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    frmAccessPhoneProp dlg;
    emit control<QLabel>(dlg, "lblParameters")->linkActivated(QStringLiteral("Parameters.htm"));
    setHelpOpener({});
    ASSERT_EQ(opened.size(), 1);
    // The relative link is resolved into the Help folder.
    EXPECT_TRUE(opened[0].path().endsWith(QStringLiteral("/Help/Parameters.htm")));
}

TEST_F(VoiceMenu, TheSpeechRequestTravelsOnTheSpeechChannel) {
    ChannelServiceLink channels;
    // This scope replaces the fixture's recording link for this test, so requests travel on the
    // real channel.
    ScopedNeighbour<ServiceLink> scope(channels);
    uDi listener;
    ASSERT_TRUE(listener.Connect(kChannelSpeech));
    QStringList heard;
    QObject::connect(&listener, &uDi::MessageArrived, [&](const QString& text) { heard << text; });
    {
        frmAccessPhoneProp dlg;
        control<QPlainTextEdit>(dlg, "txtRCTTSWllcome")
            ->setPlainText(QStringLiteral("You have <NUM_NEW_MSG> new messages"));
        dlg.cmdSay_Wellcome_Click();
        dlg.cmdStopSay_Click();
    }
    // Messages arrive asynchronously, so the test polls until at least two are heard, then checks
    // only the first two.
    ASSERT_TRUE(zolt::test::waitUntil([&] { return heard.size() >= 2; }, 5s));
    // The marker is expanded before sending, and the text follows "Say" and CR LF.
    EXPECT_EQ(heard.value(0), QStringLiteral("Say\r\nYou have Number new messages"));
    EXPECT_EQ(heard.value(1), QStringLiteral("StopSay"));
}

} // namespace
