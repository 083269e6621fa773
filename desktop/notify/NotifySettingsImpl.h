#pragma once

#include "desktop/foundation/neighbours/NotifySettings.h"

#include <QPointer>

namespace zolt::desktop {

class frmEvents;

// The notification, forwarding and remote-access dialogs as the main window
// reaches them. The call-events dialog is loaded hidden once and kept until
// Unload; the others are made for each showing. The program registers one
// instance while it runs: globals().neighbours.set<NotifySettings>(&impl).
class NotifySettingsImpl : public NotifySettings {
public:
    NotifySettingsImpl();
    ~NotifySettingsImpl() override;
    NotifySettingsImpl(const NotifySettingsImpl&) = delete;
    NotifySettingsImpl& operator=(const NotifySettingsImpl&) = delete;

    void Load() override;
    void Unload() override;
    void ShowEvents() override;
    void ShowForward() override;
    void ShowForwardSendingMail() override;
    void ShowAccess(int tab) override;
    void ShowMailDetails() override;
    void ShowSmtp() override;

    // The loaded call-events dialog, nullptr when not loaded.
    frmEvents* events() const;

private:
    QPointer<frmEvents> events_;
};

} // namespace zolt::desktop
