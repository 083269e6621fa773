#pragma once

#include "common/ContactRecord.h"

#include <QString>

namespace zolt::desktop {

// The desktop's operations on the contacts file "\Data\Contactes". Each one
// reads the file afresh (nothing is cached) and compares the stored fields
// trimmed of blanks, exactly, letter case counting. A file that cannot be
// read gives the not-found result. An empty caller number is nobody's: it is
// never a duplicate and never finds a contact.
namespace mdlContactList {

// True when a contact of that name exists.
bool ContactExists(const QString& contactName);
// The name of the first contact with that caller number; "" when none.
QString GetContactByNumber(const QString& callerNumber);
// The record number (from 1) of the first contact of that name, with its
// record copied into rec; -1 (rec untouched) when none.
long GetContactRecord(const QString& contactName, ContactRecord& rec);
// As GetContactRecord, by caller number; the caller name plays no part.
long FindContactByNumber(const QString& callerName, const QString& callerNumber, ContactRecord& rec);
// Removes record n; later contacts move up by one. No record n: no change.
void DeleteContact(long recordNumber);
// True when a contact other than contactName has that picture file name.
bool PicUsedByOther(const QString& contactName, const QString& picFileName);
// The name of the first contact answering with that greeting (name without
// ".wav"), or playing that sound (name with its extension); "" when none.
QString GetContactByGreeting(const QString& greeting);
QString GetContactBySound(const QString& soundFile);

// Opens the contact card on the contact of that name, kept at record
// recordNumber, and returns when the card closes. The card is not opened
// when no contact has that name; when the contact is no longer at
// recordNumber, the card edits it where it is now, so that its OK never
// writes over another contact. callerName and callerNumber play no part: the
// card shows the record.
void EditContact(const QString& contactName, long recordNumber, const QString& callerName,
                 const QString& callerNumber);
// Opens the contact card for a new contact, with the given texts that are
// not empty in their boxes, and returns when the card closes.
void NewContact(const QString& callerName, const QString& callerNumber, const QString& contactName);

} // namespace mdlContactList

} // namespace zolt::desktop
