#include "desktop/foundation/ReadableStyle.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>

#include <algorithm>
#include <cmath>

namespace zolt::desktop {

namespace {

constexpr double kRoundOutlineFactor = 1.4;

double channel(double c) {
    c /= 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& color) {
    const QColor c = color.toRgb();
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

QColor mixed(const QColor& a, const QColor& b, double t) {
    const QColor x = a.toRgb();
    const QColor y = b.toRgb();
    const auto mix = [t](int p, int q) { return static_cast<int>(std::lround(p + (q - p) * t)); };
    return QColor(mix(x.red(), y.red()), mix(x.green(), y.green()), mix(x.blue(), y.blue()));
}

// The outline an indicator or box needs on its palette: from the window's
// colour towards the text's, just far enough to stand out.
QColor outlineColor(const QPalette& palette, QPalette::ColorGroup group, double ratio) {
    return readableColor(
        palette.color(group, QPalette::Window), palette.color(QPalette::Active, QPalette::WindowText),
        {palette.color(group, QPalette::Window), palette.color(group, QPalette::Base)}, ratio);
}

bool keyboardFocusShown(const QStyleOption* option) {
    return option->state.testFlag(QStyle::State_HasFocus) &&
           option->state.testFlag(QStyle::State_KeyboardFocusChange);
}

} // namespace

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableColor(const QColor& from, const QColor& towards, std::initializer_list<QColor> backgrounds,
                     double ratio) {
    constexpr int kSteps = 50;
    for (int step = 0; step <= kSteps; ++step) {
        const QColor candidate = mixed(from, towards, double(step) / kSteps);
        if (std::all_of(backgrounds.begin(), backgrounds.end(),
                        [&](const QColor& back) { return contrastRatio(candidate, back) >= ratio; }))
            return candidate;
    }
    return towards;
}

QPalette readablePalette(QPalette palette) {
    const auto lift = [&palette](QPalette::ColorRole text, QPalette::ColorRole back) {
        const QColor shown = palette.color(QPalette::Disabled, text);
        const QColor behind = palette.color(QPalette::Disabled, back);
        if (contrastRatio(shown, behind) >= kDisabledTextContrast)
            return;
        palette.setColor(
            QPalette::Disabled, text,
            readableColor(shown, palette.color(QPalette::Active, text), {behind}, kDisabledTextContrast));
    };
    lift(QPalette::Text, QPalette::Base);
    lift(QPalette::Text, QPalette::Window);
    lift(QPalette::WindowText, QPalette::Window);
    lift(QPalette::ButtonText, QPalette::Button);
    return palette;
}

ReadableStyle::ReadableStyle(QStyle* base) : QProxyStyle(base) {}

// The base style (Fusion) draws these outlines from the window's colour made
// a little darker, which on a dark palette all but vanishes. The outline is
// drawn again over the same pixels in a colour that stands out.
void ReadableStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                  const QWidget* widget) const {
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    if (!option || !painter || keyboardFocusShown(option))
        return;
    const bool enabled = option->state.testFlag(State_Enabled);
    const QPalette::ColorGroup group = enabled ? QPalette::Active : QPalette::Disabled;
    const double ratio = enabled ? kOutlineContrast : kDisabledOutlineContrast;
    const QRect rect = option->rect;
    switch (element) {
    case PE_IndicatorCheckBox: {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->translate(0.5, 0.5);
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(outlineColor(option->palette, group, ratio)));
        painter->drawRect(rect.adjusted(0, 0, -1, -1));
        painter->restore();
        break;
    }
    case PE_IndicatorRadioButton: {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setBrush(Qt::NoBrush);
        // A round outline is smoothed across two rows of pixels: it takes a
        // stronger colour to read as well as a straight one.
        painter->setPen(QPen(outlineColor(option->palette, group, ratio * kRoundOutlineFactor)));
        const QPointF centre = rect.center() + QPoint(1, 1);
        const qreal radius = (rect.width() + (rect.width() + 1) % 2) / 2.0 - 1;
        QPainterPath circle;
        circle.addEllipse(centre, radius, radius);
        painter->drawPath(circle);
        painter->restore();
        break;
    }
    case PE_FrameLineEdit:
        // An enabled box has its own fill to stand on; a disabled one often
        // takes the window's.
        if (!enabled && !option->state.testFlag(State_HasFocus)) {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing, true);
            painter->translate(0.5, 0.5);
            painter->setBrush(Qt::NoBrush);
            painter->setPen(QPen(outlineColor(option->palette, group, ratio)));
            painter->drawRoundedRect(rect.adjusted(0, 0, -1, -1), 2, 2);
            painter->restore();
        }
        break;
    default:
        break;
    }
}

} // namespace zolt::desktop
