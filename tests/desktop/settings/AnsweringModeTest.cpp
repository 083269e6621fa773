/*
 * Tests the answering-machine settings dialog, frmAnsweringMode, against a settings store that the
 * fixture fills with set() and reads back with get(). A recording main window and contact card are
 * installed as neighbours, so the dialog has real objects to update. Each test stores values,
 * builds the dialog, and acts on it by clicks, keys or its public setters. It then checks the
 * controls, and what OK, Cancel or the close box leave in the two keys. enabledOf turns the
 * enabling rule into three flags and fails a test when any group of controls is only partly
 * enabled. Message boxes take their answers from the fixture's queue, so the delete test can
 * script a yes or a no.
 */
#include "common/ContactsFile.h"
#include "common/WaveFormats.h"
#include "desktop/foundation/cSlider.h"
#include "desktop/foundation/cTextBoxXP.h"
#include "desktop/foundation/controlpack/TrellisToolBar.h"
#include "desktop/foundation/mdlHelp.h"
#include "desktop/settings/frmAnsweringMode.h"
#include "tests/desktop/settings/AnsweringFixture.h"
#include "tests/desktop/support/Controls.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace zolt;
using namespace zolt::desktop;
using namespace zolt::desktop::test;

namespace {

// Key for the first page's values: the answering box, rings, greeting, record box and recording
// options.
const QString kAnswering = QStringLiteral("Answer\\TabAnsweringMachine");
// Key for the second page's values: the message's and the whole call's silence and digit drop
// settings.
const QString kDisconnect = QStringLiteral("Answer\\TabDisconnectMode");

// Fixture with two greetings on disk and the quick-bar main window and contact card installed as
// the dialog's neighbours.
class AnsweringMode : public AnsweringFixture {
protected:
    // The base SetUp must run first, because it prepares the folder and the translation that
    // write() and the dialog use.
    void SetUp() override {
        AnsweringFixture::SetUp();
        // The content is only the four-byte RIFF tag; the tests here list, choose and delete
        // greetings but never play them.
        write(QStringLiteral("Greets/Office.wav"), "RIFF");
        write(QStringLiteral("Greets/Holiday.wav"), "RIFF");
        // The neighbours are installed after the base setup and before any test builds a dialog,
        // so every dialog finds them.
        mainScope_.emplace(main_);
        cardScope_.emplace(card_);
    }
    // The neighbours are removed in reverse order and before the base TearDown, while the objects
    // they point at still exist.
    void TearDown() override {
        cardScope_.reset();
        mainScope_.reset();
        AnsweringFixture::TearDown();
    }
    // Its rings and greets lists start empty; tests that expect the dialog to select an entry in
    // them must add that entry first.
    QuickBarMainWindow main_;
    // Records the calls the dialog makes on it, which the OK test compares in calls.
    RecordingContactCard card_;
    // Held in optionals so the scopes can start in SetUp and end in TearDown, rather than living
    // for the whole fixture.
    std::optional<ScopedNeighbour<MainWindow>> mainScope_;
    std::optional<ScopedNeighbour<ContactCard>> cardScope_;
};

// What the enabling rule leaves enabled: the answering group, the recording
// options, the silence controls of a recorded whole call.
struct Enabled {
    // True when the ring count and greeting controls, the record box and toolbar buttons 0, 1, 3
    // and 4 are on.
    bool answering;
    // True when the recording format, prescreen, maximum length box and its field are on.
    bool recording;
    // True when the whole-call silence seconds, slider, its labels and the cut-the-silence box are
    // on.
    bool wholeCallSilence;
};

// Reads one representative control from each group, after expecting the rest of that group to
// agree, so a split group shows up as its own failure.
Enabled enabledOf(frmAnsweringMode& dlg) {
    // Toolbar button 2 is not listed; the toolbar test shows it is a separator.
    const QList<QWidget*> answering{
        control<QLabel>(dlg, "lblNumOfRings"), control<QComboBox>(dlg, "txtNumOfRing"),
        control<QLabel>(dlg, "lblGreeting"), control<QComboBox>(dlg, "CmbGreetsMessages"),
        control<QCheckBox>(dlg, "cmdRecordMessage")};
    const QList<QWidget*> recording{
        control<QLabel>(dlg, "lblRecAnsweringMachineFormat"),
        control<QComboBox>(dlg, "cmbAnsweringFormatRec"), control<QCheckBox>(dlg, "chkPreScreen"),
        control<QCheckBox>(dlg, "chkMaxRec"), control<QLineEdit>(dlg, "txtRecLong")};
    const QList<QWidget*> wholeCallSilence{
        control<QLineEdit>(dlg, "txtSilenceSecRec"), control<QLabel>(dlg, "lblSilenceSensRec"),
        control<cSlider>(dlg, "cSliderSilenceRec"), control<QLabel>(dlg, "lblSilenceValRec"),
        control<QCheckBox>(dlg, "chkRecCutTheSilense")};
    // Holds when every widget in the list has the given enabled state; for an empty list it holds
    // for either state.
    const auto all = [](const QList<QWidget*>& ws, bool on) {
        return std::all_of(ws.begin(), ws.end(), [on](QWidget* w) { return w->isEnabled() == on; });
    };
    // The toolbar buttons must all agree with each other and with the answering controls.
    const bool buttonsOn = dlg.tlbrCmbPlayerGRTN->ButtonEnabled(0) &&
                           dlg.tlbrCmbPlayerGRTN->ButtonEnabled(1) &&
                           dlg.tlbrCmbPlayerGRTN->ButtonEnabled(3) && dlg.tlbrCmbPlayerGRTN->ButtonEnabled(4);
    const bool buttonsOff =
        !dlg.tlbrCmbPlayerGRTN->ButtonEnabled(0) && !dlg.tlbrCmbPlayerGRTN->ButtonEnabled(1) &&
        !dlg.tlbrCmbPlayerGRTN->ButtonEnabled(3) && !dlg.tlbrCmbPlayerGRTN->ButtonEnabled(4);
    // Value-initialised, so all three flags start false before they are set below.
    Enabled e{};
    EXPECT_TRUE((all(answering, true) && buttonsOn) || (all(answering, false) && buttonsOff))
        << "the answering group is split";
    EXPECT_TRUE(all(recording, true) || all(recording, false)) << "the recording options are split";
    EXPECT_TRUE(all(wholeCallSilence, true) || all(wholeCallSilence, false))
        << "the whole-call silence controls are split";
    // Both the combo and the buttons must be on; the check above has already failed the test if
    // they disagree.
    e.answering = control<QComboBox>(dlg, "txtNumOfRing")->isEnabled() && buttonsOn;
    e.recording = control<QComboBox>(dlg, "cmbAnsweringFormatRec")->isEnabled();
    e.wholeCallSilence = control<cSlider>(dlg, "cSliderSilenceRec")->isEnabled();
    // The message's drop controls, the whole-call drop box and the keep-longer box never change.
    EXPECT_TRUE(control<QCheckBox>(dlg, "chkDropIfDigit")->isEnabled() &&
                control<QLineEdit>(dlg, "txtSilenceSec")->isEnabled() &&
                control<cSlider>(dlg, "cSliderSilence")->isEnabled() &&
                control<QCheckBox>(dlg, "chkCutTheSilense")->isEnabled());
    EXPECT_TRUE(control<QCheckBox>(dlg, "chkDropIfSilnceRec")->isEnabled() &&
                control<QLineEdit>(dlg, "txtListRecMoreThen")->isEnabled());
    return e;
}

// Loaded stores the values before the dialog exists; Clicked toggles the boxes by mouse;
// FromQuickBar sets them with setChecked and SetRecordMessage.
enum class Source { Loaded, Clicked, FromQuickBar };

// One row of the enabling table: the three box states wanted after the source acts, and the flags
// expected then.
struct EnablingCase {
    const char* name;
    bool run;
    bool record;
    bool dropRec;
    // How the boxes reach their wanted states, which decides what is stored before the dialog
    // opens.
    Source source;
    Enabled expected;
};

// The table keeps one rule: answering follows run, recording follows run and record together, and
// whole-call silence follows dropRec alone.
TEST_F(AnsweringMode, EnablingRuleFollowsBothBoxesWhereverTheyAreSet) {
    const EnablingCase cases[] = {
        {"loaded: both on", true, true, false, Source::Loaded, {true, true, false}},
        {"loaded: answering only", true, false, true, Source::Loaded, {true, false, true}},
        {"loaded: record without answering", false, true, false, Source::Loaded, {false, false, false}},
        {"loaded: both off", false, false, true, Source::Loaded, {false, false, true}},
        {"clicked: both on", true, true, true, Source::Clicked, {true, true, true}},
        {"clicked: answering only", true, false, false, Source::Clicked, {true, false, false}},
        {"clicked: record without answering", false, true, true, Source::Clicked, {false, false, true}},
        {"quick bar: record on", true, true, false, Source::FromQuickBar, {true, true, false}},
        {"quick bar: record off", true, false, true, Source::FromQuickBar, {true, false, true}},
    };
    // The settings persist from case to case, so each case writes all three values again before it
    // builds its dialog.
    for (const EnablingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Row "loaded: answering only" stores run 1, record 0 and drop 1, and expects answering
        // on, recording off and whole-call silence on.
        if (c.source == Source::Loaded) {
            set(kAnswering, QStringLiteral("chkRunAnsIfNotAnswered"), c.run ? "1" : "0");
            set(kAnswering, QStringLiteral("cmdRecordMessage"), c.record ? "1" : "0");
            set(kDisconnect, QStringLiteral("chkDropIfSilnceRec"), c.dropRec ? "1" : "0");
        } else {
            // Start from the opposite state so each change is a real one.
            set(kAnswering, QStringLiteral("chkRunAnsIfNotAnswered"), c.run ? "0" : "1");
            set(kAnswering, QStringLiteral("cmdRecordMessage"), c.record ? "0" : "1");
            // The quick bar never touches the whole-call box: it stays as loaded.
            set(kDisconnect, QStringLiteral("chkDropIfSilnceRec"),
                (c.source == Source::Clicked) != c.dropRec ? "1" : "0");
        }
        // Shown first, so that clicks and tab changes go to a visible dialog.
        frmAnsweringMode dlg;
        dlg.show();
        // Row "clicked: record without answering" stores run 1 and record 0. The answering box is
        // already on, the record click turns record on, run is then clicked off, and the drop box,
        // stored as 0, is clicked on.
        if (c.source == Source::Clicked) {
            // The record box only takes a click while the answering box is on.
            if (!control<QCheckBox>(dlg, "chkRunAnsIfNotAnswered")->isChecked())
                control<QCheckBox>(dlg, "chkRunAnsIfNotAnswered")->click();
            control<QCheckBox>(dlg, "cmdRecordMessage")->click();
            if (!c.run)
                control<QCheckBox>(dlg, "chkRunAnsIfNotAnswered")->click();
            // The second page is made current before the whole-call box on it is clicked.
            control<QTabWidget>(dlg, "TabControl1")->setCurrentIndex(1);
            control<QCheckBox>(dlg, "chkDropIfSilnceRec")->click();
        } else if (c.source == Source::FromQuickBar) {
            // The answering box is set directly, while the record box goes through the quick bar's
            // setter.
            control<QCheckBox>(dlg, "chkRunAnsIfNotAnswered")->setChecked(c.run);
            dlg.SetRecordMessage(c.record);
        }
        // These asserts show the setup produced the wanted box states, so a flag mismatch below
        // points at the enabling rule and not at the setup.
        ASSERT_EQ(control<QCheckBox>(dlg, "chkRunAnsIfNotAnswered")->isChecked(), c.run);
        ASSERT_EQ(control<QCheckBox>(dlg, "cmdRecordMessage")->isChecked(), c.record);
        ASSERT_EQ(control<QCheckBox>(dlg, "chkDropIfSilnceRec")->isChecked(), c.dropRec);
        const Enabled got = enabledOf(dlg);
        EXPECT_EQ(got.answering, c.expected.answering);
        EXPECT_EQ(got.recording, c.expected.recording);
        EXPECT_EQ(got.wholeCallSilence, c.expected.wholeCallSilence);
    }
}

// Every value is stored as something other than what the later tests show as a default, so each
// loaded control shows the stored value and not its own.
TEST_F(AnsweringMode, LoadsTheStoredValuesOfBothPages) {
    set(kAnswering, QStringLiteral("txtNumOfRing"), QStringLiteral("7"));
    set(kAnswering, QStringLiteral("CmbGreetsMessages"), QStringLiteral("Office"));
    set(kAnswering, QStringLiteral("cmbAnsweringFormatRec"), QStringLiteral("2"));
    set(kAnswering, QStringLiteral("chkPreScreen"), QStringLiteral("1"));
    set(kAnswering, QStringLiteral("chkMaxRec"), QStringLiteral("0"));
    set(kAnswering, QStringLiteral("txtRecLong"), QStringLiteral("12"));
    set(kDisconnect, QStringLiteral("chkDropIfSilnce"), QStringLiteral("0"));
    set(kDisconnect, QStringLiteral("txtSilenceSec"), QStringLiteral("33"));
    set(kDisconnect, QStringLiteral("cSliderSilence"), QStringLiteral("71"));
    set(kDisconnect, QStringLiteral("chkCutTheSilense"), QStringLiteral("1"));
    set(kDisconnect, QStringLiteral("chkDropIfDigit"), QStringLiteral("1"));
    set(kDisconnect, QStringLiteral("txtDropIfDigit"), QStringLiteral("9"));
    set(kDisconnect, QStringLiteral("chkDropIfSilnceRec"), QStringLiteral("1"));
    set(kDisconnect, QStringLiteral("txtSilenceSecRec"), QStringLiteral("45"));
    set(kDisconnect, QStringLiteral("cSliderSilenceRec"), QStringLiteral("8"));
    set(kDisconnect, QStringLiteral("chkRecCutTheSilense"), QStringLiteral("1"));
    set(kDisconnect, QStringLiteral("txtListRecMoreThen"), QStringLiteral("30"));

    frmAnsweringMode dlg;
    EXPECT_EQ(dlg.objectName(), QStringLiteral("frmAnsweringMode"));
    EXPECT_EQ(dlg.windowTitle(), gsTextTable(103));
    // The ring list has 20 entries, the same count the OK test gives the main window.
    EXPECT_EQ(entryTexts(control<QComboBox>(dlg, "txtNumOfRing")).size(), 20);
    // Default comes first, then the two files written in SetUp, Holiday before Office.
    EXPECT_EQ(entryTexts(control<QComboBox>(dlg, "CmbGreetsMessages")),
              (QStringList{"Default", "Holiday", "Office"}));
    // The four recording formats take their texts from the text table, entries 236 to 239.
    EXPECT_EQ(entryTexts(control<QComboBox>(dlg, "cmbAnsweringFormatRec")),
              (QStringList{gsTextTable(236), gsTextTable(237), gsTextTable(238), gsTextTable(239)}));
    EXPECT_TRUE(control<QCheckBox>(dlg, "chkRunAnsIfNotAnswered")->isChecked());
    EXPECT_EQ(control<QComboBox>(dlg, "txtNumOfRing")->currentText(), QStringLiteral("7"));
    EXPECT_EQ(control<QComboBox>(dlg, "CmbGreetsMessages")->currentText(), QStringLiteral("Office"));
    EXPECT_TRUE(control<QCheckBox>(dlg, "cmdRecordMessage")->isChecked());
    EXPECT_EQ(control<QComboBox>(dlg, "cmbAnsweringFormatRec")->currentIndex(), 2);
    EXPECT_TRUE(control<QCheckBox>(dlg, "chkPreScreen")->isChecked());
    EXPECT_FALSE(control<QCheckBox>(dlg, "chkMaxRec")->isChecked());
    EXPECT_EQ(control<QLineEdit>(dlg, "txtRecLong")->text(), QStringLiteral("12"));
    EXPECT_FALSE(control<QCheckBox>(dlg, "chkDropIfSilnce")->isChecked());
    EXPECT_EQ(control<QLineEdit>(dlg, "txtSilenceSec")->text(), QStringLiteral("33"));
    EXPECT_EQ(control<cSlider>(dlg, "cSliderSilence")->value(), 71);
    // The label beside each slider shows the slider's value as text.
    EXPECT_EQ(control<QLabel>(dlg, "lblSilenceVal")->text(), QStringLiteral("71"));
    EXPECT_TRUE(control<QCheckBox>(dlg, "chkCutTheSilense")->isChecked());
    EXPECT_TRUE(control<QCheckBox>(dlg, "chkDropIfDigit")->isChecked());
    EXPECT_EQ(control<QLineEdit>(dlg, "txtDropIfDigit")->text(), QStringLiteral("9"));
    EXPECT_TRUE(control<QCheckBox>(dlg, "chkDropIfSilnceRec")->isChecked());
    EXPECT_EQ(control<QLineEdit>(dlg, "txtSilenceSecRec")->text(), QStringLiteral("45"));
    EXPECT_EQ(control<cSlider>(dlg, "cSliderSilenceRec")->value(), 8);
    EXPECT_EQ(control<QLabel>(dlg, "lblSilenceValRec")->text(), QStringLiteral("8"));
    EXPECT_TRUE(control<QCheckBox>(dlg, "chkRecCutTheSilense")->isChecked());
    EXPECT_EQ(control<QLineEdit>(dlg, "txtListRecMoreThen")->text(), QStringLiteral("30"));
    // The message's slider and the whole call's are separate values.
    EXPECT_EQ(control<cSlider>(dlg, "cSliderSilence")->value(), 71);
    EXPECT_EQ(control<QTabWidget>(dlg, "TabControl1")->currentIndex(), 0);
    EXPECT_EQ(control<QTabWidget>(dlg, "TabControl1")->tabText(0), gsTextTable(61));
    EXPECT_EQ(control<QTabWidget>(dlg, "TabControl1")->tabText(1), gsTextTable(262));
    // The whole-call group's captions, read from the English table.
    EXPECT_EQ(control<QLabel>(dlg, "lblSetDisRec")->text(), QStringLiteral("When a whole call is recorded"));
    EXPECT_EQ(control<QCheckBox>(dlg, "chkDropIfSilnceRec")->text(),
              QStringLiteral("End the call when the line is silent for (seconds):"));
    EXPECT_EQ(control<QLabel>(dlg, "lblListRecMoreThen")->text(),
              QStringLiteral("Keep a recorded call only when it is longer than (seconds):"));
    // The whole-call group reuses the message group's captions for sensitivity and cutting
    // silence.
    EXPECT_EQ(control<QLabel>(dlg, "lblSilenceSensRec")->text(),
              control<QLabel>(dlg, "lblSilenceSens")->text());
    EXPECT_EQ(control<QCheckBox>(dlg, "chkRecCutTheSilense")->text(),
              control<QCheckBox>(dlg, "chkCutTheSilense")->text());
}

// Out-of-range values fall back differently by control. An unknown greeting selects Default, a
// ring count of 21 leaves no selection, format 4 selects index 0, and the sliders clamp, 250 to
// 100 and -5 to 0.
TEST_F(AnsweringMode, ValuesThatNameNoEntryLeaveTheSelection) {
    set(kAnswering, QStringLiteral("CmbGreetsMessages"), QStringLiteral("Gone"));
    set(kAnswering, QStringLiteral("txtNumOfRing"), QStringLiteral("21"));
    set(kAnswering, QStringLiteral("cmbAnsweringFormatRec"), QStringLiteral("4"));
    set(kDisconnect, QStringLiteral("cSliderSilence"), QStringLiteral("250"));
    set(kDisconnect, QStringLiteral("cSliderSilenceRec"), QStringLiteral("-5"));
    frmAnsweringMode dlg;
    EXPECT_EQ(control<QComboBox>(dlg, "CmbGreetsMessages")->currentText(), QStringLiteral("Default"));
    // A ring count the list lacks shows no choice (not the first entry).
    EXPECT_EQ(control<QComboBox>(dlg, "txtNumOfRing")->currentIndex(), -1);
    EXPECT_EQ(control<QComboBox>(dlg, "cmbAnsweringFormatRec")->currentIndex(), 0);
    EXPECT_EQ(control<cSlider>(dlg, "cSliderSilence")->value(), 100);
    EXPECT_EQ(control<QLabel>(dlg, "lblSilenceVal")->text(), QStringLiteral("100"));
    EXPECT_EQ(control<cSlider>(dlg, "cSliderSilenceRec")->value(), 0);
    EXPECT_EQ(control<QLabel>(dlg, "lblSilenceValRec")->text(), QStringLiteral("0"));
    // OK then stores the first greeting as the default; the count stays as stored.
    dlg.cmdOK_Click();
    EXPECT_EQ(get(kAnswering, QStringLiteral("CmbGreetsMessages")), QStringLiteral("Default"));
    EXPECT_EQ(get(kAnswering, QStringLiteral("txtNumOfRing")), QStringLiteral("21"));
}

// With its keys emptied, an untouched OK writes exactly these names and
// values: a misspelt or extra name fails here.
TEST_F(AnsweringMode, AnUntouchedOkOverEmptyKeysWritesExactlyItsValues) {
    // After both keys are emptied, storedValues lists only what OK writes, so any name not in the
    // maps below makes the comparison fail.
    emptyKey(kAnswering);
    emptyKey(kDisconnect);
    frmAnsweringMode dlg;
    dlg.cmdOK_Click();
    using Values = QMap<QString, QString>;
    // No ring count stored is none chosen, and it stays so; the first
    // greeting of the folder is the default.
    EXPECT_EQ(storedValues(kAnswering), (Values{{"chkRunAnsIfNotAnswered", "0"},
                                                {"txtNumOfRing", ""},
                                                {"CmbGreetsMessages", "Default"},
                                                {"cmdRecordMessage", "0"},
                                                {"cmbAnsweringFormatRec", "0"},
                                                {"chkPreScreen", "0"},
                                                {"chkMaxRec", "0"},
                                                {"txtRecLong", "5"}}));
    // With nothing stored, both silence boxes save 10, both sliders 0, and the digit and
    // keep-longer boxes 0.
    EXPECT_EQ(storedValues(kDisconnect), (Values{{"chkDropIfSilnce", "0"},
                                                 {"txtSilenceSec", "10"},
                                                 {"cSliderSilence", "0"},
                                                 {"chkCutTheSilense", "0"},
                                                 {"chkDropIfDigit", "0"},
                                                 {"txtDropIfDigit", "0"},
                                                 {"chkDropIfSilnceRec", "0"},
                                                 {"txtSilenceSecRec", "10"},
                                                 {"cSliderSilenceRec", "0"},
                                                 {"chkRecCutTheSilense", "0"},
                                                 {"txtListRecMoreThen", "0"}}));
}

// Empty number boxes are saved with defaults: 5 for txtRecLong, 10 for both silence boxes, and 0
// for the digit and keep-longer boxes.
TEST_F(AnsweringMode, OkWritesEveryValueFillsEmptyBoxesAndKeepsTheQuickBarAndCardInStep) {
    // The quick-bar combos get the same entries as the dialog, so the dialog can select 11 and
    // Holiday in them.
    for (int n = 1; n <= 20; ++n)
        main_.rings.addItem(QString::number(n));
    main_.greets.addItems({"Default", "Holiday", "Office"});
    frmAnsweringMode dlg;
    dlg.show();
    control<QCheckBox>(dlg, "chkRunAnsIfNotAnswered")->setChecked(true);
    control<QComboBox>(dlg, "txtNumOfRing")->setCurrentText(QStringLiteral("11"));
    control<QComboBox>(dlg, "CmbGreetsMessages")->setCurrentText(QStringLiteral("Holiday"));
    control<QCheckBox>(dlg, "cmdRecordMessage")->setChecked(true);
    control<QComboBox>(dlg, "cmbAnsweringFormatRec")->setCurrentIndex(3);
    control<QCheckBox>(dlg, "chkPreScreen")->setChecked(true);
    control<QCheckBox>(dlg, "chkMaxRec")->setChecked(true);
    control<QLineEdit>(dlg, "txtRecLong")->clear();
    control<QCheckBox>(dlg, "chkDropIfSilnce")->setChecked(true);
    control<QLineEdit>(dlg, "txtSilenceSec")->clear();
    control<cSlider>(dlg, "cSliderSilence")->setValue(42);
    control<QCheckBox>(dlg, "chkCutTheSilense")->setChecked(true);
    control<QCheckBox>(dlg, "chkDropIfDigit")->setChecked(true);
    control<QLineEdit>(dlg, "txtDropIfDigit")->clear();
    control<QCheckBox>(dlg, "chkDropIfSilnceRec")->setChecked(true);
    control<QLineEdit>(dlg, "txtSilenceSecRec")->clear();
    control<cSlider>(dlg, "cSliderSilenceRec")->setValue(63);
    control<QCheckBox>(dlg, "chkRecCutTheSilense")->setChecked(true);
    control<QLineEdit>(dlg, "txtListRecMoreThen")->clear();

    // OK is clicked through the mouse, to test the real button path and not only cmdOK_Click.
    QTest::mouseClick(control<QPushButton>(dlg, "cmdOK"), Qt::LeftButton);

    // OK hides the dialog.
    EXPECT_FALSE(dlg.isVisible());
    const std::pair<QString, QString> stored[] = {
        {"chkRunAnsIfNotAnswered", "1"},
        {"txtNumOfRing", "11"},
        {"CmbGreetsMessages", "Holiday"},
        {"cmdRecordMessage", "1"},
        {"cmbAnsweringFormatRec", "3"},
        {"chkPreScreen", "1"},
        {"chkMaxRec", "1"},
        {"txtRecLong", "5"},
    };
    // The name is streamed with each failure, so a failed check names the value it concerns.
    for (const auto& [name, value] : stored)
        EXPECT_EQ(get(kAnswering, name), value) << name.toStdString();
    const std::pair<QString, QString> dropped[] = {
        {"chkDropIfSilnce", "1"},     {"txtSilenceSec", "10"},     {"cSliderSilence", "42"},
        {"chkCutTheSilense", "1"},    {"chkDropIfDigit", "1"},     {"txtDropIfDigit", "0"},
        {"chkDropIfSilnceRec", "1"},  {"txtSilenceSecRec", "10"},  {"cSliderSilenceRec", "63"},
        {"chkRecCutTheSilense", "1"}, {"txtListRecMoreThen", "0"},
    };
    for (const auto& [name, value] : dropped)
        EXPECT_EQ(get(kDisconnect, name), value) << name.toStdString();
    // The boxes show what was saved.
    EXPECT_EQ(control<QLineEdit>(dlg, "txtRecLong")->text(), QStringLiteral("5"));
    EXPECT_EQ(control<QLineEdit>(dlg, "txtSilenceSec")->text(), QStringLiteral("10"));
    EXPECT_EQ(control<QLineEdit>(dlg, "txtDropIfDigit")->text(), QStringLiteral("0"));
    EXPECT_EQ(control<QLineEdit>(dlg, "txtSilenceSecRec")->text(), QStringLiteral("10"));
    EXPECT_EQ(control<QLineEdit>(dlg, "txtListRecMoreThen")->text(), QStringLiteral("0"));
    // OK copies the ring count, greeting and record box onto the quick bar.
    EXPECT_EQ(main_.rings.currentText(), QStringLiteral("11"));
    EXPECT_EQ(main_.greets.currentText(), QStringLiteral("Holiday"));
    EXPECT_TRUE(main_.take.isChecked());
    // The contact card is asked exactly once to reset its default answering.
    EXPECT_EQ(card_.calls, QStringList{QStringLiteral("SetDefaultAnswering()")});
    // The service records the third entry as GSM 6.10, the fourth as TrueSpeech.
    EXPECT_EQ(mdlWaveFormats::answeringRecordingFormat(3).record.wFormatTag(),
              mdlWaveFormats::kTagTrueSpeech);
}

// The combo's position is stored as its index, and the same number picks the tag from the wave
// format table: PCM, mu-law, GSM 6.10 and TrueSpeech for 0 to 3.
TEST_F(AnsweringMode, RecordFormatPositionsMapOntoTheWaveFormatTable) {
    const std::uint16_t tags[] = {mdlWaveFormats::kTagPCM, mdlWaveFormats::kTagMuLaw,
                                  mdlWaveFormats::kTagGSM610, mdlWaveFormats::kTagTrueSpeech};
    frmAnsweringMode dlg;
    for (int position = 0; position < 4; ++position) {
        control<QComboBox>(dlg, "cmbAnsweringFormatRec")->setCurrentIndex(position);
        // OK is pressed once for each position, so each stored value is read back before the next
        // one is written.
        dlg.cmdOK_Click();
        const QString stored = get(kAnswering, QStringLiteral("cmbAnsweringFormatRec"));
        EXPECT_EQ(stored, QString::number(position));
        EXPECT_EQ(mdlWaveFormats::answeringRecordingFormat(stored.toLong()).record.wFormatTag(),
                  tags[position]);
    }
}

// Each of the three ways of leaving discards the edits and reloads the stored values into the same
// dialog, which is then shown again for the next way.
TEST_F(AnsweringMode, CancelAndTheCloseBoxRestoreTheStoredValues) {
    frmAnsweringMode dlg;
    // Taken before any edit, as the value each way of leaving must restore.
    const QString rings = control<QComboBox>(dlg, "txtNumOfRing")->currentText();
    for (int how = 0; how < 3; ++how) {
        SCOPED_TRACE(how);
        dlg.show();
        control<QComboBox>(dlg, "txtNumOfRing")->setCurrentIndex(15);
        control<QCheckBox>(dlg, "chkRunAnsIfNotAnswered")->setChecked(false);
        control<cSlider>(dlg, "cSliderSilence")->setValue(99);
        control<QLineEdit>(dlg, "txtRecLong")->setText(QStringLiteral("77"));
        control<QCheckBox>(dlg, "chkDropIfSilnceRec")->setChecked(true);
        control<cSlider>(dlg, "cSliderSilenceRec")->setValue(3);
        control<QLineEdit>(dlg, "txtListRecMoreThen")->setText(QStringLiteral("90"));
        // Pass 0 clicks Cancel, pass 1 presses Escape and pass 2 calls close().
        if (how == 0)
            QTest::mouseClick(control<QPushButton>(dlg, "cmdCancel"), Qt::LeftButton);
        else if (how == 1)
            QTest::keyClick(&dlg, Qt::Key_Escape);
        else
            dlg.close();
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(control<QComboBox>(dlg, "txtNumOfRing")->currentText(), rings);
        EXPECT_TRUE(control<QCheckBox>(dlg, "chkRunAnsIfNotAnswered")->isChecked());
        // The recording format is enabled again after the reload, so the enabling rule runs again
        // for the reloaded boxes.
        EXPECT_TRUE(control<QComboBox>(dlg, "cmbAnsweringFormatRec")->isEnabled());
        EXPECT_EQ(control<cSlider>(dlg, "cSliderSilence")->value(), 20);
        EXPECT_EQ(control<QLabel>(dlg, "lblSilenceVal")->text(), QStringLiteral("20"));
        EXPECT_EQ(control<QLineEdit>(dlg, "txtRecLong")->text(), QStringLiteral("5"));
        EXPECT_FALSE(control<QCheckBox>(dlg, "chkDropIfSilnceRec")->isChecked());
        // With the drop box off again, the whole-call slider is disabled, as in the enabling rule.
        EXPECT_FALSE(control<cSlider>(dlg, "cSliderSilenceRec")->isEnabled());
        EXPECT_EQ(control<cSlider>(dlg, "cSliderSilenceRec")->value(), 20);
        EXPECT_EQ(control<QLabel>(dlg, "lblSilenceValRec")->text(), QStringLiteral("20"));
        EXPECT_EQ(control<QLineEdit>(dlg, "txtListRecMoreThen")->text(), QStringLiteral("0"));
    }
    // None of the three ways wrote anything: the stored answering value is still 1.
    EXPECT_EQ(get(kAnswering, QStringLiteral("chkRunAnsIfNotAnswered")), QStringLiteral("1"));
}

// GetOptions rereads the settings while the dialog stays open, so a ring count of 2 chosen but not
// saved gives way to the stored 9.
TEST_F(AnsweringMode, GetOptionsReplacesUnsavedEditsWithWhatTheWebPageWrote) {
    frmAnsweringMode dlg;
    dlg.show();
    control<QComboBox>(dlg, "txtNumOfRing")->setCurrentText(QStringLiteral("2"));
    set(kAnswering, QStringLiteral("txtNumOfRing"), QStringLiteral("9"));
    set(kAnswering, QStringLiteral("chkRunAnsIfNotAnswered"), QStringLiteral("0"));
    dlg.GetOptions();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(control<QComboBox>(dlg, "txtNumOfRing")->currentText(), QStringLiteral("9"));
    EXPECT_FALSE(control<QCheckBox>(dlg, "chkRunAnsIfNotAnswered")->isChecked());
    // The reloaded answering box is off, so the enabling rule disables the ring count.
    EXPECT_FALSE(control<QComboBox>(dlg, "txtNumOfRing")->isEnabled());
}

// The three setters change the dialog's controls directly, with no OK.
TEST_F(AnsweringMode, TheQuickBarSetsRingsGreetingAndTakeMessage) {
    frmAnsweringMode dlg;
    dlg.SetNumOfRing(QStringLiteral("13"));
    dlg.SetGreetsMessage(QStringLiteral("Office"));
    dlg.SetRecordMessage(false);
    EXPECT_EQ(control<QComboBox>(dlg, "txtNumOfRing")->currentText(), QStringLiteral("13"));
    EXPECT_EQ(control<QComboBox>(dlg, "CmbGreetsMessages")->currentText(), QStringLiteral("Office"));
    // With the record box off, the recording options are disabled.
    EXPECT_FALSE(control<QComboBox>(dlg, "cmbAnsweringFormatRec")->isEnabled());
    // A greeting that is not listed leaves the choice alone.
    dlg.SetGreetsMessage(QStringLiteral("Nowhere"));
    EXPECT_EQ(control<QComboBox>(dlg, "CmbGreetsMessages")->currentText(), QStringLiteral("Office"));
}

// Each number box drops any key that is not a digit and shows a balloon with text table entries 15
// and 16.
TEST_F(AnsweringMode, OnlyDigitsAreTypedIntoTheNumberBoxes) {
    frmAnsweringMode dlg;
    dlg.show();
    // Checked first, because the whole-call silence box is disabled while this box is off, and a
    // disabled box ignores typed keys.
    control<QCheckBox>(dlg, "chkDropIfSilnceRec")->setChecked(true);
    for (QLineEdit* box :
         {control<QLineEdit>(dlg, "txtRecLong"), control<QLineEdit>(dlg, "txtSilenceSec"),
          control<QLineEdit>(dlg, "txtDropIfDigit"), control<QLineEdit>(dlg, "txtSilenceSecRec"),
          control<QLineEdit>(dlg, "txtListRecMoreThen")}) {
        SCOPED_TRACE(box->objectName().toStdString());
        box->clear();
        box->setFocus();
        // "1a2*" becomes "12": the letter and the star are refused.
        QTest::keyClicks(box, QStringLiteral("1a2*"));
        EXPECT_EQ(box->text(), QStringLiteral("12"));
        const auto* balloon = shownBalloon(box);
        ASSERT_NE(balloon, nullptr);
        EXPECT_EQ(balloon->title(), gsTextTable(15));
        EXPECT_EQ(balloon->text(), gsTextTable(16));
        QTest::keyClick(box, Qt::Key_Backspace);
        EXPECT_EQ(box->text(), QStringLiteral("1"));
        // Seven digits are accepted, so these boxes have no length cap at or below that.
        QTest::keyClicks(box, QStringLiteral("234567"));
        EXPECT_EQ(box->text(), QStringLiteral("1234567"));
    }
}

// One delete attempt: the greetings written beside Default, the one chosen, the greeting a contact
// uses, the queued answer (0 for none), and the message and result expected.
struct DeleteCase {
    const char* name;
    QStringList extraGreetings;
    QString chosen;
    QString contactGreeting;
    short answer;
    QString expectedMessage;
    bool deleted;
};

// Deleting checks that another greeting remains and that no contact uses it, and only then asks
// for confirmation; each case shows exactly one message box.
TEST_F(AnsweringMode, DeletingAGreetingIsCheckedFirst) {
    const DeleteCase cases[] = {
        {"the only greeting", {}, "Default", "", 0, "The last greeting can't be deleted.", false},
        {"used by a contact",
         {"Office"},
         "Office",
         "Office",
         0,
         "This greeting is used by the contact Anna Berg and can't be deleted.",
         false},
        {"the owner says no", {"Office"}, "Office", "", vbNo, "Delete the greeting Office?", false},
        {"the owner says yes", {"Office"}, "Office", "", vbYes, "Delete the greeting Office?", true},
    };
    for (const DeleteCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with an empty contact file and only its own greeting files, so an
        // earlier case's contact or deletion does not carry over.
        install_.write(QStringLiteral("Data/Contactes"), QByteArray());
        QFile::remove(file(QStringLiteral("Greets/Office.wav")));
        QFile::remove(file(QStringLiteral("Greets/Holiday.wav")));
        for (const QString& g : c.extraGreetings)
            write(QStringLiteral("Greets/") + g + QStringLiteral(".wav"), "RIFF");
        if (!c.contactGreeting.isEmpty()) {
            ContactRecord contact;
            contact.ContactName = QStringLiteral("Anna Berg");
            contact.Greeting = c.contactGreeting;
            ASSERT_GE(contacts::append(install_.path(), contact), 0);
        }
        // The quick bar shows Office before each attempt, so the tests can see whether a deletion
        // moves it back to Default.
        main_.greets.clear();
        main_.greets.addItems({"Default", "Office"});
        main_.greets.setCurrentText(QStringLiteral("Office"));
        const qsizetype before = answers_.messages().size();
        // Only the confirming cases queue an answer; the first two show a plain message with no
        // choice.
        if (c.answer != 0)
            answers_.queueMessage(c.answer);

        frmAnsweringMode dlg;
        control<QComboBox>(dlg, "CmbGreetsMessages")->setCurrentText(c.chosen);
        dlg.tlbrCmbPlayerGRTN_ButtonClick(frmAnsweringMode::kDelete);

        ASSERT_EQ(answers_.messages().size(), before + 1);
        EXPECT_EQ(answers_.messages().last().text, c.expectedMessage);
        // yesNo is expected only for the confirmation question.
        EXPECT_EQ(answers_.messages().last().yesNo, c.answer != 0);
        const QString path = file(QStringLiteral("Greets/") + c.chosen + QStringLiteral(".wav"));
        EXPECT_EQ(QFile::exists(path), !c.deleted);
        // A deletion removes the file and the entry from both lists, and both lists then select
        // Default.
        if (c.deleted) {
            EXPECT_EQ(entryTexts(control<QComboBox>(dlg, "CmbGreetsMessages")), QStringList{"Default"});
            EXPECT_EQ(control<QComboBox>(dlg, "CmbGreetsMessages")->currentText(), QStringLiteral("Default"));
            EXPECT_EQ(entryTexts(&main_.greets), QStringList{"Default"});
            EXPECT_EQ(main_.greets.currentText(), QStringLiteral("Default"));
        } else {
            EXPECT_EQ(control<QComboBox>(dlg, "CmbGreetsMessages")->currentText(), c.chosen);
            EXPECT_EQ(main_.greets.currentText(), QStringLiteral("Office"));
        }
    }
    // Two, which matches the two cases whose answer is 0.
    EXPECT_EQ(answers_.unanswered(), 2);
}

TEST_F(AnsweringMode, TheToolbarHasItsFiveButtonsAndTheHelpPage) {
    QList<QUrl> opened;
    // The opener collects the URLs instead of opening them, so the help click can be checked.
    setHelpOpener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    frmAnsweringMode dlg;
    ASSERT_EQ(dlg.tlbrCmbPlayerGRTN->ButtonCount(), 5);
    EXPECT_EQ(dlg.tlbrCmbPlayerGRTN->buttonAction(0)->toolTip(), gsTextTable(870));
    EXPECT_EQ(dlg.tlbrCmbPlayerGRTN->buttonAction(1)->toolTip(), gsTextTable(183));
    EXPECT_TRUE(dlg.tlbrCmbPlayerGRTN->buttonAction(2)->isSeparator());
    EXPECT_EQ(dlg.tlbrCmbPlayerGRTN->buttonAction(3)->toolTip(), gsTextTable(179));
    EXPECT_EQ(dlg.tlbrCmbPlayerGRTN->buttonAction(4)->toolTip(), gsTextTable(640));
    QTest::mouseClick(control<QPushButton>(dlg, "cmdHelp"), Qt::LeftButton);
    // Cleared before the test ends, since the lambda refers to the local list opened.
    setHelpOpener({});
    ASSERT_EQ(opened.size(), 1);
    // Only the end of the path is checked, so the help folder's location does not matter.
    EXPECT_TRUE(opened[0].path().endsWith(QStringLiteral("/Help/AnsweringMachine.htm")));
}

// Without the exit flag, closing only hides the dialog and close() returns false; once gbExiting
// is set, close() returns true.
TEST_F(AnsweringMode, OnlyTheProgramsExitReallyClosesIt) {
    frmAnsweringMode dlg;
    dlg.show();
    EXPECT_FALSE(dlg.close());
    EXPECT_FALSE(dlg.isVisible());
    dlg.show();
    globals().gbExiting = true;
    EXPECT_TRUE(dlg.close());
}

} // namespace
