/*
 * The do-nothing ContactCard: every member is empty, so Open shows no card and returns at once,
 * and the default refreshes change nothing.
 */
#include "desktop/foundation/neighbours/ContactCard.h"

namespace zolt::desktop {

namespace {

class NothingContactCard final : public ContactCard {
public:
    void Load() override {}
    void Unload() override {}
    void Open(const QString&, const ContactRecord&, long) override {}
    void SetDefaultAnswering() override {}
    void SetDefaultEvents() override {}
    void SetDefaultNotice() override {}
    void ShowContactList() override {}
};

} // namespace

// One shared instance, built on first use.
ContactCard& ContactCard::nothing() {
    static NothingContactCard instance;
    return instance;
}

} // namespace zolt::desktop
