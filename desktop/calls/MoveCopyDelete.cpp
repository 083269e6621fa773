// Moving, copying and deleting the calls of a grid's selected rows.
#include "desktop/calls/ListState.h"
#include "desktop/calls/mdlCallsList.h"
#include "desktop/calls/mdlLog.h"

#include "calldata/mdlCalls.h"
#include "common/AppFolder.h"
#include "common/FolderKeys.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/controlpack/TrellisGrid.h"
#include "desktop/foundation/controlpack/TrellisTreeView.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <optional>

namespace zolt::desktop::mdlCallsList {

namespace {

// One call as a row names it.
struct CallRef {
    QString folderKey;
    int number = 0;
    QString file;

    bool operator==(const CallRef& o) const { return folderKey == o.folderKey && number == o.number; }
};

size_t qHash(const CallRef& ref, size_t seed = 0) {
    return ::qHash(ref.folderKey, seed) ^ ::qHash(ref.number, seed);
}

// Two keys of one folder, with or without the closing separator: moving a
// call between them would take it out of the folder it was just put in.
bool sameFolder(const QString& a, const QString& b) {
    const auto pathA = nativePath(appFolder(), a);
    const auto pathB = nativePath(appFolder(), b);
    return pathA && pathB ? *pathA == *pathB : a == b;
}

CallRef rowCall(const TrellisGrid& grid, int row) {
    bool ok = false;
    const int number = grid.CellText(row, kColIndex).toInt(&ok);
    return {grid.CellText(row, kColMsgPath), ok ? number : 0, grid.CellText(row, kColMsgFile)};
}

// The path of a message file below a folder; nullopt when the name is not
// one plain file name or the folder lies outside the installation.
std::optional<QString> wavePath(const QString& folderKey, const QString& file) {
    if (file.isEmpty() || file == QLatin1String(".") || file == QLatin1String("..") ||
        file.contains(QLatin1Char('/')) || file.contains(QLatin1Char('\\')))
        return std::nullopt;
    const auto folder = nativePath(appFolder(), folderKey);
    if (!folder || !staysInside(appFolder(), *folder))
        return std::nullopt;
    return *folder + QLatin1Char('/') + file;
}

// Copies or moves a call's message file into another folder. A file of that
// name already there is never replaced.
void carryWave(const CallRef& call, const QString& destFolderKey, bool move) {
    const auto from = wavePath(call.folderKey, call.file);
    const auto to = wavePath(destFolderKey, call.file);
    if (!from || !to || *from == *to || !QFile::exists(*from))
        return;
    if (move)
        QFile::rename(*from, *to);
    else
        QFile::copy(*from, *to);
}

// Puts the record into the destination and reads it back; the number it got
// there, 0 when it is not there as written.
int appendVerified(const CallRecord& rec, const QString& destFolderKey) {
    const int number = mdlCalls::AppendCallRecord(rec, destFolderKey);
    if (number <= 0)
        return 0;
    const auto back = mdlCalls::ReadStoredRecord(destFolderKey, number);
    return back && back->encode() == rec.encode() ? number : 0;
}

// Lowers INDEX (and the item number of column 1) of the rows of a folder by
// the number of removed records below them. removed is ascending.
void renumberRows(TrellisGrid& grid, const QString& folderKey, const QList<int>& removed) {
    if (removed.isEmpty())
        return;
    for (int r = 1; r <= grid.Rows(); ++r) {
        if (grid.CellText(r, kColMsgPath) != folderKey)
            continue;
        bool ok = false;
        const int index = grid.CellText(r, kColIndex).toInt(&ok);
        if (!ok)
            continue;
        const int lower = int(std::lower_bound(removed.cbegin(), removed.cend(), index) - removed.cbegin());
        if (lower > 0) {
            grid.setCellText(r, kColIndex, QString::number(index - lower));
            grid.setCellItemData(r, kColEmergency, grid.CellItemData(r, kColEmergency) - lower);
        }
    }
}

// Takes out of the grid every row naming a call that left its folder (also
// rows that were not selected: they would name another call now) and
// renumbers the rows that follow those calls.
void removeLeavingRows(TrellisGrid& grid, const QHash<QString, QList<int>>& removedByFolder) {
    QSet<CallRef> gone;
    for (auto it = removedByFolder.cbegin(); it != removedByFolder.cend(); ++it) {
        for (const int n : it.value())
            gone.insert({it.key(), n, QString()});
    }
    if (gone.isEmpty())
        return;
    QList<int> leaving;
    for (int r = 1; r <= grid.Rows(); ++r) {
        if (gone.contains(rowCall(grid, r)))
            leaving.append(r);
    }
    grid.setRedraw(false);
    grid.RemoveRows(leaving);
    for (auto it = removedByFolder.cbegin(); it != removedByFolder.cend(); ++it)
        renumberRows(grid, it.key(), it.value());
    grid.setRedraw(true);
}

// A message file is the folder's file of that name: rows of two folders that
// show the same name show two files.
QString fileKey(const QString& folderKey, const QString& file) {
    return folderKey + QLatin1Char('\n') + file;
}

// Rows showing each message file among the rows that stay in the grid.
QHash<QString, int> stayingFiles(const TrellisGrid& grid, const QHash<QString, QList<int>>& removedByFolder) {
    QHash<QString, int> count;
    for (int r = 1; r <= grid.Rows(); ++r) {
        const CallRef call = rowCall(grid, r);
        if (call.file.isEmpty())
            continue;
        const auto removed = removedByFolder.constFind(call.folderKey);
        if (removed != removedByFolder.cend() &&
            std::binary_search(removed->cbegin(), removed->cend(), call.number))
            continue;
        ++count[fileKey(call.folderKey, call.file)];
    }
    return count;
}

// The call's record left its folder (the numbers removed are ascending).
bool wasRemoved(const QHash<QString, QList<int>>& removedByFolder, const CallRef& call) {
    const auto removed = removedByFolder.constFind(call.folderKey);
    return removed != removedByFolder.cend() &&
           std::binary_search(removed->cbegin(), removed->cend(), call.number);
}

void refreshCounts(const QString& currentFolderKey, const QString& destFolderKey) {
    mdlLog::UpdateFolderCount(currentFolderKey);
    mdlLog::UpdateFolderCount(destFolderKey);
    mdlLog::UpdateFolderCount(QStringLiteral("Last"));
    if (const TrellisTreeNode* today = globals().goTodayNode)
        mdlLog::UpdateFolderCount(today->Key());
}

} // namespace

int CountRowsWithFile(const TrellisGrid& grid, const QString& fileName) {
    int count = 0;
    for (int r = 1; r <= grid.Rows() && count < 2; ++r)
        count += grid.CellText(r, kColMsgFile) == fileName ? 1 : 0;
    return count;
}

void RenumberRowsAfterDelete(TrellisGrid& grid, int n, const QString& folderKey) {
    for (int r = 1; r <= grid.Rows(); ++r) {
        if (grid.CellText(r, kColMsgPath) != folderKey)
            continue;
        const int index = grid.CellText(r, kColIndex).toInt();
        if (n < index) {
            grid.setCellText(r, kColIndex, QString::number(index - 1));
            grid.setCellItemData(r, kColEmergency, grid.CellItemData(r, kColEmergency) - 1);
        }
    }
}

bool MoveCopyCall(TrellisGrid& grid, const QString& srcFolderKey, int recordNumber,
                  const QString& destFolderKey, bool bCopy) {
    if (!bCopy && sameFolder(srcFolderKey, destFolderKey))
        return false;
    const auto rec = mdlCalls::ReadStoredRecord(srcFolderKey, recordNumber);
    if (!rec)
        return false;
    const int placed = appendVerified(*rec, destFolderKey);
    if (placed == 0)
        return false;
    const CallRef call{srcFolderKey, recordNumber, MessageFileName(*rec)};
    if (bCopy) {
        carryWave(call, destFolderKey, false);
        return true;
    }
    if (mdlCalls::DeleteCallRecords(srcFolderKey, {recordNumber}).isEmpty()) {
        // The source stays as it was: take the copy back out.
        mdlCalls::DeleteCallRecords(destFolderKey, {placed});
        return false;
    }
    // The call's own row is still in the grid: another row showing the same
    // file keeps it where it is.
    int showing = 0;
    for (int r = 1; r <= grid.Rows() && showing < 2; ++r)
        showing +=
            grid.CellText(r, kColMsgFile) == call.file && grid.CellText(r, kColMsgPath) == srcFolderKey;
    carryWave(call, destFolderKey, showing < 2);
    return true;
}

void MoveCopySelectedCalls(TrellisGrid& grid, const QString& currentFolderKey, const QString& destFolderKey,
                           bool bCopy) {
    const QList<int> rows = grid.SelectedRows();
    listState::showProgress(0, int(rows.size()));

    // Each call once, in the order of its first selected row; a call is
    // copied into the destination (and checked there) before anything else.
    QList<CallRef> calls;
    QSet<CallRef> seen;
    QHash<QString, QList<int>> placedByFolder; // numbers the copies got, per source
    QHash<QString, QList<int>> fromByFolder;   // the source numbers, same order
    int position = 0;
    for (const int row : rows) {
        listState::setProgress(++position);
        CallRef call = rowCall(grid, row);
        if (call.number < 1 || seen.contains(call))
            continue;
        // A call already in the destination stays as it is.
        if (!bCopy && sameFolder(call.folderKey, destFolderKey))
            continue;
        seen.insert(call);
        const auto rec = mdlCalls::ReadStoredRecord(call.folderKey, call.number);
        if (!rec)
            continue;
        // The file the record names, which a call without a recording lacks.
        call.file = MessageFileName(*rec);
        const int placed = appendVerified(*rec, destFolderKey);
        if (placed == 0)
            continue;
        calls.append(call);
        fromByFolder[call.folderKey].append(call.number);
        placedByFolder[call.folderKey].append(placed);
    }

    QHash<QString, QList<int>> removedByFolder;
    if (!bCopy) {
        QList<int> takeBack;
        for (auto it = fromByFolder.cbegin(); it != fromByFolder.cend(); ++it) {
            const QList<int> removed = mdlCalls::DeleteCallRecords(it.key(), it.value());
            if (!removed.isEmpty())
                removedByFolder.insert(it.key(), removed);
            // Calls that could not leave their folder stay there alone.
            const QList<int>& placed = placedByFolder[it.key()];
            for (qsizetype i = 0; i < it.value().size(); ++i) {
                if (!std::binary_search(removed.cbegin(), removed.cend(), it.value()[i]))
                    takeBack.append(placed[i]);
            }
        }
        if (!takeBack.isEmpty())
            mdlCalls::DeleteCallRecords(destFolderKey, takeBack);
    }

    // A message file moves with its call unless a row that stays shows it.
    const QHash<QString, int> staying = bCopy ? QHash<QString, int>() : stayingFiles(grid, removedByFolder);
    for (const CallRef& call : calls) {
        if (call.file.isEmpty())
            continue;
        if (bCopy) {
            carryWave(call, destFolderKey, false);
            continue;
        }
        if (!wasRemoved(removedByFolder, call))
            continue;
        carryWave(call, destFolderKey, staying.value(fileKey(call.folderKey, call.file)) == 0);
    }
    if (!bCopy)
        removeLeavingRows(grid, removedByFolder);

    listState::hideProgress();
    if (!bCopy)
        listState::afterRowsRemoved(grid);
    refreshCounts(currentFolderKey, destFolderKey);
}

void DeleteSelectedCalls(TrellisGrid& grid) {
    const QList<int> rows = grid.SelectedRows();
    // The caller shows and hides the bar (the call details window does not).
    listState::setRange(0, int(rows.size()));

    QList<CallRef> calls;
    QSet<CallRef> seen;
    QHash<QString, QList<int>> wanted;
    for (const int row : rows) {
        const CallRef call = rowCall(grid, row);
        if (call.number < 1 || seen.contains(call))
            continue;
        seen.insert(call);
        calls.append(call);
        wanted[call.folderKey].append(call.number);
    }
    QHash<QString, QList<int>> removedByFolder;
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
        const QList<int> removed = mdlCalls::DeleteCallRecords(it.key(), it.value());
        if (!removed.isEmpty())
            removedByFolder.insert(it.key(), removed);
    }

    // A message file goes with its call unless a row that stays shows it.
    const QHash<QString, int> staying = stayingFiles(grid, removedByFolder);
    int position = 0;
    for (const CallRef& call : calls) {
        listState::setProgress(++position);
        if (call.file.isEmpty() || !wasRemoved(removedByFolder, call) ||
            staying.value(fileKey(call.folderKey, call.file)) > 0)
            continue;
        if (const auto path = wavePath(call.folderKey, call.file))
            QFile::remove(*path);
    }
    removeLeavingRows(grid, removedByFolder);
    listState::setProgress(0);
    listState::afterRowsRemoved(grid);
}

void RemoveSelectedFromLast(TrellisGrid& grid) {
    const QList<int> rows = grid.SelectedRows();
    QStringList lines;
    for (const int row : rows)
        lines.append(lastLine(grid.CellText(row, kColIndex).toInt(), grid.CellText(row, kColMsgPath)));
    grid.setRedraw(false);
    grid.RemoveRows(rows);
    grid.setRedraw(true);
    // Line by line under the list's lock: calls the service listed since the
    // view was filled stay in the list.
    mdlCalls::DropLastLines(lines);
    listState::afterRowsRemoved(grid);
}

} // namespace zolt::desktop::mdlCallsList
