/*
 * Lists every contact in the contacts file, one grid row each, and sends the owner's choices on to
 * other code: the toolbar and the right-click menu create, edit or delete contacts through
 * mdlContactList, or open the dialer or the call search for the selected row. CreateList is the
 * only place rows are made, and it rebuilds them from the file. Each row keeps its position in the
 * file as text in the Record column and as the number passed with every cell, so edit and delete
 * still reach the right record after a header click has re-sorted the grid. The constructor builds
 * the toolbar, menu and columns before the first CreateList, which needs the columns in place.
 */
#include "desktop/contacts/frmContactList.h"

#include "common/ContactsFile.h"
#include "desktop/foundation/Captions.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/controlpack/TrellisGrid.h"
#include "desktop/foundation/controlpack/TrellisPopupMenu.h"
#include "desktop/foundation/controlpack/TrellisReBar.h"
#include "desktop/foundation/controlpack/TrellisStatusBar.h"
#include "desktop/foundation/controlpack/TrellisToolBar.h"
#include "desktop/foundation/mdlContactList.h"
#include "desktop/foundation/mdlFunctions.h"
#include "desktop/foundation/mdlTrans.h"
#include "desktop/foundation/neighbours/CallViews.h"
#include "desktop/foundation/neighbours/ServiceLink.h"
#include "desktop/foundation/pictures/CallImages.h"
#include "desktop/foundation/pictures/SharedImages.h"
#include "desktop/foundation/pictures/ToolbarImages.h"

#include "ui_frmContactList.h"

#include <QApplication>
#include <QCursor>
#include <QVBoxLayout>

namespace zolt::desktop {

namespace {

// Single line, cut with an ellipsis at a word.
constexpr int kCellFormat = 0x40020;

// Maps a stored answering mode to its caption, for example "2" gives text 674. A non-numeric mode
// parses as 0 and, like any number outside 1 to 4, gives an empty cell.
QString answeringText(const QString& mode) {
    bool ok = false;
    switch (mode.toInt(&ok)) {
    case 1:
        return gsTextTable(1);
    case 2:
        return gsTextTable(674);
    case 3:
        return gsTextTable(5);
    case 4:
        return gsTextTable(6);
    default:
        return QString();
    }
}

// Event and action modes are compared as whole strings with the ContactActionMode values; any
// other value leaves the cell empty.
QString actionText(const QString& mode) {
    if (mode == ContactActionMode::AsDefault)
        return gsTextTable(1);
    if (mode == ContactActionMode::Nothing)
        return gsTextTable(675);
    if (mode == ContactActionMode::Specific)
        return gsTextTable(6);
    return QString();
}

bool isOne(const QString& text) {
    bool ok = false;
    return text.toDouble(&ok) == 1.0 && ok;
}

} // namespace

frmContactList::frmContactList(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowMaximizeButtonHint | Qt::CustomizeWindowHint),
      ui_(std::make_unique<Ui::frmContactList>()) {
    ui_->setupUi(this);
    ApplyRTL(this);
    // The list is kept after it is closed rather than deleted with it; loaded() finds it among the
    // top-level windows.
    setAttribute(Qt::WA_DeleteOnClose, false);
    ApplyTextTable(this);

    cToolbar1 = new TrellisToolBar(nullptr, QSize(24, 24), contactToolbarImages());
    cToolbar1->setObjectName(QStringLiteral("cToolbar1"));
    cToolbar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    cToolbar1->AddButton(gsTextTable(401), ContactToolImage::New, gsTextTable(401));
    cToolbar1->AddButton(gsTextTable(402), ContactToolImage::Edit, gsTextTable(402));
    // The spaces around the Delete caption pad that button wider than the text alone would.
    cToolbar1->AddButton(gsTextTable(403), ContactToolImage::Delete,
                         QStringLiteral("    ") + gsTextTable(403) + QStringLiteral("    "));

    Picture1 = new QWidget;
    Picture1->setObjectName(QStringLiteral("Picture1"));
    // Picture1 is an empty fixed-size band that sits ahead of the toolbar in the rebar.
    Picture1->setFixedSize(33, 17);
    cReBar1 = new TrellisReBar(ui_->PicHolder);
    cReBar1->setObjectName(QStringLiteral("cReBar1"));
    ui_->PicHolder->layout()->addWidget(cReBar1);
    cReBar1->AddBand(Picture1, QString(), true, true);
    cReBar1->AddBand(cToolbar1, QStringLiteral("ToolBar"), false, false);

    CreateMenu();
    SetGrid();

    connect(cToolbar1, &TrellisToolBar::ButtonClick, this, &frmContactList::cToolbar1_ButtonClick);
    connect(ui_->GridContactList, &TrellisGrid::HeaderClick, this,
            &frmContactList::GridContactList_ColumnClick);
    connect(ui_->GridContactList, &TrellisGrid::RowDoubleClick, this, [this] { GridContactList_DblClick(); });
    connect(ui_->GridContactList, &TrellisGrid::GridMouseUp, this, [this](int button, int, float, float) {
        // The menu opens only for button 2 and only while the grid has a row, so its commands
        // always have a row to act on.
        if (button == 2 && ui_->GridContactList->Rows() > 0)
            showMenu(QCursor::pos());
    });
    connect(m_cMenu, &TrellisPopupMenu::Click, this, &frmContactList::m_cMenu_Click);

    resize(743, 338);
    // Passing 0 selects the first row, if there is one.
    CreateList(0);
}

frmContactList::~frmContactList() = default;

// Finds the list by its object name among the top-level windows, so the caller can refresh an open
// list after a contact changes.
frmContactList* frmContactList::loaded() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QLatin1String("frmContactList")) {
            if (auto* list = qobject_cast<frmContactList*>(window))
                return list;
        }
    }
    return nullptr;
}

void frmContactList::CreateMenu() {
    m_cMenu = new TrellisPopupMenu(this);
    m_cMenu->setImageList(sharedImages());
    m_cMenu->setFont(QFont());
    const int group = m_cMenu->AddItem(QStringLiteral("&") + gsTextTable(75), QString(), 0, 0, -1, false,
                                       true, QStringLiteral("mnuContact"));
    m_cMenu->AddItem(gsTextTable(402), QString(), 0, group, SharedImage::Contact, false, true,
                     QStringLiteral("Edit"));
    m_cMenu->AddItem(gsTextTable(403), QString(), 0, group, SharedImage::Delete, false, true,
                     QStringLiteral("Delete"));
    m_cMenu->AddItem(QStringLiteral("-"), QString(), 0, group, -1, false, true, QStringLiteral("Pass2"));
    m_cMenu->AddItem(gsTextTable(363), QString(), 0, group, SharedImage::Dial, false, true,
                     QStringLiteral("Dialer"));
    m_cMenu->AddItem(gsTextTable(410), QString(), 0, group, SharedImage::Search, false, true,
                     QStringLiteral("Search"));
    m_cMenu->setVisible(m_cMenu->IndexForKey(QStringLiteral("mnuContact")), false);
}

void frmContactList::SetGrid() {
    TrellisGrid* grid = ui_->GridContactList;
    grid->setRedraw(false);
    grid->setImageList(contactListImages());
    // The first two columns show only a header image and have no caption, so a header click never
    // puts a sort arrow on them.
    grid->AddColumn(QString(), QString(), 0, ContactListImage::EmergencyHeader, 32);
    grid->AddColumn(QString(), QString(), 0, ContactListImage::PictureHeader, 32);
    grid->AddColumn(QString(), gsTextTable(404), 0, -1, 100);
    grid->AddColumn(QString(), gsTextTable(405), 0, -1, 100);
    grid->AddColumn(QString(), gsTextTable(406), 0, -1, 120);
    grid->AddColumn(QString(), gsTextTable(407), 0, -1, 120);
    grid->AddColumn(QString(), gsTextTable(408), 0, -1, 100);
    grid->AddColumn(QString(), gsTextTable(491), 0, -1, 100);
    // The Record column, which holds each row's file position, is the only column added with this
    // trailing false.
    grid->AddColumn(QString(), gsTextTable(491), 0, -1, 100, false);
    grid->setRedraw(true);
}

void frmContactList::CreateList(long selectRow) {
    TrellisGrid* grid = ui_->GridContactList;
    grid->Clear();
    grid->setRedraw(false);
    const std::vector<ContactRecord> all = contacts::readAll(globals().gsAppFolder);
    for (size_t i = 0; i < all.size(); ++i) {
        const ContactRecord& r = all[i];
        const int row = int(i) + 1;
        const qint64 number = row;
        grid->CellDetails(row, ColEmergency, QString(), kCellFormat,
                          isOne(r.Emergency.text()) ? int(ContactListImage::Emergency) : -1, -1, -1,
                          std::nullopt, 0, number);
        grid->CellDetails(row, ColPicture, QString(), kCellFormat,
                          r.PicFileName.text().isEmpty() ? -1 : int(ContactListImage::Picture), -1, -1,
                          std::nullopt, 0, number);
        grid->CellDetails(row, ColContactName, r.ContactName.text(), kCellFormat, -1, -1, -1, std::nullopt, 0,
                          number);
        grid->CellDetails(row, ColCallerName, r.CallerName.text(), kCellFormat, -1, -1, -1, std::nullopt, 0,
                          number);
        grid->CellDetails(row, ColCallerNumber, r.CallerNumber.text(), kCellFormat, -1, -1, -1, std::nullopt,
                          0, number);
        grid->CellDetails(row, ColAnswering, answeringText(r.AnsweringMode.text()), kCellFormat, -1, -1, -1,
                          std::nullopt, 0, number);
        grid->CellDetails(row, ColEvents, actionText(r.EventsMode.text()), kCellFormat, -1, -1, -1,
                          std::nullopt, 0, number);
        grid->CellDetails(row, ColActions, actionText(r.ActionsMode.text()), kCellFormat, -1, -1, -1,
                          std::nullopt, 0, number);
        grid->setCellText(row, ColRecord, QString::number(row));
    }
    grid->setRedraw(true);
    // If the old selection is past the new end, for example after the last row is deleted, the
    // first row is selected instead.
    if (selectRow >= 1 && selectRow <= grid->Rows())
        grid->setSelectedRow(int(selectRow));
    else if (grid->Rows() > 0)
        grid->setSelectedRow(1);
}

void frmContactList::editSelected() {
    const int row = ui_->GridContactList->SelectedRow();
    if (row < 1)
        return;
    // The record number comes from the Record column text, not from the grid row, which sorting
    // can change.
    mdlContactList::EditContact(ui_->GridContactList->CellText(row, ColContactName),
                                ui_->GridContactList->CellText(row, ColRecord).toLong(),
                                ui_->GridContactList->CellText(row, ColCallerName),
                                ui_->GridContactList->CellText(row, ColCallerNumber));
}

void frmContactList::deleteSelected() {
    const int row = ui_->GridContactList->SelectedRow();
    if (row < 1)
        return;
    const QString prompt =
        mdlFunctions::InsertParam(gsTextTable(856), ui_->GridContactList->CellText(row, ColContactName));
    // Only the answer 6 goes on with the deletion.
    if (mdlFunctions::ShowMessage(prompt, true) != 6)
        return;
    const long n = ui_->GridContactList->CellText(row, ColRecord).toLong();
    // The row is removed before the file is rewritten, and then the list is rebuilt. Deleting
    // record 5 rebuilds the list and selects row 4. Deleting record 1 passes 0, which selects the
    // first row.
    ui_->GridContactList->RemoveRow(row);
    mdlContactList::DeleteContact(n);
    CreateList(n - 1);
}

void frmContactList::cToolbar1_ButtonClick(int button) {
    switch (button) {
    case New:
        // A new contact starts with an empty name, caller name and number.
        mdlContactList::NewContact(QString(), QString(), QString());
        return;
    case Edit:
        editSelected();
        return;
    case Delete:
        deleteSelected();
        return;
    default:
        return;
    }
}

void frmContactList::GridContactList_DblClick() {
    const int row = ui_->GridContactList->SelectedRow();
    if (row < 1)
        return;
    // Here the record number is read from the number stored with the Emergency cell, which
    // CreateList set to the same file position as the Record column.
    mdlContactList::EditContact(ui_->GridContactList->CellText(row, ColContactName),
                                long(ui_->GridContactList->CellItemData(row, ColEmergency)),
                                ui_->GridContactList->CellText(row, ColCallerName),
                                ui_->GridContactList->CellText(row, ColCallerNumber));
}

void frmContactList::showMenu(const QPoint& globalPos) {
    m_cMenu->ShowPopupMenu(m_cMenu->IndexForKey(QStringLiteral("Edit")), globalPos);
}

void frmContactList::m_cMenu_Click(int index) {
    const int row = ui_->GridContactList->SelectedRow();
    switch (index) {
    // 2 and 3 go through the toolbar handler, so the menu and the toolbar share one path for Edit
    // and Delete.
    case 2:
        cToolbar1_ButtonClick(Edit);
        return;
    case 3:
        cToolbar1_ButtonClick(Delete);
        return;
    case 5:
        // Without a selected row, the dialer opens with an empty number.
        neighbour<ServiceLink>().ShowDialer(row >= 1 ? ui_->GridContactList->CellText(row, ColCallerNumber)
                                                     : QString());
        return;
    case 6: {
        SearchRequest request;
        // Without a selected row, the search opens with both fields empty.
        if (row >= 1) {
            request.txtCallerName = ui_->GridContactList->CellText(row, ColCallerName);
            request.txtCallerNumber = ui_->GridContactList->CellText(row, ColCallerNumber);
        }
        neighbour<CallViews>().ShowSearch(request);
        return;
    }
    default:
        return;
    }
}

void frmContactList::GridContactList_ColumnClick(int column) {
    TrellisGrid* grid = ui_->GridContactList;
    if (column < 1 || column > grid->Columns())
        return;
    grid->ClearSortKey();
    int order = TrellisGrid::kAscending;
    // The column tag toggles the sort order. An empty tag sorts ascending and stores "DESC", so
    // the next click sorts descending and clears the tag again.
    if (grid->ColumnTag(column).isEmpty()) {
        grid->setColumnTag(column, QStringLiteral("DESC"));
    } else {
        order = TrellisGrid::kDescending;
        grid->setColumnTag(column, QString());
    }
    grid->SetSortKey(column, order, grid->ColumnSortType(column));
    for (int c = 1; c <= grid->Columns(); ++c) {
        const int image = grid->ColumnHeaderImage(c);
        if (c == column) {
            // Only a column with a caption gets an arrow. Arrows left on other columns are
            // removed, so at most one column shows one.
            if (!grid->ColumnHeader(c).isEmpty())
                grid->setColumnHeaderImage(c, order == TrellisGrid::kAscending
                                                  ? ContactListImage::SortAscending
                                                  : ContactListImage::SortDescending);
        } else if (image == ContactListImage::SortAscending || image == ContactListImage::SortDescending) {
            grid->setColumnHeaderImage(c, -1);
        }
    }
    // The wait cursor is shown only for the sort itself and is restored right after.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    grid->Sort();
    QApplication::restoreOverrideCursor();
}

} // namespace zolt::desktop
