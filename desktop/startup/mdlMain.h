#pragma once

#include "platform/settings/RegistryRoutines.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace zolt {
class uDi;
}
namespace zolt::settings {
class SettingsStore;
}
namespace zolt::svcmgr {
class SingleInstance;
}

namespace zolt::desktop {

class DesktopRequests;
class ServiceLinkHost;
class frmSysTray;

namespace mdlMain {

// The program's version text.
inline const QString kAppVersion = QStringLiteral("2.0.8.0");

// The command line as the start routine compares it: the arguments after
// the program name, joined by blanks.
QString CommandLine(const QStringList& arguments);

} // namespace mdlMain

// The desktop's start routine: the two one-shot service commands ("-uis"
// removes the service, "-uia" asks a running desktop to quit), else the
// normal start: title and version, one instance per installation (a second
// start asks the running one to show its window), the text table, the
// first-run defaults, the speech engine check, the service's installation
// when the settings ask for service mode, and the main window shown (or
// loaded hidden for "-st"). A first run shows the main window as soon as its
// settings are written and goes on behind it, saying in the window's status
// line (and in tray balloons where there is a tray) what it prepares. Its
// waits are timers; finished tells how it ended. The object holds the
// instance lock, the settings store it opened and, from the moment it holds
// the lock, the listener for the requests of other zoltdesk processes, so it
// lives as long as the program. A request to quit that comes during the
// start ends it at its next safe point (never inside the service's
// installation).
class StartRoutine : public QObject {
    Q_OBJECT
public:
    // What tests replace.
    struct Seams {
        // The speech engine can be loaded.
        std::function<bool()> speechInstalled;
        // The name of the computer's first sound device ("" when none).
        std::function<QString()> firstSoundDevice;
        // Every wait of the routine is divided by this.
        int waitDivisor = 1;
        // Longest wait for the running desktop's answer to a second start.
        int requestWaitMs = 10000;
        // Longest wait of a first run's last notice for the service's line
        // state (divided by waitDivisor too).
        int lineReportWaitMs = 30000;
    };

    explicit StartRoutine(ServiceLinkHost& serviceLink, QObject* parent = nullptr);
    ~StartRoutine() override;

    void setSeams(Seams seams);

    // mdlMain.Main for the command line (see mdlMain::CommandLine).
    void Main(const QString& commandLine);

    // The routine has decided: the program ends, or goes on with its main
    // window (shown or in the tray).
    bool hasFinished() const { return finished_; }
    bool keepsRunning() const { return keepsRunning_; }
    // A first run still prepares the program behind its window.
    bool isPreparing() const { return preparing_; }
    // The program's exit status once it ends without going on: 1 when "-uia"
    // or a second start found no running desktop to acknowledge it, else 0.
    int exitCode() const { return exitCode_; }

signals:
    // The routine has decided: keepRunning false ends the program.
    void finished(bool keepRunning);
    // A notice of the start (icon 1 information, 2 warning): in the main
    // window's status line once it shows, else in a balloon of the
    // temporary tray icon.
    void balloonShown(const QString& text, long icon);

private:
    void normalStart();
    void unloadApp();
    void askToShow();
    void firstRun();
    void laterStart();
    void switchToService(std::function<void()> then);
    void installService(int waitAfterMs, std::function<void()> then);
    void lastNotices();
    // Ready when the service reports its line open; otherwise what keeps
    // calls from being answered: the line closed, or no service that answers.
    void lastNotice();
    void showMainWindow();
    void refuseSpeechEngine();
    // Runs step after ms (divided by the seams' divisor) unless the start
    // has ended meanwhile or a quit was asked for.
    void next(int ms, std::function<void()> step);
    void quitRequested();
    void showRequested();
    void stopStart();
    void notice(const QString& text, long icon = 1, int shownMs = 1000);
    // The same in a balloon only.
    void balloon(const QString& text, long icon, int shownMs);
    // Settings kept while the disk is full (kept), or written since.
    void keptSettingsNotice(bool kept);
    void end(bool keepRunning);

    ServiceLinkHost& link_;
    Seams seams_;
    QString command_;
    RegistryRoutines Reg;
    std::unique_ptr<svcmgr::SingleInstance> instance_;
    std::unique_ptr<settings::SettingsStore> store_;
    std::unique_ptr<frmSysTray> tray_;
    std::unique_ptr<DesktopRequests> requests_;
    std::unique_ptr<uDi> asker_;
    bool finished_ = false;
    bool keepsRunning_ = false;
    int exitCode_ = 0;
    // The start has steps left (behind the window after a first run's show).
    bool running_ = false;
    bool preparing_ = false;
    // Inside the service's installation: a quit waits for its end.
    bool installing_ = false;
    bool quitAsked_ = false;
    // A second start asked to see the window before it was up.
    bool showAsked_ = false;
};

} // namespace zolt::desktop
