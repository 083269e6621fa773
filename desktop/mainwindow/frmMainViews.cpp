// The folder tree and the calls list as the window's load and the other
// subsystems drive them: the tree's fixed nodes, opening a folder, the calls
// list's columns, rows and sort. The rows themselves come from the call views.
#include "desktop/mainwindow/frmMain.h"

#include "common/CallRecord.h"
#include "common/Clock.h"
#include "common/FolderKeys.h"
#include "common/SettingNames.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/WaitCursor.h"
#include "desktop/foundation/controlpack/TrellisGrid.h"
#include "desktop/foundation/controlpack/TrellisPopupMenu.h"
#include "desktop/foundation/controlpack/TrellisStatusBar.h"
#include "desktop/foundation/controlpack/TrellisTreeView.h"
#include "desktop/foundation/neighbours/CallViews.h"
#include "desktop/foundation/pictures/CallImages.h"
#include "desktop/foundation/pictures/FolderImages.h"
#include "platform/wave/Wave.h"

#include "ui_frmMain.h"

#include <QFileInfo>
#include <QProgressBar>

#include <algorithm>
#include <functional>

namespace zolt::desktop {

namespace {

// Keys of the fixed nodes. The three path keys end in a backslash because a folder's files are
// found at the installation folder plus its key; Last is no path at all and is listed by
// LoadLastList.
const QString kLastKey = QStringLiteral("Last");
const QString kLogKey = QStringLiteral("\\Data\\Log\\");
const QString kSavedKey = QStringLiteral("\\Data\\Saved\\");
const QString kRecycleKey = QStringLiteral("\\Data\\Recycle\\");

} // namespace

// The log key plus a four-digit year, a two-digit month and a two-digit day, zero-padded and each
// followed by a backslash: month 3 and day 7 end the key in \03\07\.
QString frmMain::todayKey() {
    const QDate today = now().date();
    return kLogKey + QStringLiteral("%1\\%2\\%3\\")
                         .arg(today.year(), 4, 10, QLatin1Char('0'))
                         .arg(today.month(), 2, 10, QLatin1Char('0'))
                         .arg(today.day(), 2, 10, QLatin1Char('0'));
}

void frmMain::setTree() {
    buildTree(true);
}

// Fixed nodes are added under the root as Last, Today, Log, Saved and Recycle. When the root
// cannot be added, goRootNode is left null and the other node globals keep what they held.
// countNow false leaves Last and Today uncounted for a later countRecentNodes; the Recycle count
// is always refreshed.
void frmMain::buildTree(bool countNow) {
    DesktopGlobals& g = globals_;
    CallViews& views = neighbour<CallViews>();
    TrellisTreeView* tree = ui_->trlTreeView1;
    tree->setImageList(folderTreeImages());
    g.goRootNode = tree->Add(nullptr, TrellisTreeView::kTopLevel, QStringLiteral("\\Data\\"),
                             gsTextTable(120), TreeImage::Root, -1);
    if (!g.goRootNode)
        return;
    const auto fixedNode = [&](const QString& key, long text, int image) {
        return tree->Add(g.goRootNode, TrellisTreeView::kChild, key, gsTextTable(text), image, image);
    };
    g.goLastNode = fixedNode(kLastKey, 123, TreeImage::Last);
    const QString today = todayKey();
    g.goTodayNode = fixedNode(today, 122, TreeImage::Today);
    if (countNow)
        countRecentNodes();
    g.goLogNode = fixedNode(kLogKey, 125, TreeImage::Log);
    m_cRegistry.Subkey = settings::TabGeneral::key;
    // The log's dated folders show in the tree only when the general tab's setting holds exactly
    // "1".
    if (m_cRegistry.text(settings::TabGeneral::chkViewDiaryDir) == QStringLiteral("1"))
        views.AddFolderNodes(g.goLogNode, QStringLiteral("\\Data\\Log"), TreeImage::LogFolder);
    g.goSavedNode = fixedNode(kSavedKey, 126, TreeImage::Saved);
    views.AddFolderNodes(g.goSavedNode, QStringLiteral("\\Data\\Saved"), TreeImage::UserFolder);
    g.goRecycleNode = fixedNode(kRecycleKey, 128, TreeImage::Recycle);
    views.UpdateFolderCount(kRecycleKey);
    g.goRootNode->setExpanded(true);
}

void frmMain::countRecentNodes() {
    CallViews& views = neighbour<CallViews>();
    views.UpdateFolderCount(kLastKey);
    views.UpdateFolderCount(todayKey());
}

void frmMain::trlTreeView1_NodeClick(TrellisTreeNode* node) {
    DesktopGlobals& g = globals_;
    // Playback stops even when the click is then ignored.
    if (Wave1_->IsPlaying() || !pendingMessage_.isEmpty())
        stopMessage();
    // A long operation on the calls list runs.
    if (!trlProgressBar1_->isHidden() || !node)
        return;
    CallViews& views = neighbour<CallViews>();
    const int kind = node->Image();
    const QString last = gsTextTable(123);
    // A caption that contains the Last node's text shows just that text; any other shows its plain
    // name as PlainNodeText gives it.
    ui_->lblTopPathMSG->setText(
        !last.isEmpty() && node->Caption().contains(last) ? last : views.PlainNodeText(node->Caption()));
    if (m_cMenu_) {
        const auto enable = [this](const char* key, bool on) {
            m_cMenu_->setEnabled(m_cMenu_->IndexForKey(QLatin1String(key)), on);
        };
        enable("NewFolder", kind == TreeImage::UserFolder || kind == TreeImage::Saved);
        enable("EditFolderName", kind == TreeImage::UserFolder);
        enable("DelFolder", kind == TreeImage::UserFolder);
    }
    Form_Resize();
    // The log node opens the date chooser and returns before anything is selected, so
    // gsCurrentFolder and the listing keep the previous folder.
    if (kind == TreeImage::Log) {
        views.ShowDater();
        return;
    }
    ui_->trlTreeView1->setSelectedNode(node);
    g.gsCurrentFolder = node->Key();
    ui_->trlTreeView1->setLabelEdit(false);
    const QStringList viewKeys = {kLastKey, kLogKey, kSavedKey, kRecycleKey};
    // The view items' check marks move only when one of the four fixed nodes is clicked; a
    // subfolder leaves them as they were.
    if (m_cMenu_ && viewKeys.contains(node->Key())) {
        for (const QString& key : viewKeys)
            m_cMenu_->setChecked(m_cMenu_->IndexForKey(key), key == node->Key());
    }
    // Last is loaded by the call views; every other folder is read from its files and then
    // recounted.
    if (kind == TreeImage::Last) {
        views.LoadLastList(*ui_->trlGrid1);
    } else {
        CreateCallsList(g.gsAppFolder + g.gsCurrentFolder);
        views.UpdateFolderCount(g.gsCurrentFolder);
    }
}

// With 2 folders and 15 calls the contents read "2 ", text 95, " , 15 ", text 94; a key with no
// native path shows the installation folder instead.
void frmMain::ShowFolderProperties(TrellisTreeNode* node) {
    if (!node)
        return;
    CallViews& views = neighbour<CallViews>();
    long folders = 0;
    long records = 0;
    views.CountFolderContents(node, folders, records);
    const QString contains = QString::number(folders) + QLatin1Char(' ') + gsTextTable(95) +
                             QStringLiteral(" , ") + QString::number(records) + QLatin1Char(' ') +
                             gsTextTable(94);
    const QString path = nativePath(globals_.gsAppFolder, node->Key()).value_or(globals_.gsAppFolder);
    views.ShowDirProperties(node, views.PlainNodeText(node->Caption()), contains, path,
                            node->Image() == TreeImage::UserFolder);
}

void frmMain::SetCallsHeaders() {
    // The call views own the columns: every calls grid has one layout.
    // Drawing stays off until the first listing.
    neighbour<CallViews>().SetCallsHeaders(*ui_->trlGrid1);
    ui_->trlGrid1->setRedraw(false);
}

// sPath: the installation folder followed by the folder key.
void frmMain::CreateCallsList(const QString& sPath) {
    // A path that does not start with the installation folder lists the current folder instead.
    DesktopGlobals& g = globals_;
    TrellisGrid* grid = ui_->trlGrid1;
    const QString key = sPath.startsWith(g.gsAppFolder) ? sPath.mid(g.gsAppFolder.size()) : g.gsCurrentFolder;
    CallViews& views = neighbour<CallViews>();
    // Listed anew (a call ended, the search window closed), the folder keeps
    // the calls the owner chose: the commands act on them.
    const std::function<bool(TrellisGrid&)> chooseAgain =
        grid->Listing() == key ? views.ChosenCallsOf(*grid) : nullptr;
    // chooseAgain was taken while the grid still held the listing being replaced; clearing first
    // would lose the owner's choice.
    grid->Clear();
    grid->setRedraw(false);
    // The busy mark runs while a folder file is read; a missing file reads as none.
    const long records = views.FolderDataSize(key) / CallRecord::kSize;
    const bool listed =
        QFileInfo::exists(nativePath(g.gsAppFolder, key + QStringLiteral("Data")).value_or(QString()));
    if (listed) {
        trlProgressBar1_->setRange(0, static_cast<int>(records) + 1);
        trlProgressBar1_->setValue(0);
        trlProgressBar1_->show();
    }
    // A negative row count reads as no rows.
    const int rows = std::max(0, views.AddFolderRows(*grid, key));
    if (listed)
        trlProgressBar1_->setValue(rows);
    if (TrellisStatusBar* bar = ui_->trlStatusBar1; bar->PanelCount() >= 5)
        bar->setPanelText(5, QString::number(rows) + QLatin1Char(' ') + gsTextTable(19));
    // Sorting happens before the choice is restored; when nothing is chosen again, the first row
    // (rows start at 1) is selected and marked as not chosen by the owner.
    if (grid->Rows() > 0) {
        ShowNoItems(false);
        {
            const WaitCursor busy;
            grid->Sort();
        }
        if (!chooseAgain || !chooseAgain(*grid)) {
            grid->setSelectedRow(1);
            grid->setSelectedByOwner(false);
        }
        MakeEditMenuEna(true);
    } else {
        ShowNoItems(true);
        MakeEditMenuEna(false);
    }
    // Recording the key after filling lets the next listing of the same folder know it is a
    // relisting.
    grid->setListing(key);
    // Hiding the bar lets trlTreeView1_NodeClick take clicks again.
    trlProgressBar1_->hide();
    grid->setRedraw(true);
}

// Only columns 1 to Columns()-4 change weight: with 14 columns, 1 to 10. Column 3's picture
// follows only when it is a message picture, unread when bold.
void frmMain::SetRowUnreadFont(TrellisGrid& grid, int row, bool bBold) {
    grid.setRedraw(false);
    QFont font = grid.font();
    font.setBold(bBold);
    for (int column = 1; column <= grid.Columns() - 4; ++column)
        grid.setCellFont(row, column, font);
    const int image = grid.CellImage(row, 3);
    if (image == CallTypeImage::MessageUnread || image == CallTypeImage::MessageRead)
        grid.setCellImage(row, 3, bBold ? CallTypeImage::MessageUnread : CallTypeImage::MessageRead);
    grid.setRedraw(true);
}

void frmMain::ShowNoItems(bool show) {
    ui_->picNoItems->setVisible(show);
    if (show)
        ui_->picNoItems->raise();
}

// The order flips on each click, whatever the column: an empty gsCallsSortOrder sorts ascending
// and stores "DESC", and a stored one sorts descending and clears it. So clicking column 2 and
// then column 4 sorts column 4 descending.
void frmMain::trlGrid1_ColumnHeaderClick(int col) {
    DesktopGlobals& g = globals_;
    TrellisGrid* grid = ui_->trlGrid1;
    g.glCallsSortColumn = col;
    // The date column sorts by its hidden sortable twin.
    const int sortColumn = col == 5 ? 13 : col;
    int order = TrellisGrid::kAscending;
    if (!g.gsCallsSortOrder.isEmpty()) {
        g.gsCallsSortOrder.clear();
        order = TrellisGrid::kDescending;
    } else {
        g.gsCallsSortOrder = QStringLiteral("DESC");
    }
    grid->SetSortKey(sortColumn, order, grid->ColumnSortType(sortColumn));
    // The clicked column gets the arrow only when its header has text; other columns lose only a
    // sort arrow and keep any other picture.
    for (int c = 1; c <= grid->Columns(); ++c) {
        const int image = grid->ColumnHeaderImage(c);
        if (c == col) {
            if (!grid->ColumnHeader(c).isEmpty())
                grid->setColumnHeaderImage(c, order == TrellisGrid::kAscending
                                                  ? CallTypeImage::SortAscending
                                                  : CallTypeImage::SortDescending);
        } else if (image == CallTypeImage::SortAscending || image == CallTypeImage::SortDescending) {
            grid->setColumnHeaderImage(c, -1);
        }
    }
    const WaitCursor busy;
    grid->Sort();
}

} // namespace zolt::desktop
