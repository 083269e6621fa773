/*
 * Exercises AnsweringSettingsImpl, the adapter through which other code reaches the answering-mode
 * and properties dialogs, on top of PropertiesFixture, whose setting and setSetting helpers read
 * and seed stored values. The tests follow the adapter's lifecycle. Load creates both dialogs
 * hidden. The setters, GetOptions and SelectLineState act on the loaded dialogs, and
 * ShowAnsweringMode runs the answering dialog modally. Unload destroys both dialogs, after which
 * the calls do nothing. Several tests compare against a stored value to show that only the dialog
 * changed, because nothing is written until the owner presses OK.
 */
#include "desktop/foundation/cSlider.h"
#include "desktop/settings/AnsweringSettingsImpl.h"
#include "desktop/settings/frmAnsweringMode.h"
#include "desktop/settings/frmProperties.h"
#include "tests/desktop/settings/PropertiesFixture.h"
#include "tests/desktop/support/Controls.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

using namespace zolt;
using namespace zolt::desktop;
using namespace zolt::desktop::test;

namespace {

// Settings keys of the answering-machine and disconnect-mode tabs, under which the tests read and
// seed stored values.
const QString kAnswering = QStringLiteral("Answer\\TabAnsweringMachine");
const QString kDisconnect = QStringLiteral("Answer\\TabDisconnectMode");

// The adapter the other subsystems reach the answering dialogs through.
class AnsweringSettingsAdapter : public PropertiesFixture {
protected:
    void SetUp() override {
        PropertiesFixture::SetUp();
        // A greeting file named Office, so that the tests which choose "Office" as the greeting
        // find one.
        write(QStringLiteral("Greets/Office.wav"), "RIFF");
    }
    // Starts with no dialogs; both accessors return null until Load or ShowAnsweringMode creates
    // them.
    AnsweringSettingsImpl settings_;
};

TEST_F(AnsweringSettingsAdapter, LoadKeepsBothDialogsHiddenUntilShown) {
    EXPECT_EQ(settings_.answeringMode(), nullptr);
    EXPECT_EQ(settings_.properties(), nullptr);
    settings_.Load();
    frmAnsweringMode* dlg = settings_.answeringMode();
    ASSERT_NE(dlg, nullptr);
    ASSERT_NE(settings_.properties(), nullptr);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_FALSE(settings_.properties()->isVisible());
    // A second load keeps the same dialogs.
    settings_.Load();
    // Load is idempotent: the pointer comparison shows that the second call reuses the existing
    // dialog rather than replacing it.
    EXPECT_EQ(settings_.answeringMode(), dlg);
}

TEST_F(AnsweringSettingsAdapter, TheQuickBarsSettersReachTheLoadedDialog) {
    settings_.Load();
    frmAnsweringMode& dlg = *settings_.answeringMode();
    // The stored defaults show both boxes checked, which makes the unchecking below visible.
    ASSERT_TRUE(control<QCheckBox>(dlg, "chkRunAnsIfNotAnswered")->isChecked());
    ASSERT_TRUE(control<QCheckBox>(dlg, "cmdRecordMessage")->isChecked());

    // "13" differs from the stored "3", so the final check can tell the dialog's value from the
    // stored one.
    settings_.SetNumOfRing(QStringLiteral("13"));
    settings_.SetGreetsMessage(QStringLiteral("Office"));
    settings_.SetRecordMessage(false);
    EXPECT_EQ(control<QComboBox>(dlg, "txtNumOfRing")->currentText(), QStringLiteral("13"));
    EXPECT_EQ(control<QComboBox>(dlg, "CmbGreetsMessages")->currentText(), QStringLiteral("Office"));
    EXPECT_FALSE(control<QCheckBox>(dlg, "cmdRecordMessage")->isChecked());
    // The dialog's own reaction ran: the recording options follow the box.
    EXPECT_FALSE(control<QComboBox>(dlg, "cmbAnsweringFormatRec")->isEnabled());
    // Switching back re-enables the format combo, so the enabling follows every change, not only
    // the first.
    settings_.SetRecordMessage(true);
    EXPECT_TRUE(control<QComboBox>(dlg, "cmbAnsweringFormatRec")->isEnabled());
    // Nothing is stored until the owner presses OK.
    EXPECT_EQ(setting(kAnswering, QStringLiteral("txtNumOfRing")), QStringLiteral("3"));
}

// A line report from the service while the settings dialog is open: the
// voices it has published by then appear; a choice the owner made stays.
TEST_F(AnsweringSettingsAdapter, TheOpenSettingsDialogListsTheVoicesTheServicePublishes) {
    settings_.Load();
    frmProperties& dlg = *settings_.properties();
    dlg.show();
    // Showing the dialog does not fill the voices; they arrive only with a line report.
    ASSERT_EQ(control<QComboBox>(dlg, "TTSVoices")->count(), 0);
    // Publishing "English" and "German" with "1" leads, by the checks below, to German, the entry
    // at index 1, being selected.
    publishVoices({QStringLiteral("English"), QStringLiteral("German")}, QStringLiteral("1"));

    // SelectLineState is the line report that makes the open dialog pick up the voices published
    // so far.
    settings_.SelectLineState(0);
    EXPECT_EQ(control<QComboBox>(dlg, "TTSVoices")->count(), 2);
    EXPECT_EQ(control<QComboBox>(dlg, "TTSVoices")->currentText(), QStringLiteral("German"));

    // The owner picks English. The next report appends French instead of replacing the list,
    // giving three entries, and keeps English rather than applying the published index again.
    control<QComboBox>(dlg, "TTSVoices")->setCurrentIndex(0);
    publishVoices({QStringLiteral("French")}, QStringLiteral("1"));
    settings_.SelectLineState(0);
    EXPECT_EQ(control<QComboBox>(dlg, "TTSVoices")->count(), 3);
    EXPECT_EQ(control<QComboBox>(dlg, "TTSVoices")->currentText(), QStringLiteral("English"));
    dlg.hide();
}

TEST_F(AnsweringSettingsAdapter, GetOptionsReloadsWhatIsStored) {
    settings_.Load();
    frmAnsweringMode& dlg = *settings_.answeringMode();
    // An unsaved edit of 4 against a stored 9 shows that GetOptions overwrites the dialog with
    // what is stored.
    control<QComboBox>(dlg, "txtNumOfRing")->setCurrentText(QStringLiteral("4"));
    setSetting(kAnswering, QStringLiteral("txtNumOfRing"), QStringLiteral("9"));
    setSetting(kAnswering, QStringLiteral("CmbGreetsMessages"), QStringLiteral("Office"));
    setSetting(kDisconnect, QStringLiteral("chkDropIfSilnceRec"), QStringLiteral("1"));
    setSetting(kDisconnect, QStringLiteral("txtListRecMoreThen"), QStringLiteral("25"));

    settings_.GetOptions();

    EXPECT_EQ(control<QComboBox>(dlg, "txtNumOfRing")->currentText(), QStringLiteral("9"));
    EXPECT_EQ(control<QComboBox>(dlg, "CmbGreetsMessages")->currentText(), QStringLiteral("Office"));
    EXPECT_TRUE(control<QCheckBox>(dlg, "chkDropIfSilnceRec")->isChecked());
    // Reloading a checked drop box also runs the dialog's reaction that enables the silence
    // slider.
    EXPECT_TRUE(control<cSlider>(dlg, "cSliderSilenceRec")->isEnabled());
    EXPECT_EQ(control<QLineEdit>(dlg, "txtListRecMoreThen")->text(), QStringLiteral("25"));
}

TEST_F(AnsweringSettingsAdapter, ShowAnsweringModeRunsItModalOnTheFirstTab) {
    struct Seen {
        bool visible = false;
        bool modal = false;
        bool activeModal = false;
        int tab = -1;
    };
    // Left on the second tab, and, in the second round, not loaded beforehand.
    for (bool loadedFirst : {true, false}) {
        // The first round loads and moves to the second tab. The second round unloads first, so
        // ShowAnsweringMode must create the dialog itself and still open it on tab 0.
        SCOPED_TRACE(loadedFirst ? "loaded first" : "loaded by the show");
        if (loadedFirst) {
            settings_.Load();
            control<QTabWidget>(*settings_.answeringMode(), "TabControl1")->setCurrentIndex(1);
        } else {
            settings_.Unload();
        }
        Seen seen;
        // ShowAnsweringMode blocks in its modal loop, so the check is queued as a zero-delay timer
        // that fires inside that loop, records the dialog's state and clicks Cancel to end it.
        QTimer::singleShot(0, [&] {
            frmAnsweringMode* dlg = settings_.answeringMode();
            if (dlg == nullptr)
                return;
            seen.visible = dlg->isVisible();
            seen.modal = dlg->isModal();
            seen.activeModal = QApplication::activeModalWidget() == dlg;
            seen.tab = control<QTabWidget>(*dlg, "TabControl1")->currentIndex();
            control<QPushButton>(*dlg, "cmdCancel")->click();
        });
        settings_.ShowAnsweringMode();

        ASSERT_NE(settings_.answeringMode(), nullptr);
        EXPECT_TRUE(seen.visible);
        EXPECT_TRUE(seen.modal);
        EXPECT_TRUE(seen.activeModal);
        EXPECT_EQ(seen.tab, 0);
        // After Cancel the dialog stays loaded but is hidden.
        EXPECT_FALSE(settings_.answeringMode()->isVisible());
    }
}

TEST_F(AnsweringSettingsAdapter, UnloadDestroysTheDialogsAndTheSettersThenDoNothing) {
    settings_.Load();
    // A QPointer turns null when its object is deleted, so these pointers show that the dialogs
    // were destroyed and not just forgotten.
    QPointer<frmAnsweringMode> answering = settings_.answeringMode();
    QPointer<frmProperties> properties = settings_.properties();
    ASSERT_FALSE(answering.isNull());
    ASSERT_FALSE(properties.isNull());

    settings_.Unload();

    EXPECT_TRUE(answering.isNull());
    EXPECT_TRUE(properties.isNull());
    EXPECT_EQ(settings_.answeringMode(), nullptr);
    EXPECT_EQ(settings_.properties(), nullptr);
    // After Unload each call must return without recreating a dialog; the unchanged stored "3" and
    // "1" show that nothing was written either.
    settings_.SetNumOfRing(QStringLiteral("13"));
    settings_.SetGreetsMessage(QStringLiteral("Office"));
    settings_.SetRecordMessage(false);
    settings_.GetOptions();
    settings_.SelectLineState(1);
    // None of them loads a dialog again or stores anything.
    EXPECT_EQ(settings_.answeringMode(), nullptr);
    EXPECT_EQ(settings_.properties(), nullptr);
    EXPECT_EQ(setting(kAnswering, QStringLiteral("txtNumOfRing")), QStringLiteral("3"));
    EXPECT_EQ(setting(kAnswering, QStringLiteral("cmdRecordMessage")), QStringLiteral("1"));
}

} // namespace
