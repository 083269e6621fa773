#pragma once

namespace zolt::desktop {

// The notification, forwarding and remote-access dialogs (frmEvents,
// frmForward, frmAccess, frmMailDetails, frmSmtp) as the main window uses them.
class NotifySettings {
public:
    // Answers as dialogs that are not loaded: nothing happens.
    static NotifySettings& nothing();
    virtual ~NotifySettings() = default;

    // Loads frmEvents hidden (the main window's load).
    virtual void Load() = 0;
    // Unloads the dialogs for good (the main window's exit, gbExiting set).
    virtual void Unload() = 0;
    // Each shown modal; frmEvents and frmAccess on tab 1, or 2 for the web page.
    virtual void ShowEvents() = 0;
    virtual void ShowForward() = 0;
    // frmForward with its box chkSendToMail ticked, shown modal, so the owner
    // completes what mail forwarding lacks; its OK stores the switch.
    virtual void ShowForwardSendingMail() = 0;
    virtual void ShowAccess(int tab) = 0;
    virtual void ShowMailDetails() = 0;
    virtual void ShowSmtp() = 0;
};

} // namespace zolt::desktop
