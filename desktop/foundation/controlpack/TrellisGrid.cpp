#include "desktop/foundation/controlpack/TrellisGrid.h"

#include "common/DateFormats.h"

#include <QApplication>
#include <QDate>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <vector>

namespace zolt::desktop {

// One cell as the store keeps it: a font is an index into the store's fonts,
// since a whole listing uses two or three.
struct GridCell {
    QString text;
    qint64 itemData = 0;
    qint32 format = 0;
    qint32 backColor = -1;
    qint32 foreColor = -1;
    qint16 image = -1;
    qint16 font = -1;
    qint32 indent = 0;
};

struct GridRow {
    QList<GridCell> cells;
    int height = 0; // 0: the default height
};

struct GridColumn {
    QString key;
    QString header;
    QString tag;
    int alignment = 0;
    int headerImage = -1;
    int sortType = TrellisGrid::kSortText;
    bool highlight = true;
};

struct GridStore {
    QList<GridColumn> columns;
    std::vector<GridRow> rows;
    QList<QFont> fonts;
    // Rows the view knows of; rows past them wait for flush().
    int shownRows = 0;
    bool flushQueued = false;

    qint16 fontIndex(const QFont& font) {
        // Callers reuse one font object and set a row's cells in a run: the
        // font of the last call is found without comparing fonts.
        if (lastFontIndex >= 0 && lastFont.isCopyOf(font))
            return lastFontIndex;
        qint16 found = -1;
        for (qsizetype i = fonts.size() - 1; i >= 0 && found < 0; --i) {
            if (fonts[i].isCopyOf(font) || (fonts[i] == font && fonts[i].resolveMask() == font.resolveMask()))
                found = qint16(i);
        }
        if (found < 0 && fonts.size() < 0x7FFF) {
            fonts.append(font);
            found = qint16(fonts.size() - 1);
        }
        lastFont = font;
        lastFontIndex = found;
        return found;
    }
    QFont lastFont;
    qint16 lastFontIndex = -1;
    // The last text height measured.
    struct TextHeight {
        bool valid = false;
        QString text;
        QFont font;
        int width = 0;
        int height = 0;
    } lastTextHeight;
    const GridCell* cell(int viewRow, int viewColumn) const {
        if (viewRow < 0 || viewRow >= int(rows.size()))
            return nullptr;
        const QList<GridCell>& cells = rows[size_t(viewRow)].cells;
        return viewColumn >= 0 && viewColumn < cells.size() ? &cells[viewColumn] : nullptr;
    }
};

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
    // A single line stands in the middle of its row, as in every grid.
    if (format & (TrellisGrid::DT_VCENTER | TrellisGrid::DT_SINGLELINE))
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

int digitsAt(QStringView text, qsizetype& at, int most) {
    int value = 0;
    int count = 0;
    while (at < text.size() && count < most && text[at].isDigit() && text[at].unicode() < 128) {
        value = value * 10 + (text[at].unicode() - '0');
        ++at;
        ++count;
    }
    return count == 0 ? -1 : value;
}

// "h:mm:ss" with or without AM/PM read by hand, the shared reader for the
// rest; seconds of the day.
std::optional<int> readTime(QStringView text) {
    qsizetype at = 0;
    const int hour = digitsAt(text, at, 2);
    const bool colon1 = hour >= 0 && at < text.size() && text[at] == QLatin1Char(':');
    ++at;
    const int minute = colon1 ? digitsAt(text, at, 2) : -1;
    const bool colon2 = minute >= 0 && at < text.size() && text[at] == QLatin1Char(':');
    ++at;
    const int second = colon2 ? digitsAt(text, at, 2) : -1;
    if (second >= 0 && minute < 60 && second < 60) {
        if (at == text.size() && hour < 24)
            return hour * 3600 + minute * 60 + second;
        const QStringView rest = text.mid(at).trimmed();
        const bool am = rest.compare(QLatin1String("AM"), Qt::CaseInsensitive) == 0;
        const bool pm = rest.compare(QLatin1String("PM"), Qt::CaseInsensitive) == 0;
        if ((am || pm) && hour >= 1 && hour <= 12)
            return (hour % 12 + (pm ? 12 : 0)) * 3600 + minute * 60 + second;
    }
    const std::optional<QTime> time = parseSystemTime(text.toString());
    if (!time)
        return std::nullopt;
    return time->msecsSinceStartOfDay() / 1000;
}

// "M/d/yyyy", then optionally a blank and a time, as the date columns hold
// them; seconds since a fixed day, for ordering only. A large list sorts
// many thousands, so the usual forms are read by hand.
std::optional<qint64> readDateTime(QStringView text) {
    qsizetype at = 0;
    const int month = digitsAt(text, at, 2);
    const bool slash1 = at < text.size() && text[at] == QLatin1Char('/');
    ++at;
    const int day = slash1 ? digitsAt(text, at, 2) : -1;
    const bool slash2 = day >= 0 && at < text.size() && text[at] == QLatin1Char('/');
    ++at;
    const qsizetype yearAt = at;
    const int year = slash2 ? digitsAt(text, at, 4) : -1;
    QDate date = year >= 0 && at - yearAt == 4 ? QDate(year, month, day) : QDate();
    QStringView timePart;
    if (date.isValid() && (at == text.size() || text[at] == QLatin1Char(' '))) {
        timePart = text.mid(at).trimmed();
    } else {
        const qsizetype blank = text.indexOf(QLatin1Char(' '));
        const std::optional<QDate> slow = parseShortDate((blank < 0 ? text : text.left(blank)).toString());
        if (!slow)
            return std::nullopt;
        date = *slow;
        timePart = blank < 0 ? QStringView() : text.mid(blank + 1).trimmed();
    }
    const int seconds = timePart.isEmpty() ? 0 : readTime(timePart).value_or(0);
    return date.toJulianDay() * 86400 + seconds;
}

SortKey sortKey(const GridCell* cell, int sortType) {
    SortKey key;
    if (sortType == TrellisGrid::kSortIcon) {
        key.number = cell ? cell->image : -1;
        return key;
    }
    if (sortType == TrellisGrid::kSortDate) {
        const QStringView text = cell ? QStringView(cell->text).trimmed() : QStringView();
        key.number = readDateTime(text).value_or(std::numeric_limits<qint64>::min());
        return key;
    }
    key.text = cell ? cell->text.trimmed() : QString();
    return key;
}

} // namespace

// The store as the view sees it.
class GridModel : public QAbstractTableModel {
public:
    explicit GridModel(TrellisGrid* grid) : QAbstractTableModel(grid), grid_(grid) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : grid_->store_->shownRows;
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : int(grid_->store_->columns.size());
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        const GridStore& store = *grid_->store_;
        const GridCell* cell = store.cell(index.row(), index.column());
        switch (role) {
        case Qt::DisplayRole:
            return cell ? QVariant(cell->text) : QVariant();
        case Qt::DecorationRole:
            return cell && cell->image >= 0 && cell->image < grid_->images_.size()
                       ? QVariant(grid_->images_.at(cell->image))
                       : QVariant();
        case Qt::FontRole:
            return cell && cell->font >= 0 ? QVariant(store.fonts.at(cell->font)) : QVariant();
        case Qt::BackgroundRole:
            return cell && cell->backColor != -1 ? QVariant(QBrush(colorOf(cell->backColor))) : QVariant();
        case Qt::ForegroundRole:
            return cell && cell->foreColor != -1 ? QVariant(QBrush(colorOf(cell->foreColor))) : QVariant();
        case Qt::TextAlignmentRole:
            return QVariant(int(alignmentOf(cell ? cell->format : 0)));
        case kImageRole:
            return cell ? int(cell->image) : -1;
        case kIndentRole:
            return cell ? cell->indent : 0;
        case kItemDataRole:
            return cell ? cell->itemData : 0;
        default:
            return QVariant();
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        const GridStore& store = *grid_->store_;
        if (orientation != Qt::Horizontal || section < 0 || section >= store.columns.size())
            return QVariant();
        const GridColumn& column = store.columns[section];
        switch (role) {
        case Qt::DisplayRole:
            return column.header;
        case Qt::DecorationRole:
            return column.headerImage >= 0 && column.headerImage < grid_->images_.size()
                       ? QVariant(grid_->images_.at(column.headerImage))
                       : QVariant();
        case Qt::TextAlignmentRole:
            return int(column.alignment == 1   ? Qt::AlignRight | Qt::AlignVCenter
                       : column.alignment == 2 ? Qt::AlignHCenter | Qt::AlignVCenter
                                               : Qt::AlignLeft | Qt::AlignVCenter);
        default:
            return QVariant();
        }
    }

    // The helpers the grid drives the view with.
    void addColumn(const GridColumn& column) {
        const int at = int(grid_->store_->columns.size());
        beginInsertColumns(QModelIndex(), at, at);
        grid_->store_->columns.append(column);
        endInsertColumns();
    }
    void headerChanged(int section) { emit headerDataChanged(Qt::Horizontal, section, section); }
    void cellChanged(int viewRow, int viewColumn) {
        const QModelIndex at = index(viewRow, viewColumn);
        emit dataChanged(at, at);
    }
    void showPending() {
        GridStore& store = *grid_->store_;
        const int all = int(store.rows.size());
        if (all <= store.shownRows)
            return;
        beginInsertRows(QModelIndex(), store.shownRows, all - 1);
        store.shownRows = all;
        endInsertRows();
    }
    void removeAll() {
        GridStore& store = *grid_->store_;
        if (store.shownRows > 0) {
            beginRemoveRows(QModelIndex(), 0, store.shownRows - 1);
            store.rows.clear();
            store.shownRows = 0;
            endRemoveRows();
        }
        store.rows.clear();
    }
    void removeOne(int viewRow) {
        GridStore& store = *grid_->store_;
        beginRemoveRows(QModelIndex(), viewRow, viewRow);
        store.rows.erase(store.rows.begin() + viewRow);
        --store.shownRows;
        endRemoveRows();
    }
    // order[new row] = old row.
    void reorder(const std::vector<int>& order) {
        GridStore& store = *grid_->store_;
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        std::vector<GridRow> sorted;
        sorted.reserve(store.rows.size());
        std::vector<int> newRowOf(order.size());
        for (size_t r = 0; r < order.size(); ++r) {
            sorted.push_back(std::move(store.rows[size_t(order[r])]));
            newRowOf[size_t(order[r])] = int(r);
        }
        store.rows = std::move(sorted);
        const QModelIndexList before = persistentIndexList();
        QModelIndexList after;
        after.reserve(before.size());
        for (const QModelIndex& i : before)
            after.append(index(newRowOf[size_t(i.row())], i.column()));
        changePersistentIndexList(before, after);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

private:
    TrellisGrid* grid_;
};

// Paints a cell in the part of the row above its notes line, then the piece
// of the notes line under the cell, so the line runs on across the row.
class NotesDelegate : public QStyledItemDelegate {
public:
    NotesDelegate(TrellisGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

protected:
    // In a right-to-left layout each cell's text keeps its own direction:
    // "12/14/2026 10:45:12 AM" stays in that order.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (option->direction == Qt::RightToLeft && !option->text.isEmpty())
            option->text = QChar(0x2068) + option->text + QChar(0x2069);
    }

public:
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt(option);
        const auto& columns = grid_->store_->columns;
        if (index.column() < columns.size() && !columns[index.column()].highlight)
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

        const GridCell* notes = grid_->store_->cell(index.row(), grid_->rowTextColumn_ - 1);
        const QRect bandRect(opt.rect.left(), opt.rect.bottom() - band + 1, opt.rect.width(), band);
        QHeaderView* header = grid_->table_->horizontalHeader();
        const QRect line(-header->offset() + 4, bandRect.top(), header->length() - 8, band);
        painter->save();
        painter->setClipRect(bandRect);
        if (notes && notes->font >= 0)
            painter->setFont(grid_->store_->fonts.at(notes->font));
        painter->setPen(notesColor(opt, notes));
        QString text = notes ? notes->text.trimmed() : QString();
        if (opt.direction == Qt::RightToLeft && !text.isEmpty())
            text = QChar(0x2068) + text + QChar(0x2069);
        painter->drawText(line, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
        painter->restore();
    }

private:
    // The notes cell's own colour where it reads against the background;
    // on a dark theme a dark colour is lightened until it does.
    static QColor notesColor(const QStyleOptionViewItem& opt, const GridCell* notes) {
        const bool selected = opt.state & QStyle::State_Selected;
        const QColor text = opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        if (selected || !notes || notes->foreColor == -1)
            return text;
        QColor own = colorOf(notes->foreColor);
        const QColor base = opt.palette.color(QPalette::Base);
        const bool darkBase = base.lightness() < 128;
        if (darkBase) {
            int h = 0, s = 0, l = 0;
            own.getHsl(&h, &s, &l);
            own = QColor::fromHsl(h, s, qMax(l, 180));
        }
        return own;
    }

    TrellisGrid* grid_;
};

TrellisGrid::TrellisGrid(QWidget* parent)
    : QWidget(parent), store_(std::make_unique<GridStore>()), model_(new GridModel(this)),
      table_(new QTableView(this)) {
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(table_);
    table_->setModel(model_);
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
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TrellisGrid::SelectionChange);
    connect(table_, &QTableView::doubleClicked, this,
            [this](const QModelIndex& at) { emit RowDoubleClick(at.row() + 1, at.column() + 1); });
}

TrellisGrid::~TrellisGrid() = default;

void TrellisGrid::setImageList(const QList<QIcon>& images) {
    images_ = images;
    if (!store_->columns.isEmpty())
        emit model_->headerDataChanged(Qt::Horizontal, 0, int(store_->columns.size()) - 1);
}

bool TrellisGrid::validColumn(int column) const {
    return column >= 1 && column <= store_->columns.size();
}

bool TrellisGrid::validCell(int row, int column) const {
    return row >= 1 && row <= int(store_->rows.size()) && validColumn(column);
}

int TrellisGrid::AddColumn(const QString& key, const QString& header, int alignment, int headerImage,
                           int width, bool shown, bool fixedWidth, bool selectionHighlight, bool rowText,
                           int sortType) {
    flush();
    GridColumn c;
    c.key = key;
    c.header = header;
    c.alignment = alignment;
    c.headerImage = headerImage;
    c.sortType = sortType;
    c.highlight = selectionHighlight;
    model_->addColumn(c);
    const int logical = int(store_->columns.size()) - 1;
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
    return int(store_->columns.size());
}

QString TrellisGrid::ColumnKey(int column) const {
    return validColumn(column) ? store_->columns[column - 1].key : QString();
}

QString TrellisGrid::ColumnHeader(int column) const {
    return validColumn(column) ? store_->columns[column - 1].header : QString();
}

void TrellisGrid::setColumnHeader(int column, const QString& header) {
    if (!validColumn(column))
        return;
    store_->columns[column - 1].header = header;
    model_->headerChanged(column - 1);
}

int TrellisGrid::ColumnHeaderImage(int column) const {
    return validColumn(column) ? store_->columns[column - 1].headerImage : -1;
}

void TrellisGrid::setColumnHeaderImage(int column, int image) {
    if (!validColumn(column))
        return;
    store_->columns[column - 1].headerImage = image;
    model_->headerChanged(column - 1);
}

int TrellisGrid::ColumnSortType(int column) const {
    return validColumn(column) ? store_->columns[column - 1].sortType : 0;
}

void TrellisGrid::setColumnSortType(int column, int sortType) {
    if (validColumn(column))
        store_->columns[column - 1].sortType = sortType;
}

QString TrellisGrid::ColumnTag(int column) const {
    return validColumn(column) ? store_->columns[column - 1].tag : QString();
}

void TrellisGrid::setColumnTag(int column, const QString& tag) {
    if (validColumn(column))
        store_->columns[column - 1].tag = tag;
}

bool TrellisGrid::ColumnShown(int column) const {
    return validColumn(column) && column != rowTextColumn_ && !table_->isColumnHidden(column - 1);
}

void TrellisGrid::setColumnShown(int column, bool shown) {
    if (validColumn(column) && column != rowTextColumn_)
        table_->setColumnHidden(column - 1, !shown);
}

GridCell* TrellisGrid::makeCell(int row, int column) {
    if (row < 1 || !validColumn(column))
        return nullptr;
    GridStore& store = *store_;
    if (row > int(store.rows.size())) {
        store.rows.resize(size_t(row));
        if (Redraw()) {
            flush();
        } else if (!store.flushQueued) {
            // Whoever holds painting back may forget to let it go; the view
            // still learns of the rows once the event loop runs.
            store.flushQueued = true;
            QTimer::singleShot(0, this, [this] { flush(); });
        }
    }
    QList<GridCell>& cells = store.rows[size_t(row - 1)].cells;
    if (cells.size() < store.columns.size())
        cells.resize(store.columns.size());
    return &cells[column - 1];
}

void TrellisGrid::cellChanged(int row, int column) {
    if (row <= store_->shownRows)
        model_->cellChanged(row - 1, column - 1);
}

void TrellisGrid::CellDetails(int row, int column, const QString& text, int format, int image, long backColor,
                              long foreColor, const std::optional<QFont>& font, int indent, qint64 itemData) {
    GridCell* cell = makeCell(row, column);
    if (!cell)
        return;
    cell->text = text;
    cell->format = format;
    cell->image = qint16(image < 0 ? -1 : qMin(image, 0x7FFF));
    cell->backColor = qint32(backColor);
    cell->foreColor = qint32(foreColor);
    cell->font = font ? store_->fontIndex(*font) : qint16(-1);
    cell->indent = indent;
    cell->itemData = itemData;
    cellChanged(row, column);
}

QString TrellisGrid::CellText(int row, int column) const {
    const GridCell* cell = validCell(row, column) ? store_->cell(row - 1, column - 1) : nullptr;
    return cell ? cell->text : QString();
}

void TrellisGrid::setCellText(int row, int column, const QString& text) {
    if (GridCell* cell = makeCell(row, column)) {
        cell->text = text;
        cellChanged(row, column);
    }
}

int TrellisGrid::CellImage(int row, int column) const {
    const GridCell* cell = validCell(row, column) ? store_->cell(row - 1, column - 1) : nullptr;
    return cell ? cell->image : -1;
}

void TrellisGrid::setCellImage(int row, int column, int image) {
    if (GridCell* cell = makeCell(row, column)) {
        cell->image = qint16(image < 0 ? -1 : qMin(image, 0x7FFF));
        cellChanged(row, column);
    }
}

QFont TrellisGrid::CellFont(int row, int column) const {
    const GridCell* cell = validCell(row, column) ? store_->cell(row - 1, column - 1) : nullptr;
    return cell && cell->font >= 0 ? store_->fonts.at(cell->font) : table_->font();
}

void TrellisGrid::setCellFont(int row, int column, const QFont& font) {
    if (GridCell* cell = makeCell(row, column)) {
        cell->font = store_->fontIndex(font);
        cellChanged(row, column);
    }
}

qint64 TrellisGrid::CellItemData(int row, int column) const {
    const GridCell* cell = validCell(row, column) ? store_->cell(row - 1, column - 1) : nullptr;
    return cell ? cell->itemData : 0;
}

void TrellisGrid::setCellItemData(int row, int column, qint64 data) {
    if (GridCell* cell = makeCell(row, column))
        cell->itemData = data;
}

bool TrellisGrid::CellSelected(int row, int column) const {
    if (!validCell(row, column))
        return false;
    const_cast<TrellisGrid*>(this)->flush();
    return table_->selectionModel()->isRowSelected(row - 1, QModelIndex());
}

int TrellisGrid::Rows() const {
    return int(store_->rows.size());
}

void TrellisGrid::reserveRows(int rows) {
    if (rows > 0)
        store_->rows.reserve(size_t(rows));
}

void TrellisGrid::Clear() {
    model_->removeAll();
}

void TrellisGrid::RemoveRow(int row) {
    if (row < 1 || row > int(store_->rows.size()))
        return;
    flush();
    model_->removeOne(row - 1);
}

int TrellisGrid::RowHeight(int row) const {
    if (row < 1 || row > int(store_->rows.size()))
        return 0;
    const int height = store_->rows[size_t(row - 1)].height;
    return height > 0 ? height : DefaultRowHeight();
}

void TrellisGrid::setRowHeight(int row, int pixels) {
    if (row < 1 || row > int(store_->rows.size()))
        return;
    store_->rows[size_t(row - 1)].height = qMax(pixels, 0);
    if (row <= store_->shownRows)
        table_->verticalHeader()->resizeSection(row - 1, RowHeight(row));
}

int TrellisGrid::DefaultRowHeight() const {
    return table_->verticalHeader()->defaultSectionSize();
}

void TrellisGrid::setDefaultRowHeight(int pixels) {
    flush();
    table_->verticalHeader()->setDefaultSectionSize(pixels);
    applyRowHeights(1, store_->shownRows);
}

void TrellisGrid::applyRowHeights(int fromRow, int toRow) {
    QHeaderView* rows = table_->verticalHeader();
    const int standard = rows->defaultSectionSize();
    for (int r = fromRow; r <= toRow; ++r) {
        const int height = store_->rows[size_t(r - 1)].height;
        const int wanted = height > 0 ? height : standard;
        if (rows->sectionSize(r - 1) != wanted)
            rows->resizeSection(r - 1, wanted);
    }
}

void TrellisGrid::flush() {
    store_->flushQueued = false;
    const int before = store_->shownRows;
    if (int(store_->rows.size()) <= before)
        return;
    model_->showPending();
    // New sections come in at the default height; only rows of their own change.
    QHeaderView* rows = table_->verticalHeader();
    for (int r = before + 1; r <= store_->shownRows; ++r) {
        const int height = store_->rows[size_t(r - 1)].height;
        if (height > 0 && height != rows->defaultSectionSize())
            rows->resizeSection(r - 1, height);
    }
}

int TrellisGrid::CellTextHeight(int row, int column) const {
    const GridCell* cell = validCell(row, column) ? store_->cell(row - 1, column - 1) : nullptr;
    if (!cell)
        return 0;
    const int width =
        column == rowTextColumn_ ? table_->horizontalHeader()->length() - 8 : table_->columnWidth(column - 1);
    // A listing asks for the same text (its folder) row after row: the last
    // answer is kept, since laying out text is slow.
    const QFont font = CellFont(row, column);
    GridStore::TextHeight& last = store_->lastTextHeight;
    if (last.valid && last.width == width && last.text == cell->text &&
        (last.font.isCopyOf(font) || last.font == font))
        return last.height;
    const int height = QFontMetrics(font)
                           .boundingRect(QRect(0, 0, qMax(width, 1), 1 << 20), Qt::TextWordWrap, cell->text)
                           .height();
    last = {true, cell->text, font, width, height};
    return height;
}

int TrellisGrid::SelectedRow() const {
    const_cast<TrellisGrid*>(this)->flush();
    const QModelIndex current = table_->selectionModel()->currentIndex();
    if (!current.isValid() || !table_->selectionModel()->hasSelection())
        return 0;
    return current.row() + 1;
}

void TrellisGrid::setSelectedRow(int row) {
    flush();
    QItemSelectionModel* selection = table_->selectionModel();
    if (row < 1 || row > store_->shownRows) {
        selection->clear();
        return;
    }
    const int column = qMax(selection->currentIndex().column(), 0);
    selection->setCurrentIndex(model_->index(row - 1, column),
                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

int TrellisGrid::SelectedColumn() const {
    return table_->selectionModel()->currentIndex().column() + 1;
}

int TrellisGrid::SelectedRowCount() const {
    const_cast<TrellisGrid*>(this)->flush();
    return static_cast<int>(table_->selectionModel()->selectedRows().size());
}

void TrellisGrid::setRedraw(bool redraw) {
    if (redraw)
        flush();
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
    flush();
    const int rows = int(store_->rows.size());
    std::vector<SortKey> keys(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r)
        keys[size_t(r)] = sortKey(store_->cell(r, sortColumn_ - 1), sortType_);
    std::vector<int> order(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r)
        order[size_t(r)] = r;
    const bool byText = sortType_ != kSortDate && sortType_ != kSortIcon;
    const auto less = [&](int a, int b) {
        if (byText)
            return keys[size_t(a)].text.compare(keys[size_t(b)].text, Qt::CaseInsensitive) < 0;
        return keys[size_t(a)].number < keys[size_t(b)].number;
    };
    if (sortOrder_ == kDescending)
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return less(b, a); });
    else
        std::stable_sort(order.begin(), order.end(), less);
    model_->reorder(order);
    applyRowHeights(1, store_->shownRows);
}

int TrellisGrid::notesBand(int viewRow) const {
    if (rowTextColumn_ == 0)
        return 0;
    const GridCell* notes = store_->cell(viewRow, rowTextColumn_ - 1);
    if (!notes || notes->text.trimmed().isEmpty())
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
