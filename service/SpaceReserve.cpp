#include "service/SpaceReserve.h"

#include "common/OwnPlainFile.h"
#include "common/UniqueFd.h"
#include "common/WriteInPlace.h"
#include "service/CallSlots.h"
#include "service/mdlLog.h"

#include <QFile>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <optional>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace zolt::service::SpaceReserve {

namespace {

std::atomic<bool> gShort{false};
std::atomic<qint64> gMessageBytes{0};
// On a copy-on-write disk the room stays in the reserve while a message is
// recorded beside it, and is given up as the recording grows.
std::atomic<bool> gGivingUp{false};

// What a copy-on-write disk's room is set aside in: each part is freed as a
// whole once cut off, as a part of one would not be while the rest is held.
constexpr qint64 kRoomPart = 32 * 1024;

QByteArray folderPath(const QString& appFolder) {
    return QFile::encodeName(appFolder + QStringLiteral("/Data/.Reserve"));
}

QByteArray filePath(const QByteArray& folder, int n) {
    return folder + '/' + QByteArray::number(n);
}

QByteArray messagePath(const QByteArray& folder) {
    return folder + "/message";
}

// Anything in place of one of its files but a plain file of our own (a
// restored backup may hold such things) is moved aside, so that the file can
// be made anew, and the journal names it, once.
void setAsidePlanted(const QByteArray& path, const QString& meant) {
    const QString native = QFile::decodeName(path);
    const auto aside = setAsideUnlessOwnPlainFile(native);
    if (!aside)
        return;
    static QSet<QString> told;
    const QString text = describeSetAside(
        *aside, QStringLiteral("\\Data\\.Reserve\\") + native.section(QLatin1Char('/'), -1), meant);
    if (!told.contains(text)) {
        told.insert(text);
        mdlLog::WriteSysLog(text, 0, QStringLiteral("SpaceReserve"));
    }
}

// Bytes the disk holds for the file at path; 0 when there is none.
qint64 heldBytes(const QByteArray& path) {
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || !isOwnPlainFile(st))
        return 0;
    return qint64(st.st_blocks) * 512;
}

std::optional<struct statvfs> diskOf(const QString& appFolder) {
    struct statvfs st {};
    if (::statvfs(QFile::encodeName(appFolder + QStringLiteral("/Data")).constData(), &st) != 0)
        return std::nullopt;
    return st;
}

qint64 freeBytes(const struct statvfs& st) {
    return qint64(st.f_bavail) * qint64(st.f_frsize);
}

// Whether the file at path is the message room of bytes: an empty file
// holding the blocks past its end, or (on a copy-on-write disk, or where
// blocks cannot be set aside so) bytes set aside or written out.
bool isMessageRoom(const struct stat& st, qint64 bytes) {
    const qint64 held = qint64(st.st_blocks) * 512;
    // A file system may count a few blocks of its own beside the room.
    return S_ISREG(st.st_mode) && held >= bytes && held <= bytes + 64 * 1024 &&
           (st.st_size == 0 || st.st_size == bytes);
}

// Makes the message room of bytes, anew when it holds another size; false
// when the disk has not the room (nothing of it stays). Elsewhere than on a
// copy-on-write disk the room is the message's file itself, made with its
// blocks set aside past its end: the recording takes it over, so nothing
// else on the disk can take them. On a copy-on-write disk a message written
// into blocks set aside would lose the disk's checksums, and hold all of
// them until it goes: the room is set aside there in parts, and stays the
// reserve's.
bool makeMessageRoom(const QString& appFolder, const QByteArray& path, qint64 bytes) {
    // Given up to the message being recorded: made again once it is kept.
    if (gGivingUp.load())
        return true;
    setAsidePlanted(path, QStringLiteral("the reserve's file for a caller's message"));
    struct stat st {};
    const bool there = ::lstat(path.constData(), &st) == 0;
    if (there && isMessageRoom(st, bytes))
        return true;
    if (there)
        ::unlink(path.constData());
    if (bytes <= 0)
        return true;
    // Tried only when the disk has the room, so that a disk short of it is
    // not filled to its last block at every try.
    if (const auto disk = diskOf(appFolder); disk && freeBytes(*disk) < bytes + kFileSize)
        return false;
    const UniqueFd fd(::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.valid())
        return false;
    bool made = true;
    if (copiesOnWrite(fd.get())) {
        for (qint64 at = 0; at < bytes && made; at += kRoomPart)
            made = ::fallocate(fd.get(), 0, off_t(at), off_t(std::min(kRoomPart, bytes - at))) == 0;
    } else {
        made = ::fallocate(fd.get(), FALLOC_FL_KEEP_SIZE, 0, off_t(bytes)) == 0;
    }
    if (!made && (errno == EOPNOTSUPP || errno == ENOSYS)) {
        // Written out where the file system cannot be asked for the blocks.
        static const QByteArray zeros(64 * 1024, '\0');
        made = true;
        for (qint64 at = 0; at < bytes && made; at += zeros.size()) {
            const size_t n = size_t(std::min<qint64>(zeros.size(), bytes - at));
            made = ::pwrite(fd.get(), zeros.constData(), n, off_t(at)) == ssize_t(n);
        }
    }
    if (!made)
        ::unlink(path.constData());
    return made;
}

bool onTmpfs(const QByteArray& path) {
    struct statfs fs {};
    return ::statfs(path.constData(), &fs) == 0 && fs.f_type == TMPFS_MAGIC;
}

bool onCopyOnWrite(const QByteArray& path) {
    const UniqueFd fd(::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    return fd.valid() && copyOnWriteDisk(fd.get());
}

// True when the file at path is one of the reserve's, whole: a regular
// file whose blocks hold kFileSize bytes written out (so that writing into
// them later takes nothing more from the disk).
bool wholeFile(const QByteArray& path) {
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && isOwnPlainFile(st) && st.st_size >= kFileSize &&
           qint64(st.st_blocks) * 512 >= kFileSize;
}

// Makes the n-th file; false when the disk has not the room (nothing of it stays).
bool makeFile(const QByteArray& path) {
    if (wholeFile(path))
        return true;
    setAsidePlanted(path, QStringLiteral("a file of the reserve's"));
    const UniqueFd fd(::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.valid())
        return false;
    static const QByteArray zeros(int(kFileSize), '\0');
    const ssize_t n = ::pwrite(fd.get(), zeros.constData(), size_t(zeros.size()), 0);
    if (n == zeros.size())
        return true;
    ::unlink(path.constData());
    return false;
}

// Moves a reserve file into the call store, never over a file already there.
bool renameNoReplace(const QByteArray& from, const QByteArray& target) {
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // A file system that cannot be asked not to replace: the target is looked for first.
    struct stat st {};
    return errno == EINVAL && ::lstat(target.constData(), &st) != 0 &&
           ::rename(from.constData(), target.constData()) == 0;
}

} // namespace

bool keep(const QString& appFolder) {
    const QByteArray folder = folderPath(appFolder);
    struct stat st {};
    // An older installation kept the reserve as one file of that name.
    if (::lstat(folder.constData(), &st) == 0 && !S_ISDIR(st.st_mode))
        ::unlink(folder.constData());
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST) {
        gShort = true;
        return false;
    }
    bool whole = true;
    for (int n = 1; n <= kCalls && whole; ++n)
        whole = makeFile(filePath(folder, n));
    if (whole)
        setAsidePlanted(folder + "/calls", QStringLiteral("the reserve's file of calls kept in slots"));
    whole = whole && CallSlots::makeFile(appFolder);
    // The calls first: a missed call needs a file more than a message its room.
    whole = whole && makeMessageRoom(appFolder, messagePath(folder), gMessageBytes.load());
    gShort = !whole;
    return whole;
}

bool release(const QString& appFolder) {
    const QByteArray folder = folderPath(appFolder);
    for (int n = kCalls; n >= 1; --n) {
        if (::unlink(filePath(folder, n).constData()) == 0) {
            gShort = true;
            return true;
        }
    }
    // A call kept matters more than a message not yet taken.
    if (::unlink(messagePath(folder).constData()) == 0) {
        gShort = true;
        return true;
    }
    return false;
}

bool takeFile(const QString& appFolder, const QByteArray& target) {
    const QByteArray folder = folderPath(appFolder);
    for (int n = kCalls; n >= 1; --n) {
        const QByteArray from = filePath(folder, n);
        if (!wholeFile(from))
            continue;
        if (!renameNoReplace(from, target))
            return false;
        gShort = true;
        return true;
    }
    return false;
}

bool readyMessageFile(const QString& appFolder, qint64 bytes) {
    if (bytes <= 0 || gGivingUp.load())
        return true;
    const QByteArray folder = folderPath(appFolder);
    if (heldBytes(messagePath(folder)) >= bytes)
        return true;
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    return makeMessageRoom(appFolder, messagePath(folder), std::max(bytes, gMessageBytes.load()));
}

int holdMessageFile(const QString& appFolder, const QByteArray& working, const QByteArray& final) {
    const QByteArray room = messagePath(folderPath(appFolder));
    struct stat st {};
    if (::lstat(room.constData(), &st) != 0 || !isOwnPlainFile(st))
        return ENOSPC;
    bool copies = onCopyOnWrite(room);
    // A day folder on another disk than the reserve's has a file of its own.
    if (!copies && !renameNoReplace(room, working)) {
        if (errno != EXDEV)
            return errno;
        copies = true;
    }
    if (copies) {
        // An ordinary file of its own, beside the room it is to be given.
        const UniqueFd fd(
            ::open(working.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!fd.valid())
            return errno;
    }
    // The end of the call names it so, where the working name still holds it:
    // a folder that takes blocks may have none for the name by then. A tmpfs
    // folder takes none, and counts a link as a file.
    if (onTmpfs(working) || ::link(working.constData(), final.constData()) == 0) {
        if (!copies)
            gShort = true;
        return 0;
    }
    const int code = errno;
    if (copies || !renameNoReplace(working, room))
        ::unlink(working.constData());
    return code;
}

int namesTaken(const QString& appFolder, const QString& dayFolder) {
    const QByteArray room = messagePath(folderPath(appFolder));
    const QByteArray folder = QFile::encodeName(dayFolder);
    // Names as long as a message's are, and its working file's; hidden, as
    // the start passes over such names.
    const QByteArray working =
        folder + "/.Room for the next caller_0000000000_12-31-2026_12-00-00 AM.wav.held";
    const QByteArray final = folder + "/.Room for the next caller_0000000000_12-31-2026_12-00-00 AM";
    if (::link(room.constData(), working.constData()) != 0)
        return errno;
    const int code = ::link(room.constData(), final.constData()) == 0 ? 0 : errno;
    if (code == 0)
        ::unlink(final.constData());
    ::unlink(working.constData());
    return code;
}

void letGoOfHeldFile(const QString& appFolder, const QByteArray& working, const QByteArray& final) {
    if (sameFile(working, final))
        ::unlink(final.constData());
    struct stat st {};
    if (::lstat(working.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 0)
        return;
    const QByteArray room = messagePath(folderPath(appFolder));
    // The room goes back to the reserve unless it was made anew meanwhile.
    if (onCopyOnWrite(working) || !renameNoReplace(working, room))
        ::unlink(working.constData());
}

bool giveRoomToRecording(const QString& appFolder) {
    const QByteArray room = messagePath(folderPath(appFolder));
    if (!onCopyOnWrite(room))
        return false;
    gGivingUp = true;
    cutRoom(appFolder, 0);
    return true;
}

void cutRoom(const QString& appFolder, qint64 recordedBytes) {
    if (!gGivingUp.load())
        return;
    const UniqueFd fd(::open(messagePath(folderPath(appFolder)).constData(),
                             O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0)
        return;
    const auto ahead = [&](int parts) {
        return std::max<qint64>(0, (gMessageBytes.load() - recordedBytes - parts * kRoomPart) / kRoomPart *
                                       kRoomPart);
    };
    // Free ahead of the recording: what it takes in the next seconds, and
    // the blocks a copy-on-write disk holds until it has written them.
    qint64 keep = std::min<qint64>(st.st_size, ahead(2));
    // Something else took what was free (the disk does not count what the
    // recording has written and not yet stored): a part more, up to four
    // ahead, given back at once, as a copy-on-write disk otherwise holds
    // what is cut off until it next stores its changes.
    const auto disk = diskOf(appFolder);
    const bool taken = disk && freeBytes(*disk) < 2 * kRoomPart;
    if (taken)
        keep = std::max(std::min(keep, st.st_size - kRoomPart), ahead(4));
    if (keep >= st.st_size)
        return;
    if (::ftruncate(fd.get(), off_t(keep)) == 0 && taken)
        ::syncfs(fd.get());
}

void endGivingUp(const QString& appFolder) {
    if (gGivingUp.exchange(false))
        ::unlink(messagePath(folderPath(appFolder)).constData());
}

void giveBackRoom(const QString& path) {
    const UniqueFd fd(::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        qint64(st.st_blocks) * 512 <= st.st_size + kFileSize)
        return;
    // Cut to its own length, a file lets go of the blocks past its end; one
    // that cannot be cut keeps them until it goes.
    [[maybe_unused]] const int cut = ::ftruncate(fd.get(), st.st_size);
}

bool messageRoomKept(const QString& appFolder) {
    const qint64 bytes = gMessageBytes.load();
    return bytes <= 0 || heldBytes(messagePath(folderPath(appFolder))) >= bytes;
}

int filesLeft(const QString& appFolder) {
    const QByteArray folder = folderPath(appFolder);
    int left = 0;
    for (int n = 1; n <= kCalls; ++n)
        left += wholeFile(filePath(folder, n)) ? 1 : 0;
    return left;
}

bool isShort() {
    return gShort.load();
}

bool roomForACall(const QString& appFolder) {
    if (filesLeft(appFolder) > 0)
        return true;
    // A pending call's file, with a block to spare; a file system that
    // counts no files has them to spare.
    const auto disk = diskOf(appFolder);
    if (!disk)
        return true;
    const bool blocks = freeBytes(*disk) >= 2 * kFileSize;
    const bool files = disk->f_files == 0 || disk->f_favail >= 2;
    return blocks && files;
}

qint64 messageRoom(qint64 bytesPerSecond, double seconds) {
    if (bytesPerSecond <= 0 || seconds <= 0)
        return 0;
    // The wave header and the last block the disk gives it.
    const qint64 bytes = qint64(std::ceil(double(bytesPerSecond) * seconds)) + 4096;
    return (bytes + kFileSize - 1) / kFileSize * kFileSize;
}

void setMessageBytes(qint64 bytes) {
    if (gMessageBytes.exchange(std::max<qint64>(bytes, 0)) != std::max<qint64>(bytes, 0))
        gShort = true;
}

qint64 messageBytes() {
    return gMessageBytes.load();
}

} // namespace zolt::service::SpaceReserve
