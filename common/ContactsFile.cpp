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

std::vector<ContactRecord> readAll(const QString& appFolder) {
    const auto path = contactsFilePath(appFolder);
    if (!path)
        return {};
    using records::LockedFile;
    const auto file = LockedFile::open(*path, LockedFile::Open::Create, LockedFile::Lock::Shared);
    if (!file)
        return {};
    // One read for the whole file: a contacts file is small, and the desktop
    // cannot change it halfway through a scan.
    const QByteArray bytes = records::readRecords(*file, ContactRecord::kSize).value_or(QByteArray());
    std::vector<ContactRecord> all;
    for (qsizetype at = 0; at + ContactRecord::kSize <= bytes.size(); at += ContactRecord::kSize)
        all.push_back(*ContactRecord::decode(bytes.sliced(at, ContactRecord::kSize)));
    return all;
}

std::optional<Found> findFirst(const QString& appFolder,
                               const std::function<bool(const ContactRecord&)>& test) {
    const std::vector<ContactRecord> all = readAll(appFolder);
    for (size_t i = 0; i < all.size(); ++i) {
        if (test(all[i]))
            return Found{int(i) + 1, all[i]};
    }
    return std::nullopt;
}

} // namespace zolt::contacts
