// The grid's packed rows: what goes in comes out, however it was written.
#include "desktop/foundation/controlpack/GridRows.h"

#include <gtest/gtest.h>

#include <array>

namespace zolt::desktop::test {
namespace {

struct Expected {
    QString text;
    qint32 format = 0;
    qint32 image = -1;
    qint32 font = -1;
    qint64 itemData = 0;
    qint32 backColor = -1;
    qint32 foreColor = -1;
    qint32 indent = 0;
};

void expectCell(const GridRows& rows, int row, int column, const Expected& e) {
    SCOPED_TRACE(testing::Message() << "row " << row << " column " << column);
    const GridCellView cell = rows.cell(row, column);
    EXPECT_EQ(cell.text(), e.text);
    EXPECT_EQ(cell.format, e.format);
    EXPECT_EQ(cell.image, e.image);
    EXPECT_EQ(cell.font, e.font);
    EXPECT_EQ(cell.itemData, e.itemData);
    EXPECT_EQ(cell.backColor, e.backColor);
    EXPECT_EQ(cell.foreColor, e.foreColor);
    EXPECT_EQ(cell.indent, e.indent);
}

QString everyLatin1Character() {
    QString all;
    for (int c = 0; c <= 0xFF; ++c)
        all += QChar(c);
    return all;
}

// Cells of every kind: texts in Latin-1, beyond it and empty, long ones,
// and every attribute at the ends of its range.
const std::array<Expected, 7> kCells = {{
    {QStringLiteral("plain"), 0x40020, 3, 1, 7},
    {QString::fromUtf8("€uro – ünïcode ✓"), 16, -1, -1, 0, -1, 191 * 65536, 0},
    {},
    {everyLatin1Character() + everyLatin1Character(), 0, 0x7FFF, 0, -1},
    {QString(), 2, -1, -1, std::numeric_limits<qint64>::min(), 0xFFFFFF, 0, -5},
    {QString(300, QChar(0x4E2D)), 0, -1, -1, std::numeric_limits<qint64>::max()},
    {QStringLiteral("last")},
}};

TEST(GridRowsTest, CellsWrittenOneByOneOrAsARowReadBackTheSame) {
    GridRows rows;
    rows.grow(3);
    // Row 0 cell by cell, row 1 in one go, row 2 left empty.
    for (size_t c = 0; c < kCells.size(); ++c) {
        const Expected& e = kCells[c];
        GridCellData& cell = rows.edit(0, int(c), int(kCells.size()));
        cell.setText(e.text);
        cell.format = e.format;
        cell.image = e.image;
        cell.font = e.font;
        cell.itemData = e.itemData;
        cell.backColor = e.backColor;
        cell.foreColor = e.foreColor;
        cell.indent = e.indent;
    }
    std::array<GridCellInput, kCells.size()> inputs;
    for (size_t c = 0; c < kCells.size(); ++c) {
        const Expected& e = kCells[c];
        inputs[c] = {e.text, e.format, e.image, e.font, e.itemData, e.backColor, e.foreColor, e.indent};
    }
    rows.setRow(1, inputs);
    for (int row = 0; row < 2; ++row) {
        for (size_t c = 0; c < kCells.size(); ++c)
            expectCell(rows, row, int(c), kCells[c]);
        expectCell(rows, row, int(kCells.size()), Expected{});
    }
    expectCell(rows, 2, 0, Expected{});
    // Row 0 was still held unpacked; writing another row packs it.
    rows.edit(2, 0, 1).setText(QLatin1StringView("x"));
    for (size_t c = 0; c < kCells.size(); ++c)
        expectCell(rows, 0, int(c), kCells[c]);
}

// Rows filled apart and appended keep every cell, whether the part shares
// the store's formats (its texts stay where they are) or not (packed anew),
// while the store's own rows stay as they were.
TEST(GridRowsTest, AppendedRowsReadBackAsTheyWereFilled) {
    std::array<GridCellInput, kCells.size()> inputs;
    for (size_t c = 0; c < kCells.size(); ++c) {
        const Expected& e = kCells[c];
        inputs[c] = {e.text, e.format, e.image, e.font, e.itemData, e.backColor, e.foreColor, e.indent};
    }
    for (const bool shared : {true, false}) {
        SCOPED_TRACE(shared ? "formats shared" : "formats of its own");
        GridRows rows;
        rows.grow(1);
        // The store's row interns a format the part never uses.
        std::array<GridCellInput, 1> own{};
        own[0] = {QLatin1StringView("own"), 64, -1, -1, 0};
        rows.setRow(0, own);
        GridRows part;
        if (shared)
            part.shareFormats(rows);
        part.grow(300);
        for (int r = 0; r < 300; ++r)
            part.setRow(r, inputs);
        part.setHeight(299, 40);
        rows.append(std::move(part));
        EXPECT_EQ(part.size(), 0);
        ASSERT_EQ(rows.size(), 301);
        expectCell(rows, 0, 0, {QStringLiteral("own"), 64});
        for (const int r : {1, 150, 300}) {
            for (size_t c = 0; c < kCells.size(); ++c)
                expectCell(rows, r, int(c), kCells[c]);
        }
        EXPECT_EQ(rows.height(300), 40);
        EXPECT_EQ(rows.height(299), 0);
        // Rows written after the append land as any other.
        rows.grow(302);
        rows.setRow(301, own);
        expectCell(rows, 301, 0, {QStringLiteral("own"), 64});
        expectCell(rows, 300, 1, kCells[1]);
    }
}

TEST(GridRowsTest, TextsOfEveryViewKind) {
    GridRows rows;
    rows.grow(1);
    const QByteArray utf8 = QString::fromUtf8("Zoë ✓").toUtf8();
    std::array<GridCellInput, 4> inputs;
    inputs[0].text = QLatin1StringView("\xe9t\xe9");
    inputs[1].text = QUtf8StringView(utf8.constData(), utf8.size());
    inputs[2].text = QUtf8StringView("ascii");
    inputs[3].text = QStringView(u"wide \u2713");
    rows.setRow(0, inputs);
    EXPECT_EQ(rows.cell(0, 0).text(), QString::fromUtf8("été"));
    EXPECT_EQ(rows.cell(0, 1).text(), QString::fromUtf8("Zoë ✓"));
    EXPECT_EQ(rows.cell(0, 2).text(), QStringLiteral("ascii"));
    EXPECT_EQ(rows.cell(0, 3).text(), QString::fromUtf8("wide ✓"));
    EXPECT_EQ(rows.cell(0, 0).latin1(), QLatin1StringView("\xe9t\xe9"));
}

TEST(GridRowsTest, RowsKeepTheirCellsWhenOthersAreRewrittenManyTimes) {
    GridRows rows;
    constexpr int kRows = 200;
    rows.grow(kRows);
    const auto text = [](int row, int round) {
        return QStringLiteral("row %1 round %2 ").arg(row).arg(round).repeated(16);
    };
    const auto put = [&](int row, int round) {
        const QString t = text(row, round);
        std::array<GridCellInput, 2> inputs{};
        inputs[0].text = t;
        inputs[1].itemData = row;
        rows.setRow(row, inputs);
    };
    for (int row = 0; row < kRows; ++row)
        put(row, 0);
    // The odd rows are written again and again: their old bytes, dead, come
    // to outweigh the live ones many times, and the live rows move.
    for (int round = 1; round < 400; ++round) {
        for (int row = 1; row < kRows; row += 2)
            put(row, round);
    }
    for (int row = 0; row < kRows; ++row) {
        EXPECT_EQ(rows.cell(row, 0).text(), text(row, row % 2 ? 399 : 0));
        EXPECT_EQ(rows.cell(row, 1).itemData, row);
    }
}

TEST(GridRowsTest, ReorderAndRemoveMoveWholeRows) {
    GridRows rows;
    rows.grow(5);
    for (int r = 0; r < 5; ++r)
        rows.edit(r, 0, 1).setText(QString::number(r));
    rows.setHeight(4, 40);
    // The last row is still unpacked when the order changes.
    rows.reorder({4, 3, 2, 1, 0});
    EXPECT_EQ(rows.cell(0, 0).text(), QStringLiteral("4"));
    EXPECT_EQ(rows.height(0), 40);
    rows.remove(1, 2);
    rows.removeMany({0, 2});
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.cell(0, 0).text(), QStringLiteral("1"));
    rows.clear();
    EXPECT_EQ(rows.size(), 0);
}

} // namespace
} // namespace zolt::desktop::test
