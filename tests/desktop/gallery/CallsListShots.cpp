// The main window's calls list with its context menu open over a row.
#include "desktop/calls/CallViewsImpl.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/controlpack/TrellisGrid.h"
#include "desktop/foundation/controlpack/TrellisPopupMenu.h"
#include "desktop/mainwindow/frmMain.h"
#include "tests/desktop/gallery/Gallery.h"

#include <QApplication>
#include <QMenu>
#include <QTableView>

namespace zolt::desktop::gallery {

namespace {

constexpr int kColMsgFile = 7;

// The menu as a right click on the first row with (or without) a recording shows it.
std::unique_ptr<QWidget> callsMenu(bool recorded) {
    static CallViewsImpl views;
    globals().neighbours.set<CallViews>(&views);
    auto window = std::make_unique<frmMain>();
    window->Form_Load();
    window->show();
    TrellisGrid* grid = window->trlGrid1();
    for (int row = 1; row <= grid->Rows(); ++row) {
        if (grid->CellText(row, kColMsgFile).isEmpty() != recorded) {
            grid->setSelectedRow(row);
            break;
        }
    }
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    TrellisPopupMenu* menu = window->m_cMenu();
    QMenu* group = menu->groupOf(menu->IndexForKey(QStringLiteral("RCC_CallProp")));
    group->setDefaultAction(menu->action(menu->IndexForKey(QStringLiteral("RCC_CallProp"))));
    group->ensurePolished();
    group->adjustSize();
    // Under the pointer, a little into the selected row.
    QWidget* viewport = grid->table()->viewport();
    const QRect row = grid->table()->visualRect(grid->table()->currentIndex());
    const int across = window->isRightToLeft() ? viewport->width() - 120 - group->width() : 120;
    return pictureWith(*window, *group, viewport->mapTo(window.get(), QPoint(across, row.center().y())));
}

} // namespace

std::vector<Shot> callsListShots() {
    return {
        {QStringLiteral("frmMain-callsmenu"), [] { return callsMenu(true); }},
        {QStringLiteral("frmMain-callsmenu-norecording"), [] { return callsMenu(false); }},
    };
}

} // namespace zolt::desktop::gallery
