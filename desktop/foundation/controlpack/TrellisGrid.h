#pragma once

#include <QAnyStringView>
#include <QFont>
#include <QIcon>
#include <QList>
#include <QWidget>

#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

class QTableView;

namespace zolt::desktop {

class GridModel;
class GridRows;
struct GridCellData;
struct GridCellInput;
struct GridStore;

// A grid of rows and columns numbered from 1, as the calls lists use it. A
// column may be the row-text column: it is not shown as a column; its text is
// drawn as a notes line across the row, under the other cells, in the room a
// row has beyond the default height. Rows live in a compact store of the
// grid's own; while painting is held back (setRedraw(false)) new rows reach
// the view in one step, so listing a large folder stays quick.
class TrellisGrid : public QWidget {
    Q_OBJECT
public:
    // Sort kinds.
    static constexpr int kSortText = 102;
    static constexpr int kSortDate = 200;
    static constexpr int kSortIcon = 300;
    // Sort orders.
    static constexpr int kAscending = 1;
    static constexpr int kDescending = 2;
    // Text formats (flags of the platform's text drawing) the cells follow.
    static constexpr int DT_LEFT = 0x0;
    static constexpr int DT_CENTER = 0x1;
    static constexpr int DT_RIGHT = 0x2;
    static constexpr int DT_VCENTER = 0x4;
    static constexpr int DT_BOTTOM = 0x8;
    static constexpr int DT_WORDBREAK = 0x10;
    static constexpr int DT_SINGLELINE = 0x20;

    explicit TrellisGrid(QWidget* parent = nullptr);
    ~TrellisGrid() override;

    void setImageList(const QList<QIcon>& images);
    const QList<QIcon>& imageList() const { return images_; }

    // Appends a column; returns its number. alignment: 0 left, 1 right, 2
    // centre; width -1 the default; selectionHighlight false keeps the
    // column's cells unmarked in selected rows.
    int AddColumn(const QString& key, const QString& header, int alignment = 0, int headerImage = -1,
                  int width = -1, bool shown = true, bool fixedWidth = false, bool selectionHighlight = true,
                  bool rowText = false, int sortType = kSortText);
    int Columns() const;
    QString ColumnKey(int column) const;
    QString ColumnHeader(int column) const;
    void setColumnHeader(int column, const QString& header);
    int ColumnHeaderImage(int column) const;
    void setColumnHeaderImage(int column, int image);
    int ColumnSortType(int column) const;
    void setColumnSortType(int column, int sortType);
    QString ColumnTag(int column) const;
    void setColumnTag(int column, const QString& tag);
    bool ColumnShown(int column) const;
    void setColumnShown(int column, bool shown);
    // The row-text column, 0 when there is none.
    int RowTextColumn() const { return rowTextColumn_; }

    // Sets a cell; a row past the last adds rows up to it. Colours are
    // red + 256 * green + 65536 * blue, -1 the grid's own; no font means the
    // grid's. The cell keeps the font as it is at the call.
    // Texts are kept as Latin-1 bytes where they can be: a producer with
    // such bytes at hand passes them as they are (QLatin1StringView).
    void CellDetails(int row, int column, QAnyStringView text, int format = DT_LEFT, int image = -1,
                     long backColor = -1, long foreColor = -1,
                     const std::optional<QFont>& font = std::nullopt, int indent = 0, qint64 itemData = 0);
    // The same with a font, without copying it (a listing sets a million cells).
    void CellDetails(int row, int column, QAnyStringView text, int format, int image, long backColor,
                     long foreColor, const QFont& font, int indent = 0, qint64 itemData = 0);
    QString CellText(int row, int column) const;
    void setCellText(int row, int column, QAnyStringView text);

    // One cell of a row set in one go, as CellDetails takes it.
    struct RowCell {
        QAnyStringView text;
        int format = DT_LEFT;
        int image = -1;
        const QFont* font = nullptr;
        qint64 itemData = 0;
        long backColor = -1;
        long foreColor = -1;
        int indent = 0;
    };
    // Sets every cell of a row (cells past the span empty); a row past the
    // last adds rows up to it. A listing fills its rows so, a row at a time.
    void SetRowCells(int row, std::span<const RowCell> cells);

    // Rows filled apart from the grid, on any thread, then added at its end
    // in one step: a large listing fills parts of its rows on several threads.
    class RowBatch {
    public:
        RowBatch(RowBatch&&) noexcept;
        RowBatch& operator=(RowBatch&&) noexcept;
        ~RowBatch();
        // The next row, as SetRowCells takes it; its fonts must be among
        // those the batch was made with.
        void add(std::span<const RowCell> cells);
        int size() const;

    private:
        friend class TrellisGrid;
        RowBatch();
        std::unique_ptr<GridRows> rows_;
        std::vector<std::pair<const QFont*, qint16>> fonts_;
        int columns_ = 0;
        std::vector<GridCellInput> inputs_;
    };
    // A batch for this grid whose rows use only these fonts and formats
    // (made on the grid's thread).
    RowBatch rowBatch(std::initializer_list<const QFont*> fonts, std::initializer_list<int> formats);
    // Adds the batch's rows after the last row; returns the first added.
    int appendRows(RowBatch&& batch);
    int CellImage(int row, int column) const;
    void setCellImage(int row, int column, int image);
    QFont CellFont(int row, int column) const;
    void setCellFont(int row, int column, const QFont& font);
    qint64 CellItemData(int row, int column) const;
    void setCellItemData(int row, int column, qint64 data);
    // A cell is selected when its row is.
    bool CellSelected(int row, int column) const;

    int Rows() const;
    // Room for this many rows before they are added (a large listing).
    void reserveRows(int rows);
    // Removes every row; columns, images and sort keys stay, the listing
    // name goes.
    void Clear();
    // What the rows show, as the producer that filled them names it: a
    // producer tells its own listing, filled anew, from another's.
    const QString& Listing() const { return listing_; }
    void setListing(const QString& listing) { listing_ = listing; }
    // Later rows move up by one.
    void RemoveRow(int row);
    // Removes these rows (numbers as they are before the call) in one step,
    // however many and wherever they are.
    void RemoveRows(QList<int> rows);
    int RowHeight(int row) const;
    void setRowHeight(int row, int pixels);
    int DefaultRowHeight() const;
    void setDefaultRowHeight(int pixels);
    // The height in pixels of a cell's text as drawn (the row-text column's
    // wrapped across the row).
    int CellTextHeight(int row, int column) const;

    // The current row, 0 when none; writing selects that row alone (0 none).
    int SelectedRow() const;
    void setSelectedRow(int row);
    int SelectedColumn() const;
    // Moves the current cell to that column of the current row; the selection stays.
    void setSelectedColumn(int column);
    int SelectedRowCount() const;
    // The selected rows, ascending.
    QList<int> SelectedRows() const;
    // Selects exactly these rows (numbers outside the grid left out) and
    // makes current the row given, which should be one of them.
    void setSelectedRows(const QList<int>& rows, int current);
    // The selection is the owner's, made with the mouse or the keys, or by
    // a command of the owner's through the setters above; a listing's own
    // choice of the newest call, and a clearing, make it not.
    bool SelectedByOwner() const { return selectedByOwner_; }
    // The owner's selection put back after a listing.
    void setSelectedByOwner(bool owner) { selectedByOwner_ = owner; }
    // The first and the last row in view (partly in view counts), 0 when
    // none is.
    int TopRow() const;
    int BottomRow() const;
    // Scrolls that row to the top of the view, as far as the rows below it
    // allow; the columns in view stay.
    void setTopRow(int row);

    // False holds painting back while many cells change.
    void setRedraw(bool redraw);
    bool Redraw() const;

    // The one sort key; Sort orders the rows by it, stably. Without a key
    // the rows keep their order.
    void SetSortKey(int column, int order, int sortType);
    void ClearSortKey() { sortColumn_ = 0; }
    void Sort();

    // The view underneath, for what the adapter does not cover (drag and drop).
    QTableView* table() const { return table_; }

signals:
    void HeaderClick(int column);
    void KeyDown(int keyCode);
    // A character typed on the grid, as its code ("p" 112, "P" 80).
    void KeyPress(int keyAscii);
    void SelectionChange();
    // Button: 1 left, 2 right, 4 middle; Shift: 1 Shift, 2 Ctrl, 4 Alt; x, y in twips.
    void GridMouseMove(int button, int shift, float x, float y);
    void GridMouseUp(int button, int shift, float x, float y);
    void RowDoubleClick(int row, int column);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class NotesDelegate;
    friend class GridModel;
    bool validColumn(int column) const;
    bool validCell(int row, int column) const;
    // Adds rows up to row.
    void growTo(int row);
    // The view learns of rows added now, or once painting is let go.
    void rowsAdded();
    // The cell to change, adding rows up to row first; nullptr outside the columns.
    GridCellData* makeCell(int row, int column);
    void setCell(int row, int column, QAnyStringView text, int format, int image, long backColor,
                 long foreColor, const QFont* font, int indent, qint64 itemData);
    void cellChanged(int row, int column);
    // Hands rows added while painting was held back to the view.
    void flush();
    void applyRowHeights(int fromRow, int toRow);
    // Pixels under a row's cells that its notes line takes, 0 for none.
    int notesBand(int viewRow) const;

    std::unique_ptr<GridStore> store_;
    GridModel* model_;
    QTableView* table_;
    QList<QIcon> images_;
    int rowTextColumn_ = 0;
    QString listing_;
    int sortColumn_ = 0;
    int sortOrder_ = kAscending;
    int sortType_ = kSortText;
    std::vector<GridCellInput> rowInputs_;
    bool selectedByOwner_ = false;
};

} // namespace zolt::desktop
