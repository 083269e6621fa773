#pragma once

#include "common/ContactRecord.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace zolt::contacts {

inline const QString kContactsKey = QStringLiteral("\\Data\\Contactes");

// Native path of the contacts file below appFolder.
std::optional<QString> contactsFilePath(const QString& appFolder);

struct Found {
    int recordNumber = 0; // from 1
    ContactRecord record;
};

// Every contact in file order (record n at index n - 1). A missing file is
// created empty, as every opener of the store does; a file that cannot be
// read holds none. A torn last record is not a contact.
std::vector<ContactRecord> readAll(const QString& appFolder);

// The first contact, in file order, for which test holds.
std::optional<Found> findFirst(const QString& appFolder,
                               const std::function<bool(const ContactRecord&)>& test);

// The writers. Each one locks the file for its work, so a reader never sees
// half a record, and creates a missing file first.

// Adds a contact after the last one (over a torn tail); its record number,
// 0 when it could not be written.
int append(const QString& appFolder, const ContactRecord& record);
// Writes a contact over record n (from 1); false when there is no record n
// or the write failed.
bool rewrite(const QString& appFolder, int n, const ContactRecord& record);
// Removes record n; the later contacts move up by one. The shortened file
// replaces the old one whole (a temporary file renamed over it), so a reader
// sees the file before or after the removal, never halfway. False when there
// is no record n or the file could not be replaced.
bool remove(const QString& appFolder, int n);

} // namespace zolt::contacts
