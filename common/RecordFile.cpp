#include "common/RecordFile.h"

#include "common/Durable.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace zolt::records {

namespace {

std::atomic<quint64> gWriteGeneration{0};

// A writer may replace the file many times while we wait; give up after this
// many replacements rather than chase it for ever.
constexpr int kOpenAttempts = 100;

void setError(QString* error, const QString& what, int code) {
    if (error)
        *error = what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(code));
}

bool readFull(int fd, char* to, qint64 size, qint64 offset) {
    while (size > 0) {
        const ssize_t n = ::pread(fd, to, size_t(size), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        to += n;
        size -= n;
        offset += n;
    }
    return true;
}

bool lockFd(int fd, LockedFile::Lock lock) {
    const int op = lock == LockedFile::Lock::Exclusive ? LOCK_EX : LOCK_SH;
    int r = 0;
    do {
        r = ::flock(fd, op);
    } while (r < 0 && errno == EINTR);
    return r == 0;
}

// What fd has open, when it is a plain file.
std::optional<struct stat> regularFile(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return st;
}

bool same(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// True when path still names the file opened.
bool sameFile(const struct stat& opened, const QByteArray& path) {
    struct stat named {};
    return ::stat(path.constData(), &named) == 0 && same(opened, named);
}

// True when name in the folder dirFd still names the file opened.
bool sameFileAt(const struct stat& opened, int dirFd, const QByteArray& name) {
    struct stat named {};
    return ::fstatat(dirFd, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && same(opened, named);
}

// A new file beside target, named so that no other writer picks the same one.
int createTemporary(const QByteArray& target, QByteArray* name) {
    const QFileInfo info(QFile::decodeName(target));
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        *name = QFile::encodeName(
            info.absolutePath() + QStringLiteral("/.") + info.fileName() +
            QStringLiteral(".%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        const int fd = ::open(name->constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

bool writeFull(int fd, const char* from, qint64 size, qint64 offset) {
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, from, size_t(size), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        from += n;
        size -= n;
        offset += n;
    }
    return true;
}

int recordCount(qint64 length, int recordSize) {
    if (length <= 0 || recordSize <= 0)
        return 0;
    const qint64 count = length / recordSize;
    return count > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : int(count);
}

std::optional<LockedFile> LockedFile::open(const QString& path, Open how, Lock lock, QString* error,
                                           bool* missing) {
    if (missing)
        *missing = false;
    if (path.isEmpty() || path.contains(QChar(0))) {
        setError(error, QStringLiteral("Bad path"), EINVAL);
        return std::nullopt;
    }
    const QByteArray native = QFile::encodeName(path);
    // Never waits to open: a pipe or a device in a file's place is refused.
    int flags = (lock == Lock::Exclusive ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK;
    if (how == Open::Create)
        flags |= O_CREAT;
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        const int fd = ::open(native.constData(), flags, 0600);
        if (fd < 0) {
            const int code = errno;
            if (code == ENOENT && missing)
                *missing = true;
            setError(error, QStringLiteral("Cannot open ") + path, code);
            return std::nullopt;
        }
        const auto opened = regularFile(fd);
        if (!opened) {
            ::close(fd);
            setError(error, path + QStringLiteral(" is not a file"), EINVAL);
            return std::nullopt;
        }
        if (!lockFd(fd, lock)) {
            const int code = errno;
            ::close(fd);
            setError(error, QStringLiteral("Cannot lock ") + path, code);
            return std::nullopt;
        }
        if (sameFile(*opened, native)) {
            if (lock == Lock::Exclusive)
                ++gWriteGeneration;
            return LockedFile(fd, lock);
        }
        // Replaced or removed while we waited for the lock: start again on
        // what the path names now.
        ::close(fd);
    }
    setError(error, QStringLiteral("Cannot lock ") + path, EAGAIN);
    return std::nullopt;
}

std::optional<LockedFile> LockedFile::openAt(int dirFd, const QByteArray& name, Lock lock) {
    if (dirFd < 0 || name.isEmpty() || name == "." || name == ".." || name.contains('/') ||
        name.contains('\0'))
        return std::nullopt;
    const int flags = (lock == Lock::Exclusive ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        const int fd = ::openat(dirFd, name.constData(), flags);
        if (fd < 0)
            return std::nullopt;
        const auto opened = regularFile(fd);
        if (!opened) {
            ::close(fd);
            return std::nullopt;
        }
        if (!lockFd(fd, lock)) {
            ::close(fd);
            return std::nullopt;
        }
        if (sameFileAt(*opened, dirFd, name)) {
            if (lock == Lock::Exclusive)
                ++gWriteGeneration;
            return LockedFile(fd, lock);
        }
        // Replaced or removed while we waited for the lock.
        ::close(fd);
    }
    return std::nullopt;
}

void LockedFile::unlock() {
    if (fd_.valid())
        ::flock(fd_.get(), LOCK_UN);
}

bool LockedFile::lock() {
    if (!fd_.valid() || !lockFd(fd_.get(), lock_))
        return false;
    if (lock_ == Lock::Exclusive)
        ++gWriteGeneration;
    return true;
}

RecordBlocks::RecordBlocks(LockedFile file, int recordSize, int blockRecords)
    : file_(std::move(file)), recordSize_(qMax(recordSize, 1)), blockRecords_(qMax(blockRecords, 1)),
      count_(recordCount(file_, recordSize_)) {
    file_.unlock();
}

const char* RecordBlocks::read(int first, int n) {
    if (first < 1 || n < 1 || n > blockRecords_ || qint64(first) - 1 + n > count_)
        return nullptr;
    if (buffer_.isEmpty())
        buffer_ = QByteArray(qsizetype(blockRecords_) * recordSize_, Qt::Uninitialized);
    if (!file_.lock())
        return nullptr;
    const bool read =
        readFull(file_.fd(), buffer_.data(), qint64(n) * recordSize_, qint64(first - 1) * recordSize_);
    file_.unlock();
    return read ? buffer_.constData() : nullptr;
}

std::optional<qint64> LockedFile::size() const {
    struct stat st {};
    if (!fd_.valid() || ::fstat(fd_.get(), &st) != 0)
        return std::nullopt;
    return qint64(st.st_size);
}

std::optional<QByteArray> LockedFile::readAll() const {
    const auto length = size();
    if (!length)
        return std::nullopt;
    QByteArray bytes(*length, Qt::Uninitialized);
    if (!readFull(fd_.get(), bytes.data(), *length, 0))
        return std::nullopt;
    return bytes;
}

quint64 writeGeneration() {
    return gWriteGeneration.load();
}

int recordCount(const LockedFile& file, int recordSize) {
    return recordCount(file.size().value_or(0), recordSize);
}

std::optional<QByteArray> readRecord(const LockedFile& file, int recordSize, int n) {
    if (n < 1 || n > recordCount(file, recordSize))
        return std::nullopt;
    QByteArray bytes(recordSize, Qt::Uninitialized);
    if (!readFull(file.fd(), bytes.data(), recordSize, qint64(n - 1) * recordSize))
        return std::nullopt;
    return bytes;
}

bool writeRecord(const LockedFile& file, int recordSize, int n, const QByteArray& record) {
    if (recordSize <= 0 || record.size() != recordSize || n < 1 || n > recordCount(file, recordSize) + 1)
        return false;
    return writeFull(file.fd(), record.constData(), recordSize, qint64(n - 1) * recordSize);
}

int appendRecord(const LockedFile& file, int recordSize, const QByteArray& record) {
    return record.size() == recordSize ? appendRecords(file, recordSize, record) : 0;
}

int appendRecords(const LockedFile& file, int recordSize, const QByteArray& records) {
    const auto length = file.size();
    if (!length || recordSize <= 0 || records.isEmpty() || records.size() % recordSize != 0)
        return 0;
    const int n = recordCount(*length, recordSize) + 1;
    const qint64 whole = qint64(n - 1) * recordSize;
    if (writeFull(file.fd(), records.constData(), records.size(), whole))
        return n;
    // A full disk takes part of a record: cut back to the last whole one, so
    // no reader meets the torn piece and the next append starts clean.
    const int code = errno;
    if (file.size().value_or(whole) > whole)
        (void)::ftruncate(file.fd(), off_t(whole));
    errno = code;
    return 0;
}

bool readRecordBlock(const LockedFile& file, int recordSize, int first, int count, char* to) {
    if (recordSize <= 0 || first < 1 || count < 0 ||
        qint64(first) - 1 + count > recordCount(file, recordSize))
        return false;
    return readFull(file.fd(), to, qint64(count) * recordSize, qint64(first - 1) * recordSize);
}

std::optional<QByteArray> readRecords(const LockedFile& file, int recordSize) {
    const qint64 length = qint64(recordCount(file, recordSize)) * recordSize;
    QByteArray bytes(length, Qt::Uninitialized);
    if (!readFull(file.fd(), bytes.data(), length, 0))
        return std::nullopt;
    return bytes;
}

std::optional<QByteArray> readTextFile(const QString& path) {
    bool missing = false;
    const auto file =
        LockedFile::open(path, LockedFile::Open::Existing, LockedFile::Lock::Shared, nullptr, &missing);
    if (!file)
        return missing ? std::optional<QByteArray>(QByteArray()) : std::nullopt;
    return file->readAll();
}

std::optional<QByteArray> readPlainFile(const QString& path, qint64 maxBytes) {
    const UniqueFd fd(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!fd.valid() || !regularFile(fd.get()))
        return std::nullopt;
    QByteArray bytes(maxBytes, Qt::Uninitialized);
    ssize_t n = 0;
    do {
        n = ::pread(fd.get(), bytes.data(), size_t(bytes.size()), 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return std::nullopt;
    bytes.truncate(n);
    return bytes;
}

std::optional<QByteArray> readLeadingLines(const QString& path, qint64 lines, qint64 maxBytes) {
    bool missing = false;
    const auto file =
        LockedFile::open(path, LockedFile::Open::Existing, LockedFile::Lock::Shared, nullptr, &missing);
    if (!file)
        return missing ? std::optional<QByteArray>(QByteArray()) : std::nullopt;
    QByteArray text;
    if (lines <= 0 || maxBytes <= 0)
        return text;
    constexpr qint64 kBlock = 1 << 16;
    qint64 ends = 0;
    while (text.size() < maxBytes) {
        const qint64 at = text.size();
        text.resize(at + qMin(kBlock, maxBytes - at));
        const ssize_t n = ::pread(file->fd(), text.data() + at, size_t(text.size() - at), off_t(at));
        if (n < 0 && errno == EINTR) {
            text.resize(at);
            continue;
        }
        if (n < 0)
            return std::nullopt;
        text.resize(at + n);
        if (n == 0)
            return text; // the whole file
        const char* end = text.constData() + text.size();
        for (const char* p = text.constData() + at;
             (p = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)))) != nullptr; ++p) {
            if (++ends == lines) {
                text.truncate(p - text.constData() + 1);
                return text;
            }
        }
    }
    // A line longer than any the file should hold: what is whole before it.
    text.truncate(text.lastIndexOf('\n') + 1);
    return text;
}

namespace {

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// The temporaries of rewrites of path that were killed before they could
// rename or remove them: ".NAME." and the eight hex digits createTemporary
// adds, nothing else (".Data.lock" and ".Data.intent" are no temporaries).
QList<QByteArray> leftTemporaries(const QString& path) {
    const QFileInfo info(path);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    const QByteArray prefix = "." + QFile::encodeName(info.fileName()) + ".";
    QList<QByteArray> left;
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return left;
    while (const dirent* entry = ::readdir(dir)) {
        const qsizetype length = qsizetype(std::strlen(entry->d_name));
        if (length != prefix.size() + 8 ||
            std::memcmp(entry->d_name, prefix.constData(), prefix.size()) != 0 ||
            !std::all_of(entry->d_name + prefix.size(), entry->d_name + length, isHexDigit))
            continue;
        left.append(folder + '/' + QByteArray(entry->d_name, length));
    }
    ::closedir(dir);
    return left;
}

// Only under the rewriters' lock: every rewrite holds it from before it
// makes its temporary until it has renamed or removed it.
int removeTemporaries(const QList<QByteArray>& left) {
    int removed = 0;
    for (const QByteArray& name : left) {
        if (::unlink(name.constData()) == 0)
            ++removed;
    }
    return removed;
}

// While a rewrite has a temporary, its lock file is one byte long (a hole:
// it takes no room on the disk). A holder killed meanwhile leaves it so, and
// the next one to take the lock knows that there is something to sweep.
bool markRewriting(const LockedFile& queue) {
    return ::ftruncate(queue.fd(), 1) == 0;
}

void unmarkRewriting(const LockedFile& queue) {
    (void)::ftruncate(queue.fd(), 0);
}

QByteArray besideName(const QString& path, const char* suffix) {
    const QFileInfo info(path);
    return QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName()) + suffix;
}

QByteArray heldAsideName(const QString& path) {
    return besideName(path, ".next");
}

QByteArray conditionName(const QString& path) {
    return besideName(path, ".next-if");
}

bool exists(const QByteArray& name) {
    struct stat st {};
    return ::lstat(name.constData(), &st) == 0;
}

const QByteArray kConditionMagic = "zolt-held-rewrite 1";

// Under the lock: the content a dead holder held aside takes the file's name
// when the rename it went with happened, and goes otherwise.
HeldAside settleUnderLock(const QString& path) {
    const QByteArray next = heldAsideName(path);
    const QByteArray condition = conditionName(path);
    if (!exists(next)) {
        ::unlink(condition.constData());
        return HeldAside::None;
    }
    bool done = false;
    // What a restored backup put there may be anything: a pipe is not waited on.
    if (const auto text = readPlainFile(QFile::decodeName(condition), 1 << 16)) {
        const QList<QByteArray> lines = text->split('\n');
        const QList<QByteArray> id = lines.value(2).split(' ');
        if (lines.size() == 4 && lines[0] == kConditionMagic && lines[3].isEmpty() && id.size() == 3) {
            FileIdentity renamed;
            bool ok[3] = {};
            renamed.device = id[0].toULongLong(&ok[0]);
            renamed.inode = id[1].toULongLong(&ok[1]);
            renamed.born = id[2].toLongLong(&ok[2]);
            const auto now = identityOf(QString::fromUtf8(QByteArray::fromPercentEncoding(lines[1])));
            done = ok[0] && ok[1] && ok[2] && now && now->device == renamed.device &&
                   now->inode == renamed.inode && (now->born == renamed.born || renamed.born == 0);
        }
    }
    const QByteArray target = QFile::encodeName(path);
    done = done && ::rename(next.constData(), target.constData()) == 0;
    if (!done)
        ::unlink(next.constData());
    ::unlink(condition.constData());
    return done ? HeldAside::Completed : HeldAside::Dropped;
}

// Under the lock: what a holder killed in the middle of a rewrite left.
void sweepAfterKilledHolder(const QString& path, const LockedFile& queue) {
    if (queue.size().value_or(0) == 0)
        return;
    settleUnderLock(path);
    removeTemporaries(leftTemporaries(path));
    unmarkRewriting(queue);
}

} // namespace

QString rewriteLockPath(const QString& path) {
    const QFileInfo info(path);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".lock");
}

std::optional<StagedRewrite> StagedRewrite::stage(const QString& path,
                                                  const std::function<QByteArray(const QByteArray&)>& change,
                                                  QString* error) {
    // Rewriters queue on a lock file that is never replaced; waiting on the
    // file itself, a writer could lose the race for each new file to a busier
    // one for as long as that one keeps writing.
    auto queue =
        LockedFile::open(rewriteLockPath(path), LockedFile::Open::Create, LockedFile::Lock::Exclusive, error);
    if (!queue)
        return std::nullopt;
    // A rewrite killed before its rename left its temporary: the disk gets
    // its space back before this one needs some.
    sweepAfterKilledHolder(path, *queue);
    // The file's own lock keeps out those who change it in place.
    auto file = LockedFile::open(path, LockedFile::Open::Create, LockedFile::Lock::Exclusive, error);
    if (!file)
        return std::nullopt;
    // One look at the file gives its length and the mode the new one keeps.
    struct stat st {};
    const bool known = ::fstat(file->fd(), &st) == 0;
    QByteArray current(known ? qsizetype(st.st_size) : 0, Qt::Uninitialized);
    if (!known || !readFull(file->fd(), current.data(), current.size(), 0)) {
        setError(error, QStringLiteral("Cannot read ") + path, errno);
        return std::nullopt;
    }
    const QByteArray content = change(current);
    StagedRewrite staged(std::move(*queue), std::move(*file), QFile::encodeName(path));
    if (content == current)
        return staged;

    if (!markRewriting(staged.queue_)) {
        setError(error, QStringLiteral("Cannot mark ") + rewriteLockPath(path), errno);
        return std::nullopt;
    }
    staged.marked_ = true;
    QByteArray temporary;
    staged.fd_ = UniqueFd(createTemporary(staged.target_, &temporary));
    if (!staged.fd_.valid()) {
        setError(error, QStringLiteral("Cannot create a file beside ") + path, errno);
        return std::nullopt;
    }
    staged.temporary_ = temporary;
    // The new file keeps the old one's mode and is on disk before it replaces it.
    const int fd = staged.fd_.get();
    if (::fchmod(fd, st.st_mode & 07777) != 0 || !writeFull(fd, content.constData(), content.size(), 0) ||
        durable::sync(fd, durable::Sync::Data) != 0) {
        setError(error, QStringLiteral("Cannot write ") + path, errno);
        return std::nullopt;
    }
    return staged;
}

namespace {

std::optional<FileIdentity> identityAt(int dirFd, const char* path, int flags) {
    struct statx stx {};
    if (::statx(dirFd, path, flags, STATX_INO | STATX_BTIME, &stx) != 0 || !(stx.stx_mask & STATX_INO))
        return std::nullopt;
    FileIdentity id;
    id.device = makedev(stx.stx_dev_major, stx.stx_dev_minor);
    id.inode = stx.stx_ino;
    if (stx.stx_mask & STATX_BTIME)
        id.born = qint64(stx.stx_btime.tv_sec) * 1000000000 + stx.stx_btime.tv_nsec;
    return id;
}

} // namespace

std::optional<FileIdentity> identityOf(const QString& path, Link link) {
    const QByteArray native = QFile::encodeName(path);
    return identityAt(AT_FDCWD, native.constData(), link == Link::Own ? AT_SYMLINK_NOFOLLOW : 0);
}

std::optional<FileIdentity> identityOf(int fd) {
    return identityAt(fd, "", AT_EMPTY_PATH);
}

std::optional<FileIdentity> StagedRewrite::identity() const {
    return temporary_.isEmpty() ? std::nullopt : identityOf(QFile::decodeName(temporary_));
}

bool StagedRewrite::holdAside(const QString& other, const FileIdentity& renamed, QString* error) {
    if (temporary_.isEmpty())
        return true;
    const QString path = QFile::decodeName(target_);
    const QByteArray condition = conditionName(path);
    const QByteArray next = heldAsideName(path);
    const QByteArray text = kConditionMagic + '\n' + other.toUtf8().toPercentEncoding() + '\n' +
                            QByteArray::number(renamed.device) + ' ' + QByteArray::number(renamed.inode) +
                            ' ' + QByteArray::number(renamed.born) + "\n";
    condition_ = condition;
    // The condition is whole on disk before the content takes the name that
    // a start looks for, and both are before the rename they go with.
    const UniqueFd fd(::open(condition.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!fd.valid() || !writeFull(fd.get(), text.constData(), text.size(), 0) ||
        durable::sync(fd.get(), durable::Sync::Data) != 0 ||
        ::rename(temporary_.constData(), next.constData()) != 0) {
        setError(error, QStringLiteral("Cannot set aside the new ") + path, errno);
        return false;
    }
    temporary_ = next;
    durable::syncPath(QFileInfo(path).absolutePath(), durable::Sync::Folder);
    return true;
}

HeldAside settleHeldAside(const QString& path) {
    if (!exists(heldAsideName(path)) && !exists(conditionName(path)))
        return HeldAside::None;
    const auto queue =
        LockedFile::open(rewriteLockPath(path), LockedFile::Open::Create, LockedFile::Lock::Exclusive);
    return queue ? settleUnderLock(path) : HeldAside::None;
}

StagedRewrite::StagedRewrite(StagedRewrite&& other) noexcept
    : queue_(std::move(other.queue_)), file_(std::move(other.file_)), target_(std::move(other.target_)),
      temporary_(std::exchange(other.temporary_, QByteArray())), fd_(std::move(other.fd_)),
      marked_(std::exchange(other.marked_, false)),
      condition_(std::exchange(other.condition_, QByteArray())) {}

StagedRewrite::~StagedRewrite() {
    if (!temporary_.isEmpty())
        ::unlink(temporary_.constData());
    if (!condition_.isEmpty())
        ::unlink(condition_.constData());
    if (marked_)
        unmarkRewriting(queue_);
}

bool StagedRewrite::commit(QString* error) {
    if (temporary_.isEmpty())
        return true;
    // Locked before it gets the name, so whoever opens the new file waits
    // until this is dropped; renamed while the old file's lock is still
    // held, so the next writer reads this content.
    if (!lockFd(fd_.get(), LockedFile::Lock::Exclusive) ||
        ::rename(temporary_.constData(), target_.constData()) != 0) {
        setError(error, QStringLiteral("Cannot replace ") + QFile::decodeName(target_), errno);
        return false;
    }
    temporary_.clear();
    // The new name reaches the disk too: the file's content alone, synced
    // when staged, is found after a power cut under its temporary name only.
    durable::syncPath(QFileInfo(QFile::decodeName(target_)).absolutePath(), durable::Sync::Folder);
    if (!condition_.isEmpty())
        ::unlink(std::exchange(condition_, QByteArray()).constData());
    unmarkRewriting(queue_);
    marked_ = false;
    return true;
}

bool updateTextFile(const QString& path, const std::function<QByteArray(const QByteArray&)>& change,
                    QString* error, const std::function<void()>& afterReplace) {
    auto staged = StagedRewrite::stage(path, change, error);
    if (!staged)
        return false;
    if (staged->unchanged())
        return true;
    if (!staged->commit(error))
        return false;
    // The new file is in place and still locked.
    if (afterReplace)
        afterReplace();
    return true;
}

int removeLeftTemporaries(const QString& path) {
    if (leftTemporaries(path).isEmpty() && !exists(heldAsideName(path)) && !exists(conditionName(path)))
        return 0;
    const auto queue =
        LockedFile::open(rewriteLockPath(path), LockedFile::Open::Create, LockedFile::Lock::Exclusive);
    if (!queue)
        return 0;
    settleUnderLock(path);
    const int removed = removeTemporaries(leftTemporaries(path));
    unmarkRewriting(*queue);
    return removed;
}

bool renameNoReplace(const QString& from, const QString& to) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without that flag: look first.
    struct stat st {};
    if (::lstat(target.constData(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    if (errno != ENOENT)
        return false;
    return ::rename(source.constData(), target.constData()) == 0;
}

} // namespace zolt::records
