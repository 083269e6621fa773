// The service manager side of the service link: the buttons and account
// fields follow the user unit; installing and removing it for the rest of
// the program.

#include "common/ChannelMessage.h"
#include "common/RemovalWatch.h"
#include "common/SettingNames.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/mdlFunctions.h"
#include "desktop/foundation/neighbours/MainWindow.h"
#include "desktop/startup/NTServiceControl.h"
#include "desktop/startup/ServiceProcess.h"
#include "desktop/startup/TimedSteps.h"
#include "desktop/startup/frmProc.h"
#include "platform/channel/uDi.h"
#include "platform/svcmgr/LingerQuery.h"
#include "platform/svcmgr/Lingering.h"
#include "platform/svcmgr/ServiceUnit.h"
#include "platform/svcmgr/UnitStatusQuery.h"

#include "ui_frmProc.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <memory>
#include <utility>

namespace zolt::desktop {

namespace {

const QString kInstall = QStringLiteral("Install Service");
const QString kUninstall = QStringLiteral("Uninstall Service");
const QString kStart = QStringLiteral("Start Service");
const QString kStop = QStringLiteral("Stop Service");

// refusal: what the session manager said when lingering could not be
// switched on, when this program tried.
QString lingerText(const QString& refusal) {
    const QString user = svcmgr::currentUserName();
    const QString why = refusal.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(refusal);
    return QStringLiteral(
               "Lingering is off for your account%1. The answering service therefore stops when you log "
               "out and starts only when you log in: calls are not answered while you are logged out, nor "
               "after a restart until you log in again.\n"
               "To have it answer at all times, run \"loginctl enable-linger %2\", or ask an administrator "
               "to run \"sudo loginctl enable-linger %2\".")
        .arg(why, user);
}

} // namespace

// The service is a unit of the user's own manager: it always runs under the
// installing user. The account box shows that user, no password is taken,
// and no other account can be chosen.
void frmProc::chkSystem_Click() {
    ui_->chkSystem->setChecked(false);
    ui_->txtAccount->setText(svcmgr::currentUserName());
    for (QWidget* w : {static_cast<QWidget*>(ui_->txtAccount), static_cast<QWidget*>(ui_->txtPassword),
                       static_cast<QWidget*>(ui_->lblAccount), static_cast<QWidget*>(ui_->lblPassword),
                       static_cast<QWidget*>(ui_->chkSystem)})
        w->setEnabled(false);
}

void frmProc::readServiceState() {
    // Asked directly while something is done with the unit: the check
    // follows what comes of it.
    QuickenCheck();
    lServiceState = NTServiceControl::GetServiceState();
}

void frmProc::RefreshServiceButtons() {
    QuickenCheck();
    ++refreshCount_;
    const NTServiceControl::ServiceQuery service = NTServiceControl::QueryService();
    lastInstalledAnswer_ = service.installed;
    // Asked here, not by the check timer: each question starts loginctl, in
    // the background; the window follows the answer.
    if (service.installed == 0)
        readLinger();
    showServiceState(service.installed, service.state);
}

void frmProc::readLinger() {
    // A question asked before may predate a change: asked again once answered.
    if (lingerQuery_->isRunning())
        lingerAskAgain_ = true;
    else
        lingerQuery_->start();
}

bool frmProc::LingerReading() const {
    return lingerQuery_->isRunning();
}

void frmProc::tellIfNotLingering() {
    if (lingerTold_ || !globals().gbServiceMode || !neighbour<MainWindow>().IsLoaded())
        return;
    lingerTellAsked_ = true;
    readLinger();
}

void frmProc::lingerAnswered(const svcmgr::LingerReading& reading) {
    linger_ = reading.linger;
    if (lingerAskAgain_) {
        lingerAskAgain_ = false;
        lingerQuery_->start();
        return;
    }
    if (shownInstalled_ >= 0)
        showLinger(shownInstalled_);
    if (lingerTellAsked_) {
        lingerTellAsked_ = false;
        if (!lingerTold_ && linger_ == svcmgr::Linger::Off && globals().gbServiceMode &&
            neighbour<MainWindow>().IsLoaded()) {
            lingerTold_ = true;
            const QString user = svcmgr::currentUserName();
            tellOwner(
                QStringLiteral("Lingering is off for %1: calls are not answered after you log out. To have "
                               "the service answer at all times, run: loginctl enable-linger %1")
                    .arg(user),
                2);
        }
    }
    for (const auto& waiter : std::exchange(lingerWaiters_, {}))
        waiter(reading);
}

void frmProc::showLinger(long installed) {
    const QString refusal = installed == 0 ? NTServiceControl::LingerRefusal() : QString();
    // What loginctl says now; where it cannot tell, what it said at the installation.
    const bool lingerOff = installed == 0 && (linger_ == svcmgr::Linger::Off ||
                                              (linger_ == svcmgr::Linger::Unknown && !refusal.isEmpty()));
    ui_->lblLinger->setText(lingerOff ? lingerText(refusal) : QString());
    ui_->lblLinger->setVisible(lingerOff);
}

void frmProc::showServiceState(long installed, long state) {
    shownInstalled_ = installed;
    showLinger(installed);
    if (installed != 0) {
        bServiceInstalled = false;
        ui_->cmdInstall->setText(kInstall);
        ui_->cmdInstall->setEnabled(true);
        ui_->cmdStart->setEnabled(false);
        return;
    }
    bServiceInstalled = true;
    lServiceState = state;
    ui_->cmdInstall->setText(kUninstall);
    ui_->cmdInstall->setEnabled(lServiceState == NTServiceControl::SERVICE_STOPPED);
    if (lServiceState == NTServiceControl::SERVICE_STOPPED) {
        ui_->cmdStart->setText(kStart);
        ui_->cmdStart->setEnabled(true);
    } else if (lServiceState == NTServiceControl::SERVICE_RUNNING) {
        ui_->cmdStart->setText(kStop);
        ui_->cmdStart->setEnabled(true);
    } else {
        ui_->cmdStart->setEnabled(false);
    }
}

void frmProc::tmrCheck_Timer() {
    if (checkQuery_->isRunning())
        return;
    checkAskedAt_ = refreshCount_;
    checkQuery_->start();
}

bool frmProc::CheckRunning() const {
    return checkQuery_->isRunning();
}

void frmProc::checkAnswered(const svcmgr::UnitStatus& status) {
    // An immediate refresh since the question was asked knows better.
    if (checkAskedAt_ != refreshCount_)
        return;
    const NTServiceControl::ServiceQuery service = NTServiceControl::QueryService(status);
    const bool changed =
        service.installed != shownInstalled_ || (service.installed == 0 && service.state != lServiceState);
    showServiceState(service.installed, service.state);
    paceCheck(changed);
}

void frmProc::QuickenCheck() {
    quickChecksLeft_ = timing_.quickChecks;
    // An active timer restarts with a new interval: only when it is slow.
    if (tmrCheck->interval() != timing_.checkQuickMs)
        tmrCheck->setInterval(timing_.checkQuickMs);
}

// Each check starts systemctl: while the unit stays as it is and nobody
// looks at the window, once a minute is enough.
void frmProc::paceCheck(bool changed) {
    const bool pending = bServiceInstalled && lServiceState != NTServiceControl::SERVICE_STOPPED &&
                         lServiceState != NTServiceControl::SERVICE_RUNNING;
    if (changed || pending || isVisible())
        quickChecksLeft_ = timing_.quickChecks;
    if (quickChecksLeft_ > 0)
        --quickChecksLeft_;
    const int interval = quickChecksLeft_ > 0 ? timing_.checkQuickMs : timing_.checkSteadyMs;
    if (tmrCheck->interval() != interval)
        tmrCheck->setInterval(interval);
}

void frmProc::watchServiceChannel() {
    // The service attaches to the line channel as it starts and leaves it as
    // it ends, in process and in service mode alike.
    if (udiOut->isConnected() && udiOut->channel() == kChannelLineCommand)
        serviceChannelWatch_->watchEntries(udiOut->channelFolder());
}

void frmProc::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    QuickenCheck();
}

void frmProc::cmdInstall_Click() {
    RefreshServiceButtons();
    if (!ui_->cmdInstall->isEnabled())
        return;
    ui_->cmdInstall->setEnabled(false);
    if (bServiceInstalled) {
        NTServiceControl::DeleteAppService();
    } else {
        const long result = NTServiceControl::CreateAppService();
        ui_->txtPassword->clear();
        if (result == NTServiceControl::ERROR_DUPLICATE_SERVICE_NAME)
            reportOtherInstallation();
    }
    RefreshServiceButtons();
}

void frmProc::cmdStart_Click() {
    RefreshServiceButtons();
    if (!ui_->cmdStart->isEnabled())
        return;
    ui_->cmdStart->setEnabled(false);
    if (lServiceState == NTServiceControl::SERVICE_RUNNING)
        NTServiceControl::StopAppService();
    else if (lServiceState == NTServiceControl::SERVICE_STOPPED)
        NTServiceControl::StartAppService();
    RefreshServiceButtons();
}

void frmProc::InstallRunServ(std::function<void()> done) {
    // Lingering first, read in the background: the installation needs it.
    lingerWaiters_.push_back([this, done = std::move(done)](const svcmgr::LingerReading& linger) {
        installRunServ(linger, done);
    });
    readLinger();
}

void frmProc::installRunServ(const svcmgr::LingerReading& linger, std::function<void()> done) {
    const auto finish = [done] {
        if (done)
            done();
    };
    readServiceState();
    const long result = NTServiceControl::CreateAppServiceWithLinger(linger);
    // Installed without a word against it: lingering is on now.
    if (result == 0 && NTServiceControl::LingerRefusal().isEmpty())
        linger_ = svcmgr::Linger::On;
    if (result == NTServiceControl::ERROR_DUPLICATE_SERVICE_NAME) {
        // One unit name per user: another installation's service stays as it
        // is, and this one keeps running its service as a process.
        ui_->txtPassword->clear();
        reportOtherInstallation();
        RunAsProcess(0);
        return finish();
    }
    if (result != 0 && result != NTServiceControl::ERROR_SERVICE_EXISTS) {
        // No manager, or one that refuses: nothing is installed to wait for.
        ui_->txtPassword->clear();
        RunAsProcess(result);
        return finish();
    }
    const bool created = result == 0;
    // Nothing half-installed stays behind.
    auto giveUp = [this, created, finish](long why) {
        if (created)
            NTServiceControl::DeleteAppService();
        RunAsProcess(why);
        finish();
    };
    // Service mode only once the unit really runs: with the channels
    // attached, once its service has reported its line state, so a program
    // that ends as soon as it has started is not taken for a service.
    auto checkRunning = [this, finish, giveUp] {
        if (lServiceState != NTServiceControl::SERVICE_RUNNING)
            return giveUp(NTServiceControl::ERROR_SERVICE_NOT_ACTIVE);
        if (!neighbour<MainWindow>().IsLoaded()) {
            globals().gbServiceMode = true;
            return finish();
        }
        lHelloCount = 0;
        tmrHello->start();
        pollUntil(
            this,
            [this] {
                if (lineReport_)
                    return true;
                readServiceState();
                return lServiceState != NTServiceControl::SERVICE_RUNNING;
            },
            timing_.pollMs, timing_.stateWaitMs,
            [this, finish, giveUp] {
                if (!lineReport_ && lServiceState != NTServiceControl::SERVICE_RUNNING)
                    return giveUp(NTServiceControl::ERROR_PROCESS_ABORTED);
                globals().gbServiceMode = true;
                finish();
            });
    };
    auto startIt = [this, checkRunning] {
        after(this, timing_.installWaitTenths * 100, [this, checkRunning] {
            // The process service ended just before (the switch to service
            // mode) lets go of the line only as it ends: the unit starts
            // once it has, or once the wait is over.
            pollUntil(
                this, [this] { return !serviceProcess_->runs(); }, timing_.pollMs, timing_.stateWaitMs,
                [this, checkRunning] {
                    lineReport_.reset();
                    NTServiceControl::StartAppService();
                    waitForState(NTServiceControl::SERVICE_RUNNING, checkRunning);
                });
        });
    };
    if (!created) {
        ui_->txtPassword->clear();
        waitForState(NTServiceControl::SERVICE_STOPPED, startIt);
    } else {
        startIt();
    }
}

void frmProc::UnInstallRunServ(std::function<void()> done) {
    auto finish = [done] {
        globals().gbServiceMode = false;
        if (done)
            done();
    };
    auto removeIt = [this, finish] {
        if (NTServiceControl::DeleteAppService() == 0)
            waitForState(0, finish);
        else
            finish();
    };
    if (NTServiceControl::StopAppService() == 0)
        waitForState(NTServiceControl::SERVICE_STOPPED, removeIt);
    else
        removeIt();
}

// Bounded: a state that never comes (a service that cannot be opened, or
// keeps running) ends the wait as if it had come.
void frmProc::waitForState(long state, std::function<void()> then) {
    auto absentSince = std::make_shared<QElapsedTimer>();
    pollUntil(
        this,
        [this, state, absentSince] {
            readServiceState();
            if (lServiceState == state)
                return true;
            if (lServiceState != 0) {
                absentSince->invalidate();
                return false;
            }
            if (!absentSince->isValid())
                absentSince->start();
            return absentSince->hasExpired(timing_.absentWaitMs);
        },
        timing_.pollMs, timing_.stateWaitMs, std::move(then));
}

void frmProc::RunAsProcess(long answer) {
    appSettings(settings::TabGeneral::key)
        .SetRegistryValue(settings::TabGeneral::ChkRunAsProc, QStringLiteral("0"));
    globals().gbServiceMode = false;
    // Loaded for the installation alone, the start goes on and the main
    // window's load starts the process. A process service this window ended
    // just before (the settings' switch to service mode) goes first: it
    // still holds the installation's service lock.
    if (neighbour<MainWindow>().IsLoaded())
        pollUntil(
            this, [this] { return !serviceProcess_->runs(); }, timing_.pollMs, timing_.stateWaitMs,
            [this] { startServiceProcess(); });
    if (answer == 0)
        return;
    // What happened, and when trying again can help.
    QString why;
    QString again = QStringLiteral("switch that on in the settings");
    switch (answer) {
    case NTServiceControl::RPC_S_SERVER_UNAVAILABLE:
        why = QStringLiteral("the service manager of this session cannot be reached");
        again += QStringLiteral(" once the service manager can be reached");
        break;
    case NTServiceControl::ERROR_SERVICE_DOES_NOT_EXIST:
        why = QStringLiteral("it is not set up with the service manager");
        break;
    case NTServiceControl::ERROR_SERVICE_NOT_ACTIVE:
        why = QStringLiteral(
                  "the service manager started it, but its program failed before it was up (\"journalctl "
                  "--user -u %1\" says why)")
                  .arg(svcmgr::kServiceUnitName);
        again += QStringLiteral(" once that is mended");
        break;
    case NTServiceControl::ERROR_PROCESS_ABORTED:
        why = QStringLiteral("it ended as soon as the service manager had started it (the system journal "
                             "says why)");
        again += QStringLiteral(" once that is mended");
        break;
    default:
        why = QStringLiteral("the service manager refused to set it up");
        break;
    }
    // Said once: from now on the settings say process mode. Shown from the
    // event loop, so the start goes on meanwhile.
    const QString title = globals().gsAppTitle;
    const QString text =
        QStringLiteral("The answering service cannot run as a service of your session: %1.\r\n\r\n"
                       "It now runs as a background process of %2 instead and answers calls while %2 "
                       "runs. To run it as a service again, %3.")
            .arg(why, title, again);
    QTimer::singleShot(0, QCoreApplication::instance(), [text] { mdlFunctions::ShowMessage(text, false); });
}

void frmProc::reportOtherInstallation() {
    mdlFunctions::ShowMessage(
        QStringLiteral("The answering service of another installation is set up for your user account:\r\n%1"
                       "\r\n\r\nOnly one installation per user can run it as a service. Remove it there "
                       "first (start that installation's zoltdesk with -uis). Until then this "
                       "installation runs its answering service as a background process.")
            .arg(NTServiceControl::OtherInstallation()),
        false);
}

} // namespace zolt::desktop
