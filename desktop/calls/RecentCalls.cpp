// The recent-calls view: the grid filled from "\Data\Last".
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

#include <optional>
#include <vector>

namespace zolt::desktop::mdlCallsList {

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
    const auto calls = mdlCalls::RecentCalls::read(LastListLimit());

    MainWindow& main = neighbour<MainWindow>();
    main.ShowNoItems(calls->size() == 0);
    grid.Clear();
    grid.setRedraw(false);
    const RowFonts fonts = RowFont(grid);
    listState::showProgress(0, int(calls->size()) + 1);

    QStringList dropped;
    int callsNamed = 0;
    for (qsizetype i = 0; i < calls->size(); ++i)
        callsNamed += calls->entry(i).isCall() ? 1 : 0;
    grid.reserveRows(callsNamed);
    // Each folder key made ready for the grid once.
    std::vector<std::optional<RepeatedText>> folderKeys;
    const auto folderKey = [&](int folder) {
        if (folderKeys.size() <= size_t(folder))
            folderKeys.resize(size_t(folder) + 1);
        if (!folderKeys[size_t(folder)])
            folderKeys[size_t(folder)].emplace(calls->folderKey(folder));
        return folderKeys[size_t(folder)]->view();
    };
    for (qsizetype i = 0; i < calls->size(); ++i) {
        const mdlCalls::RecentCalls::Entry& entry = calls->entry(i);
        if (!entry.isCall()) {
            dropped.append(calls->line(i));
            continue;
        }
        const int row = grid.Rows() + 1;
        FillCallRow(grid, row, calls->record(i), folderKey(entry.folder), entry.recordNumber, row, fonts);
        listState::setProgress(row);
    }
    // Only the lines that did not read go, by their text: lines the service
    // put in meanwhile stay.
    mdlCalls::DropLastLines(dropped);

    listState::showRowCount(grid);
    if (grid.Rows() > 0) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        grid.Sort();
        QApplication::restoreOverrideCursor();
        grid.setSelectedRow(1);
        main.MakeEditMenuEna(true);
    } else {
        main.MakeEditMenuEna(false);
        main.ShowNoItems(true);
    }
    listState::hideProgress();
    grid.setRedraw(true);
}

} // namespace zolt::desktop::mdlCallsList
