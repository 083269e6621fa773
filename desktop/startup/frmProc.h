#pragma once

#include "platform/settings/RegistryRoutines.h"
#include "platform/svcmgr/Lingering.h"

#include <QDialog>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

namespace Ui {
class frmProc;
}

namespace zolt {
class RemovalWatch;
class uDi;
} // namespace zolt
namespace zolt::svcmgr {
class LingerQuery;
class UnitStatusQuery;
struct UnitStatus;
} // namespace zolt::svcmgr

namespace zolt::desktop {

class LinkReactions;
class ServiceProcess;

// The service link: a hidden window that owns the desktop's seven message
// controls, brings the answering service up in process or service mode,
// greets it and hands every message that arrives to its handler. Shown
// modal it is the service manager window (install, remove, start and stop
// the service as a user unit).
class frmProc : public QDialog {
    Q_OBJECT
public:
    explicit frmProc(QWidget* parent = nullptr);
    ~frmProc() override;

    // Where messages, the line-mode command and the kept windows go;
    // nullptr restores the do-nothing reactions. The caller keeps ownership.
    void setReactions(LinkReactions* reactions) { reactions_ = reactions; }
    LinkReactions& reactions() const;

    // Bounds and pauses of the waits; tests shorten them.
    struct Timing {
        // Between two questions of a poll.
        int pollMs = 250;
        // Longest wait for a service state.
        int stateWaitMs = 15000;
        // A service that cannot be opened at all is given up this soon.
        int absentWaitMs = 2000;
        // Longest retry of binding channel 208 before a restart.
        int bindRetryMs = 10000;
        // The pause before a restarted service starts, and before an
        // installed one starts, in tenths of a second.
        int restartWaitTenths = 40;
        int installWaitTenths = 30;
        // Longest wait for a running desktop's answer to a request.
        int requestWaitMs = 10000;
        // How often a failed process service is started again.
        int restartLimit = 5;
        int restartWindowMs = 10 * 60 * 1000;
        int restartPauseMs = 1000;
        // The check timer asks every checkQuickMs for quickChecks answers
        // after anything that may change the unit (the load, an action, a
        // changed or pending state, the service's channel), and every
        // checkSteadyMs once all stays as it is; always quick while shown.
        int checkQuickMs = 1000;
        int checkSteadyMs = 60000;
        int quickChecks = 3;
    };
    void setTiming(const Timing& timing);

    // The window's load: the account fields, the call status, the check
    // timer; with the main window loaded also the mail relay, the channels,
    // the service and the first greeting. loaded runs when all of that is
    // done (the service-mode restart waits on timers).
    void Form_Load(std::function<void()> loaded = {});
    // Before the window goes: timers stop, queued texts are written out.
    void Form_Unload();
    // Binds the channels and brings the service up; then runs when done.
    void RunApp(std::function<void()> then);
    // Asks a running desktop program to quit ("UnLoad_Me" on 207);
    // answered(true) once it acknowledged the request, answered(false) when
    // none did (see AskRunningDesktop).
    void UnLoadApp(std::function<void(bool)> answered = {});
    void tmrHello_Timer();

    // Service installation and control.
    void chkSystem_Click();
    // Asks the service manager and brings the buttons in line at once.
    void RefreshServiceButtons();
    void cmdInstall_Click();
    void cmdStart_Click();
    // The check timer's refresh: the question runs in the background and the
    // buttons follow when it is answered; no new question while one is open.
    void tmrCheck_Timer();
    // A check asked by tmrCheck_Timer has not been answered yet.
    bool CheckRunning() const;
    // Something may have changed the unit: the check timer asks quickly again.
    void QuickenCheck();
    // Lingering was asked for (by RefreshServiceButtons or
    // tellIfNotLingering) and loginctl has not answered yet.
    bool LingerReading() const;
    // Each calls done once finished (waits are timers). InstallRunServ sets
    // gbServiceMode only when the unit really runs; otherwise this
    // installation runs its service as a process (see RunAsProcess).
    void InstallRunServ(std::function<void()> done = {});
    void UnInstallRunServ(std::function<void()> done = {});
    // Starts the installation's zoltsvc with "-gc" (process mode).
    void startServiceProcess();
    // Once per start, while the service runs as a unit without lingering,
    // tells the owner what that means and how to switch it on, once loginctl
    // has answered in the background. The load does it; a first run, whose
    // notices would cover it, once they are done.
    void tellIfNotLingering();

    // Message dispatch.
    void udiIn_MessageArrived(const QString& text);
    void uDiCallerID_MessageArrived(const QString& text);
    void udiIdle_MessageArrived(const QString& text);
    void udiMail_MessageArrived(const QString& text);
    void udiProc_MessageArrived(const QString& text);

    // Sends that attach first and drop the text when that fails.
    bool SendProcess(const QString& text);
    bool SendSpeech(const QString& text);
    bool SendLine(const QString& text);
    // "UNLOAD" on 205 as SendProcess sends it. When nobody on 205 takes it
    // (a service started moments ago may not have attached yet) and the
    // service process this window started still runs, that process gets
    // SIGTERM instead. False when neither happened. Never waits.
    bool EndServiceProcess();

    // The line state the service running now reported last: none since the
    // service was (re)started or asked to end, nor once it said it ends.
    struct LineReport {
        short state = 1; // 0 open, 1 closed
        bool autoMode = false;
    };
    const std::optional<LineReport>& LineReported() const { return lineReport_; }
    // The service of the mode in use runs: the process this window started,
    // or the unit as the service manager sees it (asked now).
    bool ServiceRuns();
    // The service ended as it started: the status line, the line button and
    // the tray say that none runs until a service reports its line state.
    void NoteServiceEnded() { showNoService(true); }

    // The service process started in process mode (0 when none was).
    qint64 serviceProcessId() const;
    // The process service was given up and no service has reported a line
    // state since: nothing answers calls.
    bool NoServiceRuns() const { return noService_; }
    // After the process service was given up, starts it again with a fresh
    // allowance of restarts (a second start of the desktop asks for it).
    // False when it was not given up or cannot be started.
    bool StartServiceAgain();

    // Timers and channels.
    QTimer* tmrCheck = nullptr;
    QTimer* tmrHello = nullptr;
    uDi* udiOut = nullptr;      // 208, line commands (207 for UnLoadApp)
    uDi* udiIn = nullptr;       // 207, call progress
    uDi* uDiTTS = nullptr;      // 206, speech requests
    uDi* udiProc = nullptr;     // 205, process control
    uDi* uDiCallerID = nullptr; // 209, caller ID
    uDi* udiIdle = nullptr;     // 210, end of call
    uDi* udiMail = nullptr;     // 211, mails to relay

    // The call state the handlers share: "NOTHING", "INCOME" or "ANSWERED".
    QString sCallStatus;
    bool bRecCall = false;
    QString sCallName;
    QString sCallNumber;
    QString sCallContact;
    QString sCallPicture;
    QString sCallType;

    // The service state last read (0 none, 1 stopped, 4 running, others pending).
    long lServiceState = 0;
    long lHelloCount = 0;
    bool bServiceInstalled = false;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // A channel this window attaches to and the control that holds it.
    struct Attachment {
        uDi* control;
        long channel;
    };
    static constexpr size_t kAttachments = 7;
    // The first attachments: when one of them cannot be attached, a running
    // service holds it and is restarted to let it go.
    static constexpr size_t kServiceAttachments = 4;
    // Every channel, in the order they are attached.
    std::array<Attachment, kAttachments> attachments() const;
    // Attaches the channels of attachments() from first up to end, each
    // tried whatever the others did; true when every one is attached.
    bool bind(size_t first = 0, size_t end = kAttachments);
    void endRunApp(const std::function<void()>& then);
    void restartService(std::function<void()> then);
    // Reads lServiceState until it is state or the bound passes; then runs then.
    void waitForState(long state, std::function<void()> then);
    void readServiceState();
    void showServiceState(long installed, long state);
    void checkAnswered(const svcmgr::UnitStatus& status);
    // The check timer's next interval once a check has been answered.
    void paceCheck(bool changed);
    // Watches the service's line channel: a service coming or going there
    // quickens the check.
    void watchServiceChannel();
    // The service of another installation holds the name: say so.
    void reportOtherInstallation();
    // The user unit cannot answer for this installation: its service runs as
    // a process of this desktop instead (started here once the main window is
    // loaded) and the settings say process mode. answer, the service
    // manager's answer that ruled the unit out, tells the owner why; 0 when
    // they have been told already.
    void RunAsProcess(long answer);
    void dispatchCallProgress(const QStringList& parts);
    // The process service failed and runs again, or is given up.
    void serviceRestarted(const QString& how, int count);
    void serviceGivenUp(const QString& why);
    // Shows in the status line, the line button and the tray that no service
    // runs, or takes that away once a service reports its line state.
    void showNoService(bool none);
    // Asks the session manager for lingering in the background; the answer
    // comes to lingerAnswered (linger_).
    void readLinger();
    void lingerAnswered(const svcmgr::LingerReading& reading);
    // InstallRunServ once lingering has been read.
    void installRunServ(const svcmgr::LingerReading& linger, std::function<void()> done);
    // The window's word on lingering for a unit installed (0) or not.
    void showLinger(long installed);
    // A notice in the main window's status line and a tray balloon.
    void tellOwner(const QString& text, long icon);

    std::unique_ptr<Ui::frmProc> ui_;
    LinkReactions* reactions_ = nullptr;
    RegistryRoutines Reg;
    Timing timing_;
    ServiceProcess* serviceProcess_ = nullptr;
    svcmgr::Linger linger_ = svcmgr::Linger::Unknown;
    svcmgr::LingerQuery* lingerQuery_ = nullptr;
    bool lingerTold_ = false;
    bool noService_ = false;
    std::optional<LineReport> lineReport_;
    // tellIfNotLingering waits for loginctl's answer.
    bool lingerTellAsked_ = false;
    bool lingerAskAgain_ = false;
    // Waiting for loginctl's answer.
    std::vector<std::function<void(const svcmgr::LingerReading&)>> lingerWaiters_;
    // What showServiceState showed last: whether the unit is installed.
    long shownInstalled_ = -1;
    svcmgr::UnitStatusQuery* checkQuery_ = nullptr;
    // Counts the immediate refreshes, so a background answer asked before
    // one of them is dropped as stale.
    quint64 refreshCount_ = 0;
    quint64 checkAskedAt_ = 0;
    // Quick checks left before the check timer slows down.
    int quickChecksLeft_ = 0;
    RemovalWatch* serviceChannelWatch_ = nullptr;
    // Why the last immediate refresh found no unit for this installation.
    long lastInstalledAnswer_ = 0;
};

} // namespace zolt::desktop
