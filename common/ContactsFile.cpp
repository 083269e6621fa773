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

namespace {

// The whole file in one read: a contacts file is small, and the desktop
// cannot change it halfway through a scan.
QByteArray readContactBytes(const QString& appFolder) {
    const auto path = contactsFilePath(appFolder);
    if (!path)
        return {};
    using records::LockedFile;
    const auto file = LockedFile::open(*path, LockedFile::Open::Create, LockedFile::Lock::Shared);
    if (!file)
        return {};
    return records::readRecords(*file, ContactRecord::kSize).value_or(QByteArray());
}

std::optional<ContactRecord> decodeAt(const QByteArray& bytes, int n) {
    return ContactRecord::decode(QByteArrayView(bytes)
                                     .sliced(qsizetype(n - 1) * ContactRecord::kSize, ContactRecord::kSize)
                                     .toByteArray());
}

} // namespace

std::optional<Found> findFirst(const QString& appFolder,
                               const std::function<bool(const ContactRecord&)>& test) {
    const QByteArray bytes = readContactBytes(appFolder);
    const int count = int(bytes.size() / ContactRecord::kSize);
    for (int n = 1; n <= count; ++n) {
        const auto record = decodeAt(bytes, n);
        if (record && test(*record))
            return Found{n, *record};
    }
    return std::nullopt;
}

std::vector<ContactRecord> readAll(const QString& appFolder) {
    const QByteArray bytes = readContactBytes(appFolder);
    const int count = int(bytes.size() / ContactRecord::kSize);
    std::vector<ContactRecord> all;
    all.reserve(size_t(count));
    for (int n = 1; n <= count; ++n)
        all.push_back(decodeAt(bytes, n).value_or(ContactRecord()));
    return all;
}

} // namespace zolt::contacts
