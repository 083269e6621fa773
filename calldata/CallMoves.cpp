#include "calldata/CallMoves.h"

#include "calldata/CallChange.h"
#include "calldata/RecordWriter.h"
#include "calldata/RecordingFiles.h"
#include "calldata/mdlCalls.h"
#include "common/AppFolder.h"
#include "common/CallRecord.h"
#include "common/Durable.h"
#include "common/FolderKeys.h"
#include "common/RecordFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace zolt::mdlCalls {

using records::LockedFile;
using Kind = CallChange::Kind;

namespace {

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
    const auto id = file ? records::identityOf(file->fd()) : std::nullopt;
    if (!id)
        return change;
    change.sourceDevice = id->device;
    change.sourceInode = id->inode;
    change.sourceBorn = id->born;
    change.sourceCount = records::recordCount(*file, CallRecord::kSize);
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
// A change that has no destBefore yet notes it, and then runs beforeAppend
// (which writes the intent), while the destination is locked; one that has
// one appends only the calls that did not get there before. False, and
// nothing more appended, when they are not there as written or beforeAppend
// says no.
bool appendToDest(CallChange& change, const std::function<bool()>& beforeAppend) {
    const auto path = recordFilePath(appFolder(), change.dest);
    if (!path || change.calls.isEmpty())
        return false;
    const auto writer = RecordWriter::open(*path, LockedFile::Open::Create);
    if (!writer)
        return false;
    const int count = records::recordCount(writer->file, CallRecord::kSize);
    if (change.destBefore < 0) {
        change.destBefore = count;
        if (beforeAppend && !beforeAppend())
            return false;
    }
    // The calls that got there before the program died (a write cut short
    // leaves whole records and a torn tail the next append overwrites).
    qsizetype there = 0;
    for (; there < change.calls.size() && change.destBefore + there < count; ++there) {
        const auto bytes =
            records::readRecord(writer->file, CallRecord::kSize, change.destBefore + int(there) + 1);
        const auto rec = bytes ? CallRecord::decode(*bytes) : std::nullopt;
        if (!rec || !isSameCall(*rec, change.calls[there]))
            break;
    }
    if (there == change.calls.size())
        return true;
    QByteArray bytes;
    for (qsizetype i = there; i < change.calls.size(); ++i)
        bytes += change.calls[i].encode();
    const int first = records::appendRecords(writer->file, CallRecord::kSize, bytes);
    QByteArray back(bytes.size(), Qt::Uninitialized);
    if (first > 0 &&
        records::readRecordBlock(writer->file, CallRecord::kSize, first,
                                 int(bytes.size() / CallRecord::kSize), back.data()) &&
        back == bytes)
        return true;
    // Whatever part of it was written goes again; should that fail, readers
    // ignore a torn tail and the next append overwrites it.
    [[maybe_unused]] const int cut = ::ftruncate(writer->file.fd(), off_t(qint64(count) * CallRecord::kSize));
    return false;
}

void copyRecordings(const CallChange& change) {
    const auto from = folderPath(change.source);
    const auto to = folderPath(change.dest);
    if (!from || !to)
        return;
    for (const CallRecord& rec : change.calls) {
        const QString name = recordingOf(rec);
        if (!name.isEmpty() && lexists(*from + QLatin1Char('/') + name)) {
            copyNoReplace(*from + QLatin1Char('/') + name, *to + QLatin1Char('/') + name);
            crashPoint("recording-moved");
        }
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
        crashPoint("recording-moved");
    }
}

// Takes the change's calls out of a folder, each only while it still is the
// call that was read.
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
// and settles their message files. None, with error saying why, when the
// source and the list cannot both be rewritten.
QList<int> removeFromSource(const CallChange& change, bool toTheEnd, QString* error = nullptr) {
    RecordRemoval how = removalOf(change);
    how.toTheEnd = toTheEnd;
    if (!toTheEnd)
        how.whileLocked = [&](const QByteArray& kept, const QList<int>& removed) {
            crashPoint("source-rewritten");
            settleRecordings(change, kept, removed);
        };
    return RemoveCallRecords(change.source, how, error);
}

// All the calls appended to the destination, while they are still its last
// records, cut off in place: that needs no room on the disk, so a move
// refused on a full disk leaves no call doubled. The number cut, 0 when
// the destination holds anything after them.
int cutFromDestEnd(const CallChange& change) {
    const auto path = recordFilePath(appFolder(), change.dest);
    const auto writer = path ? RecordWriter::open(*path, LockedFile::Open::Existing) : std::nullopt;
    const int n = int(change.calls.size());
    if (!writer || change.destBefore < 0 ||
        records::recordCount(writer->file, CallRecord::kSize) != change.destBefore + n)
        return 0;
    for (int i = 0; i < n; ++i) {
        const auto bytes = records::readRecord(writer->file, CallRecord::kSize, change.destBefore + 1 + i);
        const auto rec = bytes ? CallRecord::decode(*bytes) : std::nullopt;
        if (!rec || !isSameCall(*rec, change.calls[i]))
            return 0;
    }
    if (::ftruncate(writer->file.fd(), off_t(qint64(change.destBefore) * CallRecord::kSize)) != 0)
        return 0;
    durable::sync(writer->file.fd(), durable::Sync::Data);
    return n;
}

// Takes the calls appended to the destination out again, as far as they
// are there; the number taken.
int takeBackFromDest(const CallChange& change, const QList<int>& which) {
    if (which.size() == change.calls.size()) {
        if (const int cut = cutFromDestEnd(change); cut > 0)
            return cut;
    }
    CallChange back = change;
    back.source = change.dest;
    back.numbers.clear();
    back.calls.clear();
    for (const int i : which) {
        back.numbers.append(change.destBefore + 1 + i);
        back.calls.append(change.calls[i]);
    }
    return int(RemoveCallRecords(change.dest, removalOf(back)).size());
}

QList<int> allCalls(const CallChange& change) {
    QList<int> all;
    for (qsizetype i = 0; i < change.calls.size(); ++i)
        all.append(int(i));
    return all;
}

// Whether the calls of a change cut short are still in its source, read
// from the records there: the source's rewrite takes all of them out at
// once, so they are there only while each is at its number and the file
// holds no fewer records than when they were read. A file never replaced
// since holds them for certain (even one changed in place since); only its
// birth time tells it from a later file given its inode number.
bool stillInSource(const CallChange& change) {
    const auto path = recordFilePath(appFolder(), change.source);
    const auto id = path ? records::identityOf(*path, records::Link::Followed) : std::nullopt;
    if (id && change.sourceBorn != 0 && id->born == change.sourceBorn && id->device == change.sourceDevice &&
        id->inode == change.sourceInode)
        return true;
    const QByteArray records = recordsOf(change.source);
    if (records::recordCount(records.size(), CallRecord::kSize) < change.sourceCount)
        return false;
    for (qsizetype i = 0; i < change.numbers.size(); ++i) {
        const qsizetype at = qsizetype(change.numbers[i] - 1) * CallRecord::kSize;
        const auto rec = at + CallRecord::kSize <= records.size()
                             ? CallRecord::decode(records.mid(at, CallRecord::kSize))
                             : std::nullopt;
        if (!rec || !isSameCall(*rec, change.calls[i]))
            return false;
    }
    return true;
}

// The indexes of the change's calls whose numbers are not among removed.
QList<int> notRemoved(const CallChange& change, const QList<int>& removed) {
    QList<int> stayed;
    for (qsizetype i = 0; i < change.numbers.size(); ++i) {
        if (!std::binary_search(removed.cbegin(), removed.cend(), change.numbers[i]))
            stayed.append(int(i));
    }
    return stayed;
}

} // namespace

void completeCallChange(const CallChange& change) {
    if (change.kind != Kind::Delete) {
        // A copy of a message file cut short is made again, or not at all.
        if (const auto to = folderPath(change.dest)) {
            for (const CallRecord& rec : change.calls) {
                if (const QString name = recordingOf(rec); !name.isEmpty())
                    QFile::remove(copyingName(*to + QLatin1Char('/') + name));
            }
        }
        CallChange appending = change;
        if (!appendToDest(appending, {})) {
            // The calls never all reached the destination, so they have not
            // left the source: they stay there alone.
            takeBackFromDest(change, allCalls(change));
            return;
        }
        if (change.kind == Kind::Copy) {
            copyRecordings(change);
            return;
        }
    }
    if (stillInSource(change)) {
        const QList<int> removed = removeFromSource(change, false);
        // Calls that could not leave the source stay there alone.
        if (change.kind == Kind::Move)
            takeBackFromDest(change, notRemoved(change, removed));
        return;
    }
    // The calls left the source already: their message files, from the
    // records it holds now, under its lock.
    const auto path = recordFilePath(appFolder(), change.source);
    const auto writer = path ? RecordWriter::open(*path, LockedFile::Open::Existing) : std::nullopt;
    if (!writer)
        return;
    settleRecordings(change, records::readRecords(writer->file, CallRecord::kSize).value_or(QByteArray()),
                     change.numbers);
}

CallsMoved MoveCalls(const QString& source, const QList<int>& numbers, const QString& dest, bool copy) {
    recoverLeftBehind(source);
    CallChange change = readCalls(copy ? Kind::Copy : Kind::Move, source, numbers, dest);
    if (copy)
        dropCallsHeld(change);
    if (change.calls.isEmpty())
        return {};
    CallsMoved moved;
    if (!copy && sameFolder(source, dest)) {
        // One rewrite of one file: nothing to write down first.
        QString error;
        moved.removed = removeFromSource(change, true, &error);
        moved.placed = int(moved.removed.size());
        if (moved.removed.isEmpty() && !error.isEmpty())
            journalCallChange(source +
                                  QStringLiteral(" keeps its calls in their places: the move to its end "
                                                 "cannot be made whole (") +
                                  error + QLatin1Char(')'),
                              QStringLiteral("MoveCalls"));
        return moved;
    }
    // Nothing changes unless it is written down first.
    std::optional<CallIntent> intent;
    const bool appended = appendToDest(change, [&] {
        intent = CallIntent::write(change);
        crashPoint("intent-written");
        return intent.has_value();
    });
    if (!appended) {
        if (intent)
            intent->remove();
        return {};
    }
    crashPoint("dest-appended");
    moved.placed = int(change.calls.size());
    if (copy) {
        copyRecordings(change);
    } else {
        QString error;
        moved.removed = removeFromSource(change, false, &error);
        // Calls that could not leave the source stay there alone: their
        // copies leave the destination again.
        if (moved.removed.size() < change.numbers.size())
            moved.placed -= takeBackFromDest(change, notRemoved(change, moved.removed));
        if (moved.removed.isEmpty() && !error.isEmpty())
            journalCallChange(source + QStringLiteral(" keeps its calls: the move to ") + dest +
                                  QStringLiteral(" cannot be made whole (") + error + QLatin1Char(')'),
                              QStringLiteral("MoveCalls"));
    }
    crashPoint("recordings-settled");
    if (intent)
        intent->remove();
    return moved;
}

QList<int> DeleteCalls(const QString& folder, const QList<int>& numbers) {
    recoverLeftBehind(folder);
    const CallChange change = readCalls(Kind::Delete, folder, numbers, QString());
    if (change.calls.isEmpty())
        return {};
    std::optional<CallIntent> intent = CallIntent::write(change);
    if (!intent)
        return {};
    crashPoint("intent-written");
    QString error;
    const QList<int> removed = removeFromSource(change, false, &error);
    if (removed.isEmpty() && !error.isEmpty())
        journalCallChange(folder + QStringLiteral(" keeps its calls: the delete cannot be made whole (") +
                              error + QLatin1Char(')'),
                          QStringLiteral("DeleteCalls"));
    crashPoint("recordings-settled");
    intent->remove();
    return removed;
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
