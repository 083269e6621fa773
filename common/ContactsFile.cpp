#include "common/ContactsFile.h"

#include "common/FolderKeys.h"
#include "common/RecordFile.h"

namespace zolt::contacts {

std::optional<QString> contactsFilePath(const QString& appFolder) {
    const auto path = nativePath(appFolder, kContactsKey);
    if (!path || !staysInside(appFolder, *path))
        return std::nullopt;
    return path;
}

std::optional<Found> findFirst(const QString& appFolder,
                               const std::function<bool(const ContactRecord&)>& test) {
    const auto path = contactsFilePath(appFolder);
    if (!path)
        return std::nullopt;
    using records::LockedFile;
    const auto file = LockedFile::open(*path, LockedFile::Open::Create, LockedFile::Lock::Shared);
    if (!file)
        return std::nullopt;
    // One read for the whole file: a contacts file is small, and the desktop
    // cannot change it halfway through the scan.
    const auto bytes = records::readRecords(*file, ContactRecord::kSize);
    if (!bytes)
        return std::nullopt;
    const int count = int(bytes->size() / ContactRecord::kSize);
    for (int n = 1; n <= count; ++n) {
        const auto record =
            ContactRecord::decode(bytes->mid(qsizetype(n - 1) * ContactRecord::kSize, ContactRecord::kSize));
        if (record && test(*record))
            return Found{n, *record};
    }
    return std::nullopt;
}

} // namespace zolt::contacts
