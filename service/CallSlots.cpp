#include "service/CallSlots.h"

#include "common/Durable.h"
#include "common/RecordFile.h"
#include "common/UniqueFd.h"
#include "common/WriteInPlace.h"
#include "platform/channel/ChannelFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace zolt::service::CallSlots {

namespace {

// A slot: "ZCS1", the name's length and the call's (16 bits each), a check
// over both lengths and what follows, the message file's name, the call.
constexpr char kMagic[4] = {'Z', 'C', 'S', '1'};
constexpr int kHeader = 12;

quint32 check(const char* data, qsizetype size) {
    // FNV-1a: a slot half written when the power went is told from a whole one.
    quint32 h = 2166136261u;
    for (qsizetype i = 0; i < size; ++i) {
        h ^= quint8(data[i]);
        h *= 16777619u;
    }
    return h;
}

// The slot's bytes; empty when the call does not fit one.
QByteArray encode(const QString& messageFile, const QByteArray& bytes) {
    const QByteArray name = messageFile.toUtf8();
    if (kHeader + name.size() + bytes.size() > kSlotSize)
        return QByteArray();
    QByteArray slot(kSlotSize, '\0');
    std::memcpy(slot.data(), kMagic, 4);
    qToLittleEndian<quint16>(quint16(name.size()), slot.data() + 4);
    qToLittleEndian<quint16>(quint16(bytes.size()), slot.data() + 6);
    std::memcpy(slot.data() + kHeader, name.constData(), size_t(name.size()));
    std::memcpy(slot.data() + kHeader + name.size(), bytes.constData(), size_t(bytes.size()));
    const quint32 sum =
        check(slot.constData() + 4, 4) ^ check(slot.constData() + kHeader, name.size() + bytes.size());
    qToLittleEndian<quint32>(sum, slot.data() + 8);
    return slot;
}

std::optional<KeptCall> decode(const char* slot, qsizetype size) {
    if (size < kHeader || std::memcmp(slot, kMagic, 4) != 0)
        return std::nullopt;
    const int nameSize = qFromLittleEndian<quint16>(slot + 4);
    const int bytesSize = qFromLittleEndian<quint16>(slot + 6);
    if (nameSize == 0 || kHeader + nameSize + bytesSize > size)
        return std::nullopt;
    if (qFromLittleEndian<quint32>(slot + 8) !=
        (check(slot + 4, 4) ^ check(slot + kHeader, nameSize + bytesSize)))
        return std::nullopt;
    const QString name = QString::fromUtf8(slot + kHeader, nameSize);
    if (!isPlainName(name))
        return std::nullopt;
    return KeptCall{name, QByteArray(slot + kHeader + nameSize, bytesSize)};
}

QByteArray filePath(const QString& appFolder) {
    return QFile::encodeName(appFolder + QStringLiteral("/Data/.Reserve/calls"));
}

// Never waits on a pipe or device planted in the file's place.
constexpr int kOpenFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;

// The installation's runtime folder for calls; empty when there is none.
QString spoolFolder() {
    QString error;
    const QString base = channel::prepareInstallationFolder(&error);
    return base.isEmpty() ? QString() : base + QStringLiteral("/Calls");
}

QString spoolName(const QString& messageFile) {
    return QLatin1Char('.') + messageFile + QStringLiteral(".call");
}

// What is kept where, read once per installation folder and kept up to
// date by every change: forgetting a call at the end of each call costs a
// look-up only.
struct Index {
    QString appFolder;
    QHash<QString, int> taken;       // message file -> its slot
    std::vector<bool> used;          // one per slot the file holds
    QHash<QString, QString> spooled; // message file -> its file in the runtime folder
};

std::mutex gMutex;
Index gIndex;

int slotsHeld(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    // Only slots whose blocks the disk holds take a call without asking it for room.
    const qint64 held = std::min<qint64>(st.st_size, qint64(st.st_blocks) * 512);
    return int(std::min<qint64>(kSlots, held / kSlotSize));
}

bool writeSlot(const QString& appFolder, int slot, const QByteArray& bytes);

// found, when given, takes the calls the slots hold as they are read.
Index& indexOf(const QString& appFolder, std::vector<KeptCall>* found = nullptr) {
    if (gIndex.appFolder == appFolder)
        return gIndex;
    gIndex = Index{appFolder, {}, {}, {}};
    std::vector<int> repeated;
    const UniqueFd fd(::open(filePath(appFolder).constData(), O_RDONLY | kOpenFlags));
    if (fd.valid()) {
        const int held = slotsHeld(fd.get());
        gIndex.used.assign(size_t(held), false);
        QByteArray all(qsizetype(held) * kSlotSize, '\0');
        const ssize_t n = ::pread(fd.get(), all.data(), size_t(all.size()), 0);
        for (int i = 0; n > 0 && i < held && qint64(i + 1) * kSlotSize <= n; ++i) {
            const auto kept = decode(all.constData() + qsizetype(i) * kSlotSize, kSlotSize);
            if (!kept)
                continue;
            // A call in two slots is one call: the first is kept, the others cleared.
            if (gIndex.taken.contains(kept->messageFile)) {
                repeated.push_back(i);
                continue;
            }
            gIndex.taken.insert(kept->messageFile, i);
            gIndex.used[size_t(i)] = true;
            if (found)
                found->push_back(*kept);
        }
    }
    for (const int slot : repeated)
        writeSlot(appFolder, slot, QByteArray(kSlotSize, '\0'));
    if (const QString spool = spoolFolder(); !spool.isEmpty()) {
        for (const QString& name :
             QDir(spool).entryList({QStringLiteral(".*.call")}, QDir::Files | QDir::Hidden)) {
            const QString message = name.mid(1, name.size() - 6);
            const QString path = spool + QLatin1Char('/') + name;
            // What no call of ours could have left is not a call.
            if (isPlainName(message))
                gIndex.spooled.insert(message, path);
            else
                ::unlink(QFile::encodeName(path).constData());
        }
    }
    return gIndex;
}

bool writeSlot(const QString& appFolder, int slot, const QByteArray& bytes) {
    const UniqueFd fd(::open(filePath(appFolder).constData(), O_WRONLY | kOpenFlags));
    if (!fd.valid() || slotsHeld(fd.get()) <= slot)
        return false;
    // In place, within blocks the file holds: the disk is asked for nothing.
    return ::pwrite(fd.get(), bytes.constData(), size_t(bytes.size()), off_t(slot) * kSlotSize) ==
               ssize_t(bytes.size()) &&
           durable::sync(fd.get(), durable::Sync::Data) == 0;
}

bool writeSpool(const QString& path, const QByteArray& bytes) {
    const QByteArray native = QFile::encodeName(path);
    const QByteArray temporary = native + ".new";
    const UniqueFd fd(::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | kOpenFlags, 0600));
    if (!fd.valid())
        return false;
    // On disk, content and name, before the call counts as kept: the
    // runtime folder may be on a disk too.
    if (::write(fd.get(), bytes.constData(), size_t(bytes.size())) != ssize_t(bytes.size()) ||
        durable::sync(fd.get(), durable::Sync::Data) != 0 ||
        ::rename(temporary.constData(), native.constData()) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
    return durable::syncPath(QFileInfo(path).absolutePath(), durable::Sync::Folder);
}

void dropSpooled(Index& index, const QString& messageFile) {
    const auto it = index.spooled.find(messageFile);
    if (it == index.spooled.end())
        return;
    ::unlink(QFile::encodeName(it.value()).constData());
    index.spooled.erase(it);
}

} // namespace

bool makeFile(const QString& appFolder) {
    const std::lock_guard lock(gMutex);
    Index& index = indexOf(appFolder);
    const QByteArray path = filePath(appFolder);
    struct stat before {};
    const bool named = ::lstat(path.constData(), &before) == 0;
    const UniqueFd fd(::open(path.constData(), O_RDWR | O_CREAT | kOpenFlags, 0600));
    if (!fd.valid())
        return false;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // Made before its slots were written in place (an earlier build): while
    // no call is kept in it, it is made again so that they are.
    if (st.st_size > 0 && copiesOnWrite(fd.get()) && index.taken.isEmpty() && ::ftruncate(fd.get(), 0) == 0)
        index.used.clear();
    if (slotsHeld(fd.get()) == 0)
        writeInPlace(fd.get());
    // Zeros written, never asked for: blocks set aside without being written
    // may still need the disk when first written.
    static const QByteArray zeros(kSlotSize * 16, '\0');
    const qint64 whole = qint64(kSlots) * kSlotSize;
    qint64 at = qint64(slotsHeld(fd.get())) * kSlotSize;
    const qint64 from = at;
    bool made = true;
    for (; at < whole && made; at += zeros.size()) {
        // What lies past the slots in use only: a kept call is never written over.
        const size_t n = size_t(std::min<qint64>(zeros.size(), whole - at));
        made = ::pwrite(fd.get(), zeros.constData(), n, off_t(at)) == ssize_t(n);
    }
    if (!made)
        ::ftruncate(fd.get(), off_t(qint64(slotsHeld(fd.get())) * kSlotSize));
    // The slots' blocks are on disk before a call is kept in one, and the
    // file is found after a power cut.
    if (at > from || !named) {
        made = durable::sync(fd.get(), durable::Sync::Data) == 0 && made;
        if (!named)
            durable::syncPath(QFileInfo(QFile::decodeName(path)).absolutePath(), durable::Sync::Folder);
    }
    index.used.resize(size_t(slotsHeld(fd.get())), false);
    return made;
}

bool keepInSlot(const QString& appFolder, const QString& messageFile, const QByteArray& bytes) {
    const std::lock_guard lock(gMutex);
    Index& index = indexOf(appFolder);
    const QByteArray slot = encode(messageFile, bytes);
    if (slot.isEmpty())
        return false;
    int at = index.taken.value(messageFile, -1);
    for (int i = 0; at < 0 && i < int(index.used.size()); ++i)
        at = index.used[size_t(i)] ? -1 : i;
    if (at < 0 || !writeSlot(appFolder, at, slot))
        return false;
    index.taken.insert(messageFile, at);
    index.used[size_t(at)] = true;
    dropSpooled(index, messageFile);
    return true;
}

bool keepInRuntimeFolder(const QString& appFolder, const QString& messageFile, const QByteArray& bytes) {
    const std::lock_guard lock(gMutex);
    Index& index = indexOf(appFolder);
    const QString spool = spoolFolder();
    QString error;
    if (spool.isEmpty() || !channel::ensurePrivateFolder(spool, &error))
        return false;
    const QString path = spool + QLatin1Char('/') + spoolName(messageFile);
    if (!writeSpool(path, bytes))
        return false;
    index.spooled.insert(messageFile, path);
    return true;
}

void forget(const QString& appFolder, const QString& messageFile) {
    const std::lock_guard lock(gMutex);
    Index& index = indexOf(appFolder);
    dropSpooled(index, messageFile);
    const auto it = index.taken.find(messageFile);
    if (it == index.taken.end())
        return;
    static const QByteArray empty(kSlotSize, '\0');
    if (writeSlot(appFolder, it.value(), empty))
        index.used[size_t(it.value())] = false;
    index.taken.erase(it);
}

bool isPlainName(const QString& messageFile) {
    return !messageFile.isEmpty() && !messageFile.startsWith(QLatin1Char('.')) &&
           !messageFile.contains(QLatin1Char('/')) && !messageFile.contains(QLatin1Char('\\')) &&
           !messageFile.contains(QChar(0));
}

std::vector<KeptCall> all(const QString& appFolder) {
    const std::lock_guard lock(gMutex);
    // Read anew: the start finds what an earlier run kept.
    gIndex.appFolder.clear();
    std::vector<KeptCall> found;
    const Index& index = indexOf(appFolder, &found);
    for (auto it = index.spooled.cbegin(); it != index.spooled.cend(); ++it) {
        if (index.taken.contains(it.key()))
            continue;
        if (auto bytes = records::readPlainFile(it.value(), kSlotSize))
            found.push_back({it.key(), std::move(*bytes)});
    }
    return found;
}

} // namespace zolt::service::CallSlots
