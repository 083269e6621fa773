#pragma once

// The grid's row store, the model the view reads it through and the
// delegate that draws the notes line: TrellisGrid's inside, not for owners.

#include "desktop/foundation/controlpack/GridRows.h"
#include "desktop/foundation/controlpack/TrellisGrid.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QList>
#include <QString>
#include <QStyledItemDelegate>

#include <array>
#include <optional>
#include <vector>

namespace zolt::desktop {

// Data roles of the model beside Qt's own.
inline constexpr int kItemDataRole = Qt::UserRole;
inline constexpr int kImageRole = Qt::UserRole + 1;
inline constexpr int kIndentRole = Qt::UserRole + 2;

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
    GridRows rows;
    QList<QFont> fonts;
    // Rows the view knows of; rows past them wait for flush().
    int shownRows = 0;
    bool flushQueued = false;

    qint16 fontIndex(const QFont& font) {
        // Callers reuse a font object or two (a listing's regular and bold)
        // and set a row's cells in a run: those are found without comparing fonts.
        for (const RecentFont& recent : recentFonts) {
            if (recent.index >= 0 && recent.font.isCopyOf(font))
                return recent.index;
        }
        qint16 found = -1;
        for (qsizetype i = fonts.size() - 1; i >= 0 && found < 0; --i) {
            if (fonts[i].isCopyOf(font) || (fonts[i] == font && fonts[i].resolveMask() == font.resolveMask()))
                found = qint16(i);
        }
        if (found < 0 && fonts.size() < 0x7FFF) {
            fonts.append(font);
            found = qint16(fonts.size() - 1);
        }
        recentFonts[1] = std::move(recentFonts[0]);
        recentFonts[0] = {font, found};
        return found;
    }
    struct RecentFont {
        QFont font;
        qint16 index = -1;
    };
    std::array<RecentFont, 2> recentFonts;
    // The last text height measured.
    struct TextHeight {
        bool valid = false;
        QString text;
        QFont font;
        int width = 0;
        int height = 0;
    } lastTextHeight;
    GridCellView cell(int viewRow, int viewColumn) const { return rows.cell(viewRow, viewColumn); }
};

// Red + 256 * green + 65536 * blue.
QColor colorOf(long value);
// The alignment a cell's text format asks for.
Qt::Alignment alignmentOf(int format);

// The value a row sorts by under a sort kind.
struct SortKey {
    qint64 number = 0;
    QString text;
};
SortKey sortKey(const GridCellView& cell, int sortType);

// The store as the view sees it.
class GridModel : public QAbstractTableModel {
public:
    explicit GridModel(TrellisGrid* grid) : QAbstractTableModel(grid), grid_(grid) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The changes the grid drives the view with.
    void addColumn(const GridColumn& column);
    void headerChanged(int section);
    void cellChanged(int viewRow, int viewColumn);
    // Tells the view of the rows added to the store since.
    void showPending();
    void removeAll();
    void removeOne(int viewRow);
    // rows ascending, distinct, in range.
    void removeMany(const QList<int>& viewRows);
    // order[new row] = old row.
    void reorder(const std::vector<int>& order);

private:
    TrellisGrid* grid_;
};

// Paints a cell in the part of the row above its notes line, then the piece
// of the notes line under the cell, so the line runs on across the row.
class NotesDelegate : public QStyledItemDelegate {
public:
    explicit NotesDelegate(TrellisGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    // Where the notes line of a row lies in the view, between top and top + height.
    QRect notesLine(int top, int height) const;
    static QPalette::ColorGroup colorGroup(const QStyleOptionViewItem& opt);
    static QColor notesColor(const QStyleOptionViewItem& opt, bool rowSelected, const GridCellView& notes);

    TrellisGrid* grid_;
};

} // namespace zolt::desktop
