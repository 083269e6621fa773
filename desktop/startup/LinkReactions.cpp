/*
 * Provides a LinkReactions whose overrides are all empty and ignore their arguments.
 * LinkReactions::nothing() returns it, so the service link can dispatch line events and window
 * requests without testing for a missing reactions object.
 */
#include "desktop/startup/LinkReactions.h"

namespace zolt::desktop {

namespace {

// Holds no state, so one instance serves every caller.
class NothingLinkReactions final : public LinkReactions {
public:
    void HandleTapiDialing() override {}
    void HandleTapiConnected(long) override {}
    void HandleTapiDisconnected(long) override {}
    void HandlePlayGreet(long) override {}
    void HandlePlayLegalGreet(long) override {}
    void HandleRecMessage(long) override {}
    void HandleRecCall(long) override {}
    void HandleLineStatus(long, short, bool) override {}
    void HandleLineClosedAgainstChoice(long) override {}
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
    void UnloadMessenger() override {}
    void UnloadWindows() override {}
};

} // namespace

// The function-local static is built on the first call, thread-safely under C++11 rules, and lives
// until program exit. Every caller shares the returned reference; ServiceLinkHost, for example,
// uses it while no reactions are set.
LinkReactions& LinkReactions::nothing() {
    static NothingLinkReactions instance;
    return instance;
}

} // namespace zolt::desktop
