/*
 * Builds three pictures of the main window for the gallery: a folder's context menu drawn open, a
 * folder's name being edited in place, and the player strip part-way through a message. Each
 * builder starts from shownWindow, which loads and shows the window and lets events run, so tree
 * rows and layout exist before anything is looked up. The folder shots find the folder through
 * kFamily and fall back to a plain grab when the folder or its menu group is not there.
 */
#include "desktop/calls/CallViewsImpl.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/cSlider.h"
#include "desktop/foundation/controlpack/TrellisGrid.h"
#include "desktop/foundation/controlpack/TrellisPopupMenu.h"
#include "desktop/foundation/controlpack/TrellisTreeView.h"
#include "desktop/mainwindow/frmMain.h"
#include "tests/desktop/gallery/Gallery.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>

namespace zolt::desktop::gallery {

namespace {

const QString kFamily = QStringLiteral("\\Data\\Saved\\Family\\");

// views is static, so the pointer handed to globals stays valid after this returns and for every
// later shot.
std::unique_ptr<frmMain> shownWindow() {
    static CallViewsImpl views;
    globals().neighbours.set<CallViews>(&views);
    auto window = std::make_unique<frmMain>();
    window->Form_Load();
    window->show();
    // A few rounds of events let showing and layout finish before rows are measured or grabbed.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    return window;
}

// Freezes a grab in a label of the same size, because the window it came from is destroyed when
// its builder returns.
std::unique_ptr<QWidget> picture(const QPixmap& shot) {
    auto label = std::make_unique<QLabel>();
    label->setPixmap(shot);
    label->resize(shot.size());
    return label;
}

// A user folder's context menu, drawn open beside the folder.
std::unique_ptr<QWidget> folderMenu() {
    std::unique_ptr<frmMain> window = shownWindow();
    TrellisTreeView* tree = window->trlTreeView1();
    TrellisTreeNode* node = tree ? tree->Item(kFamily) : nullptr;
    if (!node)
        return picture(window->grab());
    window->trlTreeView1_NodeRightClick(node);
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    TrellisPopupMenu* menu = window->m_cMenu();
    // The drawn menu is the group that holds the SEARCH entry, found through its key. If there is
    // no group, the bare window is used instead.
    QMenu* group = menu->groupOf(menu->IndexForKey(QStringLiteral("SEARCH")));
    if (!group)
        return picture(window->grab());
    group->ensurePolished();
    group->adjustSize();
    // Polishing and adjustSize give the hidden group its real size, which the placement below and
    // pictureWith both use.
    group->hide();
    const QRect row = tree->visualItemRect(node);
    // The row is mapped from viewport to window coordinates. Left to right, the menu starts at the
    // row's centre. Right to left, it is anchored at the row's top-left and moved left by half its
    // width, so a group 200 pixels wide starts 100 pixels before the row.
    QPoint at = tree->viewport()->mapTo(window.get(), window->isRightToLeft() ? row.topLeft() : row.center());
    if (window->isRightToLeft())
        at.rx() -= group->width() / 2;
    return pictureWith(*window, *group, at);
}

// The same folder's name being edited in place: the count stays beside it.
std::unique_ptr<QWidget> folderRename() {
    std::unique_ptr<frmMain> window = shownWindow();
    TrellisTreeView* tree = window->trlTreeView1();
    TrellisTreeNode* node = tree ? tree->Item(kFamily) : nullptr;
    if (node) {
        // The folder is selected by a click first, as before a rename, and then its label edit
        // starts.
        window->trlTreeView1_NodeClick(node);
        tree->StartLabelEdit(node);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    return picture(window->grab());
}

// The player strip part-way through a message.
std::unique_ptr<QWidget> playing() {
    std::unique_ptr<frmMain> window = shownWindow();
    // Rows count from 1 here, so the first call is selected. An empty grid leaves no selection.
    if (TrellisGrid* grid = window->trlGrid1(); grid && grid->Rows() > 0)
        grid->setSelectedRow(1);
    // Controls are looked up by object name. Any control that is missing is skipped and does not
    // fail the shot.
    if (auto* slider = window->findChild<cSlider*>(QStringLiteral("cSlider1")))
        slider->setValue(40);
    if (auto* run = window->findChild<QLabel*>(QStringLiteral("lblTimeRun")))
        run->setText(QStringLiteral("0:00:05"));
    if (auto* length = window->findChild<QLabel*>(QStringLiteral("lblLength")))
        length->setText(QStringLiteral("0:00:12"));
    return window;
}

} // namespace

// Each lambda builds its window only when the gallery takes that shot.
std::vector<Shot> mainWindowPlayerShots() {
    return {
        {QStringLiteral("frmMain-foldermenu"), [] { return folderMenu(); }},
        {QStringLiteral("frmMain-rename"), [] { return folderRename(); }},
        {QStringLiteral("frmMain-playing"), [] { return playing(); }},
    };
}

} // namespace zolt::desktop::gallery
