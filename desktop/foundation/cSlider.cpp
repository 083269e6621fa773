/*
 * Implements a slider whose thumb is a raised QFrame child placed along the track in twips.
 * Setters, resizes and ReadProperties go through PlaceThumb, which turns the value into an offset.
 * Presses on the track and left-button drags on the thumb go through moveTo and moveThumb, which
 * turn an offset back into a value. Both paths end in applyThumbGeometry, which moves the frame in
 * pixels. When vertical, the value is mirrored, so Max sits at the top.
 */
#include "desktop/foundation/cSlider.h"

#include "desktop/foundation/Twips.h"

#include <QFrame>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace zolt::desktop {

namespace {

int buttonCode(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton:
        return 1;
    case Qt::RightButton:
        return 2;
    case Qt::MiddleButton:
        return 4;
    default:
        return 0;
    }
}

// Builds the signals' shift code by OR-ing one bit per held modifier; Shift with Alt gives 1 | 4 =
// 5, and modifiers without a bit, such as Meta, add nothing.
int shiftCode(Qt::KeyboardModifiers modifiers) {
    int code = 0;
    if (modifiers & Qt::ShiftModifier)
        code |= 1;
    if (modifiers & Qt::ControlModifier)
        code |= 2;
    if (modifiers & Qt::AltModifier)
        code |= 4;
    return code;
}

// The step is worked out in single precision, as the value rules expect.
float stepOf(double freeTravel, long min, long max) {
    return static_cast<float>(freeTravel) / static_cast<float>(max - min);
}

} // namespace

// Snaps raw to whole pixels, clamps it into the free travel F = L - S, then turns the offset into
// a value. Taking kTwipsPerPixel as 15: raw 1000.4 with L 1500, S 315, Min 0 and Max 100 rounds to
// 1000 and truncates to 66 pixels, or 990 twips. That stays under F = 1185, and with step 1185 /
// 100 = 11.85 it gives 990 / 11.85 ≈ 83.5, rounded to value 84.
cSlider::ThumbMove cSlider::moveThumb(double raw, double L, double S, long Min, long Max) {
    const double rounded = std::nearbyint(raw);
    double p = std::trunc(rounded / kTwipsPerPixel) * kTwipsPerPixel;
    const double F = L - S;
    if (p < 0)
        p = 0;
    if (p > F)
        p = std::nearbyint(F);
    ThumbMove move;
    move.offset = p;
    // With Max equal to Min the step's divisor would be zero, so no value is produced and the
    // caller keeps its own.
    if (Max != Min) {
        const double step = stepOf(F, Min, Max);
        move.positionValue = static_cast<long>(std::nearbyint(p / step + static_cast<double>(Min)));
    }
    return move;
}

// The thumb colour starts as the palette's Button colour, the same colour WriteProperties treats
// as the default. The filter sends the thumb's own mouse events to eventFilter, and layOut gives
// the thumb its first geometry.
cSlider::cSlider(QWidget* parent) : QWidget(parent), picSlider(new QFrame(this)) {
    sliderColor_ = palette().color(QPalette::Button);
    picSlider->setFrameStyle(QFrame::Panel | QFrame::Raised);
    picSlider->setAutoFillBackground(true);
    setSliderColor(sliderColor_);
    picSlider->installEventFilter(this);
    layOut();
}

double cSlider::trackLength() const {
    return (horizontal() ? width() : height()) * kTwipsPerPixel;
}

void cSlider::setMin(long m) {
    // A Min equal to Max is accepted here; PlaceThumb then keeps the old offset, and moveThumb
    // moves only the offset, never the value.
    if (m > max_)
        return;
    min_ = m;
    if (value_ < m)
        value_ = m;
    PlaceThumb();
}

void cSlider::setMax(long m) {
    if (m <= min_)
        return;
    max_ = m;
    if (value_ > m)
        value_ = m;
    PlaceThumb();
}

void cSlider::setValue(long v) {
    if (v < min_)
        v = min_;
    if (v > max_)
        v = max_;
    value_ = v;
    PlaceThumb();
    emit Changed();
}

void cSlider::setSliderWidth(long s) {
    // Compares twips with twips: a 100-pixel track at 15 twips per pixel is 1500 twips, so a width
    // of 1500 or more is refused and the old width kept.
    if (!(s < trackLength()))
        return;
    sliderWidth_ = s;
    PlaceThumb();
}

void cSlider::setSliderColor(const QColor& color) {
    sliderColor_ = color;
    QPalette pal = picSlider->palette();
    pal.setColor(QPalette::Active, QPalette::Window, color);
    pal.setColor(QPalette::Inactive, QPalette::Window, color);
    // A switched-off slider shows a thumb faded into the background, so it
    // reads as unusable on light and dark themes alike.
    const QColor background = palette().color(QPalette::Window);
    // The faded thumb is one third thumb colour and two thirds background: red 255,0,0 on a
    // 240,240,240 window gives 245,160,160.
    pal.setColor(QPalette::Disabled, QPalette::Window,
                 QColor((color.red() + 2 * background.red()) / 3,
                        (color.green() + 2 * background.green()) / 3,
                        (color.blue() + 2 * background.blue()) / 3));
    picSlider->setPalette(pal);
}

void cSlider::setOrientation(long o) {
    // Passing the current width back to setSliderWidth checks it against the new track length and
    // re-places the thumb when it still fits.
    orientation_ = o;
    setSliderWidth(sliderWidth_);
    layOut();
}

void cSlider::setBorderStyle(long style) {
    borderStyle_ = style;
    update();
}

QVariantMap cSlider::WriteProperties() const {
    QVariantMap map;
    if (min_ != 0)
        map.insert(QStringLiteral("Min"), static_cast<qlonglong>(min_));
    if (max_ != 100)
        map.insert(QStringLiteral("Max"), static_cast<qlonglong>(max_));
    if (value_ != 50)
        map.insert(QStringLiteral("Value"), static_cast<qlonglong>(value_));
    if (sliderWidth_ != 315)
        map.insert(QStringLiteral("SliderWidth"), static_cast<qlonglong>(sliderWidth_));
    if (sliderColor_ != palette().color(QPalette::Button))
        map.insert(QStringLiteral("SliderColor"), sliderColor_);
    if (borderStyle_ != 0)
        map.insert(QStringLiteral("BorderStyle"), static_cast<qlonglong>(borderStyle_));
    if (orientation_ != kHorizontal)
        map.insert(QStringLiteral("Orientation"), static_cast<qlonglong>(orientation_));
    return map;
}

void cSlider::ReadProperties(const QVariantMap& properties) {
    // Missing keys fall back to the same defaults WriteProperties leaves out. Min, Max, Value and
    // SliderWidth are stored directly, without their setters' range and length checks.
    const auto number = [&](const char* name, long fallback) {
        const QVariant v = properties.value(QLatin1String(name));
        return v.isValid() ? static_cast<long>(v.toLongLong()) : fallback;
    };
    min_ = number("Min", 0);
    max_ = number("Max", 100);
    value_ = number("Value", 50);
    sliderWidth_ = number("SliderWidth", 315);
    const QVariant color = properties.value(QStringLiteral("SliderColor"));
    setSliderColor(color.isValid() ? color.value<QColor>() : palette().color(QPalette::Button));
    setBorderStyle(number("BorderStyle", 0));
    // Orientation comes after SliderWidth because setOrientation re-checks the width against the
    // new track.
    setOrientation(number("Orientation", kHorizontal));
    PlaceThumb();
}

void cSlider::PlaceThumb() {
    // Otherwise the offset is the step times the value's distance from Min: with step 11.85 and
    // range 0..100, value 50 gives 592.5 twips. When vertical, the value is mirrored first, so
    // value 30 is placed as 70 and Max lands at offset 0.
    if (max_ != min_) {
        const double step = stepOf(trackLength() - static_cast<double>(sliderWidth_), min_, max_);
        const long position = horizontal() ? value_ : max_ + min_ - value_;
        offset_ = step * static_cast<double>(position - min_);
    }
    applyThumbGeometry();
}

void cSlider::layOut() {
    update();
    PlaceThumb();
}

void cSlider::applyThumbGeometry() {
    const int length = qMax(1, twipsToPixels(static_cast<double>(sliderWidth_)));
    const int start = twipsToPixels(offset_);
    if (horizontal())
        picSlider->setGeometry(start, 0, length, qMax(1, height() - 1));
    else
        picSlider->setGeometry(0, start, qMax(1, width() - 1), length);
}

double cSlider::along(const QPointF& pixels) const {
    return (horizontal() ? pixels.x() : pixels.y()) * kTwipsPerPixel;
}

void cSlider::moveTo(double raw) {
    const ThumbMove move = moveThumb(raw, trackLength(), static_cast<double>(sliderWidth_), min_, max_);
    offset_ = move.offset;
    // When vertical, the value is mirrored back, undoing PlaceThumb's mirroring, so a thumb at the
    // top gives Max; Changed follows even if the value did not change.
    if (move.positionValue)
        value_ = horizontal() ? *move.positionValue : max_ + min_ - *move.positionValue;
    applyThumbGeometry();
    emit Changed();
}

bool cSlider::eventFilter(QObject* watched, QEvent* event) {
    // Events on any other object go to the base class. Press, double-click and release on the
    // thumb become MouseDown and MouseUp with the thumb-local position in twips; returning true
    // marks them handled, so they do not reach the track's mousePressEvent.
    if (watched != picSlider)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* e = static_cast<QMouseEvent*>(event);
        const QPointF at = e->position() * kTwipsPerPixel;
        emit MouseDown(buttonCode(e->button()), shiftCode(e->modifiers()), static_cast<float>(at.x()),
                       static_cast<float>(at.y()));
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        const QPointF at = e->position() * kTwipsPerPixel;
        emit MouseUp(buttonCode(e->button()), shiftCode(e->modifiers()), static_cast<float>(at.x()),
                     static_cast<float>(at.y()));
        return true;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        // Only the left button, alone, drags.
        if (e->buttons() == Qt::LeftButton)
            moveTo(offset_ + along(e->position()) - static_cast<double>(sliderWidth_) / 2.0);
        return true;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}

void cSlider::changeEvent(QEvent* event) {
    // A new theme gives the faded thumb a new background to fade into.
    if (event->type() == QEvent::PaletteChange)
        setSliderColor(sliderColor_);
    QWidget::changeEvent(event);
}

void cSlider::mousePressEvent(QMouseEvent* event) {
    // The thumb jumps to centre on the pressed point before LineMouseUp is raised, so that signal
    // comes on the press itself.
    const double at = along(event->position());
    moveTo(at - static_cast<double>(sliderWidth_) / 2.0);
    const QPointF twips = event->position() * kTwipsPerPixel;
    emit LineMouseUp(buttonCode(event->button()), shiftCode(event->modifiers()),
                     static_cast<float>(twips.x()), static_cast<float>(twips.y()));
    event->accept();
}

void cSlider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette& pal = palette();
    if (!isEnabled())
        painter.setOpacity(0.4);
    // The two groove lines along the middle of the track, a shadow over a light line.
    const int w = width() - 1;
    const int h = height() - 1;
    if (horizontal()) {
        const int y = h / 2;
        painter.setPen(QPen(pal.color(QPalette::Shadow), 1));
        painter.drawLine(1, y, qMax(1, w - 1), y);
        painter.setPen(QPen(pal.color(QPalette::Light), 1));
        painter.drawLine(1, y + 1, qMax(1, w - 1), y + 1);
    } else {
        const int x = w / 2;
        painter.setPen(QPen(pal.color(QPalette::Shadow), 1));
        painter.drawLine(x, 1, x, qMax(1, h - 1));
        painter.setPen(QPen(pal.color(QPalette::Light), 1));
        painter.drawLine(x + 1, 1, x + 1, qMax(1, h - 1));
    }

    const auto ring = [&](const QRect& r, const QColor& topLeft, const QColor& bottomRight) {
        painter.setPen(topLeft);
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.setPen(bottomRight);
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
    };
    const QRect outer = rect();
    const QRect inner = outer.adjusted(1, 1, -1, -1);
    // Bits 1 and 2 pick the outer ring and bits 4 and 8 the inner one, the lower bit winning
    // within each pair; style 6 draws a sunken outer ring around a raised inner one.
    if (borderStyle_ & 1)
        ring(outer, pal.color(QPalette::Light), pal.color(QPalette::Shadow));
    else if (borderStyle_ & 2)
        ring(outer, pal.color(QPalette::Dark), pal.color(QPalette::Light));
    if (borderStyle_ & 4)
        ring(inner, pal.color(QPalette::Midlight), pal.color(QPalette::Dark));
    else if (borderStyle_ & 8)
        ring(inner, pal.color(QPalette::Shadow), pal.color(QPalette::Midlight));
}

void cSlider::resizeEvent(QResizeEvent*) {
    // A new size changes the track length and so the step, so the thumb is placed again from the
    // value.
    layOut();
}

} // namespace zolt::desktop
