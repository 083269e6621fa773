#include "common/SoundBackendExit.h"
#include "desktop/calls/CallViewsImpl.h"
#include "desktop/contacts/ContactCardImpl.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/DesktopLook.h"
#include "desktop/mainwindow/frmMain.h"
#include "desktop/notify/NotifySettingsImpl.h"
#include "desktop/settings/AnsweringSettingsImpl.h"
#include "desktop/startup/CallReactions.h"
#include "desktop/startup/ServiceLinkHost.h"
#include "desktop/startup/mdlMain.h"
#include "platform/svcmgr/SignalWatcher.h"

#include <QApplication>
#include <QScopeGuard>

using namespace zolt::desktop;

namespace {

int run(int argc, char** argv) {
    QApplication app(argc, argv);
    installDesktopLook(app);
    DesktopGlobals globals;
    ScopedGlobals installed(globals);

    // The call store and its views, for as long as any window may use them.
    CallViewsImpl callViews;
    globals.neighbours.set<CallViews>(&callViews);
    const auto forgetCallViews = qScopeGuard([&] { globals.neighbours.set<CallViews>(nullptr); });

    // The contact card and the contacts list.
    ContactCardImpl contactCard;
    globals.neighbours.set<ContactCard>(&contactCard);
    const auto forgetContactCard = qScopeGuard([&] { globals.neighbours.set<ContactCard>(nullptr); });

    // The notification, forwarding and remote-access dialogs.
    NotifySettingsImpl notifySettings;
    globals.neighbours.set<NotifySettings>(&notifySettings);
    const auto forgetNotifySettings = qScopeGuard([&] { globals.neighbours.set<NotifySettings>(nullptr); });
    // The settings dialogs, loaded by the main window and kept until exit.
    AnsweringSettingsImpl answeringSettings;
    globals.neighbours.set<AnsweringSettings>(&answeringSettings);
    const auto forgetAnsweringSettings =
        qScopeGuard([&] { globals.neighbours.set<AnsweringSettings>(nullptr); });

    ServiceLinkHost serviceLink;
    CallReactions reactions(serviceLink);
    // Registers itself as the main window the start routine shows; its exit
    // ends the program.
    frmMain mainWindow;
    QObject::connect(&mainWindow, &frmMain::unloaded, &app, [] { QCoreApplication::exit(0); });

    // A terminal's Ctrl-C or a logout ends the program as its exit command does.
    zolt::svcmgr::SignalWatcher stopSignals;
    // The exit may wait for modal windows to close; its end ends the program.
    QObject::connect(&stopSignals, &zolt::svcmgr::SignalWatcher::terminateRequested, &app, [] {
        if (neighbour<MainWindow>().IsLoaded())
            neighbour<MainWindow>().ExitApp();
        else
            QCoreApplication::exit(0);
    });

    StartRoutine start(serviceLink);
    QObject::connect(&start, &StartRoutine::finished, &app, [&start](bool keepRunning) {
        if (!keepRunning)
            QCoreApplication::exit(start.exitCode());
    });
    start.Main(mdlMain::CommandLine(QCoreApplication::arguments()));
    if (start.hasFinished() && !start.keepsRunning())
        return start.exitCode();
    return QApplication::exec();
}

} // namespace

int main(int argc, char** argv) {
    const int result = run(argc, argv);
    zolt::letSoundRepliesLand();
    return result;
}
