// The reactions' life, their windows and the line-mode command.

#include "desktop/startup/CallReactions.h"

#include "common/ChannelMessage.h"
#include "common/SettingNames.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/controlpack/TrellisStatusBar.h"
#include "desktop/foundation/neighbours/MainWindow.h"
#include "desktop/startup/ContactPicture.h"
#include "desktop/startup/ServiceLinkHost.h"
#include "desktop/startup/frmDialer.h"
#include "desktop/startup/frmLineDisplay.h"
#include "desktop/startup/frmMAPI.h"
#include "desktop/startup/frmMessenger.h"
#include "desktop/startup/frmProc.h"
#include "platform/channel/uDi.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTimer>

namespace zolt::desktop {

CallReactions::CallReactions(ServiceLinkHost& host) : host_(host) {
    tmrAfterCall_ = new QTimer(this);
    tmrAfterCall_->setSingleShot(true);
    tmrAfterCall_->setInterval(3000);
    connect(tmrAfterCall_, &QTimer::timeout, this, [this] {
        if (frmProc* f = form())
            f->tmrHello->start();
    });
    host_.setReactions(this);
}

CallReactions::~CallReactions() {
    // Unregistered first, so that no report reaches this object while its windows are torn down.
    host_.setReactions(nullptr);
    UnloadWindows();
    // Once the dialler is gone, the QPointer data() is null and deleting null does nothing.
    delete dialer_.data();
    // Windows still waiting on deleteLater are deleted here directly; deleteLater needs another
    // pass of the event loop before it takes effect.
    for (const QPointer<QWidget>& window : leaving_)
        delete window.data();
}

// A window going away from one of its own handlers is deleted afterwards.
template <class Window> void CallReactions::unloadLater(QPointer<Window>& window) {
    // The pointer is cleared before hiding, so the accessors already report the window as not
    // loaded while its own handler finishes. deleteLater waits until that handler returns. Entries
    // whose windows are already deleted read as null and are pruned, so leaving_ does not keep
    // growing.
    if (Window* leaving = window.data()) {
        window.clear();
        leaving->hide();
        leaving->deleteLater();
        leaving_.removeAll(nullptr);
        leaving_.append(leaving);
    }
}

frmProc* CallReactions::form() const {
    return host_.form();
}

frmDialer* CallReactions::dialer() const {
    return dialer_;
}

frmLineDisplay* CallReactions::lineDisplay() const {
    return lineDisplay_;
}

frmMessenger* CallReactions::messenger() const {
    return messenger_;
}

frmMAPI* CallReactions::mailRelay() const {
    return mailRelay_.get();
}

void CallReactions::setAfterCallWaitMs(int ms) {
    tmrAfterCall_->setInterval(ms);
}

void CallReactions::setMailProgram(const QString& program) {
    mailProgram_ = program;
}

frmLineDisplay& CallReactions::LoadLineDisplay() {
    if (!lineDisplay_) {
        lineDisplay_ = new frmLineDisplay(host_);
        frmLineDisplay* window = lineDisplay_;
        // The lambda checks that the signalling window is still the loaded one, so a late unloaded
        // signal from an old controller cannot unload a newer one. Using this as the context drops
        // the connection when CallReactions is destroyed.
        connect(window, &frmLineDisplay::unloaded, this, [this, window] {
            if (lineDisplay_ == window)
                unloadLater(lineDisplay_);
        });
    }
    return *lineDisplay_;
}

frmMessenger& CallReactions::LoadMessenger() {
    if (!messenger_) {
        messenger_ = new frmMessenger();
        frmMessenger* window = messenger_;
        connect(window, &frmMessenger::unloaded, this, [this, window] {
            if (messenger_ == window)
                unloadLater(messenger_);
        });
    }
    return *messenger_;
}

frmDialer& CallReactions::LoadDialer() {
    // The dialler is parented to whichever window is active at its first load. It has no unloaded
    // hook; ShowDialer unloads it after its modal run.
    if (!dialer_)
        dialer_ = new frmDialer(host_, QApplication::activeWindow());
    return *dialer_;
}

void CallReactions::ShowDialer(const QString& number) {
    frmDialer& window = LoadDialer();
    // An empty number keeps whatever number the dialler already holds.
    if (!number.isEmpty())
        window.SetNumber(number);
    // Already open: it takes the number and comes forward.
    if (window.isVisible()) {
        window.raise();
        window.activateWindow();
        return;
    }
    // exec runs a nested event loop. A second ShowDialer meanwhile finds the window visible and
    // only raises it, so the unload below runs once, when the first exec returns.
    window.exec();
    // Closing the dialler unloads it; the call it placed goes on.
    unloadLater(dialer_);
}

void CallReactions::ShowLineDisplay() {
    frmLineDisplay& window = LoadLineDisplay();
    window.show();
    window.raise();
}

void CallReactions::UnloadLineDisplay() {
    if (lineDisplay_)
        lineDisplay_->close();
}

void CallReactions::ShowMessenger(const MessengerOptions& options) {
    frmMessenger& popup = LoadMessenger();
    // The options are copied in before Display, so the pop-up opens with this call's title, fields
    // and animation settings. An empty picture path or a failed load keeps the picture the pop-up
    // already had.
    popup.bTest = options.bTest;
    popup.bAnimate = options.bAnimate;
    popup.bClose = options.bClose;
    popup.lAnimateFaster = options.lAnimateFaster;
    popup.lCloseAfter = options.lCloseAfter;
    popup.lblTitle->setText(options.lblTitle);
    popup.lblCallerName->setText(options.lblCallerName);
    popup.lblCallerNumber->setText(options.lblCallerNumber);
    popup.lblContact->setText(options.lblContact);
    popup.Display();
    if (!options.contactPicture.isEmpty()) {
        if (const auto picture = loadContactPicture(options.contactPicture))
            popup.setContactPicture(*picture);
    }
}

void CallReactions::UnloadMessenger() {
    if (!messenger_)
        return;
    frmMessenger* window = messenger_;
    // Cleared before closing, so messenger() is null to anything that runs during the close.
    messenger_ = nullptr;
    window->hide();
    window->close();
    window->deleteLater();
}

void CallReactions::UnloadWindows() {
    // reject ends a running modal exec, after which ShowDialer unloads the dialler. The mail relay
    // is destroyed at once, so the next LoadMailRelay builds it with the current mail program.
    if (dialer_)
        dialer_->reject();
    UnloadLineDisplay();
    if (messenger_)
        messenger_->close();
    mailRelay_.reset();
}

void CallReactions::LoadMailRelay() {
    // Built once; a later setMailProgram reaches the relay only after UnloadWindows has destroyed
    // it.
    if (!mailRelay_)
        mailRelay_ = std::make_unique<frmMAPI>(mailProgram_);
}

void CallReactions::SendByQ(const QString& recipient, const QString& subject, const QString& content,
                            const QString& filePath) {
    LoadMailRelay();
    // The relay is loaded on demand, so callers need no earlier LoadMailRelay.
    mailRelay_->SendByQ(recipient, subject, content, filePath);
}

void CallReactions::SetLineMode(int nMode, const QString& sTimeOn, const QString& sTimeOff) {
    frmProc* f = form();
    // With no form, or no connection on the line-command channel, the request returns with nothing
    // shown, sent or stored.
    if (!f || !f->udiOut->Connect(kChannelLineCommand))
        return;
    if (TrellisStatusBar* bar = neighbour<MainWindow>().trlStatusBar1(); bar && bar->PanelCount() >= 6)
        bar->setPanelText(6, gsTextTable(813));
    QString message;
    // Mode 0 sends the on command and 1 the off command. Mode 2 sends the auto command with
    // sTimeOn, then sTimeOff, as its fields. Any other mode returns without sending or storing.
    switch (nMode) {
    case 0:
        message = channel::command::kOn;
        break;
    case 1:
        message = channel::command::kOff;
        break;
    case 2:
        message = buildMessage(kChannelLineCommand, channel::command::kAuto, {sTimeOn, sTimeOff});
        break;
    default:
        return;
    }
    // A call on the line: the request is dropped, not queued.
    if (f->sCallStatus != QStringLiteral("NOTHING"))
        return;
    if (!f->udiOut->Connect(kChannelLineCommand))
        return;
    f->udiOut->Send(message);
    // The owner's choice, stored as it goes: the line's own reports store
    // nothing, so a full disk refuses only what the owner chose.
    RegistryRoutines reg = appSettings(settings::TabLineStat::key);
    reg.SetRegistryValue(settings::TabLineStat::cmbLineStat, QString::number(nMode));
}

} // namespace zolt::desktop
