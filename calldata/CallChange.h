#pragma once

#include "common/CallRecord.h"
#include "common/UniqueFd.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace zolt::mdlCalls {

// One move, copy or delete of calls of one source folder. Before anything
// changes it is written down beside the source folder's lock (the intent);
// should the program die on the way, the next start of the service or the
// desktop completes it from there, so each call ends up once, with its
// message file beside it.
struct CallChange {
    enum class Kind { Move, Copy, Delete };

    Kind kind = Kind::Delete;
    QString source;
    QString dest;            // a move's or a copy's
    QList<int> numbers;      // in the source, ascending
    QList<CallRecord> calls; // as read there, in the same order
    // The source's "Data" when the calls were read there, and the records it
    // held then (-1: not known). Whether the calls left it is read from its
    // records; the file's identity only settles it when it is the same file,
    // born at the same moment: an inode number is given to another file once
    // the first is gone (a rewrite, a copied or restored installation).
    // sourceBorn is 0 where the file system keeps no birth time.
    quint64 sourceDevice = 0;
    quint64 sourceInode = 0;
    qint64 sourceBorn = 0; // nanoseconds since the epoch
    int sourceCount = -1;
    // Records the destination held before the calls were appended; -1 until
    // it is known.
    int destBefore = -1;
};

// The steps of a change that are not done yet, as a recovered intent asks.
void completeCallChange(const CallChange& change);

// The intent's text, and back; nullopt for anything but a whole intent.
QByteArray encodeCallChange(const CallChange& change);
std::optional<CallChange> decodeCallChange(const QByteArray& text);

// An intent on disk, held (flock) by this process while the change runs:
// another program's recovery leaves a held intent alone.
class CallIntent {
public:
    // Complete and on disk before it takes its name; nullopt, with a journal
    // line, when it cannot be written (the change must not run then).
    static std::optional<CallIntent> write(const CallChange& change);
    // The change is done.
    void remove();

private:
    CallIntent(QString path, UniqueFd fd) : path_(std::move(path)), fd_(std::move(fd)) {}
    QString path_;
    UniqueFd fd_;
};

// An intent a crash left behind in the folder is completed first (or, when
// the program could never have written it, set aside).
void recoverLeftBehind(const QString& folderKey);

// A system-journal line about a change of calls that did not happen,
// whatever the journal switch says: it is the one trace of it.
void journalCallChange(const QString& text, const QString& source);

// Test seam: the environment variable ZOLT_TEST_CRASH_AT names the step at
// which the process kills itself, as a crash would stop it.
void crashPoint(const char* step);

} // namespace zolt::mdlCalls
