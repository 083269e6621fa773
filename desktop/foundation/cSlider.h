#pragma once

#include <QColor>
#include <QVariantMap>
#include <QWidget>

#include <optional>

class QFrame;

namespace zolt::desktop {

// The desktop's slider: a track with a thumb that is dragged, or jumps to a
// click on the track, to choose a whole number between Min and Max. Lengths
// are in twips (kTwipsPerPixel to a pixel); the thumb moves by whole pixels.
class cSlider : public QWidget {
    Q_OBJECT
public:
    static constexpr long kHorizontal = 0;
    static constexpr long kVertical = 1;

    // Where a press or drag at raw twips along the track puts the thumb, for a
    // track of length L and a thumb of length S: offset p in whole 15-twip
    // steps within 0..L-S, and the position value p / step + Min (nullopt
    // while Max equals Min, which leaves the value as it is).
    struct ThumbMove {
        double offset = 0;
        std::optional<long> positionValue;
    };
    static ThumbMove moveThumb(double raw, double L, double S, long Min, long Max);

    explicit cSlider(QWidget* parent = nullptr);

    long Min() const { return min_; }
    // Ignored above Max; a value below the new Min becomes Min (no Changed).
    void setMin(long m);
    long Max() const { return max_; }
    // Ignored unless above Min; a value above the new Max becomes Max (no Changed).
    void setMax(long m);
    long value() const { return value_; }
    // Clamped to Min..Max; raises Changed, also when the value stays the same.
    void setValue(long v);
    long SliderWidth() const { return sliderWidth_; }
    // Ignored unless shorter than the control along the track.
    void setSliderWidth(long s);
    QColor SliderColor() const { return sliderColor_; }
    void setSliderColor(const QColor& color);
    long Orientation() const { return orientation_; }
    void setOrientation(long o);
    // An edge style: 1 raised outer, 2 sunken outer, 4 raised inner, 8 sunken
    // inner, and their sums (5 raised, 10 sunken, 6 etched, 9 bump); 0 none.
    long BorderStyle() const { return borderStyle_; }
    void setBorderStyle(long style);

    // The settings a hosting window keeps ("Min", "Max", "Value",
    // "SliderWidth", "SliderColor", "BorderStyle", "Orientation"); values
    // equal to their defaults are left out.
    QVariantMap WriteProperties() const;
    void ReadProperties(const QVariantMap& properties);

    // The thumb's offset from the start of the track, in twips.
    double thumbOffset() const { return offset_; }
    // The control's length along the track, in twips.
    double trackLength() const;
    QFrame* thumb() const { return picSlider; }

signals:
    void Changed();
    // Button: 1 left, 2 right, 4 middle. Shift: 1 Shift, 2 Ctrl, 4 Alt.
    // X and Y in twips, within the thumb.
    void MouseDown(int Button, int Shift, float X, float Y);
    void MouseUp(int Button, int Shift, float X, float Y);
    // A press on the track beside the thumb, after the thumb jumped there and
    // Changed was raised; X and Y on the control.
    void LineMouseUp(int Button, int Shift, float X, float Y);

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlaceThumb();
    void layOut();
    void applyThumbGeometry();
    void moveTo(double raw);
    double along(const QPointF& pixels) const;
    bool horizontal() const { return orientation_ != kVertical; }

    QFrame* picSlider;
    long min_ = 0;
    long max_ = 100;
    long value_ = 50;
    long sliderWidth_ = 315;
    QColor sliderColor_;
    long orientation_ = kHorizontal;
    long borderStyle_ = 0;
    double offset_ = 0;
};

} // namespace zolt::desktop
