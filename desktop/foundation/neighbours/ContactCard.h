#pragma once

#include "common/ContactRecord.h"

#include <QString>

namespace zolt::desktop {

// The contact card frmContact as the other desktop subsystems use it: the
// long-lived hidden dialog that the contacts store opens and the settings
// dialogs refresh.
class ContactCard {
public:
    // Answers as a card that is not loaded: nothing opens, nothing changes.
    static ContactCard& nothing();
    virtual ~ContactCard() = default;

    // Loads the card hidden (the main window does it at start).
    virtual void Load() = 0;
    // Unloads it for good (the main window's exit, gbExiting set).
    virtual void Unload() = 0;

    // Loads the card when needed, shows record on it and runs it modal; the
    // call returns when the card closes. newOrEdit is "NEW" (OK appends) or
    // "EDIT" (OK rewrites record contactListIndex; the uniqueness checks let
    // pass the name and number the card was opened with). A "NEW" card shows
    // the fields record carries (a caller's name and number) and the defaults.
    virtual void Open(const QString& newOrEdit, const ContactRecord& record, long contactListIndex) = 0;

    // Refresh the card's default controls from the saved defaults without
    // showing it: answering (rings, greeting, take a message), incoming-call
    // events, and forwarding.
    virtual void SetDefaultAnswering() = 0;
    virtual void SetDefaultEvents() = 0;
    virtual void SetDefaultNotice() = 0;
    // The contacts list frmContactList, loaded afresh and run modal (the main
    // window's toolbar button and its "Contacts" and "srContacts" menu keys).
    virtual void ShowContactList() = 0;
};

} // namespace zolt::desktop
