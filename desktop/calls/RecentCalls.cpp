// The recent-calls view: the grid filled from "\Data\Last".
#include "desktop/calls/ListState.h"
#include "desktop/calls/mdlCallsList.h"

#include "calldata/mdlCalls.h"
#include "common/AppFolder.h"
#include "common/FolderKeys.h"
#include "common/RecordFile.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/controlpack/TrellisGrid.h"
#include "desktop/foundation/neighbours/MainWindow.h"

#include <QApplication>
#include <QFileInfo>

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
    const QStringList lines = mdlCalls::ReadLastLines(LastListLimit());

    MainWindow& main = neighbour<MainWindow>();
    main.ShowNoItems(lines.isEmpty());
    grid.Clear();
    grid.setRedraw(false);
    const RowFonts fonts = RowFont(grid);
    listState::showProgress(0, int(lines.size()) + 1);

    QStringList dropped;
    {
        // The reader keeps a folder's file open while entries stay in it;
        // it lets go before the list is locked.
        mdlCalls::CallRecordReader reader;
        for (const QString& line : lines) {
            const LastEntry entry = parseLastLine(line);
            CallRecord rec;
            if (entry.recordNumber < 1 || !reader.read(rec, entry.folderKey, entry.recordNumber)) {
                dropped.append(line);
                continue;
            }
            const int row = grid.Rows() + 1;
            FillCallRow(grid, row, rec, entry.folderKey, entry.recordNumber, row, fonts);
            listState::setProgress(row);
        }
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
