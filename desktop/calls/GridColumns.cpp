/*
 * Appends each column in the given order. Then, when the grid has a table view, it sets that
 * view's header: the last section stretches, sections cannot be moved, and long text is elided on
 * the right.
 */
#include "desktop/calls/GridColumns.h"

#include "desktop/foundation/controlpack/TrellisGrid.h"

#include <QHeaderView>
#include <QTableView>

namespace zolt::desktop {

void AddCallsColumns(TrellisGrid& grid, std::span<const CallsColumn> columns) {
    for (const CallsColumn& c : columns)
        grid.AddColumn(QString::fromLatin1(c.key), c.header, 0, c.icon, c.width, c.shown, false, c.highlight,
                       c.rowText, c.sortType);
    if (QTableView* view = grid.table()) {
        view->horizontalHeader()->setStretchLastSection(true);
        view->horizontalHeader()->setSectionsMovable(false);
        view->setTextElideMode(Qt::ElideRight);
    }
}

} // namespace zolt::desktop
