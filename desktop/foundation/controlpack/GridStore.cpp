#include "desktop/foundation/controlpack/GridStore.h"

#include "common/DateFormats.h"

#include <QApplication>
#include <QDate>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>
#include <QRegularExpression>
#include <QTableView>
#include <QTime>

#include <limits>

namespace zolt::desktop {

namespace {

// The readers below take a cell's text as Latin-1 bytes or as UTF-16.
template <typename View> int digitsAt(View text, qsizetype& at, int most) {
    int value = 0;
    int count = 0;
    while (at < text.size() && count < most) {
        const auto c = text[at].unicode();
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
        ++at;
        ++count;
    }
    return count == 0 ? -1 : value;
}

template <typename View> bool isChar(View text, qsizetype at, char c) {
    return at < text.size() && text[at].unicode() == char16_t(c);
}

// "h:mm:ss" with or without AM/PM read by hand, the shared reader for the
// rest; seconds of the day.
template <typename View> std::optional<int> readTime(View text) {
    qsizetype at = 0;
    const int hour = digitsAt(text, at, 2);
    const bool colon1 = hour >= 0 && isChar(text, at, ':');
    ++at;
    const int minute = colon1 ? digitsAt(text, at, 2) : -1;
    const bool colon2 = minute >= 0 && isChar(text, at, ':');
    ++at;
    const int second = colon2 ? digitsAt(text, at, 2) : -1;
    if (second >= 0 && minute < 60 && second < 60) {
        if (at == text.size() && hour < 24)
            return hour * 3600 + minute * 60 + second;
        const View rest = text.mid(at).trimmed();
        const bool am = rest.compare(QLatin1StringView("AM"), Qt::CaseInsensitive) == 0;
        const bool pm = rest.compare(QLatin1StringView("PM"), Qt::CaseInsensitive) == 0;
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
template <typename View> std::optional<qint64> readDateTime(View text) {
    qsizetype at = 0;
    const int month = digitsAt(text, at, 2);
    const bool slash1 = isChar(text, at, '/');
    ++at;
    const int day = slash1 ? digitsAt(text, at, 2) : -1;
    const bool slash2 = day >= 0 && isChar(text, at, '/');
    ++at;
    const qsizetype yearAt = at;
    const int year = slash2 ? digitsAt(text, at, 4) : -1;
    QDate date = year >= 0 && at - yearAt == 4 ? QDate(year, month, day) : QDate();
    View timePart;
    if (date.isValid() && (at == text.size() || isChar(text, at, ' '))) {
        timePart = text.mid(at).trimmed();
    } else {
        const qsizetype blank = text.indexOf(QLatin1Char(' '));
        const std::optional<QDate> slow = parseShortDate((blank < 0 ? text : text.left(blank)).toString());
        if (!slow)
            return std::nullopt;
        date = *slow;
        timePart = blank < 0 ? View() : text.mid(blank + 1).trimmed();
    }
    const int seconds = timePart.isEmpty() ? 0 : readTime(timePart).value_or(0);
    return date.toJulianDay() * 86400 + seconds;
}

} // namespace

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

SortKey sortKey(const GridCellView& cell, int sortType) {
    SortKey key;
    if (sortType == TrellisGrid::kSortIcon) {
        key.number = cell.image;
        return key;
    }
    if (sortType == TrellisGrid::kSortDate) {
        const std::optional<qint64> at = cell.wide ? readDateTime(QStringView(cell.text()).trimmed())
                                                   : readDateTime(cell.latin1().trimmed());
        key.number = at.value_or(std::numeric_limits<qint64>::min());
        return key;
    }
    key.text = cell.text().trimmed();
    return key;
}

int GridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : grid_->store_->shownRows;
}

int GridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(grid_->store_->columns.size());
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
    const GridStore& store = *grid_->store_;
    const GridCellView cell = store.cell(index.row(), index.column());
    switch (role) {
    case Qt::DisplayRole:
        return cell.hasText() ? QVariant(cell.text()) : QVariant();
    case Qt::DecorationRole:
        return cell.image >= 0 && cell.image < grid_->images_.size() ? QVariant(grid_->images_.at(cell.image))
                                                                     : QVariant();
    case Qt::FontRole:
        return cell.font >= 0 && cell.font < store.fonts.size() ? QVariant(store.fonts.at(cell.font))
                                                                : QVariant();
    case Qt::BackgroundRole:
        return cell.backColor != -1 ? QVariant(QBrush(colorOf(cell.backColor))) : QVariant();
    case Qt::ForegroundRole:
        return cell.foreColor != -1 ? QVariant(QBrush(colorOf(cell.foreColor))) : QVariant();
    case Qt::TextAlignmentRole:
        return QVariant(int(alignmentOf(cell.format)));
    case kImageRole:
        return int(cell.image);
    case kIndentRole:
        return cell.indent;
    case kItemDataRole:
        return cell.itemData;
    default:
        return QVariant();
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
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
void GridModel::addColumn(const GridColumn& column) {
    const int at = int(grid_->store_->columns.size());
    beginInsertColumns(QModelIndex(), at, at);
    grid_->store_->columns.append(column);
    endInsertColumns();
}

void GridModel::headerChanged(int section) {
    emit headerDataChanged(Qt::Horizontal, section, section);
}

void GridModel::cellChanged(int viewRow, int viewColumn) {
    const QModelIndex at = index(viewRow, viewColumn);
    emit dataChanged(at, at);
}

void GridModel::showPending() {
    GridStore& store = *grid_->store_;
    const int all = store.rows.size();
    if (all <= store.shownRows)
        return;
    beginInsertRows(QModelIndex(), store.shownRows, all - 1);
    store.shownRows = all;
    endInsertRows();
}

void GridModel::removeAll() {
    GridStore& store = *grid_->store_;
    if (store.shownRows > 0) {
        beginRemoveRows(QModelIndex(), 0, store.shownRows - 1);
        store.rows.clear();
        store.shownRows = 0;
        endRemoveRows();
    }
    store.rows.clear();
}

void GridModel::removeOne(int viewRow) {
    GridStore& store = *grid_->store_;
    beginRemoveRows(QModelIndex(), viewRow, viewRow);
    store.rows.remove(viewRow, viewRow);
    --store.shownRows;
    endRemoveRows();
}

void GridModel::removeMany(const QList<int>& viewRows) {
    GridStore& store = *grid_->store_;
    // A few runs of rows go one run at a time, so the view keeps its
    // selection and row heights; many scattered rows go in one pass.
    int runs = 0;
    for (qsizetype i = 0; i < viewRows.size(); ++i)
        runs += i == 0 || viewRows[i] != viewRows[i - 1] + 1 ? 1 : 0;
    if (runs <= 32) {
        qsizetype end = viewRows.size();
        while (end > 0) {
            qsizetype begin = end - 1;
            while (begin > 0 && viewRows[begin - 1] == viewRows[begin] - 1)
                --begin;
            const int first = viewRows[begin];
            const int last = viewRows[end - 1];
            beginRemoveRows(QModelIndex(), first, last);
            store.rows.remove(first, last);
            store.shownRows -= last - first + 1;
            endRemoveRows();
            end = begin;
        }
        return;
    }
    beginResetModel();
    store.rows.removeMany(viewRows);
    store.shownRows = store.rows.size();
    endResetModel();
}

// order[new row] = old row.
void GridModel::reorder(const std::vector<int>& order) {
    GridStore& store = *grid_->store_;
    // With nothing selected or current there is nothing to carry over: a
    // reset spares the view remembering every row of a large list.
    if (persistentIndexList().isEmpty()) {
        beginResetModel();
        store.rows.reorder(order);
        endResetModel();
        return;
    }
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> newRowOf(order.size());
    for (size_t r = 0; r < order.size(); ++r)
        newRowOf[size_t(order[r])] = int(r);
    store.rows.reorder(order);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& i : before)
        after.append(index(newRowOf[size_t(i.row())], i.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
// In a right-to-left layout each cell's text keeps its own direction:
// "12/14/2026 10:45:12 AM" stays in that order.
void NotesDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    if (option->direction == Qt::RightToLeft && !option->text.isEmpty())
        option->text = QChar(0x2068) + option->text + QChar(0x2069);
}

void NotesDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    QStyleOptionViewItem opt(option);
    // The notes line belongs to the row: it is marked when the row is, under
    // every column, whatever a column's own marking.
    const bool rowSelected = option.state & QStyle::State_Selected;
    const auto& columns = grid_->store_->columns;
    if (index.column() < columns.size() && !columns[index.column()].highlight)
        opt.state &= ~QStyle::State_Selected;
    const int band = grid_->notesBand(index.row());
    const int indent = index.data(kIndentRole).toInt();
    if (band <= 0 && indent <= 0) {
        QStyledItemDelegate::paint(painter, opt, index);
        return;
    }
    const bool rtl = opt.direction == Qt::RightToLeft;
    // The background of the whole cell, band included.
    QStyleOptionViewItem background(opt);
    initStyleOption(&background, index);
    background.text.clear();
    background.icon = QIcon();
    const QWidget* view = option.widget;
    QStyle* style = view ? view->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, view);

    // The indent is taken on the reading side.
    QStyleOptionViewItem top(opt);
    top.rect.setHeight(opt.rect.height() - qMax(band, 0));
    if (rtl)
        top.rect.setRight(top.rect.right() - qMax(indent, 0));
    else
        top.rect.setLeft(top.rect.left() + qMax(indent, 0));
    QStyledItemDelegate::paint(painter, top, index);
    if (band <= 0)
        return;

    const GridCellView notes = grid_->store_->cell(index.row(), grid_->rowTextColumn_ - 1);
    const QRect bandRect(opt.rect.left(), opt.rect.bottom() - band + 1, opt.rect.width(), band);
    const QRect line = notesLine(bandRect.top(), band);
    painter->save();
    painter->setClipRect(bandRect);
    if (rowSelected)
        painter->fillRect(bandRect, opt.palette.brush(colorGroup(opt), QPalette::Highlight));
    if (notes.font >= 0 && notes.font < grid_->store_->fonts.size())
        painter->setFont(grid_->store_->fonts.at(notes.font));
    painter->setPen(notesColor(opt, rowSelected, notes));
    // One drawn line per stored line (the row is as tall as they need); a line
    // too long for the band is cut at its far end with an ellipsis rather than
    // wrapped into a line the row has no room for.
    const QFontMetrics metrics(painter->font());
    QStringList lines = notes.text().trimmed().split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    for (QString& text : lines) {
        text = metrics.elidedText(text, Qt::ElideRight, line.width());
        if (rtl && !text.isEmpty())
            text = QChar(0x2068) + text + QChar(0x2069);
    }
    // The line starts on the reading side.
    painter->setLayoutDirection(opt.direction);
    const Qt::Alignment side = Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft);
    painter->drawText(line, int(side | Qt::AlignTop), lines.join(QLatin1Char('\n')));
    painter->restore();
}

// The span of the shown columns in the view, a little in from both ends;
// in a right-to-left view the columns run from the right.
QRect NotesDelegate::notesLine(int top, int height) const {
    const QHeaderView* header = grid_->table_->horizontalHeader();
    int left = std::numeric_limits<int>::max();
    int right = std::numeric_limits<int>::min();
    for (int logical = 0; logical < header->count(); ++logical) {
        if (header->isSectionHidden(logical))
            continue;
        const int x = header->sectionViewportPosition(logical);
        left = qMin(left, x);
        right = qMax(right, x + header->sectionSize(logical));
    }
    if (left >= right)
        return QRect();
    return QRect(left + 4, top, right - left - 8, height);
}

// The colour group the style paints the item in.
QPalette::ColorGroup NotesDelegate::colorGroup(const QStyleOptionViewItem& opt) {
    if (!(opt.state & QStyle::State_Enabled))
        return QPalette::Disabled;
    return (opt.state & QStyle::State_Active) ? QPalette::Normal : QPalette::Inactive;
}

// On a marked row the highlight's own text colour; otherwise the notes
// cell's colour where it reads against the background; on a dark theme a
// dark colour is lightened until it does.
QColor NotesDelegate::notesColor(const QStyleOptionViewItem& opt, bool rowSelected,
                                 const GridCellView& notes) {
    const QPalette::ColorGroup group = colorGroup(opt);
    if (rowSelected)
        return opt.palette.color(group, QPalette::HighlightedText);
    if (notes.foreColor == -1)
        return opt.palette.color(group, QPalette::Text);
    QColor own = colorOf(notes.foreColor);
    const QColor base = opt.palette.color(group, QPalette::Base);
    const bool darkBase = base.lightness() < 128;
    if (darkBase) {
        int h = 0, s = 0, l = 0;
        own.getHsl(&h, &s, &l);
        own = QColor::fromHsl(h, s, qMax(l, 180));
    }
    return own;
}
} // namespace zolt::desktop
