/*
 * Answers lookups on the contacts file and opens the contact card for new or existing contacts.
 * Every lookup goes through first, which hands a test to contacts::findFirst for the program
 * folder and gets back the first matching record with its record number. nameOfFirst keeps only
 * the contact name from that result. EditContact instead reads every record, so it can find the
 * contact again when its number has moved.
 */
#include "desktop/foundation/mdlContactList.h"

#include "common/ContactsFile.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/neighbours/ContactCard.h"

#include <functional>
#include <limits>
#include <vector>

namespace zolt::desktop::mdlContactList {

namespace {

// No match gives an empty optional, which callers turn into "" or -1.
std::optional<contacts::Found> first(const std::function<bool(const ContactRecord&)>& test) {
    return contacts::findFirst(globals().gsAppFolder, test);
}

QString nameOfFirst(const std::function<bool(const ContactRecord&)>& test) {
    const auto found = first(test);
    return found ? found->record.ContactName.text() : QString();
}

} // namespace

bool ContactExists(const QString& contactName) {
    return first([&](const ContactRecord& r) { return r.ContactName.text() == contactName; }).has_value();
}

QString GetContactByNumber(const QString& callerNumber) {
    // A contact saved without a number must not block, or be found by, every
    // other contact and call without one.
    if (callerNumber.isEmpty())
        return QString();
    return nameOfFirst([&](const ContactRecord& r) { return r.CallerNumber.text() == callerNumber; });
}

long GetContactRecord(const QString& contactName, ContactRecord& rec) {
    const auto found = first([&](const ContactRecord& r) { return r.ContactName.text() == contactName; });
    if (!found)
        return -1;
    // rec is written only when a contact is found; on -1 it keeps whatever the caller passed in.
    rec = found->record;
    return found->recordNumber;
}

long FindContactByNumber(const QString& callerName, const QString& callerNumber, ContactRecord& rec) {
    Q_UNUSED(callerName);
    // Same rule as GetContactByNumber: an empty number finds nothing, so -1 is returned and rec
    // stays unchanged.
    if (callerNumber.isEmpty())
        return -1;
    const auto found = first([&](const ContactRecord& r) { return r.CallerNumber.text() == callerNumber; });
    if (!found)
        return -1;
    rec = found->record;
    return found->recordNumber;
}

void DeleteContact(long recordNumber) {
    // contacts::remove takes an int, so numbers below 1 or beyond the int range are dropped here
    // rather than cut down to some other record number.
    if (recordNumber < 1 || recordNumber > std::numeric_limits<int>::max())
        return;
    contacts::remove(globals().gsAppFolder, int(recordNumber));
}

bool PicUsedByOther(const QString& contactName, const QString& picFileName) {
    return first([&](const ContactRecord& r) {
               // Records bearing contactName are skipped, so the contact may keep its own picture;
               // only a differently named contact counts as another user of it.
               return r.ContactName.text() != contactName && r.PicFileName.text() == picFileName;
           })
        .has_value();
}

QString GetContactByGreeting(const QString& greeting) {
    return nameOfFirst([&](const ContactRecord& r) { return r.Greeting.text() == greeting; });
}

QString GetContactBySound(const QString& soundFile) {
    return nameOfFirst([&](const ContactRecord& r) { return r.SoundFile.text() == soundFile; });
}

void EditContact(const QString& contactName, long recordNumber, const QString& callerName,
                 const QString& callerNumber) {
    Q_UNUSED(callerName);
    Q_UNUSED(callerNumber);
    const std::vector<ContactRecord> all = contacts::readAll(globals().gsAppFolder);
    // A number n is still right when it lies between 1 and the record count and that record still
    // bears contactName.
    const auto named = [&](long n) {
        return n >= 1 && n <= long(all.size()) && all[size_t(n - 1)].ContactName.text() == contactName;
    };
    long index = recordNumber;
    if (!named(index)) {
        // The caller's number is stale: edit the contact where it stands now.
        index = -1;
        // Stops at the first record with the name. For example, a contact asked for at record 3
        // after record 1 was deleted now stands at record 2, so named(3) fails and the scan picks
        // 2.
        for (size_t i = 0; i < all.size() && index < 0; ++i) {
            if (named(long(i) + 1))
                index = long(i) + 1;
        }
        if (index < 0)
            return;
    }
    // The card opens on a copy of the record found, with its number counted from 1.
    neighbour<ContactCard>().Open(QStringLiteral("EDIT"), all[size_t(index - 1)], index);
}

void NewContact(const QString& callerName, const QString& callerNumber, const QString& contactName) {
    // Fields left unset hold zero bytes: the card keeps its own boxes for them.
    ContactRecord rec;
    if (!callerName.isEmpty())
        rec.CallerName = callerName;
    if (!callerNumber.isEmpty())
        rec.CallerNumber = callerNumber;
    if (!contactName.isEmpty())
        rec.ContactName = contactName;
    // Record number 0 goes with the "NEW" mode, since the contact has no stored record yet.
    neighbour<ContactCard>().Open(QStringLiteral("NEW"), rec, 0);
}

} // namespace zolt::desktop::mdlContactList
