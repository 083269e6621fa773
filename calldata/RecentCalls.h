#pragma once

#include "calldata/CallTemplates.h"
#include "common/CallRecord.h"
#include "common/ChunkArena.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <vector>

namespace zolt::mdlCalls {

// The list's bytes as far as its first limit lines go (the whole file for a
// limit below 0, nothing for 0); the lines past the limit-th may follow.
QByteArray ReadLastListBytes(long limit);

// The recent-calls list "\Data\Last" with the records its lines name, read
// in one pass: the list once, then each folder's "Data" once, under its
// shared lock, in as few reads as the records named allow (the whole file
// when the list names most of it). A line names a call when its record
// exists and reads as one (its date is a date), as ReadCallRecord says.
class RecentCalls {
public:
    struct Entry {
        // 0: the line names no record (no ":", no whole number).
        int recordNumber = 0;
        // Into folderKey(); -1 with recordNumber 0.
        int folder = -1;
        // The call in its short form; nullptr when the line names none.
        const char* kept = nullptr;
        // The call keeps a message (types "2", "3", "4"); its read mark is "0".
        bool message = false;
        bool unread = false;
        bool isCall() const { return kept != nullptr; }
    };

    // The list and its calls as they are now: with a limit of 0 or more,
    // only the list's first limit lines (as far as the list keeps them).
    static std::shared_ptr<const RecentCalls> read(long limit = -1);
    // Called with a folder's record file just before it is read.
    using BeforeReading = std::function<void(const QString& recordFile)>;
    // read() on this thread's own, never shared.
    static std::shared_ptr<const RecentCalls> readNow(long limit, const BeforeReading& beforeReading = {});

    qsizetype size() const { return qsizetype(entries_.size()); }
    const Entry& entry(qsizetype i) const { return entries_[size_t(i)]; }
    // Line i as read, without its line end.
    QString line(qsizetype i) const;
    const QString& folderKey(int folder) const { return folderKeys_[folder]; }
    int folderCount() const { return int(folderKeys_.size()); }
    // The record of a line that names a call.
    CallRecord record(qsizetype i) const;
    // NumOfCalls: the lines; the other three from the lines that name calls.
    calldata::MailboxCounts counts() const;
    // The unread records (read mark "0", a call or not) of a folder whose
    // every record the list names, as read; nullopt for any other folder.
    std::optional<int> unreadInFolder(const QString& folderKey) const;
    // That count from the read the innermost SharedRecentCalls of this
    // thread holds, while it holds one this process has not written since.
    static std::optional<int> sharedUnreadInFolder(const QString& folderKey);

private:
    struct Line {
        qsizetype start = 0;
        qsizetype length = 0;
    };
    void parse();
    int folderIndex(const char* key, qsizetype length);
    void readFolder(int folder, const std::vector<qsizetype>& entries, const BeforeReading& beforeReading);
    Entry keep(const char* record);

    long limit_ = -1;
    QByteArray list_;
    std::vector<Line> lines_;
    std::vector<Entry> entries_;
    QStringList folderKeys_;
    QHash<QByteArray, int> folderOf_;
    // Folders read whole: their unread records.
    QHash<QString, int> wholeFolderUnread_;
    QByteArray lastKey_;
    int lastIndex_ = -1;
    // The calls the lines name, in short form (the padding of each field
    // left out): a list names every call of a large folder at most.
    ChunkArena kept_;
};

// While one lives on this thread (the innermost, when they nest),
// RecentCalls::read() hands the first read made in it again rather than
// reading anew, until this process opens a record file or the list to
// change it: the counts and the listing of one refresh (the main window's
// load, the end of a call) come from one read, and so does the unread
// count of a folder whose every record the list names (CountUnreadInFolder). What other processes change
// meanwhile is read by the next refresh.
class SharedRecentCalls {
public:
    SharedRecentCalls();
    // Waits for a read ahead that nobody took.
    ~SharedRecentCalls();
    SharedRecentCalls(const SharedRecentCalls&) = delete;
    SharedRecentCalls& operator=(const SharedRecentCalls&) = delete;

    // Starts reading the list (as far as read(limit) does) and its calls on
    // a worker thread; the first read(limit) in this refresh takes that read
    // when it is done, unless this process changed a record file or the
    // list since it began. The main window's load reads so while it builds
    // the window.
    void readAhead(long limit);
    // Until that read has ended (it is still taken only by read()).
    void waitForReadAhead() const;

private:
    friend class RecentCalls;
    SharedRecentCalls* outer_;
    std::shared_ptr<const RecentCalls> kept_;
    quint64 generation_ = 0;
    std::future<std::shared_ptr<const RecentCalls>> ahead_;
    long aheadLimit_ = -1;
    quint64 aheadGeneration_ = 0;
};

// How many lines the recent-calls list keeps (txtlNumOfItemsInLast).
long LastListLimit();

} // namespace zolt::mdlCalls
