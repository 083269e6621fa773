/*
 * Opens the notification settings dialogs modally over the main window. The call-events dialog is
 * held in a guarded pointer: it is made on the first Load or ShowEvents and reused, and its own
 * done handler resets it between showings. Every other dialog is a stack object made and destroyed
 * in each call.
 */
#include "desktop/notify/NotifySettingsImpl.h"

#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/controlpack/TrellisTabControl.h"
#include "desktop/foundation/controlpack/TrellisTreeView.h"
#include "desktop/foundation/neighbours/MainWindow.h"
#include "desktop/notify/NotifyControls.h"
#include "desktop/notify/frmAccess.h"
#include "desktop/notify/frmEvents.h"
#include "desktop/notify/frmForward.h"
#include "desktop/notify/frmMailDetails.h"
#include "desktop/notify/frmSmtp.h"

#include <QCheckBox>

namespace zolt::desktop {

NotifySettingsImpl::NotifySettingsImpl() = default;

frmEvents* NotifySettingsImpl::events() const {
    return events_;
}

NotifySettingsImpl::~NotifySettingsImpl() {
    // The guarded pointer turns null by itself once the dialog is deleted, so when nothing is
    // loaded this deletes a null pointer, which delete ignores.
    delete events_.data();
}

void NotifySettingsImpl::Load() {
    if (!events_)
        events_ = new frmEvents(mainWindowWidget());
}

void NotifySettingsImpl::Unload() {
    if (!events_)
        return;
    // Raising gbExiting makes frmEvents accept the close instead of turning it into a cancel, and
    // keeps its done from rereading the settings. The old value is restored afterwards, so an
    // ordinary unload does not leave the program marked as exiting.
    const bool exiting = globals().gbExiting;
    globals().gbExiting = true;
    events_->close();
    delete events_.data();
    globals().gbExiting = exiting;
}

void NotifySettingsImpl::ShowEvents() {
    Load();
    // Tabs count from 1, so each opening starts on the incoming-call page.
    events_->TabControl1->SelectTab(1);
    notify::runModal(*events_);
}

void NotifySettingsImpl::ShowForward() {
    frmForward dialog(mainWindowWidget());
    notify::runModal(dialog);
}

void NotifySettingsImpl::ShowForwardSendingMail() {
    frmForward dialog(mainWindowWidget());
    dialog.SendToMail();
    notify::runModal(dialog);
}

void NotifySettingsImpl::ShowAccess(int tab) {
    frmAccess dialog(mainWindowWidget());
    // Tab 2 is the internet page; any other value, 0 included, shows the phone page.
    dialog.TabControl1->SelectTab(tab == 2 ? 2 : 1);
    notify::runModal(dialog);
}

void NotifySettingsImpl::ShowMailDetails() {
    frmMailDetails dialog(mainWindowWidget());
    notify::runModal(dialog);
}

void NotifySettingsImpl::ShowSmtp() {
    frmSmtp dialog(mainWindowWidget());
    notify::runModal(dialog);
}

} // namespace zolt::desktop
