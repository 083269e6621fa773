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

} // namespace zolt::contacts
