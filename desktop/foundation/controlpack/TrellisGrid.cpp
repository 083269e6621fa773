#include "desktop/foundation/controlpack/TrellisGrid.h"

#include "common/DateFormats.h"

#include <QApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace zolt::desktop {

namespace {

constexpr int kItemDataRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kIndentRole = Qt::UserRole + 2;
// Column settings, kept on the header items.
constexpr int kKeyRole = Qt::UserRole + 10;
constexpr int kTagRole = Qt::UserRole + 11;
constexpr int kSortTypeRole = Qt::UserRole + 12;
constexpr int kHighlightRole = Qt::UserRole + 13;

constexpr int kTwips = 15;

QColor colorOf(long value) {
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

Qt::Alignment alignmentOf(int format) {
    Qt::Alignment a = Qt::AlignLeft;
    if (format & TrellisGrid::DT_CENTER)
        a = Qt::AlignHCenter;
    else if (format & TrellisGrid::DT_RIGHT)
        a = Qt::AlignRight;
    if (format & TrellisGrid::DT_BOTTOM)
        return a | Qt::AlignBottom;
    if (format & TrellisGrid::DT_VCENTER)
        return a | Qt::AlignVCenter;
    return a | Qt::AlignTop;
}

int buttonCode(Qt::MouseButtons buttons) {
    int code = 0;
    if (buttons & Qt::LeftButton)
        code |= 1;
    if (buttons & Qt::RightButton)
        code |= 2;
    if (buttons & Qt::MiddleButton)
        code |= 4;
    return code;
}

int shiftCode(Qt::KeyboardModifiers modifiers) {
    return ((modifiers & Qt::ShiftModifier) ? 1 : 0) | ((modifiers & Qt::ControlModifier) ? 2 : 0) |
           ((modifiers & Qt::AltModifier) ? 4 : 0);
}

// Key codes as the windows compare them (the platform's virtual-key numbers).
int keyCode(int qtKey) {
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return qtKey;
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
        return 112 + (qtKey - Qt::Key_F1);
    switch (qtKey) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
        return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_PageDown:
        return 34;
    case Qt::Key_End:
        return 35;
    case Qt::Key_Home:
        return 36;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Insert:
        return 45;
    case Qt::Key_Delete:
        return 46;
    default:
        return qtKey;
    }
}

// The value a row sorts by under a sort kind.
struct SortKey {
    qint64 number = 0;
    QString text;
};

SortKey sortKey(const QTableWidgetItem* cell, int sortType) {
    SortKey key;
    if (!cell)
        return key;
    if (sortType == TrellisGrid::kSortIcon) {
        key.number = cell->data(kImageRole).toInt();
        return key;
    }
    const QString text = cell->text().trimmed();
    if (sortType == TrellisGrid::kSortDate) {
        const QString datePart = text.section(QLatin1Char(' '), 0, 0);
        const QString timePart = text.section(QLatin1Char(' '), 1);
        const std::optional<QDate> date = parseShortDate(datePart);
        const std::optional<QTime> time = timePart.isEmpty() ? QTime(0, 0) : parseSystemTime(timePart);
        key.number = date ? QDateTime(*date, time.value_or(QTime(0, 0))).toMSecsSinceEpoch()
                          : std::numeric_limits<qint64>::min();
        return key;
    }
    key.text = text;
    return key;
}

} // namespace

// Paints a cell in the part of the row above its notes line, then the piece
// of the notes line under the cell, so the line runs on across the row.
class NotesDelegate : public QStyledItemDelegate {
public:
    NotesDelegate(TrellisGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt(option);
        const QTableWidgetItem* header = grid_->table_->horizontalHeaderItem(index.column());
        if (header && !header->data(kHighlightRole).toBool())
            opt.state &= ~QStyle::State_Selected;
        const int band = grid_->notesBand(index.row());
        const int indent = index.data(kIndentRole).toInt();
        if (band <= 0 && indent <= 0) {
            QStyledItemDelegate::paint(painter, opt, index);
            return;
        }
        // The background of the whole cell, band included.
        QStyleOptionViewItem background(opt);
        initStyleOption(&background, index);
        background.text.clear();
        background.icon = QIcon();
        const QWidget* view = option.widget;
        QStyle* style = view ? view->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &background, painter, view);

        QStyleOptionViewItem top(opt);
        top.rect.setHeight(opt.rect.height() - qMax(band, 0));
        top.rect.setLeft(top.rect.left() + qMax(indent, 0));
        QStyledItemDelegate::paint(painter, top, index);
        if (band <= 0)
            return;

        const QString notes = grid_->CellText(index.row() + 1, grid_->rowTextColumn_).trimmed();
        const QRect bandRect(opt.rect.left(), opt.rect.bottom() - band + 1, opt.rect.width(), band);
        QHeaderView* columns = grid_->table_->horizontalHeader();
        const QRect line(-columns->offset() + 4, bandRect.top(), columns->length() - 8, band);
        painter->save();
        painter->setClipRect(bandRect);
        painter->setPen(opt.palette.color((opt.state & QStyle::State_Selected) ? QPalette::HighlightedText
                                                                               : QPalette::Text));
        painter->drawText(line, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, notes);
        painter->restore();
    }

private:
    TrellisGrid* grid_;
};

TrellisGrid::TrellisGrid(QWidget* parent) : QWidget(parent), table_(new QTableWidget(this)) {
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(table_);
    table_->setItemDelegate(new NotesDelegate(this));
    table_->verticalHeader()->hide();
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setShowGrid(false);
    table_->setWordWrap(false);
    table_->horizontalHeader()->setSectionsClickable(true);
    table_->horizontalHeader()->setHighlightSections(false);
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->viewport()->setMouseTracking(true);
    table_->viewport()->installEventFilter(this);
    table_->installEventFilter(this);

    connect(table_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int logical) { emit HeaderClick(logical + 1); });
    connect(table_, &QTableWidget::itemSelectionChanged, this, &TrellisGrid::SelectionChange);
    connect(table_, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int column) { emit RowDoubleClick(row + 1, column + 1); });
}

void TrellisGrid::setImageList(const QList<QIcon>& images) {
    images_ = images;
}

bool TrellisGrid::validColumn(int column) const {
    return column >= 1 && column <= table_->columnCount();
}

int TrellisGrid::AddColumn(const QString& key, const QString& header, int alignment, int headerImage,
                           int width, bool shown, bool fixedWidth, bool selectionHighlight, bool rowText,
                           int sortType) {
    const int logical = table_->columnCount();
    table_->setColumnCount(logical + 1);
    auto* head = new QTableWidgetItem(header);
    head->setData(kKeyRole, key);
    head->setData(kSortTypeRole, sortType);
    head->setData(kHighlightRole, selectionHighlight);
    head->setData(kImageRole, headerImage);
    if (headerImage >= 0 && headerImage < images_.size())
        head->setIcon(images_.at(headerImage));
    head->setTextAlignment(alignment == 1   ? Qt::AlignRight | Qt::AlignVCenter
                           : alignment == 2 ? Qt::AlignHCenter | Qt::AlignVCenter
                                            : Qt::AlignLeft | Qt::AlignVCenter);
    table_->setHorizontalHeaderItem(logical, head);
    if (width >= 0)
        table_->setColumnWidth(logical, width);
    if (fixedWidth)
        table_->horizontalHeader()->setSectionResizeMode(logical, QHeaderView::Fixed);
    const int column = logical + 1;
    if (rowText)
        rowTextColumn_ = column;
    table_->setColumnHidden(logical, !shown || rowText);
    return column;
}

int TrellisGrid::Columns() const {
    return table_->columnCount();
}

QString TrellisGrid::ColumnKey(int column) const {
    return validColumn(column) ? table_->horizontalHeaderItem(column - 1)->data(kKeyRole).toString()
                               : QString();
}

QString TrellisGrid::ColumnHeader(int column) const {
    return validColumn(column) ? table_->horizontalHeaderItem(column - 1)->text() : QString();
}

void TrellisGrid::setColumnHeader(int column, const QString& header) {
    if (validColumn(column))
        table_->horizontalHeaderItem(column - 1)->setText(header);
}

int TrellisGrid::ColumnHeaderImage(int column) const {
    return validColumn(column) ? table_->horizontalHeaderItem(column - 1)->data(kImageRole).toInt() : -1;
}

void TrellisGrid::setColumnHeaderImage(int column, int image) {
    if (!validColumn(column))
        return;
    QTableWidgetItem* head = table_->horizontalHeaderItem(column - 1);
    head->setData(kImageRole, image);
    head->setIcon(image >= 0 && image < images_.size() ? images_.at(image) : QIcon());
}

int TrellisGrid::ColumnSortType(int column) const {
    return validColumn(column) ? table_->horizontalHeaderItem(column - 1)->data(kSortTypeRole).toInt() : 0;
}

void TrellisGrid::setColumnSortType(int column, int sortType) {
    if (validColumn(column))
        table_->horizontalHeaderItem(column - 1)->setData(kSortTypeRole, sortType);
}

QString TrellisGrid::ColumnTag(int column) const {
    return validColumn(column) ? table_->horizontalHeaderItem(column - 1)->data(kTagRole).toString()
                               : QString();
}

void TrellisGrid::setColumnTag(int column, const QString& tag) {
    if (validColumn(column))
        table_->horizontalHeaderItem(column - 1)->setData(kTagRole, tag);
}

bool TrellisGrid::ColumnShown(int column) const {
    return validColumn(column) && column != rowTextColumn_ && !table_->isColumnHidden(column - 1);
}

void TrellisGrid::setColumnShown(int column, bool shown) {
    if (validColumn(column) && column != rowTextColumn_)
        table_->setColumnHidden(column - 1, !shown);
}

QTableWidgetItem* TrellisGrid::item(int row, int column) const {
    if (row < 1 || row > table_->rowCount() || !validColumn(column))
        return nullptr;
    return table_->item(row - 1, column - 1);
}

QTableWidgetItem* TrellisGrid::makeItem(int row, int column) {
    if (row < 1 || !validColumn(column))
        return nullptr;
    if (row > table_->rowCount())
        table_->setRowCount(row);
    QTableWidgetItem* cell = table_->item(row - 1, column - 1);
    if (!cell) {
        cell = new QTableWidgetItem;
        cell->setData(kImageRole, -1);
        table_->setItem(row - 1, column - 1, cell);
    }
    return cell;
}

void TrellisGrid::CellDetails(int row, int column, const QString& text, int format, int image, long backColor,
                              long foreColor, const std::optional<QFont>& font, int indent, qint64 itemData) {
    QTableWidgetItem* cell = makeItem(row, column);
    if (!cell)
        return;
    cell->setText(text);
    cell->setTextAlignment(alignmentOf(format));
    cell->setData(kImageRole, image);
    cell->setIcon(image >= 0 && image < images_.size() ? images_.at(image) : QIcon());
    cell->setData(Qt::BackgroundRole, backColor == -1 ? QVariant() : QVariant(QBrush(colorOf(backColor))));
    cell->setData(Qt::ForegroundRole, foreColor == -1 ? QVariant() : QVariant(QBrush(colorOf(foreColor))));
    cell->setData(Qt::FontRole, font ? QVariant(*font) : QVariant());
    cell->setData(kIndentRole, indent);
    cell->setData(kItemDataRole, itemData);
}

QString TrellisGrid::CellText(int row, int column) const {
    const QTableWidgetItem* cell = item(row, column);
    return cell ? cell->text() : QString();
}

void TrellisGrid::setCellText(int row, int column, const QString& text) {
    if (QTableWidgetItem* cell = makeItem(row, column))
        cell->setText(text);
}

int TrellisGrid::CellImage(int row, int column) const {
    const QTableWidgetItem* cell = item(row, column);
    return cell ? cell->data(kImageRole).toInt() : -1;
}

void TrellisGrid::setCellImage(int row, int column, int image) {
    if (QTableWidgetItem* cell = makeItem(row, column)) {
        cell->setData(kImageRole, image);
        cell->setIcon(image >= 0 && image < images_.size() ? images_.at(image) : QIcon());
    }
}

QFont TrellisGrid::CellFont(int row, int column) const {
    const QTableWidgetItem* cell = item(row, column);
    const QVariant f = cell ? cell->data(Qt::FontRole) : QVariant();
    return f.isValid() ? f.value<QFont>() : table_->font();
}

void TrellisGrid::setCellFont(int row, int column, const QFont& font) {
    if (QTableWidgetItem* cell = makeItem(row, column))
        cell->setData(Qt::FontRole, font);
}

qint64 TrellisGrid::CellItemData(int row, int column) const {
    const QTableWidgetItem* cell = item(row, column);
    return cell ? cell->data(kItemDataRole).toLongLong() : 0;
}

void TrellisGrid::setCellItemData(int row, int column, qint64 data) {
    if (QTableWidgetItem* cell = makeItem(row, column))
        cell->setData(kItemDataRole, data);
}

bool TrellisGrid::CellSelected(int row, int column) const {
    if (row < 1 || row > table_->rowCount() || !validColumn(column))
        return false;
    return table_->selectionModel()->isRowSelected(row - 1, QModelIndex());
}

int TrellisGrid::Rows() const {
    return table_->rowCount();
}

void TrellisGrid::Clear() {
    table_->setRowCount(0);
}

void TrellisGrid::RemoveRow(int row) {
    if (row >= 1 && row <= table_->rowCount())
        table_->removeRow(row - 1);
}

int TrellisGrid::RowHeight(int row) const {
    return row >= 1 && row <= table_->rowCount() ? table_->rowHeight(row - 1) : 0;
}

void TrellisGrid::setRowHeight(int row, int pixels) {
    if (row >= 1 && row <= table_->rowCount())
        table_->setRowHeight(row - 1, pixels);
}

int TrellisGrid::DefaultRowHeight() const {
    return table_->verticalHeader()->defaultSectionSize();
}

void TrellisGrid::setDefaultRowHeight(int pixels) {
    table_->verticalHeader()->setDefaultSectionSize(pixels);
}

int TrellisGrid::CellTextHeight(int row, int column) const {
    const QTableWidgetItem* cell = item(row, column);
    if (!cell)
        return 0;
    const QFontMetrics metrics(CellFont(row, column));
    const int width =
        column == rowTextColumn_ ? table_->horizontalHeader()->length() - 8 : table_->columnWidth(column - 1);
    return metrics.boundingRect(QRect(0, 0, qMax(width, 1), 1 << 20), Qt::TextWordWrap, cell->text())
        .height();
}

int TrellisGrid::SelectedRow() const {
    const int current = table_->currentRow();
    if (current < 0 || !table_->selectionModel()->hasSelection())
        return 0;
    return current + 1;
}

void TrellisGrid::setSelectedRow(int row) {
    if (row < 1 || row > table_->rowCount()) {
        table_->clearSelection();
        table_->setCurrentCell(-1, -1);
        return;
    }
    const int column = qMax(table_->currentColumn(), 0);
    table_->setCurrentCell(row - 1, column, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

int TrellisGrid::SelectedColumn() const {
    return table_->currentColumn() + 1;
}

int TrellisGrid::SelectedRowCount() const {
    return static_cast<int>(table_->selectionModel()->selectedRows().size());
}

void TrellisGrid::setRedraw(bool redraw) {
    table_->setUpdatesEnabled(redraw);
}

bool TrellisGrid::Redraw() const {
    return table_->updatesEnabled();
}

void TrellisGrid::SetSortKey(int column, int order, int sortType) {
    if (!validColumn(column))
        return;
    sortColumn_ = column;
    sortOrder_ = order == kDescending ? kDescending : kAscending;
    sortType_ = sortType;
}

void TrellisGrid::Sort() {
    if (!validColumn(sortColumn_))
        return;
    const int rows = table_->rowCount();
    const int columns = table_->columnCount();
    QList<QList<QTableWidgetItem*>> cells(rows);
    QList<int> heights(rows);
    QList<SortKey> keys(rows);
    for (int r = 0; r < rows; ++r) {
        keys[r] = sortKey(table_->item(r, sortColumn_ - 1), sortType_);
        heights[r] = table_->rowHeight(r);
        for (int c = 0; c < columns; ++c)
            cells[r].append(table_->takeItem(r, c));
    }
    QList<int> order(rows);
    for (int r = 0; r < rows; ++r)
        order[r] = r;
    const bool byText = sortType_ != kSortDate && sortType_ != kSortIcon;
    const auto less = [&](int a, int b) {
        if (byText)
            return keys[a].text.compare(keys[b].text, Qt::CaseInsensitive) < 0;
        return keys[a].number < keys[b].number;
    };
    if (sortOrder_ == kDescending)
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return less(b, a); });
    else
        std::stable_sort(order.begin(), order.end(), less);
    for (int r = 0; r < rows; ++r) {
        const int from = order[r];
        for (int c = 0; c < columns; ++c)
            table_->setItem(r, c, cells[from][c]);
        table_->setRowHeight(r, heights[from]);
    }
}

int TrellisGrid::notesBand(int viewRow) const {
    if (rowTextColumn_ == 0)
        return 0;
    const QTableWidgetItem* notes = table_->item(viewRow, rowTextColumn_ - 1);
    if (!notes || notes->text().trimmed().isEmpty())
        return 0;
    return qMax(0, table_->rowHeight(viewRow) - DefaultRowHeight());
}

bool TrellisGrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched == table_ && event->type() == QEvent::KeyPress) {
        emit KeyDown(keyCode(static_cast<QKeyEvent*>(event)->key()));
    } else if (watched == table_->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            auto* e = static_cast<QMouseEvent*>(event);
            emit GridMouseMove(buttonCode(e->buttons()), shiftCode(e->modifiers()),
                               static_cast<float>(e->position().x() * kTwips),
                               static_cast<float>(e->position().y() * kTwips));
        } else if (event->type() == QEvent::MouseButtonRelease) {
            auto* e = static_cast<QMouseEvent*>(event);
            emit GridMouseUp(buttonCode(e->button()), shiftCode(e->modifiers()),
                             static_cast<float>(e->position().x() * kTwips),
                             static_cast<float>(e->position().y() * kTwips));
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace zolt::desktop
