#include "desktop/calls/ChosenCalls.h"

#include "desktop/calls/mdlCallsList.h"

#include "desktop/foundation/controlpack/TrellisGrid.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace zolt::desktop::mdlCallsList {

namespace {

// The call a row shows, without its record number.
QString callKey(const QString& folder, const QString& received, const QString& name, const QString& number) {
    return folder + QChar(0) + received + QChar(0) + name + QChar(0) + number;
}

QString rowKey(const TrellisGrid& grid, int row) {
    return callKey(grid.CellText(row, kColMsgPath), grid.CellText(row, kColDate),
                   grid.CellText(row, kColCallerName), grid.CellText(row, kColCallerNumber));
}

} // namespace

ChosenCalls::Call ChosenCalls::callOf(const TrellisGrid& grid, int row) {
    return {grid.CellText(row, kColMsgPath), grid.CellText(row, kColDate), grid.CellText(row, kColCallerName),
            grid.CellText(row, kColCallerNumber), grid.CellText(row, kColIndex)};
}

ChosenCalls ChosenCalls::of(const TrellisGrid& grid) {
    ChosenCalls chosen;
    // A selection the program made (the newest call after a listing) is no
    // choice: the next listing selects the newest call again.
    const QList<int> rows = grid.SelectedByOwner() ? grid.SelectedRows() : QList<int>();
    const int current = grid.SelectedRow();
    for (const int row : rows) {
        if (row == current)
            chosen.current_ = chosen.selected_.size();
        chosen.selected_.push_back(callOf(grid, row));
    }
    const int top = grid.TopRow();
    chosen.atTop_ = top <= 1;
    if (!chosen.atTop_)
        chosen.top_ = callOf(grid, top);
    chosen.currentInView_ = current >= top && current <= grid.BottomRow() && current > 0;
    return chosen;
}

bool ChosenCalls::restore(TrellisGrid& grid) const {
    if (selected_.empty())
        return false;
    // The rows of the chosen calls and of the call at the top, in row
    // order; a row's date alone tells most rows apart, so a long list costs
    // one cell a row.
    QSet<QString> dates;
    for (const Call& call : selected_)
        dates.insert(call.received);
    if (top_)
        dates.insert(top_->received);
    QHash<QString, QList<int>> rowsOf;
    for (int row = 1; row <= grid.Rows(); ++row) {
        if (dates.contains(grid.CellText(row, kColDate)))
            rowsOf[rowKey(grid, row)].append(row);
    }
    int topRow = 0;
    if (top_) {
        if (const auto found =
                rowsOf.constFind(callKey(top_->folder, top_->received, top_->name, top_->number));
            found != rowsOf.cend() && !found->isEmpty())
            topRow = found->first();
    }
    // A call's row, the one of its record number first; each row is found once.
    const auto take = [&](const Call& call) -> int {
        const auto found = rowsOf.find(callKey(call.folder, call.received, call.name, call.number));
        if (found == rowsOf.end() || found->isEmpty())
            return 0;
        QList<int>& rows = *found;
        const auto same = std::find_if(rows.begin(), rows.end(),
                                       [&](int row) { return grid.CellText(row, kColIndex) == call.record; });
        const auto at = same != rows.end() ? same : rows.begin();
        const int row = *at;
        rows.erase(at);
        return row;
    };
    // The current call first: of two records alike it takes its own.
    int current = current_ ? take(selected_[*current_]) : 0;
    QList<int> rows;
    if (current > 0)
        rows.append(current);
    for (size_t i = 0; i < selected_.size(); ++i) {
        if (current_ && i == *current_)
            continue;
        if (const int row = take(selected_[i]); row > 0)
            rows.append(row);
    }
    if (rows.isEmpty())
        return false;
    if (current == 0)
        current = *std::min_element(rows.begin(), rows.end());
    grid.setSelectedRows(rows, current);
    grid.setSelectedByOwner(true);

    // At the top the view stays there, so that new calls come in view
    // whatever the chosen call's place; a call gone from the top leaves
    // the view as it is.
    if (atTop_) {
        grid.setTopRow(1);
        return true;
    }
    if (topRow > 0)
        grid.setTopRow(topRow);
    if (currentInView_) {
        if (current < grid.TopRow())
            grid.setTopRow(current);
        else if (const int bottom = grid.BottomRow(); current > bottom)
            grid.setTopRow(grid.TopRow() + (current - bottom));
    }
    return true;
}

} // namespace zolt::desktop::mdlCallsList
