#pragma once

// The rows of a TrellisGrid, kept small: a listing holds a hundred thousand
// calls of thirteen cells. Each row is one run of bytes in a shared arena:
// its cells' texts as Latin-1 bytes (UTF-16 only for a text that needs it)
// and only the attributes a cell has. The one row being written is held
// unpacked until another row is written, so filling a row cell by cell
// packs it once.

#include <QAnyStringView>
#include <QByteArray>
#include <QLatin1StringView>
#include <QList>
#include <QString>

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace zolt::desktop {

// One cell as a producer gives it, for a whole row set in one go.
struct GridCellInput {
    QAnyStringView text;
    qint32 format = 0;
    qint32 image = -1;
    qint32 font = -1;
    qint64 itemData = 0;
    qint32 backColor = -1;
    qint32 foreColor = -1;
    qint32 indent = 0;
};

// One cell unpacked, as the row being written holds it.
struct GridCellData {
    // Latin-1 bytes, or UTF-16 code units when wide.
    std::string text;
    bool wide = false;
    qint32 format = 0;
    qint32 image = -1;
    qint32 font = -1;
    qint64 itemData = 0;
    // Colours (red + 256 * green + 65536 * blue, -1 the grid's own) and an indent.
    qint32 backColor = -1;
    qint32 foreColor = -1;
    qint32 indent = 0;

    void setText(QAnyStringView value);
    void clear();
    bool styled() const { return backColor != -1 || foreColor != -1 || indent != 0; }
};

// A cell as read back: valid until the rows change.
struct GridCellView {
    const char* textData = nullptr;
    qsizetype textBytes = 0;
    bool wide = false;
    qint32 format = 0;
    qint32 image = -1;
    qint32 font = -1;
    qint64 itemData = 0;
    qint32 backColor = -1;
    qint32 foreColor = -1;
    qint32 indent = 0;

    QString text() const;
    bool hasText() const { return textBytes > 0; }
    // The text without allocating when it is Latin-1 (the usual case).
    QLatin1StringView latin1() const { return QLatin1StringView(textData, wide ? 0 : textBytes); }
};

class GridRows {
public:
    GridRows();
    ~GridRows();
    GridRows(const GridRows&) = delete;
    GridRows& operator=(const GridRows&) = delete;

    int size() const { return int(rows_.size()); }
    void reserve(int rows) { rows_.reserve(size_t(rows)); }
    // Adds empty rows up to count.
    void grow(int count);
    void clear();

    // The cell to change; the row is held unpacked until another is written.
    GridCellData& edit(int row, int column, int columns);
    // Every cell of a row at once (cells past the span empty).
    void setRow(int row, std::span<const GridCellInput> cells);
    // Reads a cell; a cell beyond the row's last is empty.
    GridCellView cell(int row, int column) const;

    int height(int row) const { return rows_[size_t(row)].height; }
    void setHeight(int row, int height) { rows_[size_t(row)].height = height; }

    // Row order changes: order[new row] = old row.
    void reorder(const std::vector<int>& order);
    void remove(int first, int last);
    // rows ascending, distinct, in range.
    void removeMany(const QList<int>& rows);

    // Rows filled apart (another thread may fill them) added at the end;
    // other is left empty. Their texts stay where they are when other's
    // formats extend this one's (shareFormats), else they are packed anew.
    void append(GridRows&& other);
    // Starts this (empty) store's formats as from's, so append() keeps rows as they are.
    void shareFormats(const GridRows& from);

    // Interned text formats: a listing uses two or three.
    int formatIndex(qint32 format);
    qint32 format(int index) const { return index >= 0 && index < formats_.size() ? formats_[index] : 0; }

private:
    struct Row {
        const char* packed = nullptr;
        quint32 size = 0;
        qint32 height = 0; // 0: the default height
    };
    class Arena;

    // Packs the row being written into the arena.
    void settle();
    // Packs cells as row's bytes, in place of what it held.
    void store(int row, std::span<const GridCellInput> cells);
    void unpack(const Row& row, int columns);
    static GridCellView decode(const char* at, const char* end, int column, const QList<qint32>& formats);

    std::vector<Row> rows_;
    std::unique_ptr<Arena> arena_;
    QList<qint32> formats_;
    int lastFormat_ = 0;
    int lastFormatIndex_ = -1;
    // The row being written, unpacked (-1: none).
    int staged_ = -1;
    std::vector<GridCellData> cells_;
    std::vector<GridCellInput> inputs_;
};

} // namespace zolt::desktop
