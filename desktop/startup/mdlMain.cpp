#include "desktop/startup/mdlMain.h"

#include "calldata/CallMoves.h"
#include "common/AppFolder.h"
#include "common/ChannelMessage.h"
#include "common/OwnPlainFile.h"
#include "common/SettingNames.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/DeviceLists.h"
#include "desktop/foundation/frmSysTray.h"
#include "desktop/foundation/mdlFunctions.h"
#include "desktop/foundation/mdlLog.h"
#include "desktop/foundation/mdlTrans.h"
#include "desktop/foundation/neighbours/MainWindow.h"
#include "desktop/startup/DesktopRequests.h"
#include "desktop/startup/NTServiceControl.h"
#include "desktop/startup/ServiceLinkHost.h"
#include "desktop/startup/TimedSteps.h"
#include "desktop/startup/frmProc.h"
#include "platform/channel/uDi.h"
#include "platform/settings/SettingsStore.h"
#include "platform/shell/MenuEntry.h"
#include "platform/svcmgr/SingleInstance.h"
#include "platform/wave/Wave.h"

#include <QApplication>

#include <cstdio>

namespace zolt::desktop {

namespace {

const QString kUninstallService = QStringLiteral("-uis");
const QString kUnloadApp = QStringLiteral("-uia");
const QString kStartInTray = QStringLiteral("-st");

QString firstSoundDevice() {
    wave::Wave wave;
    return mdlFunctions::GetSoundDeviceName(wave, 0);
}

} // namespace

QString mdlMain::CommandLine(const QStringList& arguments) {
    return arguments.mid(1).join(QLatin1Char(' '));
}

StartRoutine::StartRoutine(ServiceLinkHost& serviceLink, QObject* parent)
    : QObject(parent), link_(serviceLink) {
    seams_.speechInstalled = &mdlFunctions::IsSapiInstalled;
    seams_.firstSoundDevice = &firstSoundDevice;
}

StartRoutine::~StartRoutine() {
    // A quit on a full disk: the owner's choices wait in the reserve, or are lost.
    if (store_ && store_->keptChoiceCount() > 0 && store_->keptForFullDisk()) {
        const int inFile = store_->choicesInFile();
        mdlLog::WriteSysLog(
            inFile > 0
                ? QStringLiteral("The disk holding the settings is still full at the quit: %1 choice(s) "
                                 "of the owner are kept in the reserve and stored at the next start "
                                 "that finds room")
                      .arg(inFile)
                : QStringLiteral("The disk holding the settings is still full at the quit and the "
                                 "reserve could not keep the owner's choices: %1 change(s) are lost")
                      .arg(store_->keptChoiceCount()),
            1, QStringLiteral("Settings"));
    }
    if (store_ && settings::SettingsStore::instance() == store_.get())
        settings::SettingsStore::setInstance(nullptr);
}

void StartRoutine::setSeams(Seams seams) {
    if (seams.speechInstalled)
        seams_.speechInstalled = std::move(seams.speechInstalled);
    if (seams.firstSoundDevice)
        seams_.firstSoundDevice = std::move(seams.firstSoundDevice);
    seams_.waitDivisor = seams.waitDivisor > 0 ? seams.waitDivisor : 1;
    seams_.requestWaitMs = seams.requestWaitMs;
    seams_.lineReportWaitMs = seams.lineReportWaitMs;
}

void StartRoutine::Main(const QString& commandLine) {
    command_ = commandLine;
    // Both one-shot commands work while another desktop runs: before the
    // instance check, without title, text table or settings.
    if (command_ == kUninstallService) {
        // The installation goes: nothing of it stays in the application menu.
        shell::removeMenuEntry(globals().gsAppFolder);
        link_.Load();
        link_.UnInstallRunServ([this] {
            after(this, 1000 / seams_.waitDivisor, [this] {
                link_.Unload();
                end(false);
            });
        });
        return;
    }
    if (command_ == kUnloadApp) {
        unloadApp();
        return;
    }
    normalStart();
}

// Says so, with a status to test, when no running desktop took the request.
void StartRoutine::unloadApp() {
    link_.LoadForm().UnLoadApp([this](bool acknowledged) {
        link_.Unload();
        if (!acknowledged) {
            std::fputs(
                "zoltdesk -uia: no zoltdesk of this installation answered; nothing was asked to quit.\n",
                stderr);
            exitCode_ = 1;
        }
        end(false);
    });
}

// A second start: the running desktop shows its main window, and this one
// ends. Started for the tray ("-st", the session's autostart) it ends
// silently, as the running one stays where it is.
void StartRoutine::askToShow() {
    asker_ = std::make_unique<uDi>();
    if (command_ == kStartInTray || !asker_->Connect(kChannelCallProgress))
        return end(false);
    AskRunningDesktop(*asker_, kShowRequest, seams_.requestWaitMs, [this](bool acknowledged) {
        if (!acknowledged) {
            std::fputs("zoltdesk: the zoltdesk running for this installation did not answer.\n", stderr);
            exitCode_ = 1;
        }
        end(false);
    });
}

void StartRoutine::normalStart() {
    DesktopGlobals& g = globals();
    g.gsAppTitle = kAppTitle;
    g.gsAppVersion = mdlMain::kAppVersion;

    instance_ = std::make_unique<svcmgr::SingleInstance>(QStringLiteral("zoltdesk"));
    if (!instance_->isFirst() && !instance_->errorText().isEmpty()) {
        // Not another desktop: nobody to ask, and this one cannot run.
        std::fprintf(stderr, "zoltdesk: %s\n", qPrintable(instance_->errorText()));
        exitCode_ = 1;
        return end(false);
    }
    if (!instance_->isFirst())
        return askToShow();
    running_ = true;
    // From now on this is the running desktop: requests of other zoltdesk
    // processes come here, also while the start goes on.
    requests_ = std::make_unique<DesktopRequests>();
    connect(requests_.get(), &DesktopRequests::quitRequested, this, &StartRoutine::quitRequested);
    connect(requests_.get(), &DesktopRequests::showRequested, this, &StartRoutine::showRequested);
    requests_->Listen();
    // A move or delete of calls a crash cut short is finished first.
    mdlCalls::RecoverCallChanges();
    // The program ends through the main window's exit, never because its
    // last visible window closed (it lives in the tray).
    QApplication::setQuitOnLastWindowClosed(false);

    if (!settings::SettingsStore::instance()) {
        store_ = std::make_unique<settings::SettingsStore>();
        if (!store_->open(settingsDatabasePath(g.gsAppFolder), initialSettingsPath(g.gsAppFolder))) {
            mdlFunctions::ShowMessage(QStringLiteral("The settings of %1 cannot be opened:\r\n%2")
                                          .arg(g.gsAppFolder, store_->errorText()),
                                      false);
            end(false);
            return;
        }
        settings::SettingsStore::setInstance(store_.get());
        // A choice the full disk does not take (the line switch, any
        // setting) counts from now on and is written once the disk has room;
        // until then the owner is told it is not stored yet.
        store_->keepWritesWhileFull();
        store_->setKeptWritesNotice([this](bool kept, const QString&) { keptSettingsNotice(kept); });
        // Choices kept so on an earlier run too: they count from now on.
        store_->keepChoicesIn(keptChoicesPath(g.gsAppFolder), true);
        if (const auto aside = store_->choicesSetAside())
            mdlLog::WriteSysLog(describeSetAside(*aside, kKeptChoicesShown, kKeptChoicesMeant), 0,
                                QStringLiteral("Settings"));
    }
    Reg = appSettings();

    Reg.Subkey = settings::Language::key;
    mdlTrans::LoadSelectedTranslation(Reg.text(settings::Language::Select));
    ApplyApplicationDirection();

    Reg.Subkey = QString();
    const QString first = Reg.text(settings::Root::First);
    if (first == QStringLiteral("1") || first.isEmpty())
        firstRun();
    else
        laterStart();
}

void StartRoutine::next(int ms, std::function<void()> step) {
    after(this, ms / seams_.waitDivisor, [this, step = std::move(step)] {
        if (!running_)
            return;
        if (quitAsked_)
            return stopStart();
        step();
    });
}

void StartRoutine::quitRequested() {
    if (!running_) {
        // The start is over: the program's own exit (the service link may
        // have taken the same request).
        if (keepsRunning_)
            neighbour<MainWindow>().ExitApp();
        return;
    }
    quitAsked_ = true;
    if (!installing_)
        stopStart();
}

void StartRoutine::stopStart() {
    running_ = false;
    preparing_ = false;
    tray_.reset();
    if (keepsRunning_)
        neighbour<MainWindow>().ExitApp();
    else
        end(false);
}

void StartRoutine::showRequested() {
    // Not up yet: it shows when the start gets there.
    if (!keepsRunning_) {
        showAsked_ = true;
        return;
    }
    neighbour<MainWindow>().Show();
    requests_->Acknowledge(kShowRequest);
}

void StartRoutine::laterStart() {
    if (!seams_.speechInstalled()) {
        refuseSpeechEngine();
        return;
    }
    Reg.Subkey = settings::TabGeneral::key;
    const QString runAsService = Reg.text(settings::TabGeneral::ChkRunAsProc);
    const long installed =
        runAsService == QStringLiteral("1") ? NTServiceControl::CheckServiceInstalled() : 0;
    // Without a manager to install into, the service link runs the service
    // as a process and says so.
    if (installed != 0 && installed != NTServiceControl::RPC_S_SERVER_UNAVAILABLE) {
        // Only balloons say what happens here: without a tray nothing is
        // waited for.
        const bool seen = frmSysTray::TrayAvailable();
        tray_ = std::make_unique<frmSysTray>();
        notice(gsTextTable(393), 1, 2000);
        next(seen ? 2000 : 0, [this, seen] {
            installService(seen ? 5000 : 0, [this] {
                tray_.reset();
                showMainWindow();
            });
        });
        return;
    }
    showMainWindow();
}

// Writes service mode, installs and starts the service through the service
// link (loaded for it alone), then says so when the service really runs.
void StartRoutine::installService(int waitAfterMs, std::function<void()> then) {
    Reg.Subkey = settings::TabGeneral::key;
    Reg.SetRegistryValue(settings::TabGeneral::ChkRunAsProc, QStringLiteral("1"));
    installing_ = true;
    link_.Load();
    link_.InstallRunServ([this, waitAfterMs, then = std::move(then)] {
        installing_ = false;
        link_.Unload();
        if (quitAsked_)
            return stopStart();
        // Said only of a unit that runs; otherwise the link has said what runs instead.
        if (!globals().gbServiceMode)
            return then();
        notice(mdlFunctions::InsertParam(gsTextTable(394), globals().gsAppTitle), 1, waitAfterMs);
        next(waitAfterMs, then);
    });
}

void StartRoutine::showMainWindow() {
    if (command_ == kStartInTray && !showAsked_)
        neighbour<MainWindow>().Hide();
    else
        neighbour<MainWindow>().Show();
    running_ = false;
    end(true);
    if (showAsked_)
        requests_->Acknowledge(kShowRequest);
}

void StartRoutine::refuseSpeechEngine() {
    // Nothing is downloaded: the engine comes from the system's packages.
    mdlFunctions::ShowMessage(
        QStringLiteral("The espeak-ng speech engine must be installed on your machine.\r\n"
                       "Install the Debian packages libespeak-ng1 and espeak-ng-data, for example with "
                       "\"sudo apt-get install libespeak-ng1 espeak-ng-data\".\r\n"
                       "After installation run ") +
            globals().gsAppTitle + QStringLiteral(" again."),
        false);
    running_ = false;
    tray_.reset();
    end(false);
}

void StartRoutine::keptSettingsNotice(bool kept) {
    const QString text =
        kept ? QStringLiteral("Your choice is not stored yet: the disk holding the settings is full. It "
                              "counts from now on and is stored as soon as the disk has room.")
             : QString();
    // Beside the line's state, which it leaves in sight, for as long as it holds.
    if (keepsRunning_)
        neighbour<MainWindow>().ShowSettingsNotice(text);
    if (kept)
        balloon(text, 2, 10000);
}

void StartRoutine::notice(const QString& text, long icon, int shownMs) {
    // The window is up: its status line says it, on a desktop without a tray too.
    if (keepsRunning_)
        neighbour<MainWindow>().ShowStatusLine(text);
    balloon(text, icon, shownMs);
}

void StartRoutine::balloon(const QString& text, long icon, int shownMs) {
    const QString title = globals().gsAppTitle;
    if (keepsRunning_) {
        if (frmSysTray* tray = neighbour<MainWindow>().m_frmSysTray())
            tray->ShowBalloonTip(text, title, icon, shownMs);
    } else if (tray_) {
        tray_->ShowBalloonTip(text, title, icon, shownMs);
    }
    emit balloonShown(text, icon);
}

void StartRoutine::end(bool keepRunning) {
    if (finished_)
        return;
    finished_ = true;
    keepsRunning_ = keepRunning;
    // A change the full disk did not take during the start (the window not
    // up yet, often no tray either): the window says it now.
    if (keepRunning && store_ && store_->keptChoiceCount() > 0 && store_->keptForFullDisk())
        keptSettingsNotice(true);
    emit finished(keepRunning);
}

} // namespace zolt::desktop
