#include "desktop/startup/mdlMain.h"

#include "calldata/CallMoves.h"
#include "calldata/CallTemplates.h"
#include "common/AppFolder.h"
#include "common/DateFormats.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/DeviceLists.h"
#include "desktop/foundation/frmSysTray.h"
#include "desktop/foundation/mdlFunctions.h"
#include "desktop/foundation/mdlTrans.h"
#include "desktop/foundation/neighbours/MainWindow.h"
#include "desktop/startup/NTServiceControl.h"
#include "desktop/startup/ServiceLinkHost.h"
#include "desktop/startup/TimedSteps.h"
#include "desktop/startup/frmProc.h"
#include "platform/settings/SettingsStore.h"
#include "platform/svcmgr/SingleInstance.h"
#include "platform/wave/Wave.h"

#include <QApplication>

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
    if (store_ && settings::SettingsStore::instance() == store_.get())
        settings::SettingsStore::setInstance(nullptr);
}

void StartRoutine::setSeams(Seams seams) {
    if (seams.speechInstalled)
        seams_.speechInstalled = std::move(seams.speechInstalled);
    if (seams.firstSoundDevice)
        seams_.firstSoundDevice = std::move(seams.firstSoundDevice);
    seams_.waitDivisor = seams.waitDivisor > 0 ? seams.waitDivisor : 1;
}

void StartRoutine::Main(const QString& commandLine) {
    command_ = commandLine;
    // Both one-shot commands work while another desktop runs: before the
    // instance check, without title, text table or settings.
    if (command_ == kUninstallService) {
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
        link_.LoadForm().UnLoadApp();
        link_.Unload();
        end(false);
        return;
    }
    normalStart();
}

void StartRoutine::normalStart() {
    DesktopGlobals& g = globals();
    g.gsAppTitle = kAppTitle;
    g.gsAppVersion = mdlMain::kAppVersion;

    instance_ = std::make_unique<svcmgr::SingleInstance>(QStringLiteral("zoltdesk"));
    if (!instance_->isFirst()) {
        end(false);
        return;
    }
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
    }
    Reg = appSettings();

    Reg.Subkey = QStringLiteral("Language");
    if (const auto path = mdlTrans::TranslationPath(Reg.text(QStringLiteral("Select"))))
        mdlTrans::LoadTranslation(*path);
    ApplyApplicationDirection();

    Reg.Subkey = QString();
    const QString first = Reg.text(QStringLiteral("First"));
    if (first == QStringLiteral("1") || first.isEmpty())
        firstRun();
    else
        laterStart();
}

void StartRoutine::firstRun() {
    Reg.Subkey = QStringLiteral("MailForward\\Details");
    Reg.SetRegistryValue(QStringLiteral("txtMessage"), calldata::DefaultMailBody());
    tray_ = std::make_unique<frmSysTray>();
    balloon(gsTextTable(390));
    after(this, 5000 / seams_.waitDivisor, [this] {
        balloon(gsTextTable(391));
        after(this, 2000 / seams_.waitDivisor, [this] {
            balloon(gsTextTable(392));
            after(this, 2000 / seams_.waitDivisor, [this] { firstRunSpeech(); });
        });
    });
}

void StartRoutine::firstRunSpeech() {
    if (!seams_.speechInstalled()) {
        refuseSpeechEngine();
        return;
    }
    // A machine without sound devices keeps the "0": the service puts the
    // first device in once there is one.
    const QString device = seams_.firstSoundDevice();
    if (!device.isEmpty()) {
        Reg.Subkey = QStringLiteral("Properties\\TabDevices");
        Reg.SetRegistryValue(QStringLiteral("cmbSoundDev"), device);
    }
    Reg.Subkey = QString();
    Reg.SetRegistryValue(QStringLiteral("First"), QStringLiteral("0"));

    Reg.Subkey = QStringLiteral("Properties\\TabGeneral");
    if (mdlFunctions::IsWinNT() && Reg.text(QStringLiteral("ChkRunAsProc")) == QStringLiteral("0")) {
        balloon(gsTextTable(393));
        after(this, 2000 / seams_.waitDivisor,
              [this] { installService(10000, [this] { firstRunTimes(); }); });
    } else {
        firstRunTimes();
    }
}

void StartRoutine::firstRunTimes() {
    // In the form the service's daily schedule reads.
    Reg.Subkey = QStringLiteral("Properties\\TabLineStat");
    Reg.SetRegistryValue(QStringLiteral("txtTimeOn"), systemTime(QTime(16, 0)));
    Reg.SetRegistryValue(QStringLiteral("txtTimeOff"), systemTime(QTime(8, 0)));
    balloon(gsTextTable(395), 2);
    after(this, 3500 / seams_.waitDivisor, [this] {
        balloon(mdlFunctions::InsertParam(gsTextTable(396), globals().gsAppTitle));
        after(this, 2500 / seams_.waitDivisor, [this] {
            tray_.reset();
            // A first run always shows the main window, "-st" or not.
            neighbour<MainWindow>().Show();
            end(true);
        });
    });
}

void StartRoutine::laterStart() {
    if (!seams_.speechInstalled()) {
        refuseSpeechEngine();
        return;
    }
    Reg.Subkey = QStringLiteral("Properties\\TabGeneral");
    const QString runAsService = Reg.text(QStringLiteral("ChkRunAsProc"));
    if (NTServiceControl::CheckServiceInstalled() != 0 && runAsService == QStringLiteral("1")) {
        tray_ = std::make_unique<frmSysTray>();
        balloon(gsTextTable(393));
        after(this, 2000 / seams_.waitDivisor, [this] {
            installService(5000, [this] {
                tray_.reset();
                showMainWindow();
            });
        });
        return;
    }
    showMainWindow();
}

// Writes service mode, installs and starts the service through the service
// link (loaded for it alone), then shows the balloon that says so.
void StartRoutine::installService(int waitAfterMs, std::function<void()> then) {
    Reg.Subkey = QStringLiteral("Properties\\TabGeneral");
    Reg.SetRegistryValue(QStringLiteral("ChkRunAsProc"), QStringLiteral("1"));
    link_.Load();
    link_.InstallRunServ([this, waitAfterMs, then = std::move(then)] {
        link_.Unload();
        balloon(mdlFunctions::InsertParam(gsTextTable(394), globals().gsAppTitle));
        after(this, waitAfterMs / seams_.waitDivisor, then);
    });
}

void StartRoutine::showMainWindow() {
    if (command_ == kStartInTray)
        neighbour<MainWindow>().Hide();
    else
        neighbour<MainWindow>().Show();
    end(true);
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
    tray_.reset();
    end(false);
}

void StartRoutine::balloon(const QString& text, long icon) {
    if (tray_)
        tray_->ShowBalloonTip(text, globals().gsAppTitle, icon, 1000);
    emit balloonShown(text, icon);
}

void StartRoutine::end(bool keepRunning) {
    finished_ = true;
    keepsRunning_ = keepRunning;
    emit finished(keepRunning);
}

} // namespace zolt::desktop
