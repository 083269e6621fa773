#pragma once

#include "common/Cp1252.h"
#include "common/UniqueFd.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>

namespace zolt {

// One fixed-width text field of a record, as every record file stores it: a
// fresh field holds zero bytes; an assigned text is encoded, cut at Width
// bytes and padded with blanks.
template <int Width> class FixedText {
public:
    static constexpr int kWidth = Width;

    FixedText& operator=(const QString& text) {
        const QByteArray bytes = fixedField(text, Width);
        std::copy(bytes.cbegin(), bytes.cend(), bytes_.begin());
        return *this;
    }

    // Trimmed of blanks only: zero bytes stay, so an unset field never equals a name.
    QString text() const { return readField(QByteArray::fromRawData(bytes_.data(), Width)); }
    QByteArray bytes() const { return QByteArray(bytes_.data(), Width); }
    // The stored bytes in place, for readers that only compare them.
    const char* data() const { return bytes_.data(); }
    // True when the field, blanks around it aside, is the one character c:
    // text() == c without decoding (a zero byte is never blank).
    bool holds(char c) const {
        bool seen = false;
        for (const char b : bytes_) {
            if (b == ' ')
                continue;
            if (b != c || seen)
                return false;
            seen = true;
        }
        return seen;
    }
    void setBytes(const char* from) { std::copy(from, from + Width, bytes_.begin()); }
    // length bytes from from, then pad up to the width.
    void setBytes(const char* from, int length, char pad) {
        length = std::clamp(length, 0, Width);
        std::copy(from, from + length, bytes_.begin());
        std::fill(bytes_.begin() + length, bytes_.end(), pad);
    }
    void clear() { bytes_.fill('\0'); }

    bool operator==(const FixedText&) const = default;

private:
    std::array<char, Width> bytes_{};
};

namespace records {

// Whole records in a file of length bytes; a torn tail does not count.
int recordCount(qint64 length, int recordSize);

// An open file holding an advisory lock (flock) for its lifetime. The lock is
// always taken on the file the path names at that moment: a writer that
// replaced the file by a rename while this one waited is noticed, and the new
// file is opened and locked instead.
class LockedFile {
public:
    enum class Lock { Shared, Exclusive };
    enum class Open { Existing, Create };

    // nullopt when the file cannot be opened or locked; a missing file with
    // Open::Existing sets *missing (when given) so callers can tell it apart.
    static std::optional<LockedFile> open(const QString& path, Open how, Lock lock, QString* error = nullptr,
                                          bool* missing = nullptr);
    // An existing file of the folder open as dirFd, for reading; a symbolic
    // link is not followed (nullopt), nor is a name that is not one component.
    static std::optional<LockedFile> openAt(int dirFd, const QByteArray& name, Lock lock);

    int fd() const { return fd_.get(); }
    std::optional<qint64> size() const;
    std::optional<QByteArray> readAll() const;

    // Lets go of the lock and takes it again, on the same file whatever the
    // path names meanwhile: a long reader holds it only while it reads.
    void unlock();
    bool lock();

private:
    LockedFile(int fd, Lock lock) : fd_(fd), lock_(lock) {}
    // Closing the last descriptor releases the lock.
    UniqueFd fd_;
    Lock lock_;
};

// A number that changes whenever this process opens a record or text file
// to change it (an exclusive lock): readers that keep what they read can
// tell whether this process may have changed it since.
quint64 writeGeneration();

// Record n counts from 1. Reads fail outside 1..count; a write may also go to
// count + 1.
int recordCount(const LockedFile& file, int recordSize);
std::optional<QByteArray> readRecord(const LockedFile& file, int recordSize, int n);
bool writeRecord(const LockedFile& file, int recordSize, int n, const QByteArray& record);
// Writes at count + 1, over a torn tail if there is one; the new record's
// number, 0 when the write failed (errno says why). A failed append leaves
// the file cut back to its last whole record.
int appendRecord(const LockedFile& file, int recordSize, const QByteArray& record);
// Writes whole records (a multiple of recordSize bytes) at count + 1 in one
// write, over a torn tail if there is one; the first new record's number, 0
// when the write failed, which cuts the file back to its last whole record.
int appendRecords(const LockedFile& file, int recordSize, const QByteArray& records);
// size bytes from `from` to fd at offset, however the writes are cut.
bool writeFull(int fd, const char* from, qint64 size, qint64 offset);
// Records first..first+count-1 into to (count * recordSize bytes); false
// unless all of them are whole records of the file.
bool readRecordBlock(const LockedFile& file, int recordSize, int first, int count, char* to);
// Every whole record, one after another.
std::optional<QByteArray> readRecords(const LockedFile& file, int recordSize);

// The whole records of a file as they were when it was opened, read a block
// at a time into one buffer, the shared lock held only while a block is
// read: a writer waits no longer than one block takes. A record read is
// whole; records changed in place between blocks are read as they are
// then, and a file put in the path's place meanwhile is not seen.
class RecordBlocks {
public:
    RecordBlocks(LockedFile file, int recordSize, int blockRecords);
    int count() const { return count_; }
    int blockRecords() const { return blockRecords_; }
    // Records first..first+n-1 (n at most blockRecords()), nullptr when
    // they cannot be read (the file was cut meanwhile).
    const char* read(int first, int n);

private:
    LockedFile file_;
    int recordSize_;
    int blockRecords_;
    int count_;
    QByteArray buffer_;
};

// A small text file read under a shared lock; a missing file reads as empty,
// nullopt only when it exists but cannot be read.
std::optional<QByteArray> readTextFile(const QString& path);

// At most maxBytes of a plain file, without a lock; nullopt when path names
// no plain file of its own (a link, a pipe, a device: never waited on) or it
// cannot be read.
std::optional<QByteArray> readPlainFile(const QString& path, qint64 maxBytes);

// The start of a text file read under a shared lock: up to and with its
// lines-th line end, or the whole file when it has fewer, read no further
// than that and never more than maxBytes (then up to the last line end in
// them). A missing file reads as empty, one that cannot be read as nullopt.
std::optional<QByteArray> readLeadingLines(const QString& path, qint64 lines, qint64 maxBytes);

// Read-modify-write of a text file under an exclusive lock: change gets the
// current content ("" for a missing file) and returns the new one, which goes
// to a temporary file in the same folder that is then renamed over the
// original, so readers see the old or the new file, never a mix. Rewriters
// of one file also take turns on its lock file (rewriteLockPath); one that
// takes it from a rewrite killed with its temporary on disk (the lock file
// says so) first removes the temporaries left beside the file. Content that
// comes back unchanged is not written again.
//
// afterReplace, when given, runs once the new file is in place and before
// anyone else may lock it: a change to a second file that must go together
// with this one (record numbers named elsewhere) is made there.
QString rewriteLockPath(const QString& path);
bool updateTextFile(const QString& path, const std::function<QByteArray(const QByteArray&)>& change,
                    QString* error = nullptr, const std::function<void()>& afterReplace = {});

// What a rename keeps of a file (or folder): which one it is, and when it was
// made (0 where the file system keeps no birth time), since a number freed by
// one file is given to another.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 born = 0; // nanoseconds since the epoch
    bool operator==(const FileIdentity&) const = default;
};
// A symbolic link is its own entry, the one a rename moves; Followed gives
// the file it leads to, the one an open of path holds.
enum class Link { Own, Followed };
std::optional<FileIdentity> identityOf(const QString& path, Link link = Link::Own);
// The identity of the file open at fd.
std::optional<FileIdentity> identityOf(int fd);

// A rewrite as updateTextFile makes it, stopped short of the rename, for
// files that change together: each new content is whole on disk beside its
// file, every lock held, before any of them takes its file's name, so that a
// full disk refuses all of them or none. One dropped before commit leaves
// its file as it was and its temporary goes.
class StagedRewrite {
public:
    // nullopt, with error saying why, when the new content cannot be
    // written whole beside the file.
    static std::optional<StagedRewrite> stage(const QString& path,
                                              const std::function<QByteArray(const QByteArray&)>& change,
                                              QString* error = nullptr);
    StagedRewrite(StagedRewrite&& other) noexcept;
    StagedRewrite& operator=(StagedRewrite&&) = delete;
    StagedRewrite(const StagedRewrite&) = delete;
    StagedRewrite& operator=(const StagedRewrite&) = delete;
    ~StagedRewrite();

    // The change left the content as it was: nothing waits to be put in place.
    bool unchanged() const { return temporary_.isEmpty(); }
    // The new content's own identity, as its file's name will give it.
    std::optional<FileIdentity> identity() const;
    // For a rewrite that must show with a rename made before it: the new
    // content waits as ".NAME.next", with what decides it, until commit.
    // Should the program die before that, the next one to take the file's
    // lock (or settleHeldAside) puts it in place when other then names the
    // file or folder given, as the rename that went first leaves it, and
    // drops it when it does not, so the two show together or not at all.
    bool holdAside(const QString& other, const FileIdentity& renamed, QString* error = nullptr);
    // Puts the new content in place. It stays locked until this is dropped,
    // so what goes with it is changed before anyone reads it.
    bool commit(QString* error = nullptr);

private:
    StagedRewrite(LockedFile queue, LockedFile file, QByteArray target)
        : queue_(std::move(queue)), file_(std::move(file)), target_(std::move(target)) {}

    LockedFile queue_;
    LockedFile file_;
    QByteArray target_;
    QByteArray temporary_;
    UniqueFd fd_;
    // The lock file says a temporary may be on disk.
    bool marked_ = false;
    // What decides a content held aside.
    QByteArray condition_;
};

// A content held aside (StagedRewrite::holdAside) whose program died before
// it was committed: put in place or dropped, as the rename it went with
// happened or not. Taken under the rewriters' lock, and only when there is
// one.
enum class HeldAside { None, Completed, Dropped };
HeldAside settleHeldAside(const QString& path);

// Removes the temporary files that rewrites of path left behind, killed
// before they could rename or remove them. Taken under the rewriters' lock
// file, so a temporary that a running rewrite is still writing is never
// touched. The number removed.
int removeLeftTemporaries(const QString& path);

// Renames from to to, never over an entry that to already names (false then,
// and from stays).
bool renameNoReplace(const QString& from, const QString& to);

} // namespace records

} // namespace zolt
