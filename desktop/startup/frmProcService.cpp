// The service manager side of the service link: the buttons and account
// fields follow the user unit; installing and removing it for the rest of
// the program.

#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/mdlFunctions.h"
#include "desktop/startup/NTServiceControl.h"
#include "desktop/startup/TimedSteps.h"
#include "desktop/startup/frmProc.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <memory>
#include <pwd.h>
#include <unistd.h>

namespace zolt::desktop {

namespace {

const QString kInstall = QStringLiteral("Install Service");
const QString kUninstall = QStringLiteral("Uninstall Service");
const QString kStart = QStringLiteral("Start Service");
const QString kStop = QStringLiteral("Stop Service");

QString userName() {
    if (const passwd* entry = ::getpwuid(::getuid()))
        return QString::fromLocal8Bit(entry->pw_name);
    return qEnvironmentVariable("USER");
}

} // namespace

// The service is a unit of the user's own manager: it always runs under the
// installing user. The account box shows that user, no password is taken,
// and no other account can be chosen.
void frmProc::chkSystem_Click() {
    chkSystem->setChecked(false);
    txtAccount->setText(userName());
    for (QWidget* w : {static_cast<QWidget*>(txtAccount), static_cast<QWidget*>(txtPassword),
                       static_cast<QWidget*>(lblAccount), static_cast<QWidget*>(lblPassword),
                       static_cast<QWidget*>(chkSystem)})
        w->setEnabled(false);
}

void frmProc::readServiceState() {
    lServiceState = NTServiceControl::GetServiceState();
}

void frmProc::RefreshServiceButtons() {
    const NTServiceControl::ServiceQuery service = NTServiceControl::QueryService();
    if (service.installed != 0) {
        bServiceInstalled = false;
        cmdInstall->setText(kInstall);
        cmdInstall->setEnabled(true);
        cmdStart->setEnabled(false);
        return;
    }
    bServiceInstalled = true;
    lServiceState = service.state;
    cmdInstall->setText(kUninstall);
    cmdInstall->setEnabled(lServiceState == NTServiceControl::SERVICE_STOPPED);
    if (lServiceState == NTServiceControl::SERVICE_STOPPED) {
        cmdStart->setText(kStart);
        cmdStart->setEnabled(true);
    } else if (lServiceState == NTServiceControl::SERVICE_RUNNING) {
        cmdStart->setText(kStop);
        cmdStart->setEnabled(true);
    } else {
        cmdStart->setEnabled(false);
    }
}

void frmProc::tmrCheck_Timer() {
    RefreshServiceButtons();
}

void frmProc::cmdInstall_Click() {
    RefreshServiceButtons();
    if (!cmdInstall->isEnabled())
        return;
    cmdInstall->setEnabled(false);
    if (bServiceInstalled) {
        NTServiceControl::DeleteAppService();
    } else {
        const long result = NTServiceControl::CreateAppService();
        txtPassword->clear();
        if (result == NTServiceControl::ERROR_DUPLICATE_SERVICE_NAME)
            reportOtherInstallation();
    }
    RefreshServiceButtons();
}

void frmProc::cmdStart_Click() {
    RefreshServiceButtons();
    if (!cmdStart->isEnabled())
        return;
    cmdStart->setEnabled(false);
    if (lServiceState == NTServiceControl::SERVICE_RUNNING)
        NTServiceControl::StopAppService();
    else if (lServiceState == NTServiceControl::SERVICE_STOPPED)
        NTServiceControl::StartAppService();
    RefreshServiceButtons();
}

void frmProc::InstallRunServ(std::function<void()> done) {
    readServiceState();
    const long result = NTServiceControl::CreateAppService();
    if (result == NTServiceControl::ERROR_DUPLICATE_SERVICE_NAME) {
        // One unit name per user: another installation's service stays as it
        // is, and this one keeps running its service as a process.
        txtPassword->clear();
        reportOtherInstallation();
        Reg.Subkey = QStringLiteral("Properties\\TabGeneral");
        Reg.SetRegistryValue(QStringLiteral("ChkRunAsProc"), QStringLiteral("0"));
        globals().gbServiceMode = false;
        if (done)
            done();
        return;
    }
    auto startIt = [this, done] {
        after(this, timing_.installWaitTenths * 100, [this, done] {
            NTServiceControl::StartAppService();
            readServiceState();
            globals().gbServiceMode = true;
            if (done)
                done();
        });
    };
    if (result != 0) {
        txtPassword->clear();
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
