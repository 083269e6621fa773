#pragma once

#include "desktop/foundation/neighbours/ContactCard.h"

#include <QPointer>

class QWidget;

namespace zolt::desktop {

class frmContact;

// The contact card and the contacts list as the other subsystems reach them.
// The card is made once (Load, or the first opening) and lives until Unload
// or the end of this object; the list is made at each opening.
class ContactCardImpl : public ContactCard {
public:
    ContactCardImpl();
    ~ContactCardImpl() override;
    ContactCardImpl(const ContactCardImpl&) = delete;
    ContactCardImpl& operator=(const ContactCardImpl&) = delete;

    void Load() override;
    void Unload() override;
    void Open(const QString& newOrEdit, const ContactRecord& record, long contactListIndex) override;
    void SetDefaultAnswering() override;
    void SetDefaultEvents() override;
    void SetDefaultNotice() override;
    void ShowContactList() override;

    // The loaded card, nullptr when none.
    frmContact* Card() const;

private:
    QPointer<frmContact> card_;
};

} // namespace zolt::desktop
