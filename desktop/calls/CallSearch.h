#pragma once

#include "common/CallRecord.h"
#include "desktop/calls/OpenFolder.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <string_view>
#include <vector>

namespace zolt::desktop {

class TrellisGrid;

namespace mdlCallsList {

// What the owner asks of the calls: any filled-in text found, exactly and
// case-sensitively, in its trimmed field; the texts are taken as typed.
struct SearchCriteria {
    QString callerName;
    QString callerNumber;
    QString notes;
    bool withFlag = false;
    bool withMessage = false;
};

// The search window's grid has the calls grid's first twelve columns.
inline constexpr int kSearchColumnCount = 12;

// The results grid's twelve columns; no header click sorts them.
void SetSearchHeaders(TrellisGrid& grid);

bool SearchMatches(const CallRecord& rec, const SearchCriteria& criteria);

// The criteria in the records' single-byte form, tested on the stored bytes
// without decoding a field: the code page maps bytes and characters one to
// one, so this finds exactly what a search of the decoded fields finds.
class RecordMatcher {
public:
    explicit RecordMatcher(const SearchCriteria& criteria);
    bool matches(const CallRecord& rec) const;
    // record: one stored record, CallRecord::kSize bytes.
    bool matches(const char* record) const;

private:
    // Empty when the text takes no part or holds a character no field can.
    struct Needle {
        QByteArray bytes;
        bool active = false;
    };
    static Needle encode(const QString& text);

    Needle name_;
    Needle number_;
    Needle notes_;
    bool withFlag_;
    bool withMessage_;
};

// Writes result row `row` (item number = the row) for record recordNumber of
// the folder folderKey (with its trailing "\").
void FillSearchRow(TrellisGrid& grid, int row, const CallRecord& rec, const QString& folderKey,
                   int recordNumber);

// The depth-first walk over a folder and every folder below it, a chunk of
// records per turn of the event loop. Each walk has its own token: once it is
// stopped or a new one starts, nothing of the old walk reaches the grid.
class CallSearch : public QObject {
    Q_OBJECT
public:
    explicit CallSearch(TrellisGrid& grid, QObject* parent = nullptr);
    ~CallSearch() override;

    // Starts a walk at folderKey (with or without its trailing "\"),
    // appending rows after those the grid holds. A running walk stops first.
    void start(const QString& folderKey, const SearchCriteria& criteria);
    // Ends the walk at once; the rows written so far stay.
    void stop();
    bool isRunning() const { return running_; }
    // Holds a running walk where it is, as while a modal window opened from
    // its results is shown, and lets it go on from there.
    void hold();
    void release();
    bool isHeld() const { return held_; }
    // Rows this walk added.
    int count() const { return count_; }
    // Records looked at per turn.
    void setChunk(int records) { chunk_ = records > 0 ? records : 1; }

signals:
    // After each folder's own file: the running count.
    void progress(int count);
    // The walk has searched everything (not sent after stop()).
    void finished(int count);

private:
    struct Folder {
        QString key;          // with its trailing "\"
        QStringList children; // subfolder names, listed when the folder is entered
        int next = 0;
        std::optional<OpenFolder> dir;
    };
    // Reads the folder's records and lists its subfolders.
    void enter(const QString& key, std::optional<OpenFolder> dir);
    void step();
    void finish();
    void scheduleTurn();

    TrellisGrid& grid_;
    QTimer turn_;
    RecordMatcher matcher_{SearchCriteria{}};
    std::vector<Folder> stack_;
    QByteArray file_; // the current folder's records, read at once
    QString fileKey_;
    int fileRecords_ = 0;
    int nextRecord_ = 0;
    int count_ = 0;
    int chunk_ = 200;
    bool running_ = false;
    bool held_ = false;
    bool reported_ = true;
    quint64 token_ = 0;
};

} // namespace mdlCallsList

} // namespace zolt::desktop
