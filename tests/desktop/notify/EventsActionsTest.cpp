/*
 * Exercises the actions behind the buttons of frmEvents: the display tries, the advanced pop-up
 * test, speech, and adding and deleting sounds. NotifyFixture records what the dialog sends to the
 * main window (main_.calls), the service link (link_.calls and link_.messengers) and the message
 * boxes (messageTexts()). Any answer a click will ask for must be queued on answers_ before that
 * click: a colour, a file, or a Yes/No. Each test builds its own dialog after the stored values
 * are set, because the dialog reads them when it is constructed.
 */
#include "common/ContactRecord.h"
#include "common/ContactsFile.h"
#include "desktop/foundation/cSlider.h"
#include "desktop/foundation/controlpack/TrellisToolBar.h"
#include "desktop/foundation/mdlFunctions.h"
#include "desktop/notify/frmEvents.h"
#include "tests/desktop/notify/NotifyFixture.h"
#include "tests/desktop/support/Controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>

namespace zolt::desktop::test {
namespace {

// Every test starts from three real sound files, with Bell chosen for incoming calls, Chime for
// ended calls, and both Play switches on.
class EventsActionsTest : public NotifyFixture {
protected:
    // The sounds and values are written before any dialog exists, so the dialog's sound lists and
    // selections come from them.
    void SetUp() override {
        NotifyFixture::SetUp();
        writeSounds({QStringLiteral("Bell.wav"), QStringLiteral("Chime.wav"), QStringLiteral("Horn.wav")});
        setValue(kIn, "CmbPlayWhenCall", "Bell.wav");
        setValue(kDis, "CmbPlayWhenDis", "Chime.wav");
        setValue(kIn, "chkPlayInCall", "1");
        setValue(kDis, "chkPlayInDis", "1");
    }
    // The list is sorted by name, so the exact-list checks below depend on alphabetical order.
    QStringList soundFiles() const {
        return QDir(file("Sound")).entryList({"*.wav"}, QDir::Files, QDir::Name);
    }
};

// Incoming style index 1 goes to the main window's balloon, with texts 802 and 286 joined by "|".
// Ended style index 0 goes to the service link's pop-up, titled 810, and no unload comes before
// it.
TEST_F(EventsActionsTest, DisplayTestShowsTheBalloonOrThePopupAsThePageSays) {
    frmEvents dialog;
    control<QCheckBox>(dialog, "chkViewCD_IC")->setChecked(true);
    control<QComboBox>(dialog, "cmbCallDisplayStyleIncomming")->setCurrentIndex(1);
    dialog.lblTry_IC_Click();
    EXPECT_EQ(main_.calls.filter("DisplayBallon"),
              QStringList{"DisplayBallonCallSetails(" + gsTextTable(802) + "|" + gsTextTable(286) + ")"});
    EXPECT_TRUE(link_.calls.filter("ShowMessenger").isEmpty());

    control<QCheckBox>(dialog, "chkViewCD_DC")->setChecked(true);
    control<QComboBox>(dialog, "cmbCallDisplayStyleDiconnect")->setCurrentIndex(0);
    dialog.lblTry_DC_Click();
    EXPECT_EQ(link_.calls.filter("ShowMessenger"), QStringList{"ShowMessenger(" + gsTextTable(810) + ")"});
    EXPECT_TRUE(link_.calls.filter("UnloadMessenger").isEmpty());
}

// The pop-up of a display test slides and closes as the advanced page says
// now, before OK; an empty or wordy count keeps the one before.
TEST_F(EventsActionsTest, DisplayTestTakesTheSlideAndTheCloseFromThePageAsItStands) {
    // Each stored value differs from every case below, so a try that read the store instead of the
    // page would fail. The last checks then show that the tries stored nothing.
    setValue(kAdv, "chkAnimate", "0");
    setValue(kAdv, "sldAnimateVal", "3");
    setValue(kAdv, "chkClosePersonalAfrter", "0");
    setValue(kAdv, "txtCLosePersonalAfter", "9");
    frmEvents dialog;
    control<QCheckBox>(dialog, "chkViewCD_IC")->setChecked(true);
    control<QComboBox>(dialog, "cmbCallDisplayStyleIncomming")->setCurrentIndex(0);
    control<QCheckBox>(dialog, "chkViewCD_DC")->setChecked(true);
    control<QComboBox>(dialog, "cmbCallDisplayStyleDiconnect")->setCurrentIndex(0);

    // One try: what the page holds and the close count the pop-up should receive.
    struct Case {
        const char* name;
        bool animate;
        long speed;
        bool close;
        const char* closeAfter; // the box's text
        long lCloseAfter;       // what the pop-up is given
    };
    // The cases run in order, and a bad count keeps the last good one. First 5, then 12; an empty
    // box then keeps 12, and "soon" keeps 12 too. In the ended pass the first case sets 5 again.
    // Reordering the cases changes what they expect.
    const Case cases[] = {
        {"sliding fast, closing after 5", true, 40, true, "5", 5},
        {"placed, staying", false, 0, false, "12", 12},
        {"an empty count keeps the last", true, 100, true, "", 12},
        {"no number keeps the last", false, 7, true, "soon", 12},
    };
    // Both try links read the same advanced page, so each case is run for both directions.
    for (const bool incoming : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (incoming ? ", incoming" : ", ended"));
            // Cleared so that each try is counted on its own.
            link_.messengers.clear();
            control<QCheckBox>(dialog, "chkAnimate")->setChecked(c.animate);
            control<cSlider>(dialog, "sldAnimateVal")->setValue(c.speed);
            control<QCheckBox>(dialog, "chkClosePersonalAfrter")->setChecked(c.close);
            control<QLineEdit>(dialog, "txtCLosePersonalAfter")->setText(QLatin1String(c.closeAfter));
            if (incoming)
                dialog.lblTry_IC_Click();
            else
                dialog.lblTry_DC_Click();
            ASSERT_EQ(link_.messengers.size(), 1);
            const MessengerOptions& shown = link_.messengers.first();
            EXPECT_EQ(shown.bAnimate, c.animate);
            EXPECT_EQ(shown.lAnimateFaster, c.speed);
            EXPECT_EQ(shown.bClose, c.close);
            EXPECT_EQ(shown.lCloseAfter, c.lCloseAfter);
            EXPECT_TRUE(shown.bTest);
            // Only the title tells the two directions apart: text 802 for incoming, 810 for ended.
            EXPECT_EQ(shown.lblTitle, gsTextTable(incoming ? 802 : 810));
        }
    }
    // Nothing of it was stored.
    EXPECT_EQ(value(kAdv, "chkAnimate"), "0");
    EXPECT_EQ(value(kAdv, "sldAnimateVal"), "3");
    EXPECT_EQ(value(kAdv, "txtCLosePersonalAfter"), "9");
}

// The live flag starts true, while the page turns animation off. This shows that the test button
// does not touch the globals.
TEST_F(EventsActionsTest, AdvancedTestStoresTheLookAndShowsAFreshPopupThatCancelKeeps) {
    globals_->gbAnimatePersonal = true;
    frmEvents dialog;
    control<QRadioButton>(dialog, "ptnPersonal")->setChecked(true);
    // Red is queued before the swatch click. It is stored as 255, because the red byte is the
    // lowest: 255 + 256·0 + 65536·0.
    answers_.queueColor(QColor(255, 0, 0));
    control<QToolButton>(dialog, "picTitle")->click();
    control<QCheckBox>(dialog, "chkAnimate")->setChecked(false);
    control<QPushButton>(dialog, "cndTest")->click();
    EXPECT_EQ(value(kAdv, "Style"), "Personal");
    EXPECT_EQ(value(kAdv, "picTitle"), "255");
    EXPECT_EQ(value(kAdv, "chkAnimate"), "0");
    // The old pop-up goes first, so the new one reads the stored look.
    EXPECT_EQ(link_.calls.filter("Messenger"), (QStringList{"UnloadMessenger()", "ShowMessenger()"}));
    ASSERT_EQ(link_.messengers.size(), 1);
    EXPECT_FALSE(link_.messengers.first().bAnimate);
    EXPECT_TRUE(link_.messengers.first().bTest);
    // The live variables wait for OK; Cancel keeps what the test stored.
    control<QPushButton>(dialog, "cmdCancel")->click();
    EXPECT_TRUE(globals_->gbAnimatePersonal);
    EXPECT_TRUE(control<QRadioButton>(dialog, "ptnPersonal")->isChecked());
    EXPECT_EQ(dialog.swatchColor(control<QToolButton>(dialog, "picTitle")), 255);
}

// Say goes out on the speech channel as "Say" and the page's text filled
// with the sample call; Stop as "StopSay".
TEST_F(EventsActionsTest, SayFillsTheSampleCallAndStopStops) {
    // The Say switch is turned on, because the Say and Stop buttons follow it.
    frmEvents dialog;
    control<QCheckBox>(dialog, "chkSayInCall_IC")->setChecked(true);
    // The desktop's own expansion: the number as it stands, the message's
    // call-type word, "<MARK>" left alone.
    control<QPlainTextEdit>(dialog, "txtTTS_IC")->setPlainText("Hello <CALLER_NAME>\n<CALLER_NUMBER> <MARK>");
    control<QPushButton>(dialog, "cmdSay_IC")->click();
    control<QPushButton>(dialog, "cmdStopSay_IC")->click();
    // Line breaks in the text go out as "\r\n", and the command word and the text are also
    // separated by "\r\n".
    EXPECT_EQ(link_.calls.filter("SendSpeech"),
              (QStringList{"SendSpeech(Say\r\nHello Sample Caller Name\r\nSample Caller Number <MARK>)",
                           "SendSpeech(StopSay)"}));
}

// The source lies outside the Sound folder, so the copy inside it can be seen.
TEST_F(EventsActionsTest, AddingASoundCopiesItSelectsItAndKeepsTheOtherList) {
    QTemporaryDir elsewhere;
    const QString source = elsewhere.filePath("Whistle.wav");
    QFile f(source);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("RIFFdata");
    f.close();
    frmEvents dialog;
    answers_.queueFile(source);
    dialog.tlbrCmbPlayerINC_ButtonClick(frmEvents::kAdd);
    EXPECT_EQ(read("Sound/Whistle.wav"), QByteArray("RIFFdata"));
    EXPECT_EQ(control<QComboBox>(dialog, "CmbPlayWhen_IC")->currentText(), "Whistle.wav");
    EXPECT_EQ(control<QComboBox>(dialog, "CmbPlayWhen_DC")->currentText(), "Chime.wav");
    // The other list grows to 4 entries (the three fixture sounds plus Whistle) but keeps its own
    // choice.
    EXPECT_EQ(control<QComboBox>(dialog, "CmbPlayWhen_DC")->count(), 4);

    // A cancelled file choice copies nothing and leaves the ended list's choice as it was.
    answers_.queueFile(std::nullopt);
    dialog.tlbrCmbPlayerDIS_ButtonClick(frmEvents::kAdd);
    EXPECT_EQ(soundFiles().size(), 4);
    EXPECT_EQ(control<QComboBox>(dialog, "CmbPlayWhen_DC")->currentText(), "Chime.wav");
}

TEST_F(EventsActionsTest, DeleteRefusesWhatIsInUseAndRemovesTheRestAfterAQuestion) {
    {
        frmEvents dialog;
        // The other page's sound.
        control<QComboBox>(dialog, "CmbPlayWhen_IC")->setCurrentText("Chime.wav");
        dialog.tlbrCmbPlayerINC_ButtonClick(frmEvents::kDelete);
        control<QComboBox>(dialog, "CmbPlayWhen_IC")->setCurrentText("Bell.wav");
        control<QComboBox>(dialog, "CmbPlayWhen_DC")->setCurrentText("Bell.wav");
        dialog.tlbrCmbPlayerDIS_ButtonClick(frmEvents::kDelete);
        EXPECT_EQ(messageTexts(), (QStringList{gsTextTable(844), gsTextTable(841)}));
    }
    // A contact's sound.
    ContactRecord contact;
    contact.ContactName = QStringLiteral("Alice");
    contact.SoundFile = QStringLiteral("Horn.wav");
    // The test needs this contact on file, holding Horn, before the next dialog reads it.
    ASSERT_EQ(contacts::append(install_.path(), contact), 1);
    {
        frmEvents dialog;
        control<QComboBox>(dialog, "CmbPlayWhen_IC")->setCurrentText("Horn.wav");
        dialog.tlbrCmbPlayerINC_ButtonClick(frmEvents::kDelete);
        // The refusal names the contact, with the name put into text 842.
        EXPECT_EQ(messageTexts().last(), mdlFunctions::InsertParam(gsTextTable(842), "Alice"));
    }
    // So far every delete was refused, and all three files remain.
    EXPECT_EQ(soundFiles().size(), 3);

    // Answered No, then Yes: the incoming page's own sound goes, and only
    // its setting is stored at once.
    frmEvents dialog;
    // A No answer leaves the file in place.
    answers_.queueMessage(vbNo);
    dialog.tlbrCmbPlayerINC_ButtonClick(frmEvents::kDelete);
    EXPECT_EQ(soundFiles().size(), 3);
    answers_.queueMessage(vbYes);
    dialog.tlbrCmbPlayerINC_ButtonClick(frmEvents::kDelete);
    // Bell is gone, and both lists fall back to Chime. The ended value was already Chime from
    // SetUp, so its check shows it unchanged.
    EXPECT_EQ(soundFiles(), (QStringList{"Chime.wav", "Horn.wav"}));
    EXPECT_EQ(control<QComboBox>(dialog, "CmbPlayWhen_IC")->currentText(), "Chime.wav");
    EXPECT_EQ(control<QComboBox>(dialog, "CmbPlayWhen_DC")->currentText(), "Chime.wav");
    EXPECT_EQ(value(kIn, "CmbPlayWhenCall"), "Chime.wav");
    EXPECT_EQ(value(kDis, "CmbPlayWhenDis"), "Chime.wav");
    EXPECT_EQ(messageTexts().last(), mdlFunctions::InsertParam(gsTextTable(843), "Bell.wav"));
}

// Only Bell is left on disk, while the incoming value names a file that does not exist.
TEST_F(EventsActionsTest, TheLastSoundIsNeverDeleted) {
    QFile::remove(file("Sound/Chime.wav"));
    QFile::remove(file("Sound/Horn.wav"));
    setValue(kDis, "CmbPlayWhenDis", "Bell.wav");
    setValue(kIn, "CmbPlayWhenCall", "Gone.wav");
    frmEvents dialog;
    // The marked entry of a sound that is gone is no second sound.
    ASSERT_EQ(control<QComboBox>(dialog, "CmbPlayWhen_IC")->count(), 2);
    dialog.tlbrCmbPlayerDIS_ButtonClick(frmEvents::kDelete);
    EXPECT_EQ(messageTexts(), QStringList{gsTextTable(840)});
    EXPECT_EQ(soundFiles(), QStringList{"Bell.wav"});
}

// A stored sound that is gone has no file to play or delete.
TEST_F(EventsActionsTest, AMarkedMissingSoundIsNotDeleted) {
    // A marked missing entry gets no message and no question, and it stays selected.
    setValue(kIn, "CmbPlayWhenCall", "Gone.wav");
    frmEvents dialog;
    ASSERT_EQ(control<QComboBox>(dialog, "CmbPlayWhen_IC")->currentText(), "Gone.wav (missing)");
    dialog.tlbrCmbPlayerINC_ButtonClick(frmEvents::kDelete);
    EXPECT_EQ(messageTexts(), QStringList());
    EXPECT_EQ(soundFiles().size(), 3);
    EXPECT_EQ(control<QComboBox>(dialog, "CmbPlayWhen_IC")->currentText(), "Gone.wav (missing)");
}

} // namespace
} // namespace zolt::desktop::test
