/*
 * Stands in for the main window. It registers itself as the MainWindow neighbour for its lifetime,
 * loads the service window once on first show or hide, and exits the application when that window
 * closes. Flags guard against a second load and a second exit.
 */
#include "desktop/InterimMainWindow.h"

#include "common/ChannelMessage.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/startup/ServiceLinkHost.h"
#include "desktop/startup/frmProc.h"
#include "platform/channel/uDi.h"
#include "platform/settings/RegistryRoutines.h"

#include <QCoreApplication>

namespace zolt::desktop {

InterimMainWindow::InterimMainWindow(ServiceLinkHost& serviceLink) : link_(serviceLink) {
    globals().neighbours.set<MainWindow>(this);
}

InterimMainWindow::~InterimMainWindow() {
    globals().neighbours.set<MainWindow>(nullptr);
}

void InterimMainWindow::load() {
    if (loaded_)
        return;
    loaded_ = true;
    RegistryRoutines reg = appSettings(QStringLiteral("Properties\\TabGeneral"));
    globals().gbServiceMode = reg.text(QStringLiteral("ChkRunAsProc")) == QStringLiteral("1");
    frmProc& window = link_.LoadForm();
    // Closing the service window by any means ends the application through ExitApp.
    QObject::connect(&window, &QDialog::finished, &window, [this] { ExitApp(); });
}

void InterimMainWindow::Show() {
    load();
    if (frmProc* window = link_.form()) {
        window->RefreshServiceButtons();
        window->show();
    }
}

void InterimMainWindow::Hide() {
    load();
}

void InterimMainWindow::ExitApp() {
    // A second call, such as one from the window's finished signal, returns at once.
    if (exiting_)
        return;
    exiting_ = true;
    // A service run as a process ends with the desktop.
    if (!globals().gbServiceMode) {
        if (frmProc* window = link_.form())
            window->udiProc->Send(QStringLiteral("UNLOAD"));
    }
    link_.Unload();
    loaded_ = false;
    QCoreApplication::exit(0);
}

} // namespace zolt::desktop
