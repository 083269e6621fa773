#pragma once

#include "desktop/startup/LinkReactions.h"

namespace zolt::desktop {

// Until the reactions to calls are part of the program: the line status the
// service reports reaches the shared line state, the main window's line
// button and standard output; every other reaction does nothing.
class InterimLinkReactions final : public LinkReactions {
public:
    void HandleTapiDialing() override {}
    void HandleTapiConnected(long) override {}
    void HandleTapiDisconnected(long) override {}
    void HandlePlayGreet(long) override {}
    void HandlePlayLegalGreet(long) override {}
    void HandleRecMessage(long) override {}
    void HandleRecCall(long) override {}
    void HandleLineStatus(long line, short state, bool autoMode) override;
    void HandleMonitorDigit(long, const QString&) override {}
    void HandleTapiCallerID(long, const QString&, const QString&, const QString&, const QString&,
                            const QString&, const QString&, const QString&) override {}
    void HandleCommCallerID(long, const QString&, const QString&, const QString&, const QString&,
                            const QString&, const QString&, const QString&) override {}
    void HandleTapiIncoming(long) override {}
    void HandleCommIncoming(long) override {}
    void HandleTapiRing(long, qint32) override {}
    void HandleTapiIdle(long) override {}
    void HandleCommIdle(long) override {}
    void SetLineMode(int, const QString&, const QString&) override {}
    void LoadMailRelay() override {}
    void SendByQ(const QString&, const QString&, const QString&, const QString&) override {}
    void ShowDialer(const QString&) override {}
    void ShowLineDisplay() override {}
    void UnloadLineDisplay() override {}
    void ShowMessenger(const MessengerOptions&) override {}
    void UnloadWindows() override {}
};

} // namespace zolt::desktop
