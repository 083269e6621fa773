#pragma once

#include "platform/settings/RegistryRoutines.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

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
// normal start: title and version, one instance per installation, the text
// table, the first-run defaults, the speech engine check, the service's
// installation when the settings ask for service mode, and the main window
// shown (or loaded hidden for "-st"). Its waits are timers; finished tells
// how it ended. The object holds the instance lock, the settings store it
// opened and, from the moment it holds the lock, the listener for the
// requests of other zoltdesk processes, so it lives as long as the program.
// A request to quit that comes during the start ends it at its next safe
// point (never inside the service's installation).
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
    };

    explicit StartRoutine(ServiceLinkHost& serviceLink, QObject* parent = nullptr);
    ~StartRoutine() override;

    void setSeams(Seams seams);

    // mdlMain.Main for the command line (see mdlMain::CommandLine).
    void Main(const QString& commandLine);

    bool hasFinished() const { return finished_; }
    // The program goes on with its main window (shown or in the tray).
    bool keepsRunning() const { return keepsRunning_; }
    // The program's exit status once it ends without going on: 1 when "-uia"
    // found no running desktop to acknowledge it, else 0.
    int exitCode() const { return exitCode_; }

signals:
    // The routine is done: keepRunning false ends the program.
    void finished(bool keepRunning);
    // A balloon of the temporary tray icon (icon 1 information, 2 warning).
    void balloonShown(const QString& text, long icon);

private:
    void normalStart();
    void unloadApp();
    // Runs step after ms (divided by the seams' divisor) unless the start
    // has ended meanwhile or a quit was asked for.
    void next(int ms, std::function<void()> step);
    void quitRequested();
    void stopStart();
    void firstRun();
    void firstRunSpeech();
    void firstRunTimes();
    void laterStart();
    void installService(int waitAfterMs, std::function<void()> then);
    void showMainWindow();
    void refuseSpeechEngine();
    void balloon(const QString& text, long icon = 1);
    void end(bool keepRunning);

    ServiceLinkHost& link_;
    Seams seams_;
    QString command_;
    RegistryRoutines Reg;
    std::unique_ptr<svcmgr::SingleInstance> instance_;
    std::unique_ptr<settings::SettingsStore> store_;
    std::unique_ptr<frmSysTray> tray_;
    std::unique_ptr<DesktopRequests> requests_;
    bool finished_ = false;
    bool keepsRunning_ = false;
    int exitCode_ = 0;
    // Inside the service's installation: a quit waits for its end.
    bool installing_ = false;
    bool quitAsked_ = false;
};

} // namespace zolt::desktop
