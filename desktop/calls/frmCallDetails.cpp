/*
 * A fixed-size dialog that shows one call of a calls grid at a time, using the grid's selected row
 * as its position. SetGrid binds the grid, and ShowCurrentCall copies that row's cells into labels
 * and the notes box. Toolbar and menu commands act on the row: moving, deleting, marking, saving
 * its file, or stepping to a neighbour after saving edited notes. Notes are written back to the
 * record and the grid only when the box text differs from what was shown. When no rows remain the
 * dialog closes through unload(); every close stops playback and the slider timer.
 */
#include "desktop/calls/frmCallDetails.h"

#include "desktop/calls/frmSaveTo.h"
#include "desktop/calls/mdlCallsList.h"
#include "desktop/calls/mdlLog.h"
#include "desktop/foundation/Captions.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/Twips.h"
#include "desktop/foundation/cSlider.h"
#include "desktop/foundation/controlpack/TrellisGrid.h"
#include "desktop/foundation/controlpack/TrellisPopupMenu.h"
#include "desktop/foundation/controlpack/TrellisStatusBar.h"
#include "desktop/foundation/controlpack/TrellisToolBar.h"
#include "desktop/foundation/controlpack/TrellisTreeView.h"
#include "desktop/foundation/mdlFunctions.h"
#include "desktop/foundation/mdlTrans.h"
#include "desktop/foundation/neighbours/MainWindow.h"
#include "desktop/foundation/neighbours/ServiceLink.h"
#include "desktop/foundation/pictures/CallImages.h"
#include "desktop/foundation/pictures/FolderImages.h"
#include "desktop/foundation/pictures/PlayerImages.h"
#include "desktop/foundation/pictures/SharedImages.h"
#include "platform/wave/Wave.h"

#include "common/CallRecord.h"
#include "common/FolderKeys.h"

#include "ui_frmCallDetails.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextOption>
#include <QTimer>
#include <QToolTip>

namespace zolt::desktop {

namespace {

// Folder key of the recycle folder: calls already in it are deleted, and calls elsewhere are moved
// into it.
const QString kRecycleKey = QStringLiteral("\\Data\\Recycle\\");

using namespace mdlCallsList;

// One toolbar entry: a text-table index for its caption and an index into the shared image list.
struct ToolButton {
    int text; // 0 for a separator
    int image;
};
// Buttons 0 to 13 in order.
constexpr ToolButton kButtons[] = {{36, 8}, {37, 7}, {0, 0},  {23, 6}, {24, 4},  {0, 0}, {41, 0},
                                   {40, 1}, {0, 0},  {42, 5}, {0, 0},  {461, 9}, {0, 0}, {363, 17}};

} // namespace

frmCallDetails::frmCallDetails(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_cMenu(new TrellisPopupMenu(this)), tmSlider(new QTimer(this)),
      ui_(std::make_unique<Ui::frmCallDetails>()) {
    // The menu is created before it fills the menu bar, and sizeHint is read only after the rows
    // have fixed heights and the menu bar is placed.
    ui_->setupUi(this);
    ApplyRTL(this);
    setupFields();
    CreateMenu();
    m_cMenu->fillMenuBar(ui_->tbrMenu);
    setupBars();
    setupPlayer();
    ui_->txtNote->installEventFilter(this);
    lineUpRows();
    ui_->mainLayout->setMenuBar(ui_->tbrMenu);
    // Each side of the dialog is the larger of 6645 × 4000 twips and the layout's hint.
    setFixedSize(QSize(6645 / kTwipsPerPixel, 4000 / kTwipsPerPixel).expandedTo(sizeHint()));
    connectControls();
}

void frmCallDetails::setupFields() {
    // For right-to-left text, the labels and the notes box align to the right.
    const Qt::Alignment align = gbRTL() ? Qt::AlignRight : Qt::AlignLeft;
    for (QLabel* l : {ui_->lblFrom, ui_->lblReceive, ui_->lblResponse, ui_->lblContact, ui_->lblFromInf,
                      ui_->lblReceiveInf, ui_->lblResponseInf, ui_->lblContactInf, ui_->lblNotes})
        l->setAlignment(align | Qt::AlignVCenter);
    if (gbRTL()) {
        QTextOption option = ui_->txtNote->document()->defaultTextOption();
        option.setAlignment(Qt::AlignRight);
        option.setTextDirection(Qt::RightToLeft);
        ui_->txtNote->document()->setDefaultTextOption(option);
    }
    // Only these three value labels are selectable; the contact value acts as a link instead.
    for (QLabel* l : {ui_->lblFromInf, ui_->lblReceiveInf, ui_->lblResponseInf})
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);

    ApplyTextTable(this);
    // The contact row starts hidden on both panels.
    ui_->lblContact->hide();
    ui_->lblContactInf->hide();
    ui_->lblNotes->setBuddy(ui_->txtNote);

    // The contact value is styled as a link (link colour, underline, pointing hand). Its events go
    // to eventFilter, which shows the balloon and handles clicks.
    QLabel* link = ui_->lblContactInf;
    QPalette palette = link->palette();
    // The palette's link colour: blue on light, readable on dark.
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Link));
    link->setPalette(palette);
    QFont f = link->font();
    f.setUnderline(true);
    link->setFont(f);
    link->setCursor(Qt::PointingHandCursor);
    link->installEventFilter(this);
}

void frmCallDetails::setupBars() {
    ui_->cToolbar1->setImageList(sharedImages());
    for (const ToolButton& b : kButtons) {
        // Separators get no text and image -1; every other button takes its caption from the text
        // table.
        if (b.text == 0)
            ui_->cToolbar1->AddButton(QString(), -1, QString(), TrellisToolBar::kSeparator);
        else
            ui_->cToolbar1->AddButton(gsTextTable(b.text), b.image, QString());
    }
    // The first panel later shows the position, e.g. "3 / 10", and the second the unread count
    // (see SetStatusAndCaption).
    ui_->trlStatusBar1->AddPanel(QString(), QString(), -1, 50);
    ui_->trlStatusBar1->AddPanel(QString());
}

void frmCallDetails::setupPlayer() {
    tmSlider->setObjectName(QStringLiteral("tmSlider"));
    // While running, the timer ticks every 100 ms into tmSlider_Timer.
    tmSlider->setInterval(100);
    ui_->cSlider1->setValue(0);
    ui_->tlbrCmbPlayer->setImageList(playerImages());
    ui_->tlbrCmbPlayer->AddButton(QString(), 0, QString());
    ui_->tlbrCmbPlayer->AddButton(QString(), 1, QString());
    ui_->lblTimeRun->setText(wave::Wave::SecondsToText(0));
    ui_->lblLength->setText(wave::Wave::SecondsToText(0));
    for (QLabel* l : ui_->Picture1->findChildren<QLabel*>()) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    // The slider is never lower than 12 pixels.
    ui_->cSlider1->setFixedHeight(qMax(ui_->cSlider1->sizeHint().height(), 12));
}

void frmCallDetails::lineUpRows() {
    // Titles and values in two panels whose rows line up: every row is one
    // line of the bold font high, and the contact row shows or hides on both.
    QFont bold = ui_->lblFrom->font();
    bold.setBold(true);
    // Heights are fixed from the bold font, so rows keep their height when ShowUnreadFont turns
    // the labels bold or regular.
    const int rowHeight = QFontMetrics(bold).height() + 4;
    const QList<QLabel*> rows = {ui_->lblFrom,        ui_->lblReceive,   ui_->lblResponse,
                                 ui_->lblContact,     ui_->lblFromInf,   ui_->lblReceiveInf,
                                 ui_->lblResponseInf, ui_->lblContactInf};
    for (QLabel* l : rows)
        l->setFixedHeight(rowHeight);

    // A pointer over the window, away from the link and the player, puts the
    // caret into the notes.
    for (QWidget* w : {static_cast<QWidget*>(this), ui_->tabTitels, ui_->tabDetails}) {
        // Mouse tracking delivers MouseMove without a pressed button; eventFilter turns those
        // moves into focus on the notes.
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }
    for (QLabel* l : rows) {
        l->setMouseTracking(true);
        // The link label already has the filter from setupFields, and its events take their own
        // branch in eventFilter.
        if (l != ui_->lblContactInf)
            l->installEventFilter(this);
    }
}

void frmCallDetails::connectControls() {
    connect(ui_->cToolbar1, &TrellisToolBar::ButtonClick, this, &frmCallDetails::cToolbar1_ButtonClick);
    connect(ui_->tlbrCmbPlayer, &TrellisToolBar::ButtonClick, this,
            &frmCallDetails::tlbrCmbPlayer_ButtonClick);
    connect(tmSlider, &QTimer::timeout, this, &frmCallDetails::tmSlider_Timer);
    // Pressing on the slider pauses playback. Changed seeks only while playback is paused, and
    // releasing seeks to the final value and resumes.
    connect(ui_->cSlider1, &cSlider::MouseDown, this, [](int, int, float, float) {
        if (wave::Wave* wave = neighbour<MainWindow>().Wave1())
            wave->Pause();
    });
    connect(ui_->cSlider1, &cSlider::Changed, this, [this] {
        wave::Wave* wave = neighbour<MainWindow>().Wave1();
        if (wave && wave->IsPlaying() && wave->IsPaused())
            wave->Seek(int(ui_->cSlider1->value()));
    });
    connect(ui_->cSlider1, &cSlider::MouseUp, this, [this](int, int, float, float) {
        if (wave::Wave* wave = neighbour<MainWindow>().Wave1()) {
            wave->Seek(int(ui_->cSlider1->value()));
            wave->Resume();
        }
    });
    // This is connected only if a player exists when the dialog is built.
    if (wave::Wave* wave = neighbour<MainWindow>().Wave1())
        connect(wave, &wave::Wave::PlayEnded, this, &frmCallDetails::Wave1_PlayEnded);
    // Menu clicks arrive as indices and are mapped back to item keys for m_cMenu_Click.
    connect(m_cMenu, &TrellisPopupMenu::Click, this,
            [this](int index) { m_cMenu_Click(m_cMenu->KeyForIndex(index)); });
}

frmCallDetails::~frmCallDetails() = default;

// Gives the folder of the key's record file with a trailing slash, or empty when no path is known;
// SaveToComputer then saves nothing.
QString frmCallDetails::CallFolder(const QString& folderKey) {
    const std::optional<QString> data = recordFilePath(globals().gsAppFolder, folderKey);
    return data ? QFileInfo(*data).path() + QLatin1Char('/') : QString();
}

TrellisGrid* frmCallDetails::Grid() const {
    return grid_;
}

void frmCallDetails::CreateMenu() {
    // Each caption is a text-table entry with an accelerator marker. Parent 0 makes a top-level
    // menu, and its returned id is the parent of its items.
    const auto item = [this](int text, int parent, const QString& key) {
        return m_cMenu->AddItem(QLatin1Char('&') + gsTextTable(text), QString(), 0, parent, -1, false, true,
                                key);
    };
    const auto separator = [this](int parent, const QString& key) {
        m_cMenu->AddItem(QStringLiteral("-"), QString(), 0, parent, -1, false, true, key);
    };
    const int file = item(21, 0, QStringLiteral("mnuFileTop"));
    item(23, file, QStringLiteral("SaveMoveTo"));
    item(42, file, QStringLiteral("SaveAs"));
    separator(file, QStringLiteral("mnuFile(3)"));
    item(24, file, QStringLiteral("Delete"));
    separator(file, QStringLiteral("mnuFile(4)"));
    item(29, file, QStringLiteral("Exit"));
    const int edit = item(35, 0, QStringLiteral("mnuEditTop"));
    item(36, edit, QStringLiteral("Prev"));
    item(37, edit, QStringLiteral("Next"));
    separator(edit, QStringLiteral("mnuEdit(2)"));
    item(40, edit, QStringLiteral("AsRead"));
    item(41, edit, QStringLiteral("AsUnread"));
}

void frmCallDetails::m_cMenu_Click(const QString& key) {
    // Menu keys map onto toolbar button indices, so the menu and the toolbar run one path; Exit
    // only closes the dialog.
    static const QList<QPair<QString, int>> commands = {{QStringLiteral("SaveMoveTo"), kSaveMoveTo},
                                                        {QStringLiteral("SaveAs"), kSaveAs},
                                                        {QStringLiteral("Delete"), kDelete},
                                                        {QStringLiteral("Prev"), kPrev},
                                                        {QStringLiteral("Next"), kNext},
                                                        {QStringLiteral("AsRead"), kAsRead},
                                                        {QStringLiteral("AsUnread"), kAsUnread}};
    if (key == QStringLiteral("Exit")) {
        close();
        return;
    }
    for (const auto& [name, button] : commands) {
        if (name == key)
            cToolbar1_ButtonClick(button);
    }
}

void frmCallDetails::SetGrid(TrellisGrid& grid) {
    grid_ = &grid;
    // The call is shown first: with no rows, ShowCurrentCall already closes the dialog, and the
    // steps below are skipped.
    ShowCurrentCall();
    if (!grid_ || grid_->Rows() < 1)
        return;
    EnableNavButtons(*ui_->cToolbar1, grid_->SelectedRow(), grid_->Rows());
    SetStatusAndCaption();
}

void frmCallDetails::ShowCurrentCall() {
    if (!grid_ || grid_->Rows() < 1) {
        unload();
        return;
    }
    // The grid's selected row is the dialog's only position, and every command reads it afresh.
    const int row = grid_->SelectedRow();
    ShowUnreadFont();
    ui_->lblFromInf->setText(grid_->CellText(row, kColCaller));
    ui_->lblReceiveInf->setText(grid_->CellText(row, kColDate));
    // shownNotes_ keeps the stored text and shownBox_ the box's converted text. SaveNote compares
    // against both to skip notes that were untouched or changed back.
    shownNotes_ = grid_->CellText(row, kColNotes);
    ui_->txtNote->setPlainText(mdlFunctions::BoxLines(shownNotes_));
    shownBox_ = ui_->txtNote->toPlainText();
    ui_->lblResponseInf->setText(grid_->CellText(row, kColResponse));
    GetContact();
    const QString length = grid_->CellText(row, kColLength);
    // The player shows only when the row's length cell is non-empty.
    ui_->tlbrHostCmbPlayer->setVisible(!length.isEmpty());
    if (!length.isEmpty())
        ui_->lblLength->setText(length);
}

void frmCallDetails::ShowUnreadFont() {
    if (!grid_)
        return;
    // A bold caller cell marks the call unread, and the dialog's labels follow it.
    const bool bold = grid_->CellFont(grid_->SelectedRow(), kColCaller).bold();
    for (QLabel* l : {ui_->lblFrom, ui_->lblReceive, ui_->lblFromInf, ui_->lblReceiveInf, ui_->lblResponse,
                      ui_->lblResponseInf, ui_->lblContact}) {
        QFont f = l->font();
        f.setBold(bold);
        l->setFont(f);
    }
}

// Both buttons are enabled first, then disabled at the ends. One row disables both, row 1 disables
// Prev, and the last row disables Next: with count 5 and row 5, Prev stays on and Next goes off.
void frmCallDetails::EnableNavButtons(TrellisToolBar& toolbar, int row, int count) {
    toolbar.setButtonEnabled(kPrev, true);
    toolbar.setButtonEnabled(kNext, true);
    if (count == 1) {
        toolbar.setButtonEnabled(kPrev, false);
        toolbar.setButtonEnabled(kNext, false);
    } else if (count > 1 && row == 1) {
        toolbar.setButtonEnabled(kPrev, false);
    } else if (count > 1 && row == count) {
        toolbar.setButtonEnabled(kNext, false);
    }
}

void frmCallDetails::SetStatusAndCaption() {
    if (!grid_)
        return;
    ui_->trlStatusBar1->setPanelText(1, QString::number(grid_->SelectedRow()) + QStringLiteral(" / ") +
                                            QString::number(grid_->Rows()));
    ui_->trlStatusBar1->setPanelText(2, gsTextTable(47) + QLatin1Char(':') +
                                            QString::number(CountUnreadRows(*grid_)));
    // The window title is "caller - date" of the shown call.
    setWindowTitle(ui_->lblFromInf->text() + QStringLiteral(" - ") + ui_->lblReceiveInf->text());
}

void frmCallDetails::SaveNote() {
    if (!grid_)
        return;
    const int row = grid_->SelectedRow();
    if (row < 1)
        return;
    const QString folderKey = grid_->CellText(row, kColMsgPath);
    const int recordNumber = grid_->CellText(row, kColIndex).toInt();
    // A call only looked at is never written.
    if (ui_->txtNote->toPlainText() == shownBox_)
        return;
    // Stored with CR LF between lines, as every multi-line box stores its text.
    QString notes = mdlFunctions::StoredLines(ui_->txtNote->toPlainText());
    // Over the limit, the stored text is cut to kNotesLimit characters. A cut between CR and LF
    // drops the lone CR, and the box is refilled with the shortened text.
    if (notes.size() > kNotesLimit) {
        notes.truncate(kNotesLimit);
        if (notes.endsWith(QLatin1Char('\r')))
            notes.chop(1);
        ui_->txtNote->setPlainText(mdlFunctions::BoxLines(notes));
    }
    // shownBox_ follows the box, so the next SaveNote finds no change unless the text is edited
    // again.
    shownBox_ = ui_->txtNote->toPlainText();
    // Changed and changed back.
    if (notes == shownNotes_)
        return;
    shownNotes_ = notes;
    // Only the notes field changes, read and written under the record
    // file's lock: a read mark set meanwhile stays. A record that does not
    // read is left alone and no file is made.
    CallRecord rec;
    // The grid row is updated below whether or not the record read.
    if (ReadCallRecord(rec, folderKey, recordNumber))
        SaveCallNotes(recordNumber, folderKey, notes);
    // Non-empty notes get a notes line showing the trimmed text; empty notes reset the row to the
    // default height.
    if (!notes.isEmpty()) {
        SetNotesLine(*grid_, row, notes.trimmed(), notes);
    } else {
        grid_->setRowHeight(row, grid_->DefaultRowHeight());
    }
    grid_->setCellText(row, kColNotes, notes);
}

// True when the bound grid is the main window's own grid; marking and deleting then take
// main-window paths.
bool frmCallDetails::boundToMainList() const {
    return grid_ && neighbour<MainWindow>().trlGrid1() == grid_.data();
}

void frmCallDetails::cToolbar1_ButtonClick(int index) {
    if (!grid_)
        return;
    // Every command stops playback first.
    stopPlayback();
    const int row = grid_->SelectedRow();
    switch (index) {
    case kPrev:
        // Notes are saved before the selection moves, because SaveNote writes to whichever row is
        // selected when it runs.
        if (row > 1) {
            SaveNote();
            grid_->setSelectedRow(row - 1);
            ShowCurrentCall();
        }
        break;
    case kNext:
        if (row < grid_->Rows()) {
            SaveNote();
            grid_->setSelectedRow(row + 1);
            ShowCurrentCall();
        }
        break;
    case kSaveMoveTo: {
        // The Save/Move window may remove rows. Its scope ends before the check, and the shown
        // call is refreshed only if the row count changed.
        const int before = grid_->Rows();
        {
            frmSaveTo window(this);
            window.SetGrid(*grid_);
            window.exec();
        }
        if (grid_ && grid_->Rows() != before)
            ShowCurrentCall();
        break;
    }
    case kDelete:
        // The row now selected is shown; with no rows left, ShowCurrentCall unloads the dialog.
        DeleteShown();
        ShowCurrentCall();
        break;
    case kAsUnread:
        MarkShown(false);
        ShowUnreadFont();
        break;
    case kAsRead:
        MarkShown(true);
        ShowUnreadFont();
        break;
    case kSaveAs:
        SaveToComputer();
        break;
    case kContact:
        ContactCommand();
        break;
    case kDial:
        neighbour<ServiceLink>().ShowDialer(grid_->CellText(row, kColCallerNumber));
        break;
    default:
        break;
    }
    // A command may have run unload(); nothing more is done on a closing dialog.
    if (unloading_ || !grid_)
        return;
    if (grid_->Rows() >= 1)
        EnableNavButtons(*ui_->cToolbar1, grid_->SelectedRow(), grid_->Rows());
    else {
        unload();
        return;
    }
    SetStatusAndCaption();
}

void frmCallDetails::DeleteShown() {
    const int row = grid_->SelectedRow();
    if (row < 1)
        return;
    const QString folderKey = grid_->CellText(row, kColMsgPath);
    // A call already in the recycle folder is deleted with the grid's selection.
    if (folderKey == kRecycleKey) {
        DeleteSelectedCalls(*grid_);
        return;
    }
    // In the main list, with gbDelFromDiaryWhenDelLast off and the selected tree node carrying the
    // Last image, a delete only removes the selection from the recent list.
    if (boundToMainList() && !globals().gbDelFromDiaryWhenDelLast) {
        TrellisTreeView* tree = neighbour<MainWindow>().trlTreeView1();
        const TrellisTreeNode* shown = tree ? tree->SelectedNode() : nullptr;
        if (shown && shown->Image() == TreeImage::Last) {
            RemoveSelectedFromLast(*grid_);
            return;
        }
    }
    // Otherwise the selected calls are moved from their folder to the recycle folder.
    MoveCopySelectedCalls(*grid_, folderKey, kRecycleKey, false);
}

void frmCallDetails::MarkShown(bool read) {
    // For the main list, the main window's toolbar command does the marking: button 8 for read, 7
    // for unread.
    if (boundToMainList()) {
        neighbour<MainWindow>().tlbrCallsList_ButtonClick(read ? 8 : 7);
        return;
    }
    const int row = grid_->SelectedRow();
    if (row < 1)
        return;
    const QString folderKey = grid_->CellText(row, kColMsgPath);
    // Otherwise the record's read flag is written as "1" or "0", the row's fonts follow, and the
    // counts of Last, today's node if any, and the call's folder are refreshed.
    SetCallReadFlag(grid_->CellText(row, kColIndex).toInt(), folderKey,
                    read ? QStringLiteral("1") : QStringLiteral("0"));
    SetRowUnreadFont(row, !read);
    mdlLog::UpdateFolderCount(QStringLiteral("Last"));
    if (const TrellisTreeNode* today = globals().goTodayNode)
        mdlLog::UpdateFolderCount(today->Key());
    mdlLog::UpdateFolderCount(folderKey);
}

void frmCallDetails::SetRowUnreadFont(int row, bool unread) {
    // The previous redraw state is restored at the end, not simply switched on, so a caller's
    // suspended redraw stays suspended.
    const bool redraw = grid_->Redraw();
    grid_->setRedraw(false);
    const RowFonts fonts = RowFont(*grid_);
    // Every column except the last four changes font.
    for (int c = 1; c <= grid_->Columns() - 4; ++c)
        grid_->setCellFont(row, c, unread ? fonts.bold : fonts.regular);
    const int icon = grid_->CellImage(row, kColLength);
    // Only message icons switch between read and unread; other call-type images stay as they are.
    if (icon == CallTypeImage::MessageUnread || icon == CallTypeImage::MessageRead)
        grid_->setCellImage(row, kColLength,
                            unread ? CallTypeImage::MessageUnread : CallTypeImage::MessageRead);
    grid_->setRedraw(redraw);
}

void frmCallDetails::SaveToComputer() {
    const int row = grid_->SelectedRow();
    if (row < 1)
        return;
    const QString folder = CallFolder(grid_->CellText(row, kColMsgPath));
    if (folder.isEmpty())
        return;
    const QString msgFile = grid_->CellText(row, kColMsgFile);
    // A call with a message file offers that wave file; a call without one offers a text file
    // named by TextFileName.
    if (!msgFile.isEmpty()) {
        // Only a plain file of the call's own folder is offered for copying.
        if (sanitizeFileNamePart(msgFile) == msgFile)
            mdlFunctions::SaveFileAs(folder + msgFile, this, QStringLiteral("wav"), false);
        return;
    }
    mdlFunctions::SaveFileAs(folder + TextFileName(row), this, QStringLiteral("txt"), true);
}

QString frmCallDetails::TextFileName(int row) const {
    // Rows outside 1 to Rows() give an empty name.
    if (!grid_ || row < 1 || row > grid_->Rows())
        return QString();
    // Caller texts come from the telephone network: the offered name is one
    // plain component, whatever they hold.
    return sanitizeFileNamePart(
        grid_->CellText(row, kColCallerName) + QLatin1Char('_') + grid_->CellText(row, kColCallerNumber) +
        mdlFunctions::DateTimeToFileName(grid_->CellText(row, kColDate), QString(), true));
}

void frmCallDetails::FocusNotes() {
    ui_->txtNote->setFocus();
    bBalloonShown = false;
}

bool frmCallDetails::eventFilter(QObject* watched, QEvent* event) {
    // The link only reacts: hovering shows the contact balloon and a button release counts as a
    // click. Its events are never consumed.
    if (watched == ui_->lblContactInf) {
        if (event->type() == QEvent::Enter || event->type() == QEvent::MouseMove)
            ShowContactBalloon();
        else if (event->type() == QEvent::MouseButtonRelease)
            lblContactInf_Click();
        return false;
    }
    if (event->type() == QEvent::MouseMove && watched != ui_->txtNote) {
        // The window's own surface, the two field panels and their labels;
        // not the link, nor the bars, the player or the picture. A drag
        // selecting a value's text keeps its focus.
        const auto* move = static_cast<QMouseEvent*>(event);
        if (move->buttons() != Qt::NoButton)
            return false;
        auto* w = static_cast<QWidget*>(watched);
        // childAt gives the deepest child under the pointer, or null over the watched widget's own
        // surface.
        const QWidget* under = w->childAt(move->position().toPoint());
        const auto inPanels = [this](const QWidget* x) {
            return x == ui_->tabTitels || x == ui_->tabDetails || ui_->tabTitels->isAncestorOf(x) ||
                   ui_->tabDetails->isAncestorOf(x);
        };
        // Focus moves to the notes over bare surface, or over anything except the link when the
        // event comes from a panel or label. On the dialog itself, only children inside the panels
        // count, so bars and the player leave focus alone.
        if (!under || (under != ui_->lblContactInf && (w != this || inPanels(under))))
            FocusNotes();
        return false;
    }
    // Releasing the mouse on the response value also puts the caret in the notes.
    if (watched == ui_->lblResponseInf && event->type() == QEvent::MouseButtonRelease) {
        FocusNotes();
        return false;
    }
    if (watched == ui_->txtNote && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Typing means a key that produces text, other than Backspace, Ctrl combinations, Tab,
        // Backtab and Escape; those keys, and keys without text, always pass.
        const bool typing = !key->text().isEmpty() && key->key() != Qt::Key_Backspace &&
                            !(key->modifiers() & Qt::ControlModifier) && key->key() != Qt::Key_Tab &&
                            key->key() != Qt::Key_Backtab && key->key() != Qt::Key_Escape;
        // Once the stored text, counting CR LF as two, reaches kNotesLimit characters, further
        // typing is swallowed and a tooltip explains why.
        if (typing && mdlFunctions::StoredLines(ui_->txtNote->toPlainText()).size() > kNotesLimit - 1) {
            QToolTip::showText(ui_->txtNote->mapToGlobal(QPoint(8, 8)),
                               QStringLiteral("<b>%1</b><br>%2")
                                   .arg(gsTextTable(15).toHtmlEscaped(), gsTextTable(864).toHtmlEscaped()),
                               ui_->txtNote);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Runs once. It closes through the base done(), bypassing the override, so no notes are saved; it
// is used when no call is left to show.
void frmCallDetails::unload() {
    if (unloading_)
        return;
    unloading_ = true;
    stopPlayback();
    tmSlider->stop();
    QDialog::done(QDialog::Rejected);
}

void frmCallDetails::done(int result) {
    // Any other close that goes through done() saves notes first while a call is shown, then stops
    // playback and the timer.
    if (!unloading_ && grid_ && grid_->Rows() >= 1)
        SaveNote();
    unloading_ = true;
    stopPlayback();
    tmSlider->stop();
    QDialog::done(result);
}

} // namespace zolt::desktop
