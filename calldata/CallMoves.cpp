#include "calldata/CallMoves.h"

#include "calldata/RecordWriter.h"
#include "calldata/mdlCalls.h"
#include "common/AppFolder.h"
#include "common/CallRecord.h"
#include "common/FolderKeys.h"
#include "common/RecordFile.h"
#include "common/UniqueFd.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zolt::mdlCalls {

using records::LockedFile;

namespace {

enum class Kind { Move, Copy, Delete };

// One move, copy or delete of calls of one source folder.
struct CallChange {
    Kind kind = Kind::Delete;
    QString source;
    QString dest;
    QList<int> numbers;      // in the source, ascending
    QList<CallRecord> calls; // as read there, in the same order
};

std::optional<QString> folderPath(const QString& key) {
    const QString app = appFolder();
    const auto path = nativePath(app, key);
    if (!path || !staysInside(app, *path))
        return std::nullopt;
    return path;
}

// Two keys of one folder, with or without the closing separator.
bool sameFolder(const QString& a, const QString& b) {
    const auto pathA = nativePath(appFolder(), a);
    const auto pathB = nativePath(appFolder(), b);
    return pathA && pathB ? *pathA == *pathB : a == b;
}

QString recordingOf(const CallRecord& rec) {
    return hasMessageFile(rec.CallType.text()) ? MessageFileName(rec) : QString();
}

// The message files that whole records name.
QSet<QString> recordingsNamed(const QByteArray& records) {
    QSet<QString> named;
    for (qsizetype at = 0; at + CallRecord::kSize <= records.size(); at += CallRecord::kSize) {
        const auto rec =
            CallRecord::decode(QByteArray::fromRawData(records.constData() + at, CallRecord::kSize));
        if (rec) {
            if (QString name = recordingOf(*rec); !name.isEmpty())
                named.insert(std::move(name));
        }
    }
    return named;
}

bool lexists(const QString& path, bool* regular = nullptr) {
    struct stat st {};
    const bool there = ::lstat(QFile::encodeName(path).constData(), &st) == 0;
    if (regular)
        *regular = there && S_ISREG(st.st_mode);
    return there;
}

bool writeAll(int fd, const char* from, qint64 size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, from, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        from += n;
        size -= n;
    }
    return true;
}

// Copies a message file into another folder under the same name; a file of
// that name there stays as it is. The copy is complete and on disk before it
// takes the name. True when to holds the recording afterwards.
bool copyNoReplace(const QString& from, const QString& to) {
    bool regular = false;
    if (lexists(to, &regular))
        return regular;
    const QFileInfo target(to);
    // One name per file, so a copy cut short is simply started again.
    const QString part =
        target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".part");
    QFile::remove(part);
    const UniqueFd in(::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    struct stat st {};
    if (!in.valid() || ::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    bool ok = false;
    {
        const UniqueFd out(::open(QFile::encodeName(part).constData(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0666));
        if (!out.valid())
            return false;
        QByteArray block(1 << 16, Qt::Uninitialized);
        ok = true;
        for (;;) {
            const ssize_t n = ::read(in.get(), block.data(), size_t(block.size()));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                ok = n == 0;
                break;
            }
            if (!writeAll(out.get(), block.constData(), n)) {
                ok = false;
                break;
            }
        }
        ok = ok && ::fdatasync(out.get()) == 0;
    }
    if (ok && records::renameNoReplace(part, to))
        return true;
    QFile::remove(part);
    return lexists(to, &regular) && regular;
}

// The message file of a call that left the source for good: into the
// destination, unless it has the file already (an earlier copy of the call),
// when the source's file goes.
void carryAway(const QString& from, const QString& to) {
    bool regular = false;
    if (lexists(to, &regular)) {
        if (regular)
            QFile::remove(from);
        return;
    }
    if (!records::renameNoReplace(from, to) && copyNoReplace(from, to))
        QFile::remove(from);
}

// The calls of the source with these numbers, as it holds them now; numbers
// that name no record are left out.
CallChange readCalls(Kind kind, const QString& source, const QList<int>& numbers, const QString& dest) {
    CallChange change;
    change.kind = kind;
    change.source = source;
    change.dest = dest;
    QList<int> wanted = numbers;
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    const auto path = recordFilePath(appFolder(), source);
    if (!path)
        return change;
    const auto file = LockedFile::open(*path, LockedFile::Open::Existing, LockedFile::Lock::Shared);
    if (!file)
        return change;
    for (const int n : wanted) {
        const auto bytes = records::readRecord(*file, CallRecord::kSize, n);
        const auto rec = bytes ? CallRecord::decode(*bytes) : std::nullopt;
        if (!rec)
            continue;
        change.numbers.append(n);
        change.calls.append(*rec);
    }
    return change;
}

// The whole records of a folder; empty when it has none.
QByteArray recordsOf(const QString& key) {
    const auto path = recordFilePath(appFolder(), key);
    const auto file =
        path ? LockedFile::open(*path, LockedFile::Open::Existing, LockedFile::Lock::Shared) : std::nullopt;
    return file ? records::readRecords(*file, CallRecord::kSize).value_or(QByteArray()) : QByteArray();
}

// A copy leaves out the calls the destination holds already (and a call
// selected twice).
void dropCallsHeld(CallChange& change) {
    QList<CallRecord> held;
    const QByteArray there = recordsOf(change.dest);
    for (qsizetype at = 0; at + CallRecord::kSize <= there.size(); at += CallRecord::kSize) {
        if (const auto rec = CallRecord::decode(there.mid(at, CallRecord::kSize)))
            held.append(*rec);
    }
    CallChange kept = change;
    kept.numbers.clear();
    kept.calls.clear();
    for (qsizetype i = 0; i < change.calls.size(); ++i) {
        const CallRecord& rec = change.calls[i];
        if (std::any_of(held.cbegin(), held.cend(), [&](const CallRecord& h) { return isSameCall(h, rec); }))
            continue;
        held.append(rec);
        kept.numbers.append(change.numbers[i]);
        kept.calls.append(rec);
    }
    change = kept;
}

// Appends the calls to the destination in one write and reads them back.
// The number the first one got there; 0, and nothing appended, when they are
// not there as written.
int appendToDest(const CallChange& change) {
    const auto path = recordFilePath(appFolder(), change.dest);
    if (!path || change.calls.isEmpty())
        return 0;
    const auto writer = RecordWriter::open(*path, LockedFile::Open::Create);
    if (!writer)
        return 0;
    QByteArray bytes;
    for (const CallRecord& rec : change.calls)
        bytes += rec.encode();
    const int before = records::recordCount(writer->file, CallRecord::kSize);
    const int first = records::appendRecords(writer->file, CallRecord::kSize, bytes);
    QByteArray back(bytes.size(), Qt::Uninitialized);
    if (first > 0 &&
        records::readRecordBlock(writer->file, CallRecord::kSize, first, int(change.calls.size()),
                                 back.data()) &&
        back == bytes)
        return first;
    // Whatever part of it was written goes again.
    (void)::ftruncate(writer->file.fd(), off_t(qint64(before) * CallRecord::kSize));
    return 0;
}

void copyRecordings(const CallChange& change) {
    const auto from = folderPath(change.source);
    const auto to = folderPath(change.dest);
    if (!from || !to)
        return;
    for (const CallRecord& rec : change.calls) {
        const QString name = recordingOf(rec);
        if (!name.isEmpty() && lexists(*from + QLatin1Char('/') + name))
            copyNoReplace(*from + QLatin1Char('/') + name, *to + QLatin1Char('/') + name);
    }
}

// The message files of calls that left the source: while the source is
// still locked, and from the records it now holds.
void settleRecordings(const CallChange& change, const QByteArray& kept, const QList<int>& removed) {
    const auto from = folderPath(change.source);
    const auto to = change.kind == Kind::Move ? folderPath(change.dest) : std::nullopt;
    if (!from || (change.kind == Kind::Move && !to))
        return;
    const QSet<QString> named = recordingsNamed(kept);
    QSet<QString> done;
    for (qsizetype i = 0; i < change.numbers.size(); ++i) {
        const QString name = recordingOf(change.calls[i]);
        if (name.isEmpty() || done.contains(name) ||
            !std::binary_search(removed.cbegin(), removed.cend(), change.numbers[i]))
            continue;
        done.insert(name);
        const QString source = *from + QLatin1Char('/') + name;
        if (!lexists(source))
            continue;
        if (change.kind == Kind::Delete) {
            if (!named.contains(name))
                QFile::remove(source);
        } else if (named.contains(name)) {
            copyNoReplace(source, *to + QLatin1Char('/') + name);
        } else {
            carryAway(source, *to + QLatin1Char('/') + name);
        }
    }
}

// Takes the change's calls out of its source, each only while it still is
// the call that was read.
RecordRemoval removalOf(const CallChange& change) {
    RecordRemoval how;
    how.numbers = change.numbers;
    how.isCall = [&change](int number, const CallRecord& rec) {
        const auto at = std::lower_bound(change.numbers.cbegin(), change.numbers.cend(), number);
        return at != change.numbers.cend() && *at == number &&
               isSameCall(change.calls[at - change.numbers.cbegin()], rec);
    };
    return how;
}

// Takes the calls out of the source (to its end for a move into itself)
// and settles their message files.
QList<int> removeFromSource(const CallChange& change, bool toTheEnd) {
    RecordRemoval how = removalOf(change);
    how.toTheEnd = toTheEnd;
    if (!toTheEnd)
        how.whileLocked = [&](const QByteArray& kept, const QList<int>& removed) {
            settleRecordings(change, kept, removed);
        };
    return RemoveCallRecords(change.source, how);
}

} // namespace

CallsMoved MoveCalls(const QString& source, const QList<int>& numbers, const QString& dest, bool copy) {
    CallChange change = readCalls(copy ? Kind::Copy : Kind::Move, source, numbers, dest);
    if (copy)
        dropCallsHeld(change);
    if (change.calls.isEmpty())
        return {};
    CallsMoved moved;
    if (!copy && sameFolder(source, dest)) {
        moved.removed = removeFromSource(change, true);
        moved.placed = int(moved.removed.size());
        return moved;
    }
    const int first = appendToDest(change);
    if (first == 0)
        return {};
    moved.placed = int(change.calls.size());
    if (copy) {
        copyRecordings(change);
        return moved;
    }
    moved.removed = removeFromSource(change, false);
    if (moved.removed.size() < change.numbers.size()) {
        // Calls that could not leave the source stay there alone: their
        // copies leave the destination again.
        CallChange back = change;
        back.source = dest;
        back.numbers.clear();
        back.calls.clear();
        for (qsizetype i = 0; i < change.numbers.size(); ++i) {
            if (!std::binary_search(moved.removed.cbegin(), moved.removed.cend(), change.numbers[i])) {
                back.numbers.append(first + int(i));
                back.calls.append(change.calls[i]);
            }
        }
        moved.placed -= int(RemoveCallRecords(dest, removalOf(back)).size());
    }
    return moved;
}

QList<int> DeleteCalls(const QString& folder, const QList<int>& numbers) {
    const CallChange change = readCalls(Kind::Delete, folder, numbers, QString());
    if (change.calls.isEmpty())
        return {};
    return removeFromSource(change, false);
}

void EmptyCallFolder(const QString& folder, const std::function<void(int done, int total)>& progress) {
    const auto dir = folderPath(folder);
    const auto dataPath = recordFilePath(appFolder(), folder);
    if (!dir || !dataPath)
        return;
    const QStringList files = QDir(*dir).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    const int total = int(files.size());
    int done = 0;
    const auto step = [&] {
        if (progress)
            progress(++done, total);
    };
    if (progress)
        progress(0, total);
    QList<int> all;
    for (int n = 1; n <= records::recordCount(QFileInfo(*dataPath).size(), CallRecord::kSize); ++n)
        all.append(n);
    DeleteCalls(folder, all);

    // What is left: files no record names (a call that came in meanwhile keeps its own).
    const QSet<QString> named = recordingsNamed(recordsOf(folder));
    for (const QString& name : files) {
        if (name == QLatin1String("Data"))
            continue;
        if (!named.contains(name))
            QFile::remove(*dir + QLatin1Char('/') + name);
        step();
    }
    // The file itself goes under its lock, when it holds no call.
    if (const auto writer = RecordWriter::open(*dataPath, LockedFile::Open::Existing)) {
        if (records::recordCount(writer->file, CallRecord::kSize) == 0)
            QFile::remove(*dataPath);
    }
    if (files.contains(QLatin1String("Data")))
        step();
}

} // namespace zolt::mdlCalls
