// The first run of the start routine: the defaults written, the main window
// shown at once, and what is left (the service set up as a service where a
// user manager answers, the notices) done behind it.

#include "calldata/CallTemplates.h"
#include "common/ChannelWords.h"
#include "common/DateFormats.h"
#include "common/SettingNames.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/ProgramIcon.h"
#include "desktop/foundation/mdlFunctions.h"
#include "desktop/foundation/mdlLog.h"
#include "desktop/foundation/neighbours/MainWindow.h"
#include "desktop/startup/DesktopRequests.h"
#include "desktop/startup/ServiceLinkHost.h"
#include "desktop/startup/TimedSteps.h"
#include "desktop/startup/mdlMain.h"
#include "platform/shell/MenuEntry.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

namespace zolt::desktop {

namespace {

// The installation in the desktop's application menu, with the program's
// own picture as its icon. It starts the installation's own zoltdesk; only
// an installation folder without one (ZOLT_HOME naming a folder of data)
// is started with this program.
void putInApplicationMenu() {
    const QString folder = globals().gsAppFolder;
    QString program = QDir(folder).absoluteFilePath(QStringLiteral("zoltdesk"));
    if (!QFileInfo(program).isExecutable())
        program = QCoreApplication::applicationFilePath();
    QList<shell::MenuIcon> icons;
    for (const int size : {48, 128, 256}) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (programPicture(size).save(&buffer, "PNG"))
            icons.append({size, png});
    }
    const shell::Result written = shell::writeMenuEntry(folder, program, icons);
    if (!written.ok())
        mdlLog::WriteSysLog(written.description, written.number(), QStringLiteral("StartRoutine:MenuEntry"));
}

} // namespace

void StartRoutine::firstRun() {
    Reg.Subkey = settings::MailDetails::key;
    Reg.SetRegistryValue(settings::MailDetails::txtMessage, calldata::DefaultMailBody());
    if (!seams_.speechInstalled()) {
        refuseSpeechEngine();
        return;
    }
    // A machine without sound devices keeps the "0": the service puts the
    // first device in once there is one.
    const QString device = seams_.firstSoundDevice();
    if (!device.isEmpty()) {
        Reg.Subkey = settings::TabDevices::key;
        Reg.SetRegistryValue(settings::TabDevices::cmbSoundDev, device);
    }
    // In the form the service's daily schedule reads.
    Reg.Subkey = settings::TabLineStat::key;
    Reg.SetRegistryValue(settings::TabLineStat::txtTimeOn, systemTime(QTime(16, 0)));
    Reg.SetRegistryValue(settings::TabLineStat::txtTimeOff, systemTime(QTime(8, 0)));
    Reg.Subkey = QString();
    Reg.SetRegistryValue(settings::Root::First, QStringLiteral("0"));
    putInApplicationMenu();

    // The settings are written: the program shows at once ("-st" or not),
    // its service running as a process, and the rest goes on behind it.
    neighbour<MainWindow>().Show();
    end(true);
    preparing_ = true;
    if (showAsked_)
        requests_->Acknowledge(kShowRequest);
    notice(gsTextTable(390), 1, 2000);
    next(2000, [this] {
        // Asking the service manager may take a while: behind the window too.
        Reg.Subkey = settings::TabGeneral::key;
        if (mdlFunctions::IsWinNT() && Reg.text(settings::TabGeneral::ChkRunAsProc) == QStringLiteral("0"))
            switchToService([this] { lastNotices(); });
        else
            lastNotices();
    });
}

// As the settings' switch to service mode does it: the process service
// ends, the unit is installed and started; where it cannot run, the service
// link starts the process again and says why.
void StartRoutine::switchToService(std::function<void()> then) {
    notice(gsTextTable(393), 1, 3000);
    // Only when the word cannot go out at all does the process service stay.
    if (link_.IsLoaded() && !link_.EndServiceProcess() && !link_.SendProcess(channel::process::kUnload))
        return then();
    Reg.Subkey = settings::TabGeneral::key;
    Reg.SetRegistryValue(settings::TabGeneral::ChkRunAsProc, QStringLiteral("1"));
    installing_ = true;
    link_.InstallRunServ([this, then = std::move(then)] {
        installing_ = false;
        if (quitAsked_)
            return stopStart();
        if (!globals().gbServiceMode)
            return then();
        // The new service reports the line state to the greetings.
        if (frmProc* form = link_.form())
            form->tmrHello->start();
        notice(mdlFunctions::InsertParam(gsTextTable(394), globals().gsAppTitle), 1, 5000);
        next(5000, then);
    });
}

void StartRoutine::lastNotices() {
    notice(gsTextTable(395), 2, 3500);
    next(3500, [this] {
        // Ready only once the service says its line is open; its report may
        // still be on its way after a switch of modes.
        const int limit = seams_.lineReportWaitMs / seams_.waitDivisor;
        pollUntil(
            this, [this] { return !running_ || (link_.form() && link_.form()->LineReported()); }, 100, limit,
            [this] {
                if (running_)
                    lastNotice();
            });
    });
}

void StartRoutine::lastNotice() {
    if (quitAsked_)
        return stopStart();
    const QString title = globals().gsAppTitle;
    frmProc* form = link_.form();
    const std::optional<frmProc::LineReport> report =
        form ? form->LineReported() : std::optional<frmProc::LineReport>();
    if (report && report->state == 0)
        notice(mdlFunctions::InsertParam(gsTextTable(396), title), 1, 2500);
    else if (report)
        notice(mdlFunctions::InsertParam(gsTextTable(994), title), 2, 2500);
    else if (!form)
        notice(gsTextTable(995), 3, 2500);
    else if (form->ServiceRuns())
        notice(gsTextTable(992), 3, 2500);
    else {
        form->NoteServiceEnded();
        notice(gsTextTable(993), 3, 2500);
    }
    next(2500, [this] {
        neighbour<MainWindow>().ShowStatusLine(QString());
        running_ = false;
        preparing_ = false;
        if (frmProc* linked = link_.form())
            linked->tellIfNotLingering();
    });
}

} // namespace zolt::desktop
