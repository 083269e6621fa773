// The calls-list commands by the index of their toolbar button, as the
// toolbar, the menus, the player, the call details window and the service
// link run them: each stops the player, is refused while the list is busy or
// empty, and ends by refreshing the unread counts of the tree.
#include "desktop/mainwindow/frmMain.h"

#include "common/FolderKeys.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/controlpack/TrellisGrid.h"
#include "desktop/foundation/controlpack/TrellisTreeView.h"
#include "desktop/foundation/mdlFunctions.h"
#include "desktop/foundation/neighbours/CallViews.h"
#include "desktop/foundation/neighbours/ServiceLink.h"
#include "desktop/foundation/pictures/FolderImages.h"
#include "platform/wave/Wave.h"

#include "ui_frmMain.h"

#include <QProgressBar>

namespace zolt::desktop {

namespace {

constexpr int kColReceived = 5;
constexpr int kColMsgFile = 7;
constexpr int kColMsgPath = 8;
constexpr int kColIndex = 9;
constexpr int kColCallerName = 11;
constexpr int kColCallerNumber = 12;

// Marking this many calls or fewer shows no progress.
constexpr int kQuietMarks = 3;

} // namespace

void frmMain::tlbrCallsList_ButtonClick(int button) {
    DesktopGlobals& g = globals_;
    const bool marking = button == 7 || button == 8;
    // The player marks the message it has just started; that must not stop it.
    if (!marking)
        pressPlayer(1);
    if (!loaded_ || busy())
        return;
    TrellisGrid* grid = ui_->trlGrid1;
    if (grid->Rows() == 0)
        return;

    CallViews& views = neighbour<CallViews>();
    const int row = grid->SelectedRow();
    switch (button) {
    case 0:
    case 1: {
        const bool moves = button == 0 ? row > 1 : row < grid->Rows();
        if (moves) {
            const int to = button == 0 ? row - 1 : row + 1;
            grid->setSelectedRow(to);
            if (Wave1_->IsPlaying())
                pressPlayer(0);
        }
        break;
    }
    case 3: {
        TrellisTreeNode* node = shownFolderNode();
        views.ShowCallDetails(node ? views.PlainNodeText(node->Caption()) : QString(), *grid);
        break;
    }
    case 4:
        if (row > 0)
            views.ShowSaveTo(*grid);
        break;
    case 5:
        deleteSelectedCalls();
        break;
    case 7:
    case 8:
        markSelectedCalls(button == 7);
        break;
    case 10:
        if (row > 0)
            saveSelectedCallToComputer();
        break;
    case 12:
        neighbour<ServiceLink>().ShowDialer(row > 0 ? grid->CellText(row, kColCallerNumber) : QString());
        break;
    default:
        // Separators and 20: the refresh alone.
        break;
    }

    if (g.goLastNode)
        views.UpdateFolderCount(g.goLastNode->Key());
    if (g.goTodayNode)
        views.UpdateFolderCount(g.goTodayNode->Key());
    views.UpdateFolderCount(g.gsCurrentFolder);
}

// By the kind of the folder shown, never by the rows; nothing is asked.
void frmMain::deleteSelectedCalls() {
    DesktopGlobals& g = globals_;
    TrellisGrid* grid = ui_->trlGrid1;
    CallViews& views = neighbour<CallViews>();
    const int kind = shownFolderKind();
    if (kind == TreeImage::Recycle) {
        trlProgressBar1_->show();
        views.DeleteSelectedCalls(*grid);
        trlProgressBar1_->hide();
    } else if (kind == TreeImage::Last && !g.gbDelFromDiaryWhenDelLast) {
        views.RemoveSelectedFromLast(*grid);
    } else if (g.goRecycleNode) {
        const int row = grid->SelectedRow();
        trlProgressBar1_->show();
        views.MoveCopySelectedCalls(*grid, row > 0 ? grid->CellText(row, kColMsgPath) : g.gsCurrentFolder,
                                    g.goRecycleNode->Key(), false);
        trlProgressBar1_->hide();
    }
}

void frmMain::markSelectedCalls(bool unread) {
    TrellisGrid* grid = ui_->trlGrid1;
    CallViews& views = neighbour<CallViews>();
    const QList<int> rows = grid->SelectedRows();
    if (rows.size() > kQuietMarks) {
        trlProgressBar1_->setRange(0, static_cast<int>(rows.size()));
        trlProgressBar1_->setValue(0);
        trlProgressBar1_->show();
    }
    const QString mark = unread ? QStringLiteral("0") : QStringLiteral("1");
    int done = 0;
    for (const int row : rows) {
        trlProgressBar1_->setValue(++done);
        SetRowUnreadFont(*grid, row, unread);
        views.SetCallReadFlag(grid->CellText(row, kColIndex).toInt(), grid->CellText(row, kColMsgPath), mark);
    }
    trlProgressBar1_->setValue(0);
    trlProgressBar1_->hide();
}

void frmMain::saveSelectedCallToComputer() {
    const QString& app = globals_.gsAppFolder;
    TrellisGrid* grid = ui_->trlGrid1;
    const int row = grid->SelectedRow();
    const QString folderKey = grid->CellText(row, kColMsgPath);
    const QString file = grid->CellText(row, kColMsgFile);
    if (!file.isEmpty()) {
        if (const auto source = nativePath(app, folderKey + file))
            mdlFunctions::SaveFileAs(*source, this, QStringLiteral("wav"), false);
        return;
    }
    // No recording: an empty text file named after the caller and the call's time.
    const auto folder = nativePath(app, folderKey);
    if (!folder)
        return;
    const QString name = grid->CellText(row, kColCallerName) + QLatin1Char('_') +
                         grid->CellText(row, kColCallerNumber) + QLatin1Char('_') +
                         mdlFunctions::DateTimeToFileName(grid->CellText(row, kColReceived), QString(), true);
    mdlFunctions::SaveFileAs(*folder + QLatin1Char('/') + sanitizeFileNamePart(name), this,
                             QStringLiteral("txt"), true);
}

} // namespace zolt::desktop
