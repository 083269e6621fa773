#pragma once

#include "calldata/CallOptions.h"
#include "common/ContactRecord.h"
#include "platform/settings/RegistryRoutines.h"

#include <QHash>
#include <QString>

#include <utility>

namespace zolt::mdlContacts {

// The service's lookups in "\Data\Contactes" below the installation folder.
// The file is read afresh for every lookup; the service never writes it.
// Stored fields are trimmed of blanks, arguments compared as given.

// The first contact whose caller number equals callerNumber (callerName plays
// no part): its rules go into options, its record into rec, and its record
// number comes back as text. "-1" without a match, with options unchanged.
// An empty number never matches. settings is the hub's settings object,
// read when the contact keeps the default incoming-call events.
QString FindContact(const QString& callerName, const QString& callerNumber, calldata::CallOptions& options,
                    ContactRecord& rec, RegistryRoutines settings = appSettings());

// Applies the answering, events and actions fields of rec to options. A field
// that does not convert (a zero-filled one) leaves its option as it was.
void SetContactOptions(calldata::CallOptions& options, const ContactRecord& rec,
                       RegistryRoutines settings = appSettings());

// The contact name of the first contact whose caller name and caller number
// both equal the call's; empty when none, and always for an empty number.
QString GetContactName(const QString& callerName, const QString& callerNumber);

// GetContactName for many calls: the contacts file is read once, when the
// snapshot is taken.
class ContactNames {
public:
    static ContactNames load();
    QString name(const QString& callerName, const QString& callerNumber) const;

private:
    QHash<std::pair<QString, QString>, QString> byCaller_; // the first contact of each name and number
};

} // namespace zolt::mdlContacts
