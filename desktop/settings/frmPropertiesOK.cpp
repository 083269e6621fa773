/*
 * Applies the properties dialog: cmdOK_Click writes every control back through writeOptions, then
 * queues the service notifications in steps_ and starts them. OK and Cancel are enabled again, the
 * dialog hidden and applied emitted only when the last step has run. writeOptions switches
 * settings_.Subkey page by page before each group of writes and sets lineDeviceChanged_,
 * sipChanged_ and lineTimesChanged_, which queueServiceSteps reads to decide which steps to queue,
 * so the two must run in that order. Settings that take effect without the service go straight
 * into the shared globals and the main window.
 */
#include "common/ChannelMessage.h"
#include "common/SettingNames.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/DeviceLists.h"
#include "desktop/foundation/StoredChoice.h"
#include "desktop/foundation/cSlider.h"
#include "desktop/foundation/controlpack/TrellisTreeView.h"
#include "desktop/foundation/neighbours/CallViews.h"
#include "desktop/foundation/neighbours/MainWindow.h"
#include "desktop/foundation/neighbours/ServiceLink.h"
#include "desktop/foundation/pictures/FolderImages.h"
#include "desktop/settings/StepSequence.h"
#include "desktop/settings/frmProperties.h"
#include "platform/shell/Autostart.h"

#include "ui_frmProperties.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <memory>

namespace zolt::desktop {

namespace {

// Checkbox values are stored as the text "1" or "0".
QString checkValue(const QCheckBox* box) {
    return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

// A second OK while the steps still run is ignored.
void frmProperties::cmdOK_Click() {
    if (steps_->isRunning())
        return;
    // An empty count of last items is stored as 30 rather than as an empty value.
    if (ui_->txtlNumOfItemsInLast->text().isEmpty())
        ui_->txtlNumOfItemsInLast->setText(QStringLiteral("30"));
    ui_->lblPleaseWait->show();
    ui_->cmdOK->setEnabled(false);
    ui_->cmdCancel->setEnabled(false);
    writeOptions();
    queueServiceSteps();
    // The finishing lambda runs after the last queued step, so hide, accept and applied come only
    // once the service has been told everything.
    steps_->start([this] {
        ui_->lblPleaseWait->hide();
        ui_->cmdOK->setEnabled(true);
        ui_->cmdCancel->setEnabled(true);
        hide();
        QDialog::accept();
        emit applied();
    });
}

void frmProperties::writeOptions() {
    DesktopGlobals& g = globals();
    RegistryRoutines& reg = settings_;
    const auto put = [&reg](const QString& name, const QString& value) { reg.SetRegistryValue(name, value); };
    const auto putBox = [&put](const QString& name, const QCheckBox* box) { put(name, checkValue(box)); };

    // Subkey selects the page key the following puts write to, so each group must come after its
    // own assignment.
    reg.Subkey = settings::TabDevices::key;
    // A marked entry (a device not connected now) stands for its stored name.
    // The owner changed the device when the choice is neither what was
    // stored nor what the window showed at its loading.
    const QString lineDevice = storedChoice::value(ui_->cmbModemDev);
    // Example: stored A, loaded as B because the service opened B; choosing B gives no change,
    // choosing C gives one.
    lineDeviceChanged_ =
        lineDevice != reg.text(settings::TabDevices::cmbModemDev) && lineDevice != sOriginalModemDeviceName;
    // Updating the original here makes a second OK without a new choice report no change.
    sOriginalModemDeviceName = lineDevice;
    put(settings::TabDevices::cmbModemDev, lineDevice);
    put(settings::TabDevices::cmbSoundDev, storedChoice::value(ui_->cmbSoundDev));
    putBox(settings::TabDevices::chkDisplayRecomendedDevices, ui_->chkDisplayRecomendedDevices);
    sipChanged_ = writeSipOptions();

    reg.Subkey = settings::TabGeneral::key;
    putBox(settings::TabGeneral::chkQuickToolBar, ui_->chkQuickToolBar);
    MainWindow& main = neighbour<MainWindow>();
    main.SetDefaultAnsweringHeight(ui_->chkQuickToolBar->isChecked() ? 495 : 0);
    main.Form_Resize();
    putBox(settings::TabGeneral::chkListMessagesOnly, ui_->chkListMessagesOnly);
    putBox(settings::TabGeneral::chkDelFromDiaryWhenDelLast, ui_->chkDelFromDiaryWhenDelLast);
    const bool viewDiary = ui_->chkViewDiaryDir->isChecked();
    // Folder nodes are added or removed only when the stored flag differs from the box, so an
    // unchanged box leaves the tree alone.
    if ((reg.number(settings::TabGeneral::chkViewDiaryDir) != 0) != viewDiary) {
        putBox(settings::TabGeneral::chkViewDiaryDir, ui_->chkViewDiaryDir);
        if (TrellisTreeNode* logNode = g.goLogNode) {
            if (viewDiary) {
                neighbour<CallViews>().AddFolderNodes(logNode, QStringLiteral("\\Data\\Log"),
                                                      TreeImage::LogFolder);
                if (TrellisTreeView* tree = logNode->Tree())
                    tree->setSelectedNode(logNode);
            } else {
                for (TrellisTreeNode* child : logNode->Children())
                    child->Remove();
            }
        }
    }
    putBox(settings::TabGeneral::chkModemSoundControl, ui_->chkModemSoundControl);
    putBox(settings::TabGeneral::chkReloadDev, ui_->chkReloadDev);
    putBox(settings::TabGeneral::chkRunOnStart, ui_->chkRunOnStart);
    putBox(settings::TabGeneral::chkMarkAsReadInPlay, ui_->chkMarkAsReadInPlay);
    g.gbMarkAsReadInPlay = ui_->chkMarkAsReadInPlay->isChecked();
    putBox(settings::TabGeneral::chkMoveNextMessageInPlay, ui_->chkMoveNextMessageInPlay);
    g.gbMoveNextMessageInPlay = ui_->chkMoveNextMessageInPlay->isChecked();
    put(settings::TabGeneral::txtlNumOfItemsInLast, ui_->txtlNumOfItemsInLast->text());
    g.gbDelFromDiaryWhenDelLast = ui_->chkDelFromDiaryWhenDelLast->isChecked();
    putBox(settings::TabGeneral::ChkRunAsProc, ui_->ChkRunAsProc);
    putBox(settings::TabGeneral::chkDoEventsWhenGUI, ui_->chkDoEventsWhenGUI);
    putBox(settings::TabGeneral::ClearRecycleOnExit, ui_->ClearRecycleOnExit);
    putBox(settings::TabGeneral::bDblClickOnCallOpenCallDetails, ui_->Check1);
    g.gbDblClickOnCallOpenCallDetails = ui_->Check1->isChecked();

    const QStringList autorun = AutorunCommand();
    // The autostart entry is set or cleared with the first element as the program and the rest as
    // its arguments.
    shell::setAutostart(ui_->chkRunOnStart->isChecked(), autorun.first(), autorun.mid(1));

    reg.Subkey = settings::TabLog::key;
    putBox(settings::TabLog::chkLogSys, ui_->chkLogSys);
    putBox(settings::TabLog::chkLogCalls, ui_->chkLogCalls);
    putBox(settings::TabLog::chkLogWWW, ui_->chkLogWWW);
    putBox(settings::TabLog::chkWornBeforeDelete, ui_->chkWornBeforeDelete);
    put(settings::TabLog::cmbLogFor, QString::number(ui_->cmbLogFor->currentIndex()));

    reg.Subkey = settings::TabTTS::key;
    put(settings::TabTTS::TTSVoices, QString::number(ui_->TTSVoices->currentIndex()));
    put(settings::TabTTS::sldrTTS, QString::number(ui_->sldrTTS->value()));

    reg.Subkey = settings::TabLineStat::key;
    // Compared before the globals are overwritten below, while gsTimeOn and gsTimeOff still hold
    // the previous times.
    lineTimesChanged_ =
        ui_->txtTimeOn->currentText() != g.gsTimeOn || ui_->txtTimeOff->currentText() != g.gsTimeOff;
    put(settings::TabLineStat::txtTimeOn, ui_->txtTimeOn->currentText());
    put(settings::TabLineStat::txtTimeOff, ui_->txtTimeOff->currentText());
    g.gsTimeOn = ui_->txtTimeOn->currentText();
    g.gsTimeOff = ui_->txtTimeOff->currentText();
}

void frmProperties::queueServiceSteps() {
    DesktopGlobals& g = globals();
    StepSequence& s = *steps_;
    // Reads the globals when the step runs, so it sends the times writeOptions just stored.
    const auto lineMode = [](int mode) {
        const DesktopGlobals& now = globals();
        neighbour<ServiceLink>().SetLineMode(mode, now.gsTimeOn, now.gsTimeOff);
    };

    // A setting the line opens with changed: the service closes and opens
    // the line at once, or after the call that rings or is in progress.
    if (lineDeviceChanged_ || sipChanged_)
        s.then([] { neighbour<ServiceLink>().SendLine(channel::command::kReopenLine); });

    // Compared with the sound device loaded into the list; a change updates the global device
    // index and tells the service process to take it.
    if (const QString sound = storedChoice::value(ui_->cmbSoundDev); sound != sOriginalSoundDeviceName) {
        s.then([this, sound] {
            if (sounds_)
                globals().gnSoundDevice = mdlFunctions::GetSoundDeviceIndex(*sounds_, sound);
            neighbour<ServiceLink>().SendProcess(channel::process::kSoundIndex);
        });
    }

    // The line switches only to a state the owner chose, straight to it: a
    // caller never finds it closed on the way.
    const int chosen = chosenLineState();
    // Example: shown 0, chosen 2 queues mode 2; shown 2, chosen 2 queues it only when the times
    // changed, since the automatic mode runs by them.
    if (chosen >= 0 && (chosen != nShownLineState || (chosen == 2 && lineTimesChanged_))) {
        s.then([=] { lineMode(chosen); });
        // Set when the step is queued, so a later OK compares with the state just requested.
        nShownLineState = chosen;
    }

    const bool wantService = ui_->ChkRunAsProc->isChecked();
    if (wantService && !g.gbServiceMode) {
        // The process service ends before the system service takes the line:
        // one started moments ago does not hear "UNLOAD" yet, and
        // EndServiceProcess stops that one by signal. Only when the word
        // cannot go out at all is the system service left uninstalled.
        auto unloaded = std::make_shared<bool>(false);
        s.thenAsync([unloaded](std::function<void()> next) {
            ServiceLink& link = neighbour<ServiceLink>();
            *unloaded = link.EndServiceProcess() || link.SendProcess(channel::process::kUnload);
            // If neither ending the process nor sending the word succeeds, the sequence moves on
            // at once and the stored flag is left unchanged.
            if (!*unloaded)
                return next();
            RegistryRoutines reg = appSettings(settings::TabGeneral::key);
            // The flag is stored before installing; next goes to InstallRunServ, which continues
            // the sequence.
            reg.SetRegistryValue(settings::TabGeneral::ChkRunAsProc, QStringLiteral("1"));
            neighbour<ServiceLink>().InstallRunServ(std::move(next));
        });
    } else if (!wantService && g.gbServiceMode) {
        s.thenAsync([](std::function<void()> next) {
            RegistryRoutines reg = appSettings(settings::TabGeneral::key);
            reg.SetRegistryValue(settings::TabGeneral::ChkRunAsProc, QStringLiteral("0"));
            neighbour<ServiceLink>().UnInstallRunServ(std::move(next));
        });
        // After uninstalling there is a wait of 30 tenths, 3 s at the default tenthMs_, before the
        // process service is started.
        s.wait(30).then([] { neighbour<ServiceLink>().StartServiceProcess(); });
    }
    // Either way the new service opens the line by the stored state, as the
    // owner left it: no line command follows the switch, since one would be
    // stored as the owner's choice.

    s.then([] { neighbour<ServiceLink>().SendLine(channel::command::kGetTtsProp); });
}

} // namespace zolt::desktop
