/*
 * Puts a QTableView over a GridModel that reads the rows, columns and fonts in a GridStore, and
 * turns a 1-based row and column API into the view's 0-based indexes. Rows go into the store
 * first, and the view learns of them only in flush(). flush() runs at once when painting is on,
 * otherwise from a zero-delay timer. So every reader of the view's state (selection, top or bottom
 * row) flushes first. Row heights live in the store and are copied to the fixed-size vertical
 * header after flushes, resets and reorders. Key and mouse events from the view come back out as
 * signals with button and shift bit codes and positions in twips.
 */
#include "desktop/foundation/controlpack/TrellisGrid.h"

#include "desktop/foundation/Twips.h"

#include "desktop/foundation/controlpack/GridStore.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace zolt::desktop {

namespace {

// One bit per button: left 1, right 2, middle 4. So left and right held together give 3.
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

// Shift 1, Control 2, Alt 4, combined: Shift+Alt gives 5.
int shiftCode(Qt::KeyboardModifiers modifiers) {
    return ((modifiers & Qt::ShiftModifier) ? 1 : 0) | ((modifiers & Qt::ControlModifier) ? 2 : 0) |
           ((modifiers & Qt::AltModifier) ? 4 : 0);
}

// Key codes as the windows compare them (the platform's virtual-key numbers).
int keyCode(int qtKey) {
    // Qt's codes for A to Z and 0 to 9 are already their ASCII values, so they pass through
    // unchanged.
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return qtKey;
    // F1 is 112 and the rest follow on: F5 gives 112 + 4 = 116.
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
    // Any key not listed keeps Qt's own code.
    default:
        return qtKey;
    }
}

// The view, which tells a selection the owner makes with the mouse or the
// keys (the view asks how to select for such an event) from the program's.
class OwnerTable : public QTableView {
public:
    // selectedByOwner points at the grid's flag, which this view only ever sets to true;
    // TrellisGrid::Clear() resets it.
    OwnerTable(QWidget* parent, bool* selectedByOwner)
        : QTableView(parent), selectedByOwner_(selectedByOwner) {}

protected:
    // The view asks this with an event for mouse and key input and with none for other calls, so
    // only input the owner makes sets the flag.
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override {
        if (event)
            *selectedByOwner_ = true;
        return QTableView::selectionCommand(index, event);
    }

private:
    bool* selectedByOwner_;
};

} // namespace

TrellisGrid::TrellisGrid(QWidget* parent)
    : QWidget(parent), store_(std::make_unique<GridStore>()), model_(new GridModel(this)),
      table_(new OwnerTable(this, &selectedByOwner_)) {
    // The table fills the widget edge to edge.
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(table_);
    table_->setModel(model_);
    // The delegate draws the row-text column's notes line under each row, across the shown
    // columns.
    table_->setItemDelegate(new NotesDelegate(this));
    table_->verticalHeader()->hide();
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setShowGrid(false);
    table_->setWordWrap(false);
    table_->horizontalHeader()->setSectionsClickable(true);
    table_->horizontalHeader()->setHighlightSections(false);
    // Fixed sections mean a row's height changes only through setRowHeight(), flush() and
    // applyRowHeights(), which take it from the store.
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Tracking lets MouseMove arrive with no button held, so GridMouseMove fires on hover as well.
    table_->viewport()->setMouseTracking(true);
    // Both filters feed eventFilter(): the viewport's for mouse events, the table's for keys.
    table_->viewport()->installEventFilter(this);
    table_->installEventFilter(this);

    // Header clicks go out 1-based; clicking a header does not sort by itself, that takes
    // SetSortKey() and Sort().
    connect(table_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int logical) { emit HeaderClick(logical + 1); });
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TrellisGrid::SelectionChange);
    // A double-click reports the cell 1-based.
    connect(table_, &QTableView::doubleClicked, this,
            [this](const QModelIndex& at) { emit RowDoubleClick(at.row() + 1, at.column() + 1); });
}

TrellisGrid::~TrellisGrid() = default;

void TrellisGrid::setImageList(const QList<QIcon>& images) {
    // Cells and column headers index into this list; the headers are told to repaint because their
    // images may have changed.
    images_ = images;
    if (!store_->columns.isEmpty())
        emit model_->headerDataChanged(Qt::Horizontal, 0, int(store_->columns.size()) - 1);
}

bool TrellisGrid::validColumn(int column) const {
    // Columns are 1-based here, so column n is logical section n - 1.
    return column >= 1 && column <= store_->columns.size();
}

bool TrellisGrid::validCell(int row, int column) const {
    // The bound is the store's row count, which includes rows the view has not been shown yet.
    return row >= 1 && row <= store_->rows.size() && validColumn(column);
}

int TrellisGrid::AddColumn(const QString& key, const QString& header, int alignment, int headerImage,
                           int width, bool shown, bool fixedWidth, bool selectionHighlight, bool rowText,
                           int sortType) {
    // Pending rows reach the view before the new column is inserted.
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
    // A negative width leaves the view's default width.
    if (width >= 0)
        table_->setColumnWidth(logical, width);
    if (fixedWidth)
        table_->horizontalHeader()->setSectionResizeMode(logical, QHeaderView::Fixed);
    const int column = logical + 1;
    // Only one row-text column is remembered; a later one takes its place, and the earlier one
    // stays hidden.
    if (rowText)
        rowTextColumn_ = column;
    // The row-text column is always hidden: its text is drawn by NotesDelegate as a line spanning
    // the row, not as a column of its own.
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
    // The row-text column always reports as not shown, and setColumnShown() ignores it, so it
    // cannot be made visible.
    return validColumn(column) && column != rowTextColumn_ && !table_->isColumnHidden(column - 1);
}

void TrellisGrid::setColumnShown(int column, bool shown) {
    if (validColumn(column) && column != rowTextColumn_)
        table_->setColumnHidden(column - 1, !shown);
}

void TrellisGrid::growTo(int row) {
    GridStore& store = *store_;
    // row is 1-based, so it is also the count of rows needed: with 10 rows, a write to row 15 adds
    // empty rows 11 to 15.
    if (row <= store.rows.size())
        return;
    store.rows.grow(row);
    rowsAdded();
}

void TrellisGrid::rowsAdded() {
    GridStore& store = *store_;
    // With painting on, the view is told at once; with painting held back, a single timer serves
    // every row added meanwhile.
    if (Redraw()) {
        flush();
    } else if (!store.flushQueued) {
        // Whoever holds painting back may forget to let it go; the view
        // still learns of the rows once the event loop runs.
        store.flushQueued = true;
        // flush() clears flushQueued, so if something flushes before this timer fires, the timer's
        // flush returns early.
        QTimer::singleShot(0, this, [this] { flush(); });
    }
}

// Returns a cell of the row GridRows holds unpacked. The pointer holds only until another row is
// written, so callers set the fields and report the change at once. Returns null for a row below 1
// or an invalid column; a row past the end grows the store.
GridCellData* TrellisGrid::makeCell(int row, int column) {
    if (row < 1 || !validColumn(column))
        return nullptr;
    growTo(row);
    return &store_->rows.edit(row - 1, column - 1, int(store_->columns.size()));
}

namespace {

// A producer's cell as the store takes it, its font already an index.
GridCellInput inputOf(const TrellisGrid::RowCell& from, qint32 font) {
    // Negative images become -1 and large ones are capped at 0x7FFF, so 40000 is stored as 32767;
    // the colours are narrowed from long to qint32.
    return {from.text,
            from.format,
            from.image < 0 ? -1 : qMin(from.image, 0x7FFF),
            font,
            from.itemData,
            qint32(from.backColor),
            qint32(from.foreColor),
            from.indent};
}

} // namespace

void TrellisGrid::SetRowCells(int row, std::span<const RowCell> cells) {
    if (row < 1)
        return;
    growTo(row);
    // Cells past the grid's column count are dropped; rowInputs_ is reused so that filling many
    // rows does not allocate each time.
    const size_t count = std::min(cells.size(), size_t(store_->columns.size()));
    rowInputs_.resize(count);
    for (size_t c = 0; c < count; ++c)
        rowInputs_[c] = inputOf(cells[c], cells[c].font ? store_->fontIndex(*cells[c].font) : -1);
    store_->rows.setRow(row - 1, rowInputs_);
    // Only a row the view already shows needs a change signal; a pending row is read in full when
    // flush() shows it.
    if (row <= store_->shownRows && !store_->columns.isEmpty())
        emit model_->dataChanged(model_->index(row - 1, 0),
                                 model_->index(row - 1, int(store_->columns.size()) - 1));
}

// A batch fills its own GridRows apart from the grid's store, and appendRows() later hands it over
// whole.
TrellisGrid::RowBatch::RowBatch() : rows_(std::make_unique<GridRows>()) {}
TrellisGrid::RowBatch::RowBatch(RowBatch&&) noexcept = default;
TrellisGrid::RowBatch& TrellisGrid::RowBatch::operator=(RowBatch&&) noexcept = default;
TrellisGrid::RowBatch::~RowBatch() = default;

int TrellisGrid::RowBatch::size() const {
    return rows_->size();
}

// Fonts are matched by pointer against the ones given to rowBatch(). A font not given there is
// stored as -1, the grid's own font. If a pointer was given twice, the last match wins.
void TrellisGrid::RowBatch::add(std::span<const RowCell> cells) {
    const size_t count = std::min(cells.size(), size_t(columns_));
    inputs_.resize(count);
    for (size_t c = 0; c < count; ++c) {
        qint32 font = -1;
        for (const auto& [known, index] : fonts_) {
            if (known == cells[c].font)
                font = index;
        }
        inputs_[c] = inputOf(cells[c], font);
    }
    const int row = rows_->size();
    // Each call adds exactly one row at the end of the batch.
    rows_->grow(row + 1);
    rows_->setRow(row, inputs_);
}

// Font indexes are found in the grid's store now, so add() never has to touch the store. The
// formats are interned here and shared, so appendRows() can keep the batch's packed rows as they
// are. The column count is taken now, so columns added after this are not seen by the batch.
TrellisGrid::RowBatch TrellisGrid::rowBatch(std::initializer_list<const QFont*> fonts,
                                            std::initializer_list<int> formats) {
    RowBatch batch;
    for (const QFont* font : fonts)
        batch.fonts_.emplace_back(font, font ? store_->fontIndex(*font) : qint16(-1));
    for (const int format : formats)
        store_->rows.formatIndex(format);
    batch.rows_->shareFormats(store_->rows);
    batch.columns_ = int(store_->columns.size());
    return batch;
}

// Returns the 1-based number of the first added row: a grid of 50 rows taking a batch of 20
// returns 51, for rows 51 to 70. An empty batch returns size + 1, adds nothing and skips
// rowsAdded(). The batch's rows are left empty.
int TrellisGrid::appendRows(RowBatch&& batch) {
    const int first = store_->rows.size() + 1;
    const int last = first - 1 + batch.rows_->size();
    store_->rows.append(std::move(*batch.rows_));
    if (last >= first)
        rowsAdded();
    return first;
}

void TrellisGrid::cellChanged(int row, int column) {
    // Rows not yet shown need no signal; flush() brings them in with their current data.
    if (row <= store_->shownRows)
        model_->cellChanged(row - 1, column - 1);
}

void TrellisGrid::CellDetails(int row, int column, QAnyStringView text, int format, int image, long backColor,
                              long foreColor, const std::optional<QFont>& font, int indent, qint64 itemData) {
    // An absent font is passed as null, which stores -1 (the grid's own font).
    setCell(row, column, text, format, image, backColor, foreColor, font ? &*font : nullptr, indent,
            itemData);
}

void TrellisGrid::CellDetails(int row, int column, QAnyStringView text, int format, int image, long backColor,
                              long foreColor, const QFont& font, int indent, qint64 itemData) {
    setCell(row, column, text, format, image, backColor, foreColor, &font, indent, itemData);
}

void TrellisGrid::setCell(int row, int column, QAnyStringView text, int format, int image, long backColor,
                          long foreColor, const QFont* font, int indent, qint64 itemData) {
    // Every field of the cell is replaced, so fields not passed revert to what the arguments say
    // rather than keeping old values.
    GridCellData* cell = makeCell(row, column);
    if (!cell)
        return;
    cell->setText(text);
    cell->format = format;
    cell->image = image < 0 ? -1 : qMin(image, 0x7FFF);
    cell->font = font ? store_->fontIndex(*font) : -1;
    cell->backColor = qint32(backColor);
    cell->foreColor = qint32(foreColor);
    cell->indent = indent;
    cell->itemData = itemData;
    cellChanged(row, column);
}

QString TrellisGrid::CellText(int row, int column) const {
    // Reads the store directly, so a cell of a row the view has not been shown yet still reads
    // back.
    return validCell(row, column) ? store_->cell(row - 1, column - 1).text() : QString();
}

void TrellisGrid::setCellText(int row, int column, QAnyStringView text) {
    if (GridCellData* cell = makeCell(row, column)) {
        cell->setText(text);
        cellChanged(row, column);
    }
}

int TrellisGrid::CellImage(int row, int column) const {
    return validCell(row, column) ? store_->cell(row - 1, column - 1).image : -1;
}

void TrellisGrid::setCellImage(int row, int column, int image) {
    if (GridCellData* cell = makeCell(row, column)) {
        cell->image = image < 0 ? -1 : qMin(image, 0x7FFF);
        cellChanged(row, column);
    }
}

QFont TrellisGrid::CellFont(int row, int column) const {
    const int font = validCell(row, column) ? store_->cell(row - 1, column - 1).font : -1;
    // A cell with no font of its own reports the table's font.
    return font >= 0 && font < store_->fonts.size() ? store_->fonts.at(font) : table_->font();
}

void TrellisGrid::setCellFont(int row, int column, const QFont& font) {
    if (GridCellData* cell = makeCell(row, column)) {
        cell->font = store_->fontIndex(font);
        cellChanged(row, column);
    }
}

qint64 TrellisGrid::CellItemData(int row, int column) const {
    return validCell(row, column) ? store_->cell(row - 1, column - 1).itemData : 0;
}

void TrellisGrid::setCellItemData(int row, int column, qint64 value) {
    // No change is signalled: item data is not drawn.
    if (GridCellData* cell = makeCell(row, column))
        cell->itemData = value;
}

// The column is only checked for range; selection is by whole rows. The flush lets a row written a
// moment ago be found in the selection model.
bool TrellisGrid::CellSelected(int row, int column) const {
    if (!validCell(row, column))
        return false;
    const_cast<TrellisGrid*>(this)->flush();
    return table_->selectionModel()->isRowSelected(row - 1, QModelIndex());
}

int TrellisGrid::Rows() const {
    return store_->rows.size();
}

void TrellisGrid::reserveRows(int rows) {
    if (rows > 0)
        store_->rows.reserve(rows);
}

void TrellisGrid::Clear() {
    selectedByOwner_ = false;
    // removeAll() also empties rows the view was never shown.
    model_->removeAll();
    listing_.clear();
}

void TrellisGrid::RemoveRow(int row) {
    if (row < 1 || row > store_->rows.size())
        return;
    // The model can only report the removal of a row the view knows of, so pending rows are shown
    // first.
    flush();
    model_->removeOne(row - 1);
}

// Meets removeMany()'s rule of ascending, distinct, in-range, 0-based rows: {5, 2, 5, 0} becomes
// view rows {1, 4}.
void TrellisGrid::RemoveRows(QList<int> rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QList<int> viewRows;
    viewRows.reserve(rows.size());
    for (const int row : rows) {
        if (row >= 1 && row <= store_->rows.size())
            viewRows.append(row - 1);
    }
    if (viewRows.isEmpty())
        return;
    flush();
    model_->removeMany(viewRows);
    // A reset puts every row of the view back at the default height.
    applyRowHeights(1, store_->shownRows);
}

int TrellisGrid::RowHeight(int row) const {
    if (row < 1 || row > store_->rows.size())
        return 0;
    // A stored height of 0 means the default height.
    const int height = store_->rows.height(row - 1);
    return height > 0 ? height : DefaultRowHeight();
}

void TrellisGrid::setRowHeight(int row, int pixels) {
    if (row < 1 || row > store_->rows.size())
        return;
    // A negative height is stored as 0, so the row falls back to the default; a pending row gets
    // its height when flush() shows it.
    store_->rows.setHeight(row - 1, qMax(pixels, 0));
    if (row <= store_->shownRows)
        table_->verticalHeader()->resizeSection(row - 1, RowHeight(row));
}

int TrellisGrid::DefaultRowHeight() const {
    return table_->verticalHeader()->defaultSectionSize();
}

void TrellisGrid::setDefaultRowHeight(int pixels) {
    // The flush makes sure every row is reapplied below, so rows with their own height keep it
    // under the new default.
    flush();
    table_->verticalHeader()->setDefaultSectionSize(pixels);
    applyRowHeights(1, store_->shownRows);
}

// Takes an inclusive 1-based range and resizes only the sections whose size differs from the
// wanted height, since resizing is costly on a large list.
void TrellisGrid::applyRowHeights(int fromRow, int toRow) {
    QHeaderView* rows = table_->verticalHeader();
    const int standard = rows->defaultSectionSize();
    for (int r = fromRow; r <= toRow; ++r) {
        const int height = store_->rows.height(r - 1);
        const int wanted = height > 0 ? height : standard;
        if (rows->sectionSize(r - 1) != wanted)
            rows->resizeSection(r - 1, wanted);
    }
}

void TrellisGrid::flush() {
    // Cleared first, so a queued timer that fires later finds nothing left to show.
    store_->flushQueued = false;
    const int before = store_->shownRows;
    if (store_->rows.size() <= before)
        return;
    model_->showPending();
    // New sections come in at the default height; only rows of their own change.
    QHeaderView* rows = table_->verticalHeader();
    for (int r = before + 1; r <= store_->shownRows; ++r) {
        const int height = store_->rows.height(r - 1);
        if (height > 0 && height != rows->defaultSectionSize())
            rows->resizeSection(r - 1, height);
    }
}

// Returns the height the cell's text needs when word-wrapped. The row-text column's width is the
// whole header length less 8, matching the 4 pixels notesLine() leaves at each end. Other columns
// use the column's own width.
int TrellisGrid::CellTextHeight(int row, int column) const {
    if (!validCell(row, column))
        return 0;
    const QString text = store_->cell(row - 1, column - 1).text();
    const int width =
        column == rowTextColumn_ ? table_->horizontalHeader()->length() - 8 : table_->columnWidth(column - 1);
    // A listing asks for the same text (its folder) row after row: the last
    // answer is kept, since laying out text is slow.
    const QFont font = CellFont(row, column);
    GridStore::TextHeight& last = store_->lastTextHeight;
    if (last.valid && last.width == width && last.text == text &&
        (last.font.isCopyOf(font) || last.font == font))
        return last.height;
    // A rectangle 1 << 20 pixels tall stands for unlimited height, so the bounding box measures
    // every wrapped line.
    const int height = QFontMetrics(font)
                           .boundingRect(QRect(0, 0, qMax(width, 1), 1 << 20), Qt::TextWordWrap, text)
                           .height();
    last = {true, text, font, width, height};
    return height;
}

int TrellisGrid::SelectedRow() const {
    const_cast<TrellisGrid*>(this)->flush();
    const QModelIndex current = table_->selectionModel()->currentIndex();
    // Returns 0 when nothing is current or nothing is selected; the current row is reported even
    // when other rows are also selected.
    if (!current.isValid() || !table_->selectionModel()->hasSelection())
        return 0;
    return current.row() + 1;
}

void TrellisGrid::setSelectedRow(int row) {
    flush();
    QItemSelectionModel* selection = table_->selectionModel();
    // An out-of-range row, 0 included, clears the whole selection.
    if (row < 1 || row > store_->shownRows) {
        selection->clear();
        return;
    }
    // The current column is kept; with no current index it is column 0.
    const int column = qMax(selection->currentIndex().column(), 0);
    selection->setCurrentIndex(model_->index(row - 1, column),
                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

int TrellisGrid::SelectedColumn() const {
    return table_->selectionModel()->currentIndex().column() + 1;
}

void TrellisGrid::setSelectedColumn(int column) {
    QItemSelectionModel* selection = table_->selectionModel();
    const QModelIndex current = selection->currentIndex();
    if (!current.isValid() || !validColumn(column))
        return;
    selection->setCurrentIndex(model_->index(current.row(), column - 1), QItemSelectionModel::NoUpdate);
}

int TrellisGrid::SelectedRowCount() const {
    const_cast<TrellisGrid*>(this)->flush();
    return static_cast<int>(table_->selectionModel()->selectedRows().size());
}

QList<int> TrellisGrid::SelectedRows() const {
    const_cast<TrellisGrid*>(this)->flush();
    QList<int> rows;
    for (const QModelIndex& at : table_->selectionModel()->selectedRows())
        rows.append(at.row() + 1);
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TrellisGrid::setSelectedRows(const QList<int>& rows, int current) {
    flush();
    QList<int> sorted;
    sorted.reserve(rows.size());
    for (const int row : rows) {
        if (row >= 1 && row <= store_->shownRows)
            sorted.append(row);
    }
    std::sort(sorted.begin(), sorted.end());
    // Runs of neighbouring rows as one range each: a long selection is a few.
    QItemSelection chosen;
    const int lastColumn = model_->columnCount() - 1;
    for (qsizetype i = 0; i < sorted.size();) {
        qsizetype end = i;
        // The test is <= rather than ==, so duplicates join the run: rows 3, 4, 4, 5, 9 give the
        // ranges 3 to 5 and 9 to 9.
        while (end + 1 < sorted.size() && sorted.at(end + 1) <= sorted.at(end) + 1)
            ++end;
        chosen.select(model_->index(sorted.at(i) - 1, 0), model_->index(sorted.at(end) - 1, lastColumn));
        i = end + 1;
    }
    QItemSelectionModel* selection = table_->selectionModel();
    selection->select(chosen, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (current >= 1 && current <= store_->shownRows) {
        const int column = qMax(selection->currentIndex().column(), 0);
        // NoUpdate moves the current row without touching the selection just made.
        selection->setCurrentIndex(model_->index(current - 1, column), QItemSelectionModel::NoUpdate);
    }
}

int TrellisGrid::TopRow() const {
    const_cast<TrellisGrid*>(this)->flush();
    // rowAt() gives -1 on an empty view, so TopRow() returns 0.
    return table_->rowAt(0) + 1;
}

int TrellisGrid::BottomRow() const {
    const_cast<TrellisGrid*>(this)->flush();
    if (store_->shownRows == 0)
        return 0;
    const int below = table_->rowAt(table_->viewport()->height() - 1);
    // Rows that end above the view's bottom: the last is in view.
    return below < 0 ? store_->shownRows : below + 1;
}

void TrellisGrid::setTopRow(int row) {
    flush();
    if (row < 1 || row > store_->shownRows)
        return;
    // The scroll range follows rows added a moment ago only once laid out.
    table_->doItemsLayout();
    QScrollBar* across = table_->horizontalScrollBar();
    const int columnsInView = across->value();
    table_->scrollTo(model_->index(row - 1, 0), QAbstractItemView::PositionAtTop);
    // scrollTo() on column 0 may move the view sideways; restoring the scroll bar keeps the
    // columns that were in view.
    across->setValue(columnsInView);
}

void TrellisGrid::setRedraw(bool redraw) {
    // The view learns of pending rows before painting resumes, so they appear in the first
    // repaint.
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
    // Any order other than kDescending means ascending; the sort type given here, not the column's
    // own, is the one Sort() uses.
    sortOrder_ = order == kDescending ? kDescending : kAscending;
    sortType_ = sortType;
}

void TrellisGrid::Sort() {
    if (!validColumn(sortColumn_))
        return;
    flush();
    const int rows = store_->rows.size();
    std::vector<int> order(static_cast<size_t>(rows));
    const bool descending = sortOrder_ == kDescending;
    // Dates and icons sort by number. A date that cannot be read gets the smallest qint64, so it
    // comes first when ascending and last when descending.
    if (sortType_ == kSortDate || sortType_ == kSortIcon) {
        // Numbers beside their rows, sorted in one contiguous run.
        std::vector<std::pair<qint64, int>> keyed(static_cast<size_t>(rows));
        for (int r = 0; r < rows; ++r)
            keyed[size_t(r)] = {sortKey(store_->cell(r, sortColumn_ - 1), sortType_).number, r};
        const auto less = [descending](const std::pair<qint64, int>& a, const std::pair<qint64, int>& b) {
            return descending ? b.first < a.first : a.first < b.first;
        };
        // A stable sort keeps rows with equal keys in their current order.
        std::stable_sort(keyed.begin(), keyed.end(), less);
        for (int r = 0; r < rows; ++r)
            order[size_t(r)] = keyed[size_t(r)].second;
    } else {
        std::vector<QString> keys(static_cast<size_t>(rows));
        for (int r = 0; r < rows; ++r) {
            keys[size_t(r)] = sortKey(store_->cell(r, sortColumn_ - 1), sortType_).text;
            order[size_t(r)] = r;
        }
        const auto less = [&](int a, int b) {
            // Text keys are trimmed and compared without regard to case, so "apple" and "Apple "
            // sort as equal.
            const int c = keys[size_t(a)].compare(keys[size_t(b)], Qt::CaseInsensitive);
            return descending ? c > 0 : c < 0;
        };
        std::stable_sort(order.begin(), order.end(), less);
    }
    // Rows already in order (a list read newest first, sorted so) stay as they are.
    bool inOrder = true;
    for (int r = 0; r < rows && inOrder; ++r)
        inOrder = order[size_t(r)] == r;
    if (inOrder)
        return;
    model_->reorder(order);
    // Rows and their stored heights move together, but the header's sections stay by index, so the
    // heights are applied again.
    applyRowHeights(1, store_->shownRows);
}

// The notes band is the row's height above the default: a 48-pixel row with a 24-pixel default has
// a 24-pixel band. It is 0 when there is no row-text column or its text is blank.
int TrellisGrid::notesBand(int viewRow) const {
    if (rowTextColumn_ == 0)
        return 0;
    if (store_->cell(viewRow, rowTextColumn_ - 1).text().trimmed().isEmpty())
        return 0;
    return qMax(0, table_->rowHeight(viewRow) - DefaultRowHeight());
}

bool TrellisGrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched == table_ && event->type() == QEvent::KeyPress) {
        const auto* e = static_cast<QKeyEvent*>(event);
        // Every key goes out as KeyDown with its code from keyCode().
        emit KeyDown(keyCode(e->key()));
        // Printable characters only; control keys have their KeyDown.
        if (const QString typed = e->text(); typed.size() == 1 && typed.at(0).isPrint())
            emit KeyPress(typed.at(0).unicode());
    } else if (watched == table_->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            auto* e = static_cast<QMouseEvent*>(event);
            // Positions go out in twips: a pixel x of 10 becomes 10 * kTwipsPerPixel.
            emit GridMouseMove(buttonCode(e->buttons()), shiftCode(e->modifiers()),
                               static_cast<float>(e->position().x() * kTwipsPerPixel),
                               static_cast<float>(e->position().y() * kTwipsPerPixel));
        } else if (event->type() == QEvent::MouseButtonRelease) {
            auto* e = static_cast<QMouseEvent*>(event);
            // On release, button() gives only the button let go, so the code carries a single bit.
            emit GridMouseUp(buttonCode(e->button()), shiftCode(e->modifiers()),
                             static_cast<float>(e->position().x() * kTwipsPerPixel),
                             static_cast<float>(e->position().y() * kTwipsPerPixel));
        }
    }
    // No event is consumed here, so the view still handles every key and click after the signals.
    return QWidget::eventFilter(watched, event);
}

} // namespace zolt::desktop
