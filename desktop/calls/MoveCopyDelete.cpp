// Moving, copying and deleting the calls of a grid's selected rows.
#include "desktop/calls/ListState.h"
#include "desktop/calls/mdlCallsList.h"
#include "desktop/calls/mdlLog.h"

#include "calldata/CallMoves.h"
#include "calldata/mdlCalls.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/controlpack/TrellisGrid.h"
#include "desktop/foundation/controlpack/TrellisTreeView.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace zolt::desktop::mdlCallsList {

namespace {

// One call as a row names it.
struct CallRef {
    QString folderKey;
    int number = 0;

    bool operator==(const CallRef& o) const { return folderKey == o.folderKey && number == o.number; }
};

size_t qHash(const CallRef& ref, size_t seed = 0) {
    return ::qHash(ref.folderKey, seed) ^ ::qHash(ref.number, seed);
}

CallRef rowCall(const TrellisGrid& grid, int row) {
    bool ok = false;
    const int number = grid.CellText(row, kColIndex).toInt(&ok);
    return {grid.CellText(row, kColMsgPath), ok ? number : 0};
}

// The calls of the selected rows, each once, per folder in the order of the
// folders' first rows; the progress bar follows the rows.
QList<QPair<QString, QList<int>>> selectedCalls(const TrellisGrid& grid, const QList<int>& rows) {
    QList<QPair<QString, QList<int>>> byFolder;
    QSet<CallRef> seen;
    int position = 0;
    for (const int row : rows) {
        listState::setProgress(++position);
        const CallRef call = rowCall(grid, row);
        if (call.number < 1 || seen.contains(call))
            continue;
        seen.insert(call);
        auto folder = std::find_if(byFolder.begin(), byFolder.end(),
                                   [&](const auto& f) { return f.first == call.folderKey; });
        if (folder == byFolder.end())
            folder = byFolder.insert(byFolder.end(), {call.folderKey, {}});
        folder->second.append(call.number);
    }
    return byFolder;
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
            gone.insert({it.key(), n});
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

bool MoveCopyCall(TrellisGrid& /*grid*/, const QString& srcFolderKey, int recordNumber,
                  const QString& destFolderKey, bool bCopy) {
    // The records on disk, not the rows on show, decide what becomes of the
    // message file.
    const mdlCalls::CallsMoved moved =
        mdlCalls::MoveCalls(srcFolderKey, {recordNumber}, destFolderKey, bCopy);
    return moved.placed > 0 && (bCopy || !moved.removed.isEmpty());
}

void MoveCopySelectedCalls(TrellisGrid& grid, const QString& currentFolderKey, const QString& destFolderKey,
                           bool bCopy) {
    const QList<int> rows = grid.SelectedRows();
    listState::showProgress(0, int(rows.size()));
    QHash<QString, QList<int>> removedByFolder;
    for (const auto& [folderKey, numbers] : selectedCalls(grid, rows)) {
        const mdlCalls::CallsMoved moved = mdlCalls::MoveCalls(folderKey, numbers, destFolderKey, bCopy);
        if (!moved.removed.isEmpty())
            removedByFolder.insert(folderKey, moved.removed);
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
    QHash<QString, QList<int>> removedByFolder;
    for (const auto& [folderKey, numbers] : selectedCalls(grid, rows)) {
        const QList<int> removed = mdlCalls::DeleteCalls(folderKey, numbers);
        if (!removed.isEmpty())
            removedByFolder.insert(folderKey, removed);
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
