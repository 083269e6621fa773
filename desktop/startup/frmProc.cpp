/*
 * Runs the dialog that starts and watches the answering service and attaches the desktop's
 * channels to it. Form_Load reads the settings, starts the status check and, when the main window
 * is loaded, chooses service mode or a child process. RunApp then binds the seven uDi controls
 * listed by attachments(), starts or restarts the service, and endRunApp finishes by calling the
 * caller's continuation. ServiceProcess reports restarts and give-ups, which are journalled and
 * shown to the owner, while showNoService keeps the tray notice and status texts in step with
 * noService_. lineReport_ is reset whenever the service starts, restarts or is asked to end, since
 * its line state is then unknown.
 */
#include "desktop/startup/frmProc.h"

#include "common/ChannelMessage.h"
#include "common/RemovalWatch.h"
#include "common/SettingNames.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/controlpack/TrellisStatusBar.h"
#include "desktop/foundation/controlpack/TrellisToolBar.h"
#include "desktop/foundation/frmSysTray.h"
#include "desktop/foundation/mdlLog.h"
#include "desktop/foundation/mdlTrans.h"
#include "desktop/foundation/neighbours/MainWindow.h"
#include "desktop/startup/DesktopRequests.h"
#include "desktop/startup/LinkReactions.h"
#include "desktop/startup/NTServiceControl.h"
#include "desktop/startup/ServiceProcess.h"
#include "desktop/startup/TimedSteps.h"
#include "platform/channel/uDi.h"
#include "platform/svcmgr/LingerQuery.h"
#include "platform/svcmgr/UnitStatusQuery.h"

#include "ui_frmProc.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>

namespace zolt::desktop {

namespace {

using channel::command::kHello;

// Adds exactly one trailing slash when it is missing, so an empty folder becomes "/".
QString installFolder() {
    QString folder = globals().gsAppFolder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

} // namespace

frmProc::frmProc(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      ui_(std::make_unique<Ui::frmProc>()) {
    ui_->setupUi(this);
    ApplyRTL(this);
    // A user unit runs as the installing user: nothing here takes a password.
    ui_->txtPassword->setPlaceholderText(QStringLiteral("not needed"));
    ui_->chkSystem->setToolTip(QStringLiteral("The service runs under your own account."));

    tmrCheck = new QTimer(this);
    tmrCheck->setObjectName(QStringLiteral("tmrCheck"));
    tmrCheck->setInterval(timing_.checkQuickMs);
    serviceChannelWatch_ = new RemovalWatch(this);
    // Each touch reported by the removal watch calls QuickenCheck.
    connect(serviceChannelWatch_, &RemovalWatch::touched, this, &frmProc::QuickenCheck);
    checkQuery_ = new svcmgr::UnitStatusQuery(svcmgr::kServiceUnitName, this);
    connect(checkQuery_, &svcmgr::UnitStatusQuery::finished, this, &frmProc::checkAnswered);
    lingerQuery_ = new svcmgr::LingerQuery(this);
    connect(lingerQuery_, &svcmgr::LingerQuery::finished, this,
            [this](svcmgr::Linger linger, const QString& error) {
                // The linger query's two results are packed into one value for lingerAnswered.
                lingerAnswered({linger, error});
            });
    tmrHello = new QTimer(this);
    tmrHello->setObjectName(QStringLiteral("tmrHello"));
    tmrHello->setInterval(1000);
    serviceProcess_ = new ServiceProcess(this);
    // This must come after serviceProcess_ exists, because it passes the restart limits on to it.
    setTiming(timing_);
    connect(serviceProcess_, &ServiceProcess::restarted, this, &frmProc::serviceRestarted);
    connect(serviceProcess_, &ServiceProcess::gaveUp, this, &frmProc::serviceGivenUp);

    // Each uDi is a child of the dialog; bind attaches their channels later, not here.
    const auto control = [this](const char* name) {
        auto* c = new uDi(this);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };
    udiOut = control("udiOut");
    udiIn = control("udiIn");
    uDiTTS = control("uDiTTS");
    udiProc = control("udiProc");
    uDiCallerID = control("uDiCallerID");
    udiIdle = control("udiIdle");
    udiMail = control("udiMail");

    connect(ui_->chkSystem, &QCheckBox::clicked, this, &frmProc::chkSystem_Click);
    connect(ui_->cmdInstall, &QPushButton::clicked, this, &frmProc::cmdInstall_Click);
    connect(ui_->cmdStart, &QPushButton::clicked, this, &frmProc::cmdStart_Click);
    connect(tmrCheck, &QTimer::timeout, this, &frmProc::tmrCheck_Timer);
    connect(tmrHello, &QTimer::timeout, this, &frmProc::tmrHello_Timer);
    connect(udiIn, &uDi::MessageArrived, this, &frmProc::udiIn_MessageArrived);
    connect(uDiCallerID, &uDi::MessageArrived, this, &frmProc::uDiCallerID_MessageArrived);
    connect(udiIdle, &uDi::MessageArrived, this, &frmProc::udiIdle_MessageArrived);
    connect(udiMail, &uDi::MessageArrived, this, &frmProc::udiMail_MessageArrived);
    connect(udiProc, &uDi::MessageArrived, this, &frmProc::udiProc_MessageArrived);
}

frmProc::~frmProc() = default;

void frmProc::setTiming(const Timing& timing) {
    timing_ = timing;
    serviceProcess_->setLimits({timing.restartLimit, timing.restartWindowMs, timing.restartPauseMs});
}

qint64 frmProc::serviceProcessId() const {
    return serviceProcess_->pid();
}

LinkReactions& frmProc::reactions() const {
    return reactions_ ? *reactions_ : LinkReactions::nothing();
}

void frmProc::Form_Load(std::function<void()> loaded) {
    DesktopGlobals& g = globals();
    g.gsInstallFolder = installFolder();
    // The installation folder is set before chkSystem_Click and the status check run, since both
    // come after it here.
    chkSystem_Click();
    Reg = appSettings();
    sCallStatus = QStringLiteral("NOTHING");
    QuickenCheck();
    tmrCheck->start();

    // Loaded by the start routine alone: no channel, no service, no greeting.
    if (!neighbour<MainWindow>().IsLoaded()) {
        if (loaded)
            loaded();
        return;
    }

    // A result of 0 is taken as an installed unit. A running unit switches to service mode and is
    // recorded as ChkRunAsProc "1" under TabGeneral.
    if (NTServiceControl::CheckServiceInstalled() == 0) {
        readServiceState();
        if (lServiceState == NTServiceControl::SERVICE_RUNNING) {
            Reg.Subkey = settings::TabGeneral::key;
            Reg.SetRegistryValue(settings::TabGeneral::ChkRunAsProc, QStringLiteral("1"));
            g.gbServiceMode = true;
        }
    }
    reactions().LoadMailRelay();
    RunApp([this, loaded] {
        // The greeting goes out only after binding. tmrHello repeats it.
        if (udiOut->Connect(kChannelLineCommand))
            udiOut->Send(kHello);
        tmrHello->start();
        tellIfNotLingering();
        if (loaded)
            loaded();
    });
}

void frmProc::Form_Unload() {
    // The process service stays as it is: running, or ending as asked.
    serviceProcess_->expectEnd();
    tmrCheck->stop();
    tmrHello->stop();
    for (const Attachment& attachment : attachments()) {
        // Each control is cut from this dialog's handlers before its flush, so no message handler
        // runs while the dialog unloads.
        disconnect(attachment.control, &uDi::MessageArrived, this, nullptr);
        attachment.control->flush(2000);
    }
}

// The order matters: bind(0, kServiceAttachments) covers the leading entries, and restartService
// binds entry 0 alone first.
std::array<frmProc::Attachment, frmProc::kAttachments> frmProc::attachments() const {
    return {{
        {udiOut, kChannelLineCommand},
        {udiIn, kChannelCallProgress},
        {uDiTTS, kChannelSpeech},
        {udiProc, kChannelProcessControl},
        {uDiCallerID, kChannelCallerId},
        {udiIdle, kChannelEndOfCall},
        {udiMail, kChannelMailRelay},
    }};
}

bool frmProc::bind(size_t first, size_t end) {
    const auto all = attachments();
    bool attached = true;
    for (size_t i = first; i < end; ++i)
        attached = all[i].control->Connect(all[i].channel) && attached;
    return attached;
}

void frmProc::RunApp(std::function<void()> then) {
    DesktopGlobals& g = globals();
    MainWindow& main = neighbour<MainWindow>();
    g.gbLoading = true;
    if (frmSysTray* tray = main.m_frmSysTray())
        tray->setToolTip(gsTextTable(18));

    // Process mode binds, starts the child process and finishes without waiting.
    if (!g.gbServiceMode) {
        bind();
        startServiceProcess();
        endRunApp(then);
        return;
    }

    if (TrellisStatusBar* bar = main.trlStatusBar1(); bar && bar->PanelCount() >= 6)
        bar->setPanelText(6, gsTextTable(18));
    g.gsInstallFolder = installFolder();
    chkSystem_Click();
    RefreshServiceButtons();
    if (!bServiceInstalled) {
        // No unit answers for this installation (no manager in this session,
        // or the unit is gone): never left without a service.
        bind();
        RunAsProcess(lastInstalledAnswer_);
        endRunApp(then);
        return;
    }

    // When the leading channels attach, the service holds none of them and no restart is needed.
    if (bind(0, kServiceAttachments)) {
        bind();
        endRunApp(then);
        return;
    }
    readServiceState();
    // A service that is not running is only bound to; it is not started here.
    if (lServiceState != NTServiceControl::SERVICE_RUNNING) {
        bind();
        endRunApp(then);
        return;
    }
    // The running service holds a channel: stop it, attach first, start it again.
    restartService([this, then] { endRunApp(then); });
}

void frmProc::restartService(std::function<void()> then) {
    auto attachAndStart = [this, then] {
        // Polls bind(0, 1) every pollMs for up to bindRetryMs, then binds the rest.
        pollUntil(
            this, [this] { return bind(0, 1); }, timing_.pollMs, timing_.bindRetryMs,
            [this, then] {
                bind(1);
                // The wait is in tenths of a second: for example, 30 tenths makes 3000 ms before
                // the service starts again.
                after(this, timing_.restartWaitTenths * 100, [this, then] {
                    lineReport_.reset();
                    NTServiceControl::StartAppService();
                    then();
                });
            });
    };
    // A stop result other than 0 skips the wait for SERVICE_STOPPED and attaches at once.
    if (NTServiceControl::StopAppService() == 0)
        waitForState(NTServiceControl::SERVICE_STOPPED, attachAndStart);
    else
        attachAndStart();
}

void frmProc::endRunApp(const std::function<void()>& then) {
    DesktopGlobals& g = globals();
    // gbLoading is cleared and the tray tooltip restored before the continuation runs, so the
    // continuation sees loading as finished.
    g.gbLoading = false;
    watchServiceChannel();
    if (frmSysTray* tray = neighbour<MainWindow>().m_frmSysTray()) {
        tray->CloseBalloone();
        tray->setToolTip(g.gsAppTitle);
    }
    if (then)
        then();
}

void frmProc::startServiceProcess() {
    // What the line was is not known until the new service reports it.
    lineReport_.reset();
    const QString folder = globals().gsAppFolder;
    QString program = folder + QStringLiteral("/zoltsvc");
    // An installation folder chosen with ZOLT_HOME may hold no programs: the
    // service beside this program serves it then.
    if (!QFileInfo(program).isExecutable()) {
        const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/zoltsvc");
        if (QFileInfo(beside).isExecutable())
            program = beside;
    }
    // An argument list: the folder may hold blanks or quotes.
    QString error;
    // A failed start is journalled with the error text ServiceProcess gives.
    if (!serviceProcess_->start(program, {QStringLiteral("-gc")}, folder, &error))
        mdlLog::WriteSysLog(error, 1, QStringLiteral("frmProc:StartService"));
}

void frmProc::serviceRestarted(const QString& how, int count) {
    mdlLog::WriteSysLog(QStringLiteral("The answering service process ended unexpectedly: %1. It was started "
                                       "again (restart %2 of %3 allowed within %4 minutes)")
                            .arg(how)
                            .arg(count)
                            .arg(timing_.restartLimit)
                            .arg(timing_.restartWindowMs / 60000.0),
                        1, QStringLiteral("frmProc:RestartService"));
    tellOwner(QStringLiteral("The answering service stopped unexpectedly and has been started again."), 2);
    // The new service reports the line state; the greetings ask for it too.
    lineReport_.reset();
    // With the count at 0, tmrHello sends two greetings a second apart and stops on its third
    // tick.
    lHelloCount = 0;
    tmrHello->start();
}

void frmProc::serviceGivenUp(const QString& why) {
    mdlLog::WriteSysLog(
        QStringLiteral("The answering service process ended unexpectedly: %1. It is not started again")
            .arg(why),
        1, QStringLiteral("frmProc:RestartService"));
    // The no-service notice is raised before the owner is told.
    showNoService(true);
    tellOwner(QStringLiteral("The answering service keeps stopping and is not started again: calls are not "
                             "answered. The system journal says why; start %1 again to try once more.")
                  .arg(globals().gsAppTitle),
              3);
}

bool frmProc::ServiceRuns() {
    // Process mode asks the child process; service mode reads the unit state.
    if (!globals().gbServiceMode)
        return serviceProcess_->runs();
    readServiceState();
    return lServiceState == NTServiceControl::SERVICE_RUNNING;
}

bool frmProc::StartServiceAgain() {
    // A restart on request happens only in process mode, after a give-up, with no process running.
    if (!noService_ || globals().gbServiceMode || serviceProcess_->runs())
        return false;
    mdlLog::WriteSysLog(QStringLiteral("The answering service process is started again, as the owner asked"),
                        0, QStringLiteral("frmProc:RestartService"));
    startServiceProcess();
    // If the start fails, false is returned and the no-service state stands.
    if (!serviceProcess_->runs())
        return false;
    // No service is said until the new one reports its line state.
    if (TrellisStatusBar* bar = neighbour<MainWindow>().trlStatusBar1())
        bar->clearMessage();
    lHelloCount = 0;
    tmrHello->start();
    return true;
}

void frmProc::showNoService(bool none) {
    // Only a change acts. Clearing removes the tray notice only; the status and toolbar texts are
    // set just for the no-service case.
    if (noService_ == none)
        return;
    noService_ = none;
    MainWindow& main = neighbour<MainWindow>();
    if (frmSysTray* tray = main.m_frmSysTray())
        tray->setStandingNotice(QStringLiteral("NoService"), none ? gsTextTable(995) : QString(), true);
    if (!none)
        return;
    // What the service said of its line stands no more.
    main.ShowLeftRinging(false, QString());
    if (TrellisStatusBar* bar = main.trlStatusBar1(); bar && bar->PanelCount() >= 6)
        bar->setPanelText(6, gsTextTable(995));
    if (TrellisToolBar* toolbar = main.cToolbar1()) {
        toolbar->setButtonCaption(0, gsTextTable(996));
        toolbar->setButtonImage(0, 1);
    }
}

void frmProc::tellOwner(const QString& text, long icon) {
    MainWindow& main = neighbour<MainWindow>();
    if (TrellisStatusBar* bar = main.trlStatusBar1())
        bar->showMessage(text, 60000);
    if (frmSysTray* tray = main.m_frmSysTray())
        tray->ShowBalloonTip(text, globals().gsAppTitle, icon, 10000);
}

void frmProc::tmrHello_Timer() {
    // Sends while fewer than two greetings have gone out, then stops and resets the count for the
    // next start.
    if (lHelloCount < 2) {
        if (udiOut->Connect(kChannelLineCommand))
            udiOut->Send(kHello);
        ++lHelloCount;
    } else {
        tmrHello->stop();
        lHelloCount = 0;
    }
}

void frmProc::UnLoadApp(std::function<void(bool)> answered) {
    // An empty callback is replaced so that every path can answer.
    if (!answered)
        answered = [](bool) {};
    // udiOut is moved to the call-progress channel here. SendLine and tmrHello_Timer connect it
    // back to the line-command channel before they send.
    if (!udiOut->Connect(kChannelCallProgress))
        return answered(false);
    AskRunningDesktop(*udiOut, kQuitRequest, timing_.requestWaitMs, std::move(answered));
}

bool frmProc::SendProcess(const QString& text) {
    if (!udiProc->Connect(kChannelProcessControl) || !udiProc->Send(text))
        return false;
    // Asked to end: no restart follows, and its line state goes with it.
    if (text == channel::process::kUnload) {
        serviceProcess_->expectEnd();
        lineReport_.reset();
    }
    return true;
}

bool frmProc::EndServiceProcess() {
    // The process is terminated directly when sending fails or when no receiver took the unload
    // message.
    if (SendProcess(channel::process::kUnload) && udiProc->lastReceivers() > 0)
        return true;
    lineReport_.reset();
    return serviceProcess_->terminate();
}

bool frmProc::SendSpeech(const QString& text) {
    return udiProc->Connect(kChannelProcessControl) && uDiTTS->Send(text);
}

bool frmProc::SendLine(const QString& text) {
    // The connect runs before every send, since UnLoadApp may have moved udiOut to another
    // channel.
    return udiOut->Connect(kChannelLineCommand) && udiOut->Send(text);
}

} // namespace zolt::desktop
