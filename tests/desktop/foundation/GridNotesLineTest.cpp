// How the grid draws a row's notes line: readable on a marked row in light
// and dark themes, and starting on the reading side in either direction.
#include "desktop/foundation/controlpack/TrellisGrid.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QPalette>
#include <QTableView>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

namespace zolt::desktop {
namespace {

constexpr int kRowHeight = 20;
constexpr int kBand = 24;
constexpr long kNotesBlue = 191L * 65536; // the calls lists' notes colour

QPalette lightPalette() {
    QPalette p;
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    p.setColor(QPalette::Highlight, QColor(48, 140, 198));
    p.setColor(QPalette::HighlightedText, Qt::white);
    return p;
}

QPalette darkPalette() {
    QPalette p;
    p.setColor(QPalette::Window, QColor(45, 45, 48));
    p.setColor(QPalette::Base, QColor(30, 30, 32));
    p.setColor(QPalette::Text, QColor(230, 230, 230));
    p.setColor(QPalette::Highlight, QColor(42, 130, 218));
    p.setColor(QPalette::HighlightedText, Qt::white);
    return p;
}

// A theme whose selection turns pale when the window is not the active one.
QPalette paleUnfocusedPalette() {
    QPalette p = lightPalette();
    p.setColor(QPalette::Inactive, QPalette::Highlight, QColor(225, 225, 225));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
    return p;
}

double luminance(QRgb c) {
    const auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double contrast(QRgb a, QRgb b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

int distance(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// What the notes band of row 1 shows between two x positions of the view.
struct BandInk {
    QRgb background = 0;
    QRgb strongest = 0; // the ink pixel that stands out most
    int left = -1;      // ink extent, -1 without ink
    int right = -1;
    double contrast() const { return zolt::desktop::contrast(strongest, background); }
};

BandInk inkIn(const QImage& image, int fromX, int toX) {
    BandInk ink;
    std::map<QRgb, int> counts;
    for (int y = kRowHeight; y < kRowHeight + kBand; ++y)
        for (int x = fromX; x < toX; ++x)
            ++counts[image.pixel(x, y)];
    int most = 0;
    for (const auto& [colour, count] : counts) {
        if (count > most) {
            most = count;
            ink.background = colour;
        }
    }
    int far = 0;
    for (int y = kRowHeight; y < kRowHeight + kBand; ++y) {
        for (int x = fromX; x < toX; ++x) {
            const QRgb pixel = image.pixel(x, y);
            const int d = distance(pixel, ink.background);
            if (d < 120)
                continue;
            ink.left = ink.left < 0 ? x : std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            if (d > far) {
                far = d;
                ink.strongest = pixel;
            }
        }
    }
    return ink;
}

class NotesLine : public testing::Test {
protected:
    // An unmarked picture column, a name column, and the notes of row 1.
    void build(const QPalette& palette, Qt::LayoutDirection direction, const QString& notes) {
        grid_ = std::make_unique<TrellisGrid>();
        TrellisGrid& grid = *grid_;
        grid.setPalette(palette);
        grid.setLayoutDirection(direction);
        grid.resize(520, 160);
        grid.AddColumn(QStringLiteral("flag"), QString(), 0, -1, 40, true, false, false);
        grid.AddColumn(QStringLiteral("from"), QStringLiteral("From"), 0, -1, 260);
        grid.AddColumn(QStringLiteral("body"), QString(), 0, -1, -1, false, false, true, true);
        grid.setDefaultRowHeight(kRowHeight);
        grid.CellDetails(1, 2, QStringLiteral("Ann Example"));
        grid.CellDetails(1, 3, notes, TrellisGrid::DT_WORDBREAK, -1, -1, kNotesBlue);
        grid.setRowHeight(1, kRowHeight + kBand);
        grid.CellDetails(2, 2, QStringLiteral("Bob Sample"));
        grid.show();
    }
    QImage shot() const { return grid_->table()->viewport()->grab().toImage(); }
    // Where column (from 1) lies in the view.
    std::pair<int, int> columnSpan(int column) const {
        const int x = grid_->table()->columnViewportPosition(column - 1);
        return {x, x + grid_->table()->columnWidth(column - 1)};
    }

    std::unique_ptr<TrellisGrid> grid_;
};

TEST_F(NotesLine, ReadsOnItsRowUnderEveryColumnMarkedOrNot) {
    struct Case {
        const char* name;
        QPalette palette;
        bool selected;
    };
    const Case cases[] = {
        {"light", lightPalette(), false},
        {"light, marked", lightPalette(), true},
        {"dark", darkPalette(), false},
        {"dark, marked", darkPalette(), true},
        {"pale unfocused", paleUnfocusedPalette(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build(c.palette, Qt::LeftToRight, QStringLiteral("Call back about the invoice"));
        grid_->setSelectedRow(c.selected ? 1 : 2);
        const QImage image = shot();
        // The line starts under the unmarked picture column and runs on under the name.
        for (const int column : {1, 2}) {
            SCOPED_TRACE(column);
            const auto [from, to] = columnSpan(column);
            const BandInk ink = inkIn(image, from, to);
            ASSERT_GE(ink.left, 0) << "no notes drawn";
            EXPECT_GE(ink.contrast(), 3.0) << "ink " << QColor(ink.strongest).name().toStdString() << " on "
                                           << QColor(ink.background).name().toStdString();
        }
        // The whole line lies on one background.
        EXPECT_EQ(inkIn(image, columnSpan(1).first, columnSpan(1).second).background,
                  inkIn(image, columnSpan(2).first, columnSpan(2).second).background);
        if (!c.selected) {
            // Unmarked, the notes keep their blue.
            const QRgb strongest = inkIn(image, columnSpan(2).first, columnSpan(2).second).strongest;
            EXPECT_GT(qBlue(strongest), qRed(strongest) + 60);
        }
    }
}

TEST_F(NotesLine, StartsOnTheReadingSideAndIsCutOnlyAtTheFarEnd) {
    struct Case {
        const char* name;
        Qt::LayoutDirection direction;
        QString notes;
        bool overflows;
    };
    const Case cases[] = {
        {"left to right", Qt::LeftToRight, QStringLiteral("Birthday wishes"), false},
        {"right to left", Qt::RightToLeft, QStringLiteral("Birthday wishes"), false},
        {"left to right, too long", Qt::LeftToRight, QString(120, QLatin1Char('W')), true},
        {"right to left, too long", Qt::RightToLeft, QString(120, QLatin1Char('W')), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build(lightPalette(), c.direction, c.notes);
        const QImage image = shot();
        const int left = std::min(columnSpan(1).first, columnSpan(2).first);
        const int right = std::max(columnSpan(1).second, columnSpan(2).second);
        ASSERT_EQ(right - left, 300);
        const BandInk ink = inkIn(image, 0, image.width());
        ASSERT_GE(ink.left, 0) << "no notes drawn";
        // Nothing outside the columns.
        EXPECT_GE(ink.left, left);
        EXPECT_LT(ink.right, right);
        const bool rtl = c.direction == Qt::RightToLeft;
        // The first letter stands a few pixels in from the reading side.
        const int readingGap = rtl ? right - 1 - ink.right : ink.left - left;
        EXPECT_LE(readingGap, 12);
        const int farGap = rtl ? ink.left - left : right - 1 - ink.right;
        if (c.overflows) {
            // Cut with an ellipsis: the gap at the far end is less than one more letter.
            const int letter = QFontMetrics(grid_->table()->font()).horizontalAdvance(QLatin1Char('W'));
            EXPECT_LE(farGap, letter + 6) << "a long line fills up to the far end";
        } else {
            EXPECT_GT(farGap, 100) << "a short line stays on the reading side";
        }
    }
}

// A stored line too long for the band ends in an ellipsis on its one line:
// nothing wraps into a second line the row has no room for.
TEST_F(NotesLine, ALongLineEndsInAnEllipsisInsteadOfWrapping) {
    const QString words =
        QStringLiteral("Call back about the invoice and the delivery of the garden chairs next week please");
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::RightToLeft ? "right to left" : "left to right");
        build(lightPalette(), direction, words);
        const QImage image = shot();
        const int lineHeight = QFontMetrics(grid_->table()->font()).lineSpacing();
        // Ink only within the first text line of the band.
        int lowest = -1;
        for (int y = kRowHeight; y < kRowHeight + kBand; ++y)
            for (int x = 0; x < image.width(); ++x)
                if (distance(image.pixel(x, y), inkIn(image, 0, image.width()).background) >= 120)
                    lowest = std::max(lowest, y);
        ASSERT_GE(lowest, 0) << "no notes drawn";
        EXPECT_LT(lowest, kRowHeight + lineHeight + 2);
    }
}

} // namespace
} // namespace zolt::desktop
