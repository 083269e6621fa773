#include "desktop/calls/CallViewsImpl.h"
#include "desktop/calls/mdlCallsList.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/controlpack/TrellisGrid.h"
#include "desktop/foundation/controlpack/TrellisToolBar.h"
#include "desktop/mainwindow/frmMain.h"
#include "tests/desktop/gallery/Gallery.h"

#include <QApplication>
#include <QMenu>

namespace zolt::desktop::gallery {

namespace {

// The main window as a fresh start opens it, over the sample installation.
std::unique_ptr<frmMain> loadedWindow() {
    // The sample calls come through the real call views.
    static CallViewsImpl views;
    globals().neighbours.set<CallViews>(&views);
    auto window = std::make_unique<frmMain>();
    window->Form_Load();
    return window;
}

// A narrow window whose toolbar has no room for every button: the chevron
// shows, and its menu is drawn open below it.
std::unique_ptr<QWidget> narrowWindow() {
    std::unique_ptr<frmMain> window = loadedWindow();
    window->resize(560, window->height());
    window->show();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    TrellisToolBar* toolbar = window->cToolbar1();
    if (!toolbar || !toolbar->HasHiddenButtons())
        return window;
    QMenu* menu = toolbar->ChevronMenu();
    menu->ensurePolished();
    menu->adjustSize();
    // Below the toolbar's far end, where the chevron sits.
    const QPoint corner = toolbar->mapTo(window.get(), QPoint(0, toolbar->height()));
    const int x = window->isRightToLeft() ? corner.x() : corner.x() + toolbar->width() - menu->width();
    return pictureWith(*window, *menu, QPoint(x, corner.y()));
}

// The first call with notes selected: its notes line drawn on the highlight.
std::unique_ptr<QWidget> selectedNotes() {
    std::unique_ptr<frmMain> window = loadedWindow();
    TrellisGrid* grid = window->trlGrid1();
    for (int row = 1; row <= grid->Rows(); ++row) {
        if (!grid->CellText(row, mdlCallsList::kColNotes).trimmed().isEmpty()) {
            grid->setSelectedRow(row);
            break;
        }
    }
    return window;
}

// The first start: the window is up while its status line says what is
// still being prepared behind it.
std::unique_ptr<QWidget> preparing() {
    std::unique_ptr<frmMain> window = loadedWindow();
    // Shown first, as the start does: the line then takes the panels' place.
    window->show();
    window->ShowStatusLine(gsTextTable(390));
    return window;
}

} // namespace

std::vector<Shot> mainWindowShots() {
    return {
        {QStringLiteral("frmMain"), [] { return std::unique_ptr<QWidget>(loadedWindow()); }},
        {QStringLiteral("frmMain-narrow"), [] { return narrowWindow(); }},
        {QStringLiteral("frmMain-selectednotes"), [] { return selectedNotes(); }},
        {QStringLiteral("frmMain-preparing"), [] { return preparing(); }},
    };
}

} // namespace zolt::desktop::gallery
