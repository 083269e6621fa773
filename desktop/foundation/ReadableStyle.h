#pragma once

#include <QColor>
#include <QPalette>
#include <QProxyStyle>

namespace zolt::desktop {

// WCAG's contrast ratio of two colours: 1 (the same) to 21 (black on white).
double contrastRatio(const QColor& a, const QColor& b);

// The first colour on the way from `from` to `towards` that stands out from
// every background by at least `ratio`; `towards` when none does.
QColor readableColor(const QColor& from, const QColor& towards, std::initializer_list<QColor> backgrounds,
                     double ratio);

// Contrasts the indicators and boxes keep, on light and dark palettes alike:
// an outline against the window and the box's own fill, a disabled box's
// outline, and disabled text against its background.
inline constexpr double kOutlineContrast = 3.0;
inline constexpr double kDisabledOutlineContrast = 2.0;
inline constexpr double kDisabledTextContrast = 3.0;

// The palette with disabled texts made readable on their backgrounds; the
// roles that already read are left as they are.
QPalette readablePalette(QPalette palette);

// The style Qt draws with where the desktop gives none, with outlines that
// read on any palette: unchecked check boxes and radio buttons, and disabled
// line edits (whose fill may be the window's own colour).
class ReadableStyle : public QProxyStyle {
    Q_OBJECT
public:
    // Takes the base style over.
    explicit ReadableStyle(QStyle* base);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};

} // namespace zolt::desktop
