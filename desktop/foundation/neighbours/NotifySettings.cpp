/*
 * The do-nothing NotifySettings: Load, Unload and every Show are empty, so no dialog loads or
 * opens. nothing() hands out one shared instance.
 */
#include "desktop/foundation/neighbours/NotifySettings.h"

namespace zolt::desktop {

namespace {

class NothingNotifySettings final : public NotifySettings {
public:
    void Load() override {}
    void Unload() override {}
    void ShowEvents() override {}
    void ShowForward() override {}
    void ShowForwardSendingMail() override {}
    void ShowAccess(int) override {}
    void ShowMailDetails() override {}
    void ShowSmtp() override {}
};

} // namespace

NotifySettings& NotifySettings::nothing() {
    static NothingNotifySettings instance;
    return instance;
}

} // namespace zolt::desktop
