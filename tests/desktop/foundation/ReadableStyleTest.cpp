// Check boxes, radio buttons and disabled line edits read on a light and a
// dark palette: their outlines stand out from the window, a disabled box's
// text from its fill. Measured on the drawn pixels.

#include "desktop/foundation/ReadableStyle.h"
#include "tests/desktop/support/DarkPalette.h"

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyleFactory>
#include <QStyleOptionButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace zolt::desktop {
namespace {

// The highest contrast any pixel of the area has against a colour.
double strongestContrast(const QImage& image, const QRect& area, const QColor& against) {
    // Starting at 1.0, the lowest ratio, an area wholly outside the image gives 1, and any pixel
    // can only raise it. Clipping to image.rect() keeps pixelColor inside the image.
    double best = 1.0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            best = std::max(best, contrastRatio(image.pixelColor(x, y), against));
    }
    return best;
}

QImage drawn(QWidget& widget) {
    // A width of at least 160 pixels, with the height from sizeHint, leaves a line edit a left
    // part free of its right-aligned text. Polishing first makes the grab paint with the widget's
    // style and palette.
    widget.resize(widget.sizeHint().expandedTo(QSize(160, 0)));
    widget.ensurePolished();
    return widget.grab().toImage();
}

// The palette is a factory, so each parameterised test builds its own palette.
struct Theme {
    const char* name;
    std::function<QPalette()> palette;
};

// gtest calls PrintTo to show a parameter, so failure messages name the theme.
void PrintTo(const Theme& theme, std::ostream* out) {
    *out << theme.name;
}

const Theme kThemes[] = {
    {"light",
     [] {
         // The unique_ptr deletes the Fusion style made only to read its standard palette.
         return std::unique_ptr<QStyle>(QStyleFactory::create(QStringLiteral("Fusion")))->standardPalette();
     }},
    {"dark", [] { return test::darkThemePalette(); }},
};

// The palette as the program keeps it, and a widget drawn in its style.
class ReadableStyleTest : public testing::TestWithParam<Theme> {
protected:
    void SetUp() override {
        // Every widget from make points at style_ through setStyle, which does not take ownership.
        // So widgets must be destroyed before the fixture, as test-body locals are.
        style_ = std::make_unique<ReadableStyle>(QStyleFactory::create(QStringLiteral("Fusion")));
        // Tests measure the palette after readablePalette, not the theme's raw one.
        palette_ = readablePalette(GetParam().palette());
    }
    template <class W> std::unique_ptr<W> make(const QString& text = QString()) {
        auto widget = std::make_unique<W>(text);
        widget->setStyle(style_.get());
        widget->setPalette(palette_);
        // Filling the background paints the window colour around the indicator, so pixels outside
        // the outline match the colour contrast is measured against.
        widget->setAutoFillBackground(true);
        return widget;
    }
    QColor window(QPalette::ColorGroup group = QPalette::Active) const {
        return palette_.color(group, QPalette::Window);
    }
    // How far the button's drawn indicator stands out from the window.
    double indicatorContrast(QAbstractButton& button, QStyle::SubElement indicator) {
        const QImage image = drawn(button);
        QStyleOptionButton option;
        // The indicator rectangle comes from the same style and widget that drew it. A disabled
        // button is compared with the Disabled group's window colour.
        option.initFrom(&button);
        return strongestContrast(image, style_->subElementRect(indicator, &option, &button),
                                 window(button.isEnabled() ? QPalette::Active : QPalette::Disabled));
    }

    std::unique_ptr<ReadableStyle> style_;
    QPalette palette_;
};

TEST_P(ReadableStyleTest, AnUncheckedCheckBoxStandsOutFromTheWindow) {
    auto box = make<QCheckBox>(QStringLiteral("Speak a text"));
    EXPECT_GE(indicatorContrast(*box, QStyle::SE_CheckBoxIndicator), kOutlineContrast);
}

TEST_P(ReadableStyleTest, AnUncheckedRadioButtonStandsOutFromTheWindow) {
    auto button = make<QRadioButton>(QStringLiteral("As Default"));
    EXPECT_GE(indicatorContrast(*button, QStyle::SE_RadioButtonIndicator), kOutlineContrast);
}

TEST_P(ReadableStyleTest, ADisabledUncheckedCheckBoxCanStillBeSeen) {
    auto box = make<QCheckBox>(QStringLiteral("Play the caller on the computer"));
    box->setEnabled(false);
    EXPECT_GE(indicatorContrast(*box, QStyle::SE_CheckBoxIndicator), kDisabledOutlineContrast);
}

TEST_P(ReadableStyleTest, ADisabledLineEditShowsItsBoxAndItsText) {
    auto edit = make<QLineEdit>(QStringLiteral("5"));
    edit->setEnabled(false);
    edit->setAlignment(Qt::AlignRight);
    const QImage image = drawn(*edit);
    // The box's edge against the window around it.
    const QRect r = image.rect();
    // Each strip is two pixels deep along one edge. The best contrast of the four, against the
    // disabled window colour, must reach the outline threshold.
    double edge = 1.0;
    for (const QRect& side :
         {QRect(r.left(), r.top(), r.width(), 2), QRect(r.left(), r.bottom() - 1, r.width(), 2),
          QRect(r.left(), r.top(), 2, r.height()), QRect(r.right() - 1, r.top(), 2, r.height())})
        edge = std::max(edge, strongestContrast(image, side, window(QPalette::Disabled)));
    EXPECT_GE(edge, kDisabledOutlineContrast);
    // The text against the box's fill (its left part holds no text).
    const QColor fill = image.pixelColor(r.width() / 4, r.height() / 2);
    // The text area is the right half, inset by 2 pixels at top, bottom and right, where the
    // right-aligned 5 is drawn.
    EXPECT_GE(strongestContrast(image, QRect(r.width() / 2, 2, r.width() / 2 - 2, r.height() - 4), fill),
              kDisabledTextContrast);
}

// Each parameterised test runs once per theme, named light or dark.
INSTANTIATE_TEST_SUITE_P(Themes, ReadableStyleTest, testing::ValuesIn(kThemes),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(ReadablePalette, LeavesTextsThatReadAlone) {
    QPalette palette = test::darkThemePalette();
    // A light grey disabled text already stands out on the dark window, so readablePalette must
    // leave it, and the window, exactly as given.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(200, 200, 200));
    const QPalette readable = readablePalette(palette);
    EXPECT_EQ(readable.color(QPalette::Disabled, QPalette::WindowText), QColor(200, 200, 200));
    EXPECT_EQ(readable.color(QPalette::Active, QPalette::Window),
              palette.color(QPalette::Active, QPalette::Window));
}

TEST(ContrastRatio, RunsFromOneToTwentyOne) {
    EXPECT_DOUBLE_EQ(contrastRatio(Qt::black, Qt::black), 1.0);
    EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
    // A grey of 118 just clears a ratio of 4.5 against white.
    EXPECT_NEAR(contrastRatio(QColor(118, 118, 118), Qt::white), 4.54, 0.01);
}

} // namespace
} // namespace zolt::desktop
