/*
 * Reads and changes the contacts store, a flat file of fixed-size contact records below the
 * installation folder that are numbered from 1. Every entry point first turns the folder into the
 * file path and refuses a path that leads outside the folder. Readers take a shared lock, while
 * rewrite and append take an exclusive one, and removal replaces the whole file through
 * records::updateTextFile.
 */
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
    // Only whole records count: a 3600-byte file gives two contacts (3588 bytes), and its last 12
    // bytes are left out.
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

namespace {

std::optional<records::LockedFile> openForWriting(const QString& appFolder) {
    const auto path = contactsFilePath(appFolder);
    if (!path)
        return std::nullopt;
    using records::LockedFile;
    return LockedFile::open(*path, LockedFile::Open::Create, LockedFile::Lock::Exclusive);
}

} // namespace

int append(const QString& appFolder, const ContactRecord& record) {
    const auto file = openForWriting(appFolder);
    if (!file)
        return 0;
    return records::appendRecord(*file, ContactRecord::kSize, record.encode());
}

bool rewrite(const QString& appFolder, int n, const ContactRecord& record) {
    const auto file = openForWriting(appFolder);
    // The count is taken with the exclusive lock held, so no other writer can shorten the file
    // between this check and the write.
    if (!file || n < 1 || n > records::recordCount(*file, ContactRecord::kSize))
        return false;
    return records::writeRecord(*file, ContactRecord::kSize, n, record.encode());
}

bool remove(const QString& appFolder, int n) {
    const auto path = contactsFilePath(appFolder);
    // This is an early check; the count is checked again inside the update against the bytes
    // actually being replaced.
    if (!path || n < 1 || n > int(readAll(appFolder).size()))
        return false;
    bool removed = false;
    const bool replaced = records::updateTextFile(*path, [&](const QByteArray& current) {
        const int count = records::recordCount(current.size(), ContactRecord::kSize);
        if (n > count)
            return current;
        removed = true;
        // For n = 2, at is 1794, and the result keeps bytes 0..1793 and everything from 3588 up to
        // the end of the last whole record.
        const qsizetype at = qsizetype(n - 1) * ContactRecord::kSize;
        const qsizetype whole = qsizetype(count) * ContactRecord::kSize;
        // The records after n move up; a torn tail goes with the rewrite.
        return current.left(at) + current.mid(at + ContactRecord::kSize, whole - at - ContactRecord::kSize);
    });
    // removed stays false when the file had fewer than n records by the time it was replaced, so
    // an unchanged copy does not count as a removal.
    return replaced && removed;
}

} // namespace zolt::contacts
