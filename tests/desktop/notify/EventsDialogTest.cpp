/*
 * Checks how frmEvents loads its twenty-five stored values, writes them back on OK, and sets the
 * live call-display variables in DesktopGlobals. Each test first stores values under the incoming,
 * ended and advanced keys through the fixture, then builds a dialog, which reads them when it is
 * constructed. After that it drives the controls and compares the store, the globals or the
 * controls' state. Cancel and the close box restore the controls from the store. The rest of the
 * file covers which controls follow which switches, the colour swatches, the digits-only boxes,
 * the tabs and help.
 */
#include "desktop/foundation/cSlider.h"
#include "desktop/foundation/cTextBoxXP.h"
#include "desktop/foundation/controlpack/TrellisTabControl.h"
#include "desktop/foundation/controlpack/TrellisToolBar.h"
#include "desktop/notify/frmEvents.h"
#include "platform/settings/RegistryRoutines.h"
#include "tests/desktop/notify/NotifyFixture.h"
#include "tests/desktop/support/Controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

namespace zolt::desktop::test {
namespace {

// Two real sound files, so that Chime is a valid choice in either sound list.
class EventsDialogTest : public NotifyFixture {
protected:
    void SetUp() override {
        NotifyFixture::SetUp();
        writeSounds({QStringLiteral("Bell.wav"), QStringLiteral("Chime.wav")});
    }
};

// Every one of the twenty-five values, the control it belongs to, and a
// stored text that differs from the installation's default.
TEST_F(EventsDialogTest, EveryValueIsShownAndWrittenBackByOk) {
    // One stored value: its key, its name, and a text that differs from the installation's
    // default.
    struct Row {
        QString subkey, name, stored;
    };
    // The speech text is stored with "\r\n". The box shows it with "\n", and OK must store "\r\n"
    // again.
    const QList<Row> rows = {
        {kIn, "chkViewLineControl_IC", "1"},
        {kIn, "chkICViewCD", "0"},
        {kIn, "cmbCallDisplayStyleIncomming", "0"},
        {kIn, "chkPlayInCall", "1"},
        {kIn, "CmbPlayWhenCall", "Chime.wav"},
        {kIn, "chkSayInCommingCall", "1"},
        {kIn, "IC_txtTTS", "Call from <CALLER_NAME>\r\nsecond line"},
        {kIn, "chkWhenCallerID", "1"},
        {kDis, "chkDCViewCD", "0"},
        {kDis, "cmbCallDisplayStyleDiconnect", "0"},
        {kDis, "chkPlayInDis", "1"},
        {kDis, "CmbPlayWhenDis", "Chime.wav"},
        {kDis, "chkSayInDisCall", "1"},
        {kDis, "DC_txtTTS", "Ended"},
        {kDis, "chkOnlyIfGotMessage", "0"},
        {kDis, "chkOpenApplication_DC", "1"},
        {kAdv, "chkAnimate", "0"},
        {kAdv, "sldAnimateVal", "73"},
        {kAdv, "chkClosePersonalAfrter", "0"},
        {kAdv, "txtCLosePersonalAfter", "7"},
        {kAdv, "txtCLoseBallonAfter", "4"},
        {kAdv, "Style", "Personal"},
        {kAdv, "picTitle", "255"},
        {kAdv, "picBG", "65280"},
        {kAdv, "picFont", "16711680"},
    };
    // Guards the count, so that a dropped row cannot quietly weaken the test.
    ASSERT_EQ(rows.size(), 25);
    for (const Row& row : rows)
        setValue(row.subkey, row.name, row.stored);
    frmEvents dialog;
    EXPECT_TRUE(control<QCheckBox>(dialog, "chkViewLineControl_IC")->isChecked());
    EXPECT_EQ(control<QComboBox>(dialog, "CmbPlayWhen_IC")->currentText(), "Chime.wav");
    EXPECT_EQ(control<QPlainTextEdit>(dialog, "txtTTS_IC")->toPlainText(),
              "Call from <CALLER_NAME>\nsecond line");
    EXPECT_EQ(control<cSlider>(dialog, "sldAnimateVal")->value(), 73);
    // The label mirrors the slider's value.
    EXPECT_EQ(control<QLabel>(dialog, "lblAnimateVal")->text(), "73");
    EXPECT_TRUE(control<QRadioButton>(dialog, "ptnPersonal")->isChecked());
    // 65280 is 255·256: only the middle byte is set, so a wrong byte order would show here.
    EXPECT_EQ(dialog.swatchColor(control<QToolButton>(dialog, "picBG")), 65280);

    // Clear the stored values: OK must write every one from the controls.
    for (const Row& row : rows)
        setValue(row.subkey, row.name, QStringLiteral("x"));
    control<QPushButton>(dialog, "cmdOk")->click();
    for (const Row& row : rows)
        EXPECT_EQ(value(row.subkey, row.name), row.stored) << qPrintable(row.name);
    // OK also tells the card to reload the events settings.
    EXPECT_TRUE(card_.calls.contains("SetDefaultEvents()"));
}

// With its keys emptied, an untouched OK writes exactly these names and
// values: a misspelt or extra name fails here.
TEST_F(EventsDialogTest, AnUntouchedOkOverEmptyKeysWritesExactlyItsValues) {
    // Emptied keys make the dialog start from missing values, so OK writes only what the controls
    // hold.
    for (const QString& key : {kIn, kDis, kAdv})
        emptyKey(key);
    frmEvents dialog;
    control<QPushButton>(dialog, "cmdOk")->click();
    using Values = QMap<QString, QString>;
    // Whole maps are compared, so any misspelt, extra or missing name fails. Unset switches store
    // "0", and unset text and sound store "".
    EXPECT_EQ(storedValues(kIn), (Values{{"chkViewLineControl_IC", "0"},
                                         {"chkICViewCD", "0"},
                                         {"cmbCallDisplayStyleIncomming", "0"},
                                         {"chkPlayInCall", "0"},
                                         {"CmbPlayWhenCall", ""},
                                         {"chkSayInCommingCall", "0"},
                                         {"IC_txtTTS", ""},
                                         {"chkWhenCallerID", "0"}}));
    EXPECT_EQ(storedValues(kDis), (Values{{"chkDCViewCD", "0"},
                                          {"cmbCallDisplayStyleDiconnect", "0"},
                                          {"chkPlayInDis", "0"},
                                          {"CmbPlayWhenDis", ""},
                                          {"chkSayInDisCall", "0"},
                                          {"DC_txtTTS", ""},
                                          {"chkOnlyIfGotMessage", "0"},
                                          {"chkOpenApplication_DC", "0"}}));
    EXPECT_EQ(storedValues(kAdv), (Values{{"chkAnimate", "0"},
                                          {"sldAnimateVal", "0"},
                                          {"chkClosePersonalAfrter", "0"},
                                          {"txtCLosePersonalAfter", ""},
                                          {"txtCLoseBallonAfter", ""},
                                          {"Style", "Default"},
                                          {"picTitle", "0"},
                                          {"picBG", "0"},
                                          {"picFont", "0"}}));
}

// Each control is set away from its start, so every global below must be set by OK itself.
TEST_F(EventsDialogTest, OkSetsTheLiveCallDisplayVariables) {
    frmEvents dialog;
    control<QComboBox>(dialog, "cmbCallDisplayStyleIncomming")->setCurrentIndex(1);
    control<QCheckBox>(dialog, "chkViewLineControl_IC")->setChecked(true);
    control<QCheckBox>(dialog, "chkViewCD_IC")->setChecked(true);
    control<QCheckBox>(dialog, "chkWhenCallerID")->setChecked(true);
    control<QCheckBox>(dialog, "chkOpenApplication_DC")->setChecked(true);
    control<QCheckBox>(dialog, "chkOnlyIfGotMessage")->setChecked(false);
    control<QCheckBox>(dialog, "chkViewCD_DC")->setChecked(true);
    control<QComboBox>(dialog, "cmbCallDisplayStyleDiconnect")->setCurrentIndex(0);
    control<cSlider>(dialog, "sldAnimateVal")->setValue(33);
    control<QCheckBox>(dialog, "chkAnimate")->setChecked(true);
    control<QCheckBox>(dialog, "chkClosePersonalAfrter")->setChecked(true);
    control<QLineEdit>(dialog, "txtCLosePersonalAfter")->setText("12");
    control<QPushButton>(dialog, "cmdOk")->click();
    const DesktopGlobals& g = *globals_;
    EXPECT_EQ(g.glDisplayStyleIncoming, 1);
    EXPECT_TRUE(g.gbViewLineControl);
    EXPECT_TRUE(g.gbViewCDIncoming);
    EXPECT_TRUE(g.gbActWhenCallerID);
    EXPECT_TRUE(g.gbOpenAppOnDisconnect);
    EXPECT_FALSE(g.gbOnlyIfGotMessage);
    EXPECT_TRUE(g.gbViewCDDisconnect);
    EXPECT_EQ(g.glDisplayStyleDisconnect, 0);
    EXPECT_EQ(g.glAnimateSpeed, 33);
    EXPECT_TRUE(g.gbAnimatePersonal);
    EXPECT_TRUE(g.gbClosePersonal);
    EXPECT_EQ(g.glClosePersonalAfter, 12);
}

// An empty box is no number. It is stored as empty, and the live count keeps its 9.
TEST_F(EventsDialogTest, AnEmptyCloseAfterBoxIsStoredEmptyAndLeavesItsVariable) {
    globals_->glClosePersonalAfter = 9;
    frmEvents dialog;
    control<QLineEdit>(dialog, "txtCLosePersonalAfter")->clear();
    control<QPushButton>(dialog, "cmdOk")->click();
    EXPECT_EQ(value(kAdv, "txtCLosePersonalAfter"), "");
    EXPECT_EQ(globals_->glClosePersonalAfter, 9);
}

TEST_F(EventsDialogTest, MissingValuesShowNoSoundBlackSwatchesAndTheDefaultStyle) {
    // Each value is deleted, not emptied, and the names are taken from the store itself, so a
    // missing value differs from an empty one here.
    for (const QString& subkey : {kIn, kDis, kAdv})
        for (const QString& name : appSettings(subkey).EnumRegistryValues(settings::HKEY_LOCAL_MACHINE,
                                                                          kSettingsRoot + "\\" + subkey))
            deleteValue(subkey, name);
    frmEvents dialog;
    EXPECT_FALSE(control<QCheckBox>(dialog, "chkViewCD_IC")->isChecked());
    EXPECT_EQ(control<QComboBox>(dialog, "cmbCallDisplayStyleIncomming")->currentIndex(), 0);
    // No sound stored is no sound chosen, and OK keeps it so.
    EXPECT_EQ(control<QComboBox>(dialog, "CmbPlayWhen_IC")->currentIndex(), -1);
    EXPECT_EQ(control<QComboBox>(dialog, "CmbPlayWhen_DC")->currentIndex(), -1);
    EXPECT_EQ(control<cSlider>(dialog, "sldAnimateVal")->value(), 0);
    // A swatch with no stored colour is black (0).
    EXPECT_EQ(dialog.swatchColor(control<QToolButton>(dialog, "picTitle")), 0);
    // A missing style is the pop-up's picture skin, and the dialog says so:
    // OK then keeps the skin instead of storing black on black.
    EXPECT_TRUE(control<QRadioButton>(dialog, "ptnDefault")->isChecked());
    control<QPushButton>(dialog, "cmdOk")->click();
    EXPECT_EQ(value(kAdv, "Style"), "Default");
    EXPECT_EQ(value(kIn, "CmbPlayWhenCall"), "");
    EXPECT_EQ(value(kDis, "CmbPlayWhenDis"), "");
}

// A cancelled choice does not come back: "" stored shows no sound again.
TEST_F(EventsDialogTest, AStoredEmptySoundShowsNoSoundAfterCancel) {
    setValue(kIn, "CmbPlayWhenCall", "");
    frmEvents dialog;
    control<QComboBox>(dialog, "CmbPlayWhen_IC")->setCurrentIndex(1);
    control<QPushButton>(dialog, "cmdCancel")->click();
    EXPECT_EQ(control<QComboBox>(dialog, "CmbPlayWhen_IC")->currentIndex(), -1);
    control<QPushButton>(dialog, "cmdOk")->click();
    EXPECT_EQ(value(kIn, "CmbPlayWhenCall"), "");
}

// Only the exact text "Personal" chooses the personal style; case counts. The swatches are enabled
// only with it.
TEST_F(EventsDialogTest, OnlyExactlyPersonalShowsThePersonalStyle) {
    for (const auto& [stored, personal] : QList<std::pair<QString, bool>>{
             {"Personal", true}, {"Default", false}, {"personal", false}, {"Other", false}, {"", false}}) {
        setValue(kAdv, "Style", stored);
        frmEvents dialog;
        EXPECT_EQ(control<QRadioButton>(dialog, "ptnPersonal")->isChecked(), personal) << qPrintable(stored);
        EXPECT_EQ(control<QToolButton>(dialog, "picTitle")->isEnabled(), personal) << qPrintable(stored);
    }
}

// Each stored value is one that its control cannot take, and each control keeps its own start.
// Index 7 selects nothing, "fast" leaves the slider at 50, "blue" gives black, and "yes" leaves
// the switch off.
TEST_F(EventsDialogTest, ValuesAControlCannotTakeLeaveIt) {
    setValue(kIn, "cmbCallDisplayStyleIncomming", "7");
    setValue(kIn, "CmbPlayWhenCall", "Missing.wav");
    setValue(kAdv, "sldAnimateVal", "fast");
    setValue(kAdv, "picBG", "blue");
    setValue(kIn, "chkICViewCD", "yes");
    frmEvents dialog;
    EXPECT_EQ(control<QComboBox>(dialog, "cmbCallDisplayStyleIncomming")->currentIndex(), -1);
    EXPECT_EQ(control<cSlider>(dialog, "sldAnimateVal")->value(), 50); // the slider's own start
    EXPECT_EQ(dialog.swatchColor(control<QToolButton>(dialog, "picBG")), 0);
    EXPECT_FALSE(control<QCheckBox>(dialog, "chkViewCD_IC")->isChecked());
    // A sound file that is gone shows marked, and OK stores its name again.
    EXPECT_EQ(control<QComboBox>(dialog, "CmbPlayWhen_IC")->currentText(), "Missing.wav (missing)");
    // The marked entry appears only in the list whose stored value is missing.
    EXPECT_EQ(control<QComboBox>(dialog, "CmbPlayWhen_DC")->findText("Missing.wav (missing)"), -1);
    control<QPushButton>(dialog, "cmdOk")->click();
    EXPECT_EQ(value(kIn, "CmbPlayWhenCall"), "Missing.wav");
}

// The combo takes no entry for 2, so nothing is selected, and OK stores -1 and sets the global to
// -1.
TEST_F(EventsDialogTest, NoDisplayStyleSelectedIsStoredAsMinusOne) {
    setValue(kDis, "cmbCallDisplayStyleDiconnect", "2");
    frmEvents dialog;
    control<QPushButton>(dialog, "cmdOk")->click();
    EXPECT_EQ(value(kDis, "cmbCallDisplayStyleDiconnect"), "-1");
    EXPECT_EQ(globals_->glDisplayStyleDisconnect, -1);
}

// Cancel hides the dialog and puts back the stored values. The ended speech text shown is the
// installation's stored text.
TEST_F(EventsDialogTest, CancelAndTheCloseBoxDropUnsavedEdits) {
    frmEvents dialog;
    dialog.show();
    control<QPlainTextEdit>(dialog, "txtTTS_DC")->setPlainText("not kept");
    control<QCheckBox>(dialog, "chkAnimate")->setChecked(false);
    control<QPushButton>(dialog, "cmdCancel")->click();
    EXPECT_TRUE(dialog.isHidden());
    EXPECT_EQ(control<QPlainTextEdit>(dialog, "txtTTS_DC")->toPlainText(),
              "<CALL_TYPE> from <CALLER_NAME> <CALLER_NUMBER>");
    EXPECT_TRUE(control<QCheckBox>(dialog, "chkAnimate")->isChecked());

    dialog.show();
    control<QPlainTextEdit>(dialog, "txtTTS_DC")->setPlainText("not kept either");
    // The close box behaves like Cancel: the edit is dropped, and nothing reaches the store.
    dialog.close();
    EXPECT_TRUE(dialog.isHidden());
    EXPECT_EQ(control<QPlainTextEdit>(dialog, "txtTTS_DC")->toPlainText(),
              "<CALL_TYPE> from <CALLER_NAME> <CALLER_NUMBER>");
    EXPECT_EQ(value(kDis, "DC_txtTTS"), "<CALL_TYPE> from <CALLER_NAME> <CALLER_NUMBER>");
}

// The enabling rules: each switch and the controls it governs.
TEST_F(EventsDialogTest, EnablingRulesFollowTheirSwitches) {
    frmEvents dialog;
    // byVisibility marks the animation rule, whose controls are hidden rather than disabled.
    struct Rule {
        QAbstractButton* control;
        QList<QWidget*> governed;
        bool byVisibility;
    };
    const QList<Rule> rules = {
        {control<QCheckBox>(dialog, "chkViewCD_IC"),
         {control<QComboBox>(dialog, "cmbCallDisplayStyleIncomming"), control<QLabel>(dialog, "lblTry_IC")},
         false},
        {control<QCheckBox>(dialog, "chkViewCD_DC"),
         {control<QComboBox>(dialog, "cmbCallDisplayStyleDiconnect"), control<QLabel>(dialog, "lblTry_DC")},
         false},
        {control<QCheckBox>(dialog, "chkPlayIn_IC"), {control<QComboBox>(dialog, "CmbPlayWhen_IC")}, false},
        {control<QCheckBox>(dialog, "chkPlayIn_DC"), {control<QComboBox>(dialog, "CmbPlayWhen_DC")}, false},
        {control<QCheckBox>(dialog, "chkSayInCall_IC"),
         {control<QPlainTextEdit>(dialog, "txtTTS_IC"), control<QPushButton>(dialog, "cmdSay_IC"),
          control<QPushButton>(dialog, "cmdStopSay_IC")},
         false},
        {control<QCheckBox>(dialog, "chkSayInCall_DC"),
         {control<QPlainTextEdit>(dialog, "txtTTS_DC"), control<QPushButton>(dialog, "cmdSay_DC"),
          control<QPushButton>(dialog, "cmdStopSay_DC")},
         false},
        {control<QCheckBox>(dialog, "chkClosePersonalAfrter"),
         {control<QLineEdit>(dialog, "txtCLosePersonalAfter")},
         false},
        {control<QCheckBox>(dialog, "chkAnimate"),
         {control<cSlider>(dialog, "sldAnimateVal"), control<QLabel>(dialog, "lblAnimateVal")},
         true},
        {control<QRadioButton>(dialog, "ptnPersonal"),
         {control<QLabel>(dialog, "lblTitle"), control<QLabel>(dialog, "lblBG"),
          control<QLabel>(dialog, "lblFontColor"), control<QToolButton>(dialog, "picTitle"),
          control<QToolButton>(dialog, "picBG"), control<QToolButton>(dialog, "picFont")},
         false},
    };
    for (const Rule& rule : rules) {
        // True, false, true makes the switch change both ways, whatever state it started in.
        for (bool on : {true, false, true}) {
            // A radio button cannot be unchecked directly, so the personal style is turned off by
            // checking the default style.
            if (rule.control == control<QRadioButton>(dialog, "ptnPersonal"))
                (on ? control<QRadioButton>(dialog, "ptnPersonal")
                    : control<QRadioButton>(dialog, "ptnDefault"))
                    ->setChecked(true);
            else
                rule.control->setChecked(on);
            for (QWidget* w : rule.governed) {
                const bool state = rule.byVisibility ? !w->isHidden() : w->isEnabled();
                EXPECT_EQ(state, on) << qPrintable(rule.control->objectName() + " " + w->objectName());
            }
        }
    }
    // The sound toolbars follow their Play switch, all but the separator.
    for (bool on : {false, true}) {
        control<QCheckBox>(dialog, "chkPlayIn_DC")->setChecked(on);
        // The separator is not a button, so it is left out.
        for (int button : {frmEvents::kPlay, frmEvents::kStop, frmEvents::kAdd, frmEvents::kDelete})
            EXPECT_EQ(dialog.tlbrCmbPlayerDIS->ButtonEnabled(button), on);
    }
}

// The colour is packed with red lowest: 0x10 + 256·0x20 + 65536·0x30 = 16 + 8192 + 3145728 =
// 3153936.
TEST_F(EventsDialogTest, ASwatchTakesTheChosenColourAndKeepsItsOwnOnCancel) {
    frmEvents dialog;
    control<QRadioButton>(dialog, "ptnPersonal")->setChecked(true);
    answers_.queueColor(QColor(0x10, 0x20, 0x30));
    control<QToolButton>(dialog, "picFont")->click();
    EXPECT_EQ(dialog.swatchColor(control<QToolButton>(dialog, "picFont")), 0x10 + 256 * 0x20 + 65536 * 0x30);
    // A cancelled colour choice keeps the swatch's own colour.
    answers_.queueColor(std::nullopt);
    control<QToolButton>(dialog, "picFont")->click();
    EXPECT_EQ(dialog.swatchColor(control<QToolButton>(dialog, "picFont")), 0x10 + 256 * 0x20 + 65536 * 0x30);
    ASSERT_EQ(answers_.colors().size(), 2);
    // The colour chooser is not asked to centre on its owner.
    EXPECT_FALSE(answers_.colors().first().centreOnOwner);
    control<QPushButton>(dialog, "cmdOk")->click();
    EXPECT_EQ(value(kAdv, "picFont"), QString::number(0x10 + 256 * 0x20 + 65536 * 0x30));
}

// A letter is dropped, and a balloon with texts 15 and 16 says why. So "1a" then "2" leaves "12".
TEST_F(EventsDialogTest, SecondsBoxesTakeDigitsOnlyAndSayWhy) {
    frmEvents dialog;
    dialog.show();
    control<QLineEdit>(dialog, "txtCLoseBallonAfter")->clear();
    QTest::keyClicks(control<QLineEdit>(dialog, "txtCLoseBallonAfter"), "1a");
    ASSERT_NE(dialog.secondsBalloon()->balloon(), nullptr);
    EXPECT_EQ(dialog.secondsBalloon()->balloon()->title(), gsTextTable(15));
    EXPECT_EQ(dialog.secondsBalloon()->balloon()->text(), gsTextTable(16));
    QTest::keyClicks(control<QLineEdit>(dialog, "txtCLoseBallonAfter"), "2");
    EXPECT_EQ(control<QLineEdit>(dialog, "txtCLoseBallonAfter")->text(), "12");
    // Deleting is always allowed: Backspace turns "12" into "1".
    QTest::keyClick(control<QLineEdit>(dialog, "txtCLoseBallonAfter"), Qt::Key_Backspace);
    EXPECT_EQ(control<QLineEdit>(dialog, "txtCLoseBallonAfter")->text(), "1");
}

// Tab keys count from 1, and selecting tab 2 shows only the ended-call page. Command1 opens the
// help file Events.htm.
TEST_F(EventsDialogTest, TabsShowTheirOwnPageAndHelpOpensTheEventsPage) {
    frmEvents dialog;
    dialog.show();
    EXPECT_EQ(dialog.TabControl1->TabKey(1), "IncommingCallEvents");
    EXPECT_EQ(dialog.TabControl1->TabKey(2), "DisconectingCallEvents");
    EXPECT_EQ(dialog.TabControl1->TabKey(3), "Advanced");
    dialog.TabControl1->SelectTab(2);
    EXPECT_TRUE(control<QWidget>(dialog, "TabDisconnectCall")->isVisible());
    EXPECT_FALSE(control<QWidget>(dialog, "TabInCommingCall")->isVisible());
    EXPECT_FALSE(control<QWidget>(dialog, "TabAdvanced")->isVisible());
    control<QPushButton>(dialog, "Command1")->click();
    ASSERT_EQ(helpPages_.size(), 1);
    EXPECT_TRUE(helpPages_.first().toLocalFile().endsWith("/Help/Events.htm"));
}

} // namespace
} // namespace zolt::desktop::test
