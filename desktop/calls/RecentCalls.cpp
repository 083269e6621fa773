// The recent-calls view: the grid filled from "\Data\Last".
#include "desktop/calls/CallRowBatch.h"
#include "desktop/calls/ChosenCalls.h"
#include "desktop/calls/ListState.h"
#include "desktop/calls/RowText.h"
#include "desktop/calls/mdlCallsList.h"

#include "calldata/RecentCalls.h"
#include "calldata/mdlCalls.h"
#include "common/AppFolder.h"
#include "common/FolderKeys.h"
#include "common/RecordFile.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/controlpack/TrellisGrid.h"
#include "desktop/foundation/neighbours/MainWindow.h"

#include <QApplication>
#include <QFileInfo>

#include <algorithm>
#include <future>
#include <thread>
#include <utility>
#include <vector>

namespace zolt::desktop::mdlCallsList {

namespace {

// A long list is filled in parts on several threads, each part a batch of
// rows added to the grid in the list's order.
constexpr qsizetype kRowsPerPart = 16384;
constexpr unsigned kMostParts = 4;

using Calls = mdlCalls::RecentCalls;

// The grid's listing name for the recent calls.
const QString kRecentListing = QStringLiteral("Last");

// The rows of the calls the entries [from, to) name, row numbers from firstRow.
struct Part {
    TrellisGrid::RowBatch rows;
    std::vector<std::pair<int, qsizetype>> notes; // row in the part, pieces
};

void fillPart(Part& part, const Calls& calls, qsizetype from, qsizetype to, int firstRow,
              const std::vector<RepeatedText>& folderKeys, const RowFonts& fonts) {
    int row = firstRow;
    for (qsizetype i = from; i < to; ++i) {
        const Calls::Entry& entry = calls.entry(i);
        if (!entry.isCall())
            continue;
        const qsizetype pieces =
            AddCallRow(part.rows, calls.record(i), folderKeys[size_t(entry.folder)].view(),
                       entry.recordNumber, row, fonts);
        if (pieces > 0)
            part.notes.emplace_back(row - firstRow, pieces);
        ++row;
    }
}

void fillRows(TrellisGrid& grid, const Calls& calls, const std::vector<RepeatedText>& folderKeys,
              const RowFonts& fonts) {
    const unsigned cores = std::max(1U, std::thread::hardware_concurrency());
    const auto parts =
        qsizetype(std::min<unsigned>({cores, kMostParts, unsigned(calls.size() / kRowsPerPart) + 1}));
    if (parts <= 1) {
        for (qsizetype i = 0; i < calls.size(); ++i) {
            const Calls::Entry& entry = calls.entry(i);
            if (!entry.isCall())
                continue;
            const int row = grid.Rows() + 1;
            FillCallRow(grid, row, calls.record(i), folderKeys[size_t(entry.folder)].view(),
                        entry.recordNumber, row, fonts);
            listState::setProgress(row);
        }
        return;
    }
    // Where each part begins in the list and in the grid.
    std::vector<qsizetype> from(size_t(parts) + 1);
    std::vector<int> firstRow(size_t(parts) + 1);
    int rows = grid.Rows();
    for (qsizetype p = 0; p <= parts; ++p) {
        from[size_t(p)] = calls.size() * p / parts;
        if (p > 0) {
            for (qsizetype i = from[size_t(p - 1)]; i < from[size_t(p)]; ++i)
                rows += calls.entry(i).isCall() ? 1 : 0;
        }
        firstRow[size_t(p)] = rows + 1;
    }
    std::vector<Part> made;
    made.reserve(size_t(parts));
    for (qsizetype p = 0; p < parts; ++p)
        made.push_back({CallRowBatch(grid, fonts), {}});
    std::vector<std::future<void>> workers;
    for (qsizetype p = 1; p < parts; ++p) {
        workers.push_back(std::async(std::launch::async, [&, p] {
            fillPart(made[size_t(p)], calls, from[size_t(p)], from[size_t(p + 1)], firstRow[size_t(p)],
                     folderKeys, fonts);
        }));
    }
    fillPart(made[0], calls, from[0], from[1], firstRow[0], folderKeys, fonts);
    for (qsizetype p = 0; p < parts; ++p) {
        if (p > 0)
            workers[size_t(p - 1)].get();
        const int first = grid.appendRows(std::move(made[size_t(p)].rows));
        for (const auto& [row, pieces] : made[size_t(p)].notes)
            SetNotesHeight(grid, first + row, pieces);
        listState::setProgress(grid.Rows());
    }
}

} // namespace

void LoadLastList(TrellisGrid& grid) {
    const auto dataFolder = nativePath(appFolder(), QStringLiteral("\\Data"));
    const auto path = lastListPath(appFolder());
    // Without a data folder there is nothing to read, clear or write.
    if (!dataFolder || !path || !QFileInfo(*dataFolder).isDir())
        return;
    // A missing list is created empty (and reads as no lines).
    if (!QFileInfo::exists(*path))
        records::updateTextFile(*path, [](const QByteArray& current) { return current; });
    // As far as the list keeps lines: a damaged list far longer costs no more.
    const auto calls = mdlCalls::RecentCalls::read(mdlCalls::LastListLimit());

    // Filled anew (a call ended, the search window closed), the list keeps
    // the calls the owner chose: the commands act on the selection.
    const ChosenCalls chosen = grid.Listing() == kRecentListing ? ChosenCalls::of(grid) : ChosenCalls();

    MainWindow& main = neighbour<MainWindow>();
    main.ShowNoItems(calls->size() == 0);
    grid.Clear();
    grid.setRedraw(false);
    const RowFonts fonts = RowFont(grid);
    listState::showProgress(0, int(calls->size()) + 1);

    QStringList dropped;
    int callsNamed = 0;
    for (qsizetype i = 0; i < calls->size(); ++i) {
        if (calls->entry(i).isCall())
            ++callsNamed;
        else
            dropped.append(calls->line(i));
    }
    grid.reserveRows(callsNamed);
    std::vector<RepeatedText> folderKeys;
    folderKeys.reserve(size_t(calls->folderCount()));
    for (int f = 0; f < calls->folderCount(); ++f)
        folderKeys.emplace_back(calls->folderKey(f));
    fillRows(grid, *calls, folderKeys, fonts);
    // Only the lines that did not read go, by their text: lines the service
    // put in meanwhile stay.
    mdlCalls::DropLastLines(dropped);

    listState::showRowCount(grid);
    if (grid.Rows() > 0) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        grid.Sort();
        QApplication::restoreOverrideCursor();
        if (!chosen.restore(grid)) {
            grid.setSelectedRow(1);
            grid.setSelectedByOwner(false);
        }
        main.MakeEditMenuEna(true);
    } else {
        main.MakeEditMenuEna(false);
        main.ShowNoItems(true);
    }
    grid.setListing(kRecentListing);
    listState::hideProgress();
    grid.setRedraw(true);
}

} // namespace zolt::desktop::mdlCallsList
