// The calls list under the owner's mouse and keys: double click, "p" and
// "s", a change of the selected row, the drag of calls towards the folder
// tree, the flag toggle, the context menu and the automatic mark read.
#include "desktop/mainwindow/frmMain.h"

#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/Twips.h"
#include "desktop/foundation/controlpack/TrellisGrid.h"
#include "desktop/foundation/controlpack/TrellisPopupMenu.h"
#include "desktop/foundation/controlpack/TrellisToolBar.h"
#include "desktop/foundation/controlpack/TrellisTreeView.h"
#include "desktop/foundation/frmSysTray.h"
#include "desktop/foundation/neighbours/CallViews.h"
#include "desktop/foundation/pictures/CallImages.h"
#include "desktop/foundation/pictures/FolderImages.h"
#include "desktop/mainwindow/CallsDrag.h"
#include "platform/wave/Wave.h"

#include "ui_frmMain.h"

#include <QDrag>
#include <QMimeData>
#include <QProgressBar>
#include <QTableView>
#include <QTimer>

#include <cmath>

namespace zolt::desktop {

namespace {

constexpr int kColFlag = 2;
constexpr int kColReceived = 5;
constexpr int kColMsgFile = 7;
constexpr int kColMsgPath = 8;
constexpr int kColIndex = 9;

// A drag starts once the pointer has left the press point by more than this
// on either axis, and only from the list's first columns, below its top.
constexpr long kDragDistance = 600;
constexpr float kDragLeftPart = 1600;

void runDrag(QWidget* source, QMimeData* data) {
    auto* drag = new QDrag(source);
    drag->setMimeData(data);
    drag->setPixmap(dragAllowedPicture().pixmap(32, 32));
    drag->setDragCursor(dragRefusedPicture().pixmap(32, 32), Qt::IgnoreAction);
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

} // namespace

void frmMain::connectCallsList() {
    TrellisGrid* grid = ui_->trlGrid1;
    connect(grid, &TrellisGrid::RowDoubleClick, this, [this] { trlGrid1_RowDoubleClick(); });
    connect(grid, &TrellisGrid::KeyPress, this, &frmMain::trlGrid1_KeyPressed);
    connect(grid, &TrellisGrid::SelectionChange, this, &frmMain::trlGrid1_SelectionChanged);
    // The list's x runs from its reading side, so the drag's left part is
    // the marks' side in either direction.
    const auto fromReadingSide = [grid](float x) {
        if (!grid->isRightToLeft())
            return x;
        return static_cast<float>(pixelsToTwips(grid->table()->viewport()->width())) - x;
    };
    connect(grid, &TrellisGrid::GridMouseMove, this, [this, fromReadingSide](int b, int s, float x, float y) {
        trlGrid1_MouseMoved(b, s, fromReadingSide(x), y);
    });
    connect(grid, &TrellisGrid::GridMouseUp, this, [this, fromReadingSide](int b, int s, float x, float y) {
        trlGrid1_MouseReleased(b, s, fromReadingSide(x), y);
    });
}

void frmMain::setDragStarter(DragStarter starter) {
    dragStarter_ = std::move(starter);
}

void frmMain::pressPlayer(int button) {
    // The player's buttons run whatever the player connected to them.
    if (tlbrPlayButtons)
        emit tlbrPlayButtons->ButtonClick(button);
}

bool frmMain::busy() const {
    return !trlProgressBar1_->isHidden();
}

TrellisTreeNode* frmMain::shownFolderNode() const {
    // Not the selected node: a drag over the tree may have moved that.
    if (TrellisTreeNode* node = ui_->trlTreeView1->Item(globals_.gsCurrentFolder))
        return node;
    return ui_->trlTreeView1->SelectedNode();
}

int frmMain::shownFolderKind() const {
    if (TrellisTreeNode* node = ui_->trlTreeView1->Item(globals_.gsCurrentFolder))
        return node->Image();
    // A day folder opened from the day picker has no node of its own yet.
    if (globals_.gsCurrentFolder.startsWith(QStringLiteral("\\Data\\Log\\"), Qt::CaseInsensitive))
        return TreeImage::LogFolder;
    TrellisTreeNode* selected = ui_->trlTreeView1->SelectedNode();
    return selected ? selected->Image() : -1;
}

void frmMain::showRecordingOfSelectedRow() {
    TrellisGrid* grid = ui_->trlGrid1;
    const int row = grid->SelectedRow();
    const bool recorded = row > 0 && !grid->CellText(row, kColMsgFile).isEmpty();
    if (!recorded)
        ui_->lblLength->setText(QStringLiteral("0:00:00"));
    if (m_cMenu_) {
        for (const char* key : {"RCC_Play", "RC_CLLS0"})
            m_cMenu_->setVisible(m_cMenu_->IndexForKey(QLatin1String(key)), recorded);
    }
}

void frmMain::trlGrid1_RowDoubleClick() {
    if (!globals_.gbDblClickOnCallOpenCallDetails) {
        pressPlayer(0);
        return;
    }
    // A double click while the window is busy is dropped.
    if (cursor().shape() != Qt::ArrowCursor) {
        unsetCursor();
        return;
    }
    setCursor(Qt::WaitCursor);
    CallViews& views = neighbour<CallViews>();
    TrellisTreeNode* node = shownFolderNode();
    views.ShowCallDetails(node ? views.PlainNodeText(node->Caption()) : QString(), *ui_->trlGrid1);
    unsetCursor();
}

void frmMain::trlGrid1_KeyPressed(int keyAscii) {
    if (keyAscii == 'p')
        pressPlayer(0);
    else if (keyAscii == 's')
        pressPlayer(1);
}

void frmMain::trlGrid1_SelectionChanged() {
    // The player must not go on to the next message, nor start one it was
    // about to play.
    if (Wave1_->IsPlaying() || !pendingMessage_.isEmpty())
        stopMessage();
    showRecordingOfSelectedRow();
    // The owner looked at a call; a listing that empties the list and picks
    // its first row (as the refresh after a new call does) leaves the blink
    // for the owner to see.
    if (ui_->trlGrid1->Redraw() && ui_->trlGrid1->SelectedRow() > 0) {
        tmrBlink->stop();
        blinkOff_ = false;
        if (tray_)
            tray_->setIconHandle(tray_->Icon());
    }
    // A click that selects a row never toggles its flag.
    if (ui_->trlGrid1->SelectedColumn() == kColFlag)
        ui_->trlGrid1->setSelectedColumn(1);
}

void frmMain::trlGrid1_MouseMoved(int button, int /*shift*/, float x, float y) {
    // The splitter's arrow stays behind when the pointer leaves it quickly.
    if (ui_->picSurface->cursor().shape() == Qt::SizeHorCursor)
        ui_->picSurface->unsetCursor();
    if (ui_->trlGrid1->SelectedRow() == 0 || button != 1)
        return;
    if (CurMoveX == 0) {
        CurMoveX = std::lround(x);
        CurMoveY = std::lround(y);
        return;
    }
    if (x - kDragDistance <= CurMoveX && CurMoveX <= x + kDragDistance && y - kDragDistance <= CurMoveY &&
        CurMoveY <= y + kDragDistance)
        return;
    // Only from the marks at the start of a row; the press point stays for a later move.
    if (x >= kDragLeftPart || y <= 0)
        return;
    DragSourceKind = shownFolderKind();
    CurMoveX = 0;
    startCallsDrag();
}

void frmMain::startCallsDrag() {
    auto* mime = new QMimeData;
    mime->setData(callsDragFormat(), globals_.gsCurrentFolder.toUtf8());
    if (dragStarter_)
        dragStarter_(mime);
    else
        runDrag(ui_->trlGrid1->table(), mime);
}

void frmMain::trlGrid1_MouseReleased(int button, int /*shift*/, float x, float y) {
    TrellisGrid* grid = ui_->trlGrid1;
    CallViews& views = neighbour<CallViews>();
    CurMoveX = 0;
    showRecordingOfSelectedRow();
    const int row = grid->SelectedRow();

    if (button == 1 && row > 0 && grid->SelectedColumn() == kColFlag) {
        const int number = grid->CellText(row, kColIndex).toInt();
        const QString folder = grid->CellText(row, kColMsgPath);
        const bool flagged = grid->CellImage(row, kColFlag) >= 0;
        views.SetCallFlagMark(number, folder, flagged ? QStringLiteral("0") : QStringLiteral("1"));
        grid->setCellImage(row, kColFlag, flagged ? -1 : CallTypeImage::Flag);
    }

    if (button == 2 && grid->Rows() > 0 && m_cMenu_) {
        // x runs from the list's reading side; the menu goes under the pointer.
        QWidget* viewport = grid->table()->viewport();
        int px = twipsToPixels(x);
        if (grid->isRightToLeft())
            px = viewport->width() - px;
        const QPoint at = viewport->mapToGlobal(QPoint(px, twipsToPixels(y)));
        m_cMenu_->ShowPopupMenu(m_cMenu_->IndexForKey(QStringLiteral("RCC_CallProp")), at);
    }

    // A call without a recording counts as read once looked at; one with a
    // recording is marked read by playing it.
    if (grid->Rows() > 0 && row > 0 && globals_.gbMarkAsReadInPlay && !views.SelectedRowHasMessage(*grid) &&
        grid->CellFont(row, kColReceived).bold())
        tlbrCallsList_ButtonClick(8);
}

} // namespace zolt::desktop
