/*
 * Drives the settings dialog through PropertiesFixture. Each test loads frmProperties, sets stored
 * values or controls, presses OK or Cancel, then checks controls, stored settings, shared globals
 * and the calls recorded on the service link, main window and call views. The radio options ptnOn,
 * ptnOff and ptnAuto match line modes 0, 1 and 2, and every OK shown here ends by sending
 * SendLine(GetTTSProp). Other tests check when OK reopens the line or announces the sound device,
 * and the order of ending, unloading and installing when the service mode switches.
 */
#include "desktop/foundation/cSlider.h"
#include "desktop/foundation/cTextBoxXP.h"
#include "desktop/foundation/controlpack/TrellisTreeView.h"
#include "desktop/foundation/mdlHelp.h"
#include "platform/shell/Autostart.h"
#include "platform/telephony/SimulatedBackend.h"
#include "tests/desktop/settings/PropertiesFixture.h"
#include "tests/support/Programs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace zolt::desktop::test {
namespace {

// Settings keys of the dialog's pages, as the stored values are grouped.
const QString kLineStat = QStringLiteral("Properties\\TabLineStat");
const QString kGeneral = QStringLiteral("Properties\\TabGeneral");
const QString kDevices = QStringLiteral("Properties\\TabDevices");

// For example lineMode(2, "5:00:00 PM", "8:00:00 AM") gives "SetLineMode(2|5:00:00 PM|8:00:00
// AM)". arg(on, off) fills %2 and %3 in one call, and the defaults give "SetLineMode(1||)".
QString lineMode(int mode, const QString& on = QString(), const QString& off = QString()) {
    return QStringLiteral("SetLineMode(%1|%2|%3)").arg(mode).arg(on, off);
}

using PropertiesTest = PropertiesFixture;

// Stored values set before load must appear in the controls.
TEST_F(PropertiesTest, LoadingShowsTheStoredValuesOnTheFirstPage) {
    setSetting(kGeneral, QStringLiteral("txtlNumOfItemsInLast"), QStringLiteral("45"));
    setSetting(kLineStat, QStringLiteral("cmbLineStat"), QStringLiteral("2"));
    setSetting(QStringLiteral("Properties\\TabLog"), QStringLiteral("cmbLogFor"), QStringLiteral("3"));
    auto dialog = load();
    EXPECT_EQ(dialog->objectName(), QStringLiteral("frmProperties"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Settings"));
    EXPECT_TRUE(dialog->findChild<QWidget*>(QStringLiteral("TabGeneral"))->isVisibleTo(dialog.get()));
    EXPECT_FALSE(dialog->findChild<QWidget*>(QStringLiteral("TabAuto"))->isVisibleTo(dialog.get()));
    EXPECT_EQ(control<TrellisTreeView>(*dialog, "trlTreeView1")->topLevelItemCount(), 6);
    EXPECT_TRUE(control<QCheckBox>(*dialog, "chkQuickToolBar")->isChecked());
    EXPECT_TRUE(control<QCheckBox>(*dialog, "chkViewDiaryDir")->isChecked());
    EXPECT_EQ(control<QLineEdit>(*dialog, "txtlNumOfItemsInLast")->text(), QStringLiteral("45"));
    // A stored state of 2 checks the automatic option and enables its time boxes.
    EXPECT_TRUE(control<QRadioButton>(*dialog, "ptnAuto")->isChecked());
    EXPECT_TRUE(control<QComboBox>(*dialog, "txtTimeOn")->isEnabled());
    EXPECT_EQ(control<QComboBox>(*dialog, "txtTimeOn")->currentText(), QStringLiteral("4:00:00 PM"));
    EXPECT_EQ(control<QComboBox>(*dialog, "txtTimeOff")->currentText(), QStringLiteral("8:00:00 AM"));
    // One entry per hour, starting at midnight.
    EXPECT_EQ(control<QComboBox>(*dialog, "txtTimeOn")->count(), 24);
    EXPECT_EQ(control<QComboBox>(*dialog, "txtTimeOn")->itemText(0), QStringLiteral("12:00:00 AM"));
    EXPECT_EQ(control<QComboBox>(*dialog, "cmbLogFor")->currentIndex(), 3);
    EXPECT_EQ(control<QComboBox>(*dialog, "cmbModemDev")->itemText(0),
              telephony::SimulatedBackend::deviceName(0));
    EXPECT_EQ(control<QComboBox>(*dialog, "cmbSoundDev")->currentText(), QStringLiteral("Speakers"));
    EXPECT_EQ(control<cSlider>(*dialog, "sldrTTS")->Min(), -5);
    EXPECT_EQ(control<cSlider>(*dialog, "sldrTTS")->Max(), 5);
    // The stored state is the one the line is taken to be in.
    EXPECT_EQ(dialog->nShownLineState, 2);
}

// Node keys "1" to "6" map in order to the pages listed here. Each click shows exactly one page
// and selects its node.
TEST_F(PropertiesTest, ThePageTreeShowsOnePage) {
    auto dialog = load();
    const char* pages[] = {"TabGeneral", "TabDevices", "TabAuto", "TabTTS", "TabLog", "TabAdvanced"};
    for (int key = 1; key <= 6; ++key) {
        dialog->trlTreeView1_NodeClick(dialog->pageNode(QString::number(key)));
        for (int page = 1; page <= 6; ++page)
            EXPECT_EQ(dialog->findChild<QWidget*>(QLatin1String(pages[page - 1]))->isVisibleTo(dialog.get()),
                      page == key)
                << key << " " << page;
        EXPECT_EQ(control<TrellisTreeView>(*dialog, "trlTreeView1")->SelectedNode(),
                  dialog->pageNode(QString::number(key)));
    }
}

// OK with another line state chosen: the line goes straight to it, with
// no stop on the way; the state the line is in already sends nothing, unless
// the automatic mode's times changed.
TEST_F(PropertiesTest, OkSwitchesTheLineOnlyToAnotherState) {
    // shown is the state given to SelectLineState, and option indexes the radio buttons below.
    struct Case {
        const char* name;
        int shown; // as the line reported it
        int option;
        bool otherTimes;
        QStringList calls;
    };
    const QString on = QStringLiteral("4:00:00 PM");
    const QString off = QStringLiteral("8:00:00 AM");
    const QString later = QStringLiteral("5:00:00 PM");
    const Case cases[] = {
        {"open", 1, 0, false, {lineMode(0, on, off)}},
        {"closed", 0, 1, false, {lineMode(1, on, off)}},
        {"schedule", 0, 2, false, {lineMode(2, on, off)}},
        {"open as it is", 0, 0, false, {}},
        {"closed as it is", 1, 1, false, {}},
        {"schedule as it is", 2, 2, false, {}},
        {"schedule with other times", 2, 2, true, {lineMode(2, later, off)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto dialog = load();
        // As the main window's loading reads them.
        globals().gsTimeOn = on;
        globals().gsTimeOff = off;
        dialog->SelectLineState(c.shown);
        // Cleared after SelectLineState, so only what OK sends is compared.
        link_.calls.clear();
        // Key "3" opens the schedule page, the page whose radio buttons and time boxes are used
        // next.
        dialog->trlTreeView1_NodeClick(dialog->pageNode(QStringLiteral("3")));
        QRadioButton* options[] = {control<QRadioButton>(*dialog, "ptnOn"),
                                   control<QRadioButton>(*dialog, "ptnOff"),
                                   control<QRadioButton>(*dialog, "ptnAuto")};
        // Indexes 0, 1 and 2 are ptnOn, ptnOff and ptnAuto; for example "closed" clicks ptnOff
        // while the line shows 0 and expects SetLineMode(1|…).
        options[c.option]->click();
        if (c.otherTimes)
            control<QComboBox>(*dialog, "txtTimeOn")->setCurrentText(later);
        ASSERT_TRUE(pressOK(*dialog));
        QStringList expected = c.calls;
        expected << QStringLiteral("SendLine(GetTTSProp)");
        EXPECT_EQ(serviceCalls(), expected);
        // The chosen option becomes the shown state, which is why the second OK below has nothing
        // to send.
        EXPECT_EQ(dialog->nShownLineState, c.option);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_TRUE(control<QPushButton>(*dialog, "cmdOK")->isEnabled());
        // A second OK has nothing more to switch.
        link_.calls.clear();
        ASSERT_TRUE(pressOK(*dialog));
        EXPECT_EQ(serviceCalls(), QStringList{QStringLiteral("SendLine(GetTTSProp)")});
    }
}

// The line's own reports choose an option, which is no choice of the owner's.
TEST_F(PropertiesTest, AnOkAfterTheLineReportedAStateSendsNoLineCommand) {
    auto dialog = load();
    // Each reported state, including a return to 0, is compared as the dialog's own, so OK finds
    // nothing to switch.
    for (int state : {0, 1, 2, 0}) {
        dialog->SelectLineState(state);
        link_.calls.clear();
        ASSERT_TRUE(pressOK(*dialog));
        EXPECT_EQ(serviceCalls(), QStringList{QStringLiteral("SendLine(GetTTSProp)")}) << state;
    }
}

TEST_F(PropertiesTest, AnUntouchedOkSendsNoLineCommandAndStoresNoLineState) {
    // 7 lies outside the three options; an untouched OK must leave it stored as it was.
    setSetting(kLineStat, QStringLiteral("cmbLineStat"), QStringLiteral("7"));
    auto dialog = load();
    link_.calls.clear();
    ASSERT_TRUE(pressOK(*dialog));
    EXPECT_EQ(serviceCalls(), QStringList({QStringLiteral("SendLine(GetTTSProp)")}));
    EXPECT_EQ(setting(kLineStat, QStringLiteral("cmbLineStat")), QStringLiteral("7"));
}

TEST_F(PropertiesTest, OkKeepsItsButtonsDisabledWhileItsStepsWait) {
    auto dialog = load();
    // At 20 ms a tenth the delayed step is still pending when the checks below run.
    dialog->setTenthMs(20);
    // Back to process mode: the process service is started after a wait.
    globals().gbServiceMode = true;
    control<QCheckBox>(*dialog, "ChkRunAsProc")->setChecked(false);
    link_.calls.clear();
    control<QPushButton>(*dialog, "cmdOK")->click();
    EXPECT_FALSE(control<QPushButton>(*dialog, "cmdOK")->isEnabled());
    EXPECT_FALSE(control<QPushButton>(*dialog, "cmdCancel")->isEnabled());
    EXPECT_FALSE(control<QLabel>(*dialog, "lblPleaseWait")->isHidden());
    EXPECT_TRUE(dialog->isApplying());
    EXPECT_FALSE(serviceCalls().contains(QStringLiteral("StartServiceProcess()")));
    dialog->reject(); // Escape does nothing meanwhile
    // After the wait the buttons and label return and the delayed start has been sent, although
    // reject was called.
    ASSERT_TRUE(zolt::test::waitUntil([&] { return !dialog->isApplying(); }));
    EXPECT_TRUE(control<QPushButton>(*dialog, "cmdOK")->isEnabled());
    EXPECT_TRUE(control<QPushButton>(*dialog, "cmdCancel")->isEnabled());
    EXPECT_TRUE(control<QLabel>(*dialog, "lblPleaseWait")->isHidden());
    EXPECT_TRUE(serviceCalls().contains(QStringLiteral("StartServiceProcess()")));
}

TEST_F(PropertiesTest, ANewLineDeviceReopensTheLineBeforeTheChosenState) {
    // The variable is read during Init, giving two simulated devices. It is unset at once so no
    // later Tapi sees it.
    qputenv("ZOLT_SIM_LINES", "2");
    tapi_ = std::make_unique<telephony::Tapi>();
    tapi_->Init();
    qunsetenv("ZOLT_SIM_LINES");
    setSetting(kDevices, QStringLiteral("cmbModemDev"), telephony::SimulatedBackend::deviceName(0));
    auto dialog = load();
    ASSERT_EQ(control<QComboBox>(*dialog, "cmbModemDev")->count(), 2);
    EXPECT_EQ(dialog->sOriginalModemDeviceName, telephony::SimulatedBackend::deviceName(0));
    link_.calls.clear();
    // A new line device with ptnOff: ReopenLine first, then the closed mode with the current
    // global times.
    control<QComboBox>(*dialog, "cmbModemDev")->setCurrentIndex(1);
    control<QRadioButton>(*dialog, "ptnOff")->click();
    ASSERT_TRUE(pressOK(*dialog));
    const QString on = globals().gsTimeOn;
    const QString off = globals().gsTimeOff;
    EXPECT_EQ(serviceCalls(), QStringList({QStringLiteral("SendLine(ReopenLine)"), lineMode(1, on, off),
                                           QStringLiteral("SendLine(GetTTSProp)")}));
    EXPECT_EQ(setting(kDevices, QStringLiteral("cmbModemDev")), telephony::SimulatedBackend::deviceName(1));
    // The new device becomes the baseline, so a later OK would not reopen again.
    EXPECT_EQ(dialog->sOriginalModemDeviceName, telephony::SimulatedBackend::deviceName(1));
}

// A stored device that is not there now shows as a marked entry, so the
// list and what OK stores agree.
TEST_F(PropertiesTest, AMissingDeviceShowsMarkedAndIsKeptInTheSettings) {
    // Neither name is among the listed devices, so each shows with the "(not connected)" suffix.
    // OK stores the bare name and sends no reopen.
    setSetting(kDevices, QStringLiteral("cmbModemDev"), QStringLiteral("USB Modem"));
    setSetting(kDevices, QStringLiteral("cmbSoundDev"), QStringLiteral("Docking Speakers"));
    auto dialog = load();
    EXPECT_EQ(control<QComboBox>(*dialog, "cmbModemDev")->currentText(),
              QStringLiteral("USB Modem (not connected)"));
    EXPECT_EQ(control<QComboBox>(*dialog, "cmbSoundDev")->currentText(),
              QStringLiteral("Docking Speakers (not connected)"));
    EXPECT_EQ(dialog->sOriginalModemDeviceName, QStringLiteral("USB Modem"));
    link_.calls.clear();
    ASSERT_TRUE(pressOK(*dialog));
    EXPECT_EQ(setting(kDevices, QStringLiteral("cmbModemDev")), QStringLiteral("USB Modem"));
    EXPECT_EQ(setting(kDevices, QStringLiteral("cmbSoundDev")), QStringLiteral("Docking Speakers"));
    EXPECT_EQ(serviceCalls(), QStringList({QStringLiteral("SendLine(GetTTSProp)")}));

    // A listed device chosen instead replaces it, and the mark goes when shown again.
    control<QComboBox>(*dialog, "cmbSoundDev")
        ->setCurrentIndex(control<QComboBox>(*dialog, "cmbSoundDev")->findText(QStringLiteral("Headset")));
    ASSERT_TRUE(pressOK(*dialog));
    EXPECT_EQ(setting(kDevices, QStringLiteral("cmbSoundDev")), QStringLiteral("Headset"));
    // Rebuilding the lists no longer includes the replaced device, so its marked entry is gone.
    dialog->RefreshLists(true);
    EXPECT_EQ(control<QComboBox>(*dialog, "cmbSoundDev")
                  ->findText(QStringLiteral("Docking Speakers (not connected)")),
              -1);
}

// "" and "0" are the first sound device to the service, and so to the list.
TEST_F(PropertiesTest, AnEmptyOrZeroSoundDeviceShowsTheFirstDevice) {
    // A fresh dialog per stored value; both select index 0, "Speakers".
    for (const char* stored : {"", "0"}) {
        setSetting(kDevices, QStringLiteral("cmbSoundDev"), QLatin1String(stored));
        auto dialog = load();
        EXPECT_EQ(control<QComboBox>(*dialog, "cmbSoundDev")->currentText(), QStringLiteral("Speakers"))
            << stored;
    }
}

// The service announces the new sound device only once the line runs on
// the new line device.
TEST_F(PropertiesTest, TheSoundDeviceIsAnnouncedAfterTheLineRestart) {
    // Two simulated lines again; both devices change to index 1. The line option is untouched, so
    // no SetLineMode is sent.
    qputenv("ZOLT_SIM_LINES", "2");
    tapi_ = std::make_unique<telephony::Tapi>();
    tapi_->Init();
    qunsetenv("ZOLT_SIM_LINES");
    setSetting(kDevices, QStringLiteral("cmbModemDev"), telephony::SimulatedBackend::deviceName(0));
    setSetting(kDevices, QStringLiteral("cmbSoundDev"), QStringLiteral("Speakers"));
    auto dialog = load();
    link_.calls.clear();
    control<QComboBox>(*dialog, "cmbModemDev")->setCurrentIndex(1);
    control<QComboBox>(*dialog, "cmbSoundDev")->setCurrentIndex(1);
    ASSERT_TRUE(pressOK(*dialog));
    const QString on = globals().gsTimeOn;
    const QString off = globals().gsTimeOff;
    EXPECT_EQ(serviceCalls(), QStringList({QStringLiteral("SendLine(ReopenLine)"),
                                           QStringLiteral("SendProcess(GETSOUNDINDEX)"),
                                           QStringLiteral("SendLine(GetTTSProp)")}));
    // Index 1 is "Headset", now the shared sound device.
    EXPECT_EQ(globals().gnSoundDevice, 1);
}

// Built before the service ran (no voices, no line device stored, no sound
// device yet): showing it lists what is there now and shows what is stored.
TEST_F(PropertiesTest, ShowingTheDialogListsWhatTheServicePublishedSinceItWasBuilt) {
    // Built with no stored line device, no sound devices and no voices: all three lists start
    // empty.
    setSetting(kDevices, QStringLiteral("cmbModemDev"), QString());
    sounds_->names.clear();
    auto dialog = load();
    ASSERT_EQ(control<QComboBox>(*dialog, "TTSVoices")->count(), 0);
    ASSERT_EQ(control<QComboBox>(*dialog, "cmbModemDev")->currentIndex(), -1);
    ASSERT_EQ(control<QComboBox>(*dialog, "cmbSoundDev")->count(), 0);

    // The service starts: it publishes its voices and stores the line it opened.
    publishVoices({QStringLiteral("English"), QStringLiteral("German")}, QStringLiteral("1"));
    setSetting(kDevices, QStringLiteral("cmbModemDev"), telephony::SimulatedBackend::deviceName(0));
    sounds_->names = {QStringLiteral("Speakers"), QStringLiteral("Headset")};

    // Showing reads the settings and lists again, picking up what changed since load.
    dialog->show();
    EXPECT_EQ(control<QComboBox>(*dialog, "TTSVoices")->count(), 2);
    EXPECT_EQ(control<QComboBox>(*dialog, "TTSVoices")->currentText(), QStringLiteral("German"));
    EXPECT_EQ(control<QComboBox>(*dialog, "cmbModemDev")->currentText(),
              telephony::SimulatedBackend::deviceName(0));
    EXPECT_EQ(control<QComboBox>(*dialog, "cmbSoundDev")->currentText(), QStringLiteral("Speakers"));
    // The device the service took is no change of the owner's: no restart.
    link_.calls.clear();
    ASSERT_TRUE(pressOK(*dialog));
    EXPECT_EQ(serviceCalls(), QStringList({QStringLiteral("SendLine(GetTTSProp)")}));
    EXPECT_EQ(setting(QStringLiteral("Properties\\TabTTS"), QStringLiteral("TTSVoices")),
              QStringLiteral("1"));
    EXPECT_EQ(setting(kDevices, QStringLiteral("cmbModemDev")), telephony::SimulatedBackend::deviceName(0));
}

// The calls are never cleared here, so the counts add up. Each OK whose sound device differs from
// the loaded options sends GETSOUNDINDEX. GetOptions reloads and makes Headset the baseline, so
// the third OK sends none.
TEST_F(PropertiesTest, ANewSoundDeviceIsAnnouncedAtEveryOkUntilTheOptionsAreLoaded) {
    setSetting(kDevices, QStringLiteral("cmbSoundDev"), QStringLiteral("Speakers"));
    auto dialog = load();
    control<QComboBox>(*dialog, "cmbSoundDev")->setCurrentIndex(1);
    link_.calls.clear();
    ASSERT_TRUE(pressOK(*dialog));
    EXPECT_EQ(globals().gnSoundDevice, 1);
    EXPECT_EQ(serviceCalls().count(QStringLiteral("SendProcess(GETSOUNDINDEX)")), 1);
    ASSERT_TRUE(pressOK(*dialog));
    EXPECT_EQ(serviceCalls().count(QStringLiteral("SendProcess(GETSOUNDINDEX)")), 2);
    dialog->GetOptions();
    ASSERT_TRUE(pressOK(*dialog));
    EXPECT_EQ(serviceCalls().count(QStringLiteral("SendProcess(GETSOUNDINDEX)")), 2);
}

// With its keys emptied, an untouched OK writes exactly these names and
// values: a misspelt or extra name fails here.
TEST_F(PropertiesTest, AnUntouchedOkOverEmptyKeysWritesExactlyItsValues) {
    using Values = QMap<QString, QString>;
    const QString sip = QStringLiteral("Properties\\TabDevices\\SIP");
    const QStringList keys{
        kDevices,  kGeneral, QStringLiteral("Properties\\TabLog"), QStringLiteral("Properties\\TabTTS"),
        kLineStat, sip};
    // Emptied keys make storedValues show only what this OK writes.
    for (const QString& key : keys)
        emptyKey(key);
    auto dialog = load();
    ASSERT_TRUE(pressOK(*dialog));
    // Default controls give these values, for example "30" items and TTSVoices "-1" with no voices
    // listed.
    const QMap<QString, Values> expected{
        {kDevices, {{"cmbModemDev", ""}, {"cmbSoundDev", "Speakers"}, {"chkDisplayRecomendedDevices", "0"}}},
        // chkViewDiaryDir is written only when it changes.
        {kGeneral,
         {{"chkQuickToolBar", "0"},
          {"chkListMessagesOnly", "0"},
          {"chkDelFromDiaryWhenDelLast", "0"},
          {"chkModemSoundControl", "0"},
          {"chkReloadDev", "0"},
          {"chkRunOnStart", "0"},
          {"chkMarkAsReadInPlay", "0"},
          {"chkMoveNextMessageInPlay", "0"},
          {"txtlNumOfItemsInLast", "30"},
          {"ChkRunAsProc", "0"},
          {"chkDoEventsWhenGUI", "0"},
          {"ClearRecycleOnExit", "0"},
          {"bDblClickOnCallOpenCallDetails", "0"}}},
        {QStringLiteral("Properties\\TabLog"),
         {{"chkLogSys", "0"},
          {"chkLogCalls", "0"},
          {"chkLogWWW", "0"},
          {"chkWornBeforeDelete", "0"},
          {"cmbLogFor", "0"}}},
        {QStringLiteral("Properties\\TabTTS"), {{"TTSVoices", "-1"}, {"sldrTTS", "0"}}},
        // cmbLineStat only once the schedule page was touched.
        {kLineStat, {{"txtTimeOn", ""}, {"txtTimeOff", ""}}},
        // The password only when one was typed.
        {sip,
         {{"Enabled", "0"},
          {"ListenAddress", ""},
          {"ListenPort", ""},
          {"Account", ""},
          {"Registrar", ""},
          {"DisplayName", ""},
          {"RingPeriod", ""},
          {"RtpTimeout", ""},
          {"DialTimeout", ""}}},
    };
    // Whole maps are compared per key, so one missing, extra or misspelt name fails.
    for (const QString& key : keys)
        EXPECT_EQ(storedValues(key), expected.value(key)) << key.toStdString();
}

TEST_F(PropertiesTest, OkStoresEveryValueAndTheSharedFlags) {
    auto dialog = load();
    // A cleared count box falls back to 30, both in the box and in the settings.
    control<QLineEdit>(*dialog, "txtlNumOfItemsInLast")->clear();
    control<QCheckBox>(*dialog, "chkQuickToolBar")->setChecked(false);
    control<QCheckBox>(*dialog, "chkMarkAsReadInPlay")->setChecked(false);
    control<QCheckBox>(*dialog, "chkMoveNextMessageInPlay")->setChecked(true);
    control<QCheckBox>(*dialog, "chkDelFromDiaryWhenDelLast")->setChecked(true);
    // This box is stored as bDblClickOnCallOpenCallDetails, as the checks below show.
    control<QCheckBox>(*dialog, "Check1")->setChecked(true);
    control<QCheckBox>(*dialog, "chkLogWWW")->setChecked(false);
    control<QComboBox>(*dialog, "cmbLogFor")->setCurrentIndex(0);
    control<cSlider>(*dialog, "sldrTTS")->setValue(-3);
    // Entries run hourly from midnight, so index 9 is "9:00:00 AM".
    control<QComboBox>(*dialog, "txtTimeOn")->setCurrentIndex(9);
    ASSERT_TRUE(pressOK(*dialog));
    EXPECT_EQ(control<QLineEdit>(*dialog, "txtlNumOfItemsInLast")->text(), QStringLiteral("30"));
    EXPECT_EQ(setting(kGeneral, QStringLiteral("txtlNumOfItemsInLast")), QStringLiteral("30"));
    EXPECT_EQ(setting(kGeneral, QStringLiteral("chkQuickToolBar")), QStringLiteral("0"));
    EXPECT_EQ(setting(kGeneral, QStringLiteral("chkMarkAsReadInPlay")), QStringLiteral("0"));
    EXPECT_EQ(setting(kGeneral, QStringLiteral("chkMoveNextMessageInPlay")), QStringLiteral("1"));
    EXPECT_EQ(setting(kGeneral, QStringLiteral("bDblClickOnCallOpenCallDetails")), QStringLiteral("1"));
    EXPECT_EQ(setting(QStringLiteral("Properties\\TabLog"), QStringLiteral("chkLogWWW")),
              QStringLiteral("0"));
    EXPECT_EQ(setting(QStringLiteral("Properties\\TabLog"), QStringLiteral("cmbLogFor")),
              QStringLiteral("0"));
    EXPECT_EQ(setting(QStringLiteral("Properties\\TabTTS"), QStringLiteral("sldrTTS")), QStringLiteral("-3"));
    // No voices are registered here: the list is empty.
    EXPECT_EQ(setting(QStringLiteral("Properties\\TabTTS"), QStringLiteral("TTSVoices")),
              QStringLiteral("-1"));
    EXPECT_EQ(setting(kLineStat, QStringLiteral("txtTimeOn")), QStringLiteral("9:00:00 AM"));
    const DesktopGlobals& g = globals();
    EXPECT_EQ(g.gsTimeOn, QStringLiteral("9:00:00 AM"));
    EXPECT_FALSE(g.gbMarkAsReadInPlay);
    EXPECT_TRUE(g.gbMoveNextMessageInPlay);
    EXPECT_TRUE(g.gbDelFromDiaryWhenDelLast);
    EXPECT_TRUE(g.gbDblClickOnCallOpenCallDetails);
    // OK also asks the main window to reset the answering height and resize.
    EXPECT_TRUE(main_.calls.contains(QStringLiteral("SetDefaultAnsweringHeight(0)")));
    EXPECT_TRUE(main_.calls.contains(QStringLiteral("Form_Resize()")));
}

TEST_F(PropertiesTest, TheDayFoldersOfTheCallLogFollowTheBoxAtOnce) {
    // A log node with one year child; goLogNode points at it for the dialog's use and is cleared
    // at the end because the tree is local.
    TrellisTreeView tree;
    TrellisTreeNode* log = tree.Add(nullptr, TrellisTreeView::kTopLevel, QStringLiteral("\\Data\\Log\\"),
                                    QStringLiteral("Log"), 4, 4);
    tree.Add(log, TrellisTreeView::kChild, QStringLiteral("\\Data\\Log\\2026\\"), QStringLiteral("2026"), 8,
             8);
    globals().goLogNode = log;
    auto dialog = load();
    ASSERT_TRUE(control<QCheckBox>(*dialog, "chkViewDiaryDir")->isChecked());

    // Unchanged: the tree stays as it is.
    ASSERT_TRUE(pressOK(*dialog));
    EXPECT_EQ(log->Children().size(), 1);

    // Unticking removes the day folders at once and stores 0.
    control<QCheckBox>(*dialog, "chkViewDiaryDir")->setChecked(false);
    ASSERT_TRUE(pressOK(*dialog));
    EXPECT_TRUE(log->Children().isEmpty());
    EXPECT_EQ(setting(kGeneral, QStringLiteral("chkViewDiaryDir")), QStringLiteral("0"));

    control<QCheckBox>(*dialog, "chkViewDiaryDir")->setChecked(true);
    ASSERT_TRUE(pressOK(*dialog));
    // Ticking again asks the call views to add folder nodes for the log path, without its trailing
    // backslash, and leaves the log node selected.
    EXPECT_EQ(views_.calls, QStringList({QStringLiteral("AddFolderNodes(1|\\Data\\Log|8)")}));
    EXPECT_EQ(tree.SelectedNode(), log);
    globals().goLogNode = nullptr;
}

TEST_F(PropertiesTest, CancelDropsTheChangesSinceTheLastOk) {
    auto dialog = load();
    control<QCheckBox>(*dialog, "chkLogSys")->setChecked(false);
    control<QLineEdit>(*dialog, "txtlNumOfItemsInLast")->setText(QStringLiteral("99"));
    // Cancel reloads the controls from the stored values, which still hold the defaults, and sends
    // nothing to the service.
    control<QPushButton>(*dialog, "cmdCancel")->click();
    EXPECT_TRUE(control<QCheckBox>(*dialog, "chkLogSys")->isChecked());
    EXPECT_EQ(control<QLineEdit>(*dialog, "txtlNumOfItemsInLast")->text(), QStringLiteral("30"));
    EXPECT_EQ(setting(QStringLiteral("Properties\\TabLog"), QStringLiteral("chkLogSys")),
              QStringLiteral("1"));
    EXPECT_TRUE(serviceCalls().isEmpty());
}

TEST_F(PropertiesTest, TheSpeechTestSendsTheUnsavedChoices) {
    setSetting(QStringLiteral("TTS51"), QStringLiteral("x"), QString()); // no such key: writes nothing
    auto dialog = load();
    control<QLineEdit>(*dialog, "txtTTS")->setText(QStringLiteral("Hello there"));
    control<cSlider>(*dialog, "sldrTTS")->setValue(4);
    // Say sends the unsaved text, the voice position (-1 with no voices) and the slider value,
    // joined by CRLF, without pressing OK.
    control<QPushButton>(*dialog, "cmdSay_DC")->click();
    control<QPushButton>(*dialog, "cmdStopSay_DC")->click();
    EXPECT_EQ(serviceCalls(), QStringList({QStringLiteral("SendSpeech(TestTTSSay\r\nHello there\r\n-1\r\n4)"),
                                           QStringLiteral("SendSpeech(StopSay)")}));
}

TEST_F(PropertiesTest, TheVoicesAreThoseTheServicePublished) {
    // The choice "1" selects the second voice, so Say sends voice 1 with the slider at 0.
    publishVoices({QStringLiteral("English (Great Britain)"), QStringLiteral("German")}, QStringLiteral("1"));
    auto dialog = load();
    ASSERT_EQ(control<QComboBox>(*dialog, "TTSVoices")->count(), 2);
    EXPECT_EQ(control<QComboBox>(*dialog, "TTSVoices")->itemText(0),
              QStringLiteral("English (Great Britain)"));
    EXPECT_EQ(control<QComboBox>(*dialog, "TTSVoices")->currentIndex(), 1);
    control<QPushButton>(*dialog, "cmdSay_DC")->click();
    EXPECT_TRUE(link_.calls.last().contains(QStringLiteral("\r\n1\r\n0)")));
}

TEST_F(PropertiesTest, TheAutorunEntryIsWrittenAndRemoved) {
    auto dialog = load();
    EXPECT_FALSE(control<QCheckBox>(*dialog, "chkRunOnStart")->isChecked());
    control<QCheckBox>(*dialog, "chkRunOnStart")->setChecked(true);
    ASSERT_TRUE(pressOK(*dialog));
    // The entry lands under the temporary config folder set in the fixture.
    const QString entry = config_.path() + QStringLiteral("/autostart/zoltp.desktop");
    ASSERT_TRUE(QFile::exists(entry));
    // The entry's command is the installed zoltdesk with the "-st" argument.
    EXPECT_EQ(shell::autostartCommand(), std::optional(frmProperties::AutorunCommand()));
    EXPECT_EQ(frmProperties::AutorunCommand(),
              QStringList({install_.path() + QStringLiteral("/zoltdesk"), QStringLiteral("-st")}));
    // A later load ticks the box from the entry, whatever the settings say.
    setSetting(kGeneral, QStringLiteral("chkRunOnStart"), QStringLiteral("0"));
    // Reloading ticks the box from the entry even though the stored setting says 0.
    dialog->GetOptions();
    EXPECT_TRUE(control<QCheckBox>(*dialog, "chkRunOnStart")->isChecked());

    control<QCheckBox>(*dialog, "chkRunOnStart")->setChecked(false);
    ASSERT_TRUE(pressOK(*dialog));
    // Unticking and pressing OK deletes the entry file.
    EXPECT_FALSE(QFile::exists(entry));
}

TEST_F(PropertiesTest, AnAutorunEntryForAnotherCommandShowsUntickedAndOkRemovesIt) {
    const struct {
        const char* name;
        QStringList command;
    } cases[] = {
        {"another folder", {QStringLiteral("/opt/elsewhere/zoltdesk"), QStringLiteral("-st")}},
        {"another argument", {install_.path() + QStringLiteral("/zoltdesk")}},
    };
    for (const auto& c : cases) {
        // An entry with another folder or without "-st" does not count as the dialog's own: it
        // shows unticked, and OK, with the box unticked, removes it.
        ASSERT_TRUE(shell::setAutostart(true, c.command.first(), c.command.mid(1)).ok()) << c.name;
        auto dialog = load();
        EXPECT_FALSE(control<QCheckBox>(*dialog, "chkRunOnStart")->isChecked()) << c.name;
        ASSERT_TRUE(pressOK(*dialog));
        EXPECT_FALSE(shell::isAutostart()) << c.name;
    }
}

TEST_F(PropertiesTest, TheNumberBoxTakesDigitsOnlyAndShowsABalloonForOtherKeys) {
    auto dialog = load();
    dialog->show();
    control<QLineEdit>(*dialog, "txtlNumOfItemsInLast")->clear();
    // The "a" is rejected and raises a balloon; the digits go through.
    QTest::keyClicks(control<QLineEdit>(*dialog, "txtlNumOfItemsInLast"), QStringLiteral("4a2"));
    EXPECT_EQ(control<QLineEdit>(*dialog, "txtlNumOfItemsInLast")->text(), QStringLiteral("42"));
    // The balloon may be a child of the dialog or of the box's window, so both are searched.
    auto* balloon = dialog->findChild<BalloonTip*>();
    if (!balloon)
        balloon = control<QLineEdit>(*dialog, "txtlNumOfItemsInLast")->window()->findChild<BalloonTip*>();
    ASSERT_NE(balloon, nullptr);
    EXPECT_EQ(balloon->title(), QStringLiteral("Invalid Entry"));
    // Editing keys still work: backspace leaves "4".
    QTest::keyClick(control<QLineEdit>(*dialog, "txtlNumOfItemsInLast"), Qt::Key_Backspace);
    EXPECT_EQ(control<QLineEdit>(*dialog, "txtlNumOfItemsInLast")->text(), QStringLiteral("4"));
}

TEST_F(PropertiesTest, TheLineStateFollowsTheServiceReports) {
    auto dialog = load();
    // A report sets both the option and nShownLineState; ptnOff disables the time boxes.
    dialog->SelectLineState(2);
    EXPECT_TRUE(control<QRadioButton>(*dialog, "ptnAuto")->isChecked());
    EXPECT_TRUE(control<QComboBox>(*dialog, "txtTimeOff")->isEnabled());
    EXPECT_EQ(dialog->nShownLineState, 2);
    dialog->SelectLineState(1);
    EXPECT_TRUE(control<QRadioButton>(*dialog, "ptnOff")->isChecked());
    EXPECT_FALSE(control<QComboBox>(*dialog, "txtTimeOff")->isEnabled());
}

TEST_F(PropertiesTest, TheHelpButtonOpensTheSettingsPage) {
    QList<QUrl> opened;
    // The opener records each URL and reports success; it is cleared right after the click because
    // it refers to the local list.
    setHelpOpener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    auto dialog = load();
    control<QPushButton>(*dialog, "cmdHelp")->click();
    setHelpOpener({});
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened.first().toLocalFile().endsWith(QStringLiteral("/Help/Settings.htm")));
}

TEST_F(PropertiesTest, TheSipLineIsEditedWithoutShowingItsPassword) {
    setSetting(QStringLiteral("Properties\\TabDevices\\SIP"), QStringLiteral("Password"),
               QStringLiteral("s3cret"));
    setSetting(QStringLiteral("Properties\\TabDevices\\SIP"), QStringLiteral("Account"),
               QStringLiteral("1001"));
    auto dialog = load();
    EXPECT_EQ(control<QLineEdit>(*dialog, "txtSipAccount")->text(), QStringLiteral("1001"));
    // The stored password is never shown; the box stays empty in password mode.
    EXPECT_TRUE(control<QLineEdit>(*dialog, "txtSipPassword")->text().isEmpty());
    EXPECT_EQ(control<QLineEdit>(*dialog, "txtSipPassword")->echoMode(), QLineEdit::Password);
    control<QCheckBox>(*dialog, "chkSipEnabled")->setChecked(true);
    control<QLineEdit>(*dialog, "txtSipRegistrar")->setText(QStringLiteral("sip.example.org"));
    // A change to the SIP line makes OK reopen the line before the usual GetTTSProp.
    const QStringList reopened = {QStringLiteral("SendLine(ReopenLine)"),
                                  QStringLiteral("SendLine(GetTTSProp)")};
    link_.calls.clear();
    ASSERT_TRUE(pressOK(*dialog));
    const QString sip = QStringLiteral("Properties\\TabDevices\\SIP");
    EXPECT_EQ(setting(sip, QStringLiteral("Enabled")), QStringLiteral("1"));
    EXPECT_EQ(setting(sip, QStringLiteral("Registrar")), QStringLiteral("sip.example.org"));
    // Left empty, the stored password stays.
    EXPECT_EQ(setting(sip, QStringLiteral("Password")), QStringLiteral("s3cret"));
    // The service opens the line again with what was applied.
    EXPECT_EQ(serviceCalls(), reopened);

    // Nothing of the line changed: the line is left alone.
    link_.calls.clear();
    // Nothing of the line changed, so no reopen.
    ASSERT_TRUE(pressOK(*dialog));
    EXPECT_EQ(serviceCalls(), QStringList{QStringLiteral("SendLine(GetTTSProp)")});

    // Typing a password counts as a change: it is stored, the box is emptied and the line is
    // reopened.
    control<QLineEdit>(*dialog, "txtSipPassword")->setText(QStringLiteral("n3w"));
    link_.calls.clear();
    ASSERT_TRUE(pressOK(*dialog));
    EXPECT_EQ(setting(sip, QStringLiteral("Password")), QStringLiteral("n3w"));
    EXPECT_TRUE(control<QLineEdit>(*dialog, "txtSipPassword")->text().isEmpty());
    EXPECT_EQ(serviceCalls(), reopened);
}

// Switching between service and process mode, in the order the service
// needs; no line command follows: the new service opens the line by the
// stored state, as the owner left it.
TEST_F(PropertiesTest, OkSwitchesTheServiceMode) {
    auto dialog = load();
    // gbServiceMode false with the box ticked: end the process service, unload it, then install
    // the system service.
    globals().gbServiceMode = false;
    control<QCheckBox>(*dialog, "ChkRunAsProc")->setChecked(true);
    link_.calls.clear();
    ASSERT_TRUE(pressOK(*dialog));
    EXPECT_EQ(serviceCalls(),
              QStringList({QStringLiteral("EndServiceProcess()"), QStringLiteral("SendProcess(UNLOAD)"),
                           QStringLiteral("InstallRunServ()"), QStringLiteral("SendLine(GetTTSProp)")}));
    EXPECT_EQ(setting(kGeneral, QStringLiteral("ChkRunAsProc")), QStringLiteral("1"));

    globals().gbServiceMode = true;
    // The reverse uninstalls the system service, then starts the process service.
    control<QCheckBox>(*dialog, "ChkRunAsProc")->setChecked(false);
    link_.calls.clear();
    ASSERT_TRUE(pressOK(*dialog));
    EXPECT_EQ(serviceCalls(),
              QStringList({QStringLiteral("UnInstallRunServ()"), QStringLiteral("StartServiceProcess()"),
                           QStringLiteral("SendLine(GetTTSProp)")}));
    EXPECT_EQ(setting(kGeneral, QStringLiteral("ChkRunAsProc")), QStringLiteral("0"));

    // Already in the mode the box asks for: only the box is stored.
    globals().gbServiceMode = false;
    link_.calls.clear();
    ASSERT_TRUE(pressOK(*dialog));
    EXPECT_EQ(serviceCalls(), QStringList({QStringLiteral("SendLine(GetTTSProp)")}));
}

// Into the service manager only once the process service has ended or none
// could be told: a process started moments ago is ended by signal.
TEST_F(PropertiesTest, TheProcessServiceEndsBeforeTheSystemServiceIsInstalled) {
    struct Case {
        const char* name;
        bool ended;    // heard "UNLOAD", or the link's own process was signalled
        bool attached; // the process channel takes a word
        QStringList calls;
    };
    const QString end = QStringLiteral("EndServiceProcess()");
    const QString unload = QStringLiteral("SendProcess(UNLOAD)");
    const QString install = QStringLiteral("InstallRunServ()");
    const QString tts = QStringLiteral("SendLine(GetTTSProp)");
    // If the end succeeds, no UNLOAD is needed. Otherwise UNLOAD is sent, and the install follows
    // only when the process channel accepted it. The box is stored in every case.
    const Case cases[] = {
        {"ended", true, true, {end, install, tts}},
        {"nobody to end", false, true, {end, unload, install, tts}},
        {"no process channel", false, false, {end, unload, tts}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto dialog = load();
        globals().gbServiceMode = false;
        // These answers steer the two branches: the result of ending the process service, and
        // whether the process channel takes UNLOAD.
        link_.EndServiceProcessAnswer = c.ended;
        link_.SendProcessAnswer = c.attached;
        control<QCheckBox>(*dialog, "ChkRunAsProc")->setChecked(true);
        link_.calls.clear();
        ASSERT_TRUE(pressOK(*dialog));
        EXPECT_EQ(serviceCalls(), c.calls);
        EXPECT_EQ(setting(kGeneral, QStringLiteral("ChkRunAsProc")), QStringLiteral("1"));
    }
}

} // namespace
} // namespace zolt::desktop::test
