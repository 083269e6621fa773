/*
 * Stores kept settings writes in a file of fixed size kSize that prepare creates ahead of time, so
 * later writes only overwrite bytes in place. The file starts with a 12-byte header: four magic
 * bytes, then the payload length and an fnv1a hash of the payload, both little-endian. A
 * QDataStream payload follows. write builds the file with payloadOf and syncedWrite, and parse
 * checks the magic, length and hash before reading entries back. Every read and write goes through
 * openOwn, and Lock makes cooperating programs take turns by locking the file's folder.
 */
#include "platform/settings/KeptChoicesFile.h"

#include "common/UniqueFd.h"
#include "common/WriteInPlace.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>
#include <QtEndian>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace zolt::settings {

namespace {

constexpr char kMagic[4] = {'Z', 'K', 'C', '1'};
// Magic, payload length and its check.
constexpr qsizetype kHeader = KeptChoicesFile::kHeadSize;

// Any byte of a partly written payload that differs changes the hash, so parse rejects it.
quint32 fnv1a(const QByteArray& bytes) {
    quint32 hash = 2166136261u;
    for (const char c : bytes) {
        hash ^= quint8(c);
        hash *= 16777619u;
    }
    return hash;
}

// Two writes name the same value when the hive matches and the path and name match ignoring case,
// so "Software\X" and "software\x" count as one value.
bool sameValue(const KeptWrite& a, const KeptWrite& b) {
    return a.hive == b.hive && a.path.compare(b.path, Qt::CaseInsensitive) == 0 &&
           a.name.compare(b.name, Qt::CaseInsensitive) == 0;
}

// The field order and the stream version must match what parse reads, field for field.
QByteArray payloadOf(const std::vector<KeptWrite>& choices) {
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << qint32(choices.size());
    for (const KeptWrite& w : choices)
        out << qint64(w.hive) << w.path << w.name << w.remove << qint32(w.type) << w.data.has_value()
            << w.data.value_or(QByteArray());
    return payload;
}

// Opens the file only where it is a plain file of the user's own.
UniqueFd openOwn(const QString& path, int flags) {
    // O_NOFOLLOW makes a link fail to open. fstat checks the descriptor actually opened, not the
    // path again. Without O_CREAT, a missing file gives an invalid descriptor.
    UniqueFd fd(::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat st {};
    if (fd.valid() && (::fstat(fd.get(), &st) != 0 || !isOwnPlainFile(st)))
        fd.reset();
    return fd;
}

// Writes from offset 0 without truncating: bytes past the new content keep their old values, and
// parse ignores them through the length field. Succeeds only when every byte went out and
// fdatasync returned 0.
bool syncedWrite(const QString& path, const QByteArray& bytes) {
    const UniqueFd file = openOwn(path, O_WRONLY);
    if (!file.valid())
        return false;
    const int fd = file.get();
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), off_t(done));
        if (n <= 0)
            break;
        done += n;
    }
    return done == bytes.size() && ::fdatasync(fd) == 0;
}

} // namespace

// An own plain file of exactly kSize is kept as it is. An own plain file of another size is
// remade, and a missing file is made.
bool KeptChoicesFile::prepare() const {
    setAside_ = setAsideUnlessOwnPlainFile(path_);
    struct stat st {};
    if (::lstat(QFile::encodeName(path_).constData(), &st) == 0) {
        if (isOwnPlainFile(st) && st.st_size == kSize)
            return true;
        // What could not be set aside is never written through.
        if (!isOwnPlainFile(st))
            return false;
    }
    // Its folder is the reserve's, private as the reserve makes it.
    ::mkdir(QFile::encodeName(QFileInfo(path_).path()).constData(), 0700);
    // Made whole beside it and renamed, so a half-made file never stands;
    // it may hold passwords.
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    // Kept on a full disk: rewritten where it lies.
    writeInPlace(file.handle());
    if (file.write(QByteArray(kSize, '\0')) != kSize)
        return false;
    return file.commit();
}

QByteArray KeptChoicesFile::current() const {
    const UniqueFd fd = openOwn(path_, O_RDONLY);
    if (!fd.valid())
        return {};
    // A short read leaves fewer than kSize bytes, and parse then judges them by the header's
    // length field.
    QByteArray bytes(kSize, '\0');
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pread(fd.get(), bytes.data() + done, size_t(bytes.size() - done), off_t(done));
        if (n <= 0)
            break;
        done += n;
    }
    bytes.truncate(done);
    return bytes;
}

QByteArray KeptChoicesFile::head() const {
    const UniqueFd fd = openOwn(path_, O_RDONLY);
    if (!fd.valid())
        return {};
    QByteArray bytes(kHeader, '\0');
    const ssize_t n = ::pread(fd.get(), bytes.data(), size_t(kHeader), 0);
    if (n < 0)
        return {};
    bytes.truncate(qsizetype(n));
    return bytes;
}

// Blocks until the folder lock is granted, retrying when a signal interrupts the wait. If the
// folder cannot be opened, it returns holding no lock.
KeptChoicesFile::Lock::Lock(const KeptChoicesFile& file) {
    fd_ = ::open(QFile::encodeName(QFileInfo(file.path()).path()).constData(),
                 O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0)
        return;
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
}

KeptChoicesFile::Lock::~Lock() {
    if (fd_ >= 0)
        ::close(fd_);
}

std::vector<KeptWrite> KeptChoicesFile::parse(const QByteArray& bytes) {
    if (bytes.size() < kHeader || !bytes.startsWith(QByteArray::fromRawData(kMagic, 4)))
        return {};
    QDataStream head(bytes.left(kHeader));
    head.setByteOrder(QDataStream::LittleEndian);
    head.skipRawData(4);
    quint32 length = 0;
    quint32 check = 0;
    head >> length >> check;
    // A length larger than the bytes that follow the header means the file was cut off, so nothing
    // is returned.
    if (length > quint32(bytes.size() - kHeader))
        return {};
    const QByteArray payload = bytes.mid(kHeader, qsizetype(length));
    if (fnv1a(payload) != check)
        return {};
    QDataStream in(payload);
    in.setVersion(QDataStream::Qt_6_0);
    qint32 count = 0;
    in >> count;
    std::vector<KeptWrite> choices;
    // The loop stops at the first stream error, and the check at the end then discards every entry
    // read so far.
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        KeptWrite w;
        qint64 hive = 0;
        qint32 type = 0;
        bool hasData = false;
        QByteArray data;
        in >> hive >> w.path >> w.name >> w.remove >> type >> hasData >> data;
        w.hive = long(hive);
        w.type = type;
        if (hasData)
            w.data = data;
        w.fromFile = true;
        if (in.status() == QDataStream::Ok)
            choices.push_back(std::move(w));
    }
    return in.status() == QDataStream::Ok ? choices : std::vector<KeptWrite>{};
}

// Walking backwards keeps the first occurrence of each owner's value, and reversing restores the
// original order. For example, A1, B, A2 gives A2 and B walking back, then B, A2.
bool KeptChoicesFile::write(const std::vector<KeptWrite>& choices, QByteArray* written) const {
    // The latest change of each value, in the order they were made.
    std::vector<KeptWrite> latest;
    for (auto it = choices.crbegin(); it != choices.crend(); ++it) {
        if (it->owners && std::none_of(latest.cbegin(), latest.cend(),
                                       [&](const KeptWrite& w) { return sameValue(w, *it); }))
            latest.push_back(*it);
    }
    std::reverse(latest.begin(), latest.end());
    QByteArray payload = payloadOf(latest);
    // More than the file holds: the newest that fit.
    while (payload.size() > kSize - kHeader && !latest.empty()) {
        latest.erase(latest.begin());
        payload = payloadOf(latest);
    }
    QByteArray bytes(kHeader, '\0');
    // With no entries, twelve zero bytes are written, and parse then finds no magic and returns
    // none.
    if (!latest.empty()) {
        std::copy(kMagic, kMagic + 4, bytes.data());
        qToLittleEndian<quint32>(quint32(payload.size()), bytes.data() + 4);
        qToLittleEndian<quint32>(fnv1a(payload), bytes.data() + 8);
        bytes += payload;
    }
    if (!syncedWrite(path_, bytes))
        return false;
    *written = current();
    return true;
}

} // namespace zolt::settings
