/*
 * Checks cSlider's thumb arithmetic, value rules, mouse handling, stored settings and disabled
 * look. Most tests size it to 289 by 21 pixels, so the track is 4335 twips at 15 twips per pixel
 * and the default 315-twip thumb can travel 4020 twips. cSlider::moveThumb is tested with numbers
 * alone. The widget tests drive clicks, presses and sent move events, then read back the value,
 * thumbOffset and the thumb child's geometry. Events gathers the slider's signals into one ordered
 * log, so a test can check both the count of Changed and the order of notifications.
 */
#include "desktop/foundation/cSlider.h"

#include <QApplication>
#include <QFrame>
#include <QImage>
#include <QMouseEvent>
#include <QPalette>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

using zolt::desktop::cSlider;

namespace {

// 289 pixels are 4335 twips, the length of the worked example; the thumb is 315 twips.
constexpr int kLengthPixels = 289;
constexpr int kThicknessPixels = 21;

// The lambdas capture this by reference, so it has to stay alive while the slider can still emit.
struct Events {
    QStringList log;
    int changed = 0;
};

void record(cSlider& slider, Events& events) {
    QObject::connect(&slider, &cSlider::Changed, [&events] {
        ++events.changed;
        events.log.append(QStringLiteral("Changed"));
    });
    QObject::connect(&slider, &cSlider::LineMouseUp, [&events](int button, int, float x, float) {
        events.log.append(QStringLiteral("LineMouseUp %1 %2").arg(button).arg(x));
    });
    QObject::connect(&slider, &cSlider::MouseDown, [&events](int button, int, float, float) {
        events.log.append(QStringLiteral("MouseDown %1").arg(button));
    });
    QObject::connect(&slider, &cSlider::MouseUp, [&events](int button, int, float, float) {
        events.log.append(QStringLiteral("MouseUp %1").arg(button));
    });
}

// The slider at the worked example's size on screen, its events recorded.
void showRecorded(cSlider& slider, Events& events) {
    slider.resize(kLengthPixels, kThicknessPixels);
    slider.show();
    record(slider, events);
}

// The move carries the held buttons but no changing button. sendEvent delivers it at once, so the
// slider has reacted before the next line checks it.
void sendMove(QWidget* target, const QPointF& at, Qt::MouseButtons buttons) {
    QMouseEvent move(QEvent::MouseMove, at, target->mapToGlobal(at), Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
}

struct WorkedCase {
    const char* name;
    double x;
    double offset;
    long value;
};

class SliderWorkedExample : public testing::TestWithParam<WorkedCase> {};

TEST_P(SliderWorkedExample, ClickOnTheTrackMovesTheThumbAndValue) {
    const WorkedCase& c = GetParam();
    const double S = 315;
    const cSlider::ThumbMove move = cSlider::moveThumb(c.x - S / 2, 4335, S, 0, 100);
    EXPECT_DOUBLE_EQ(move.offset, c.offset);
    ASSERT_TRUE(move.positionValue.has_value());
    EXPECT_EQ(*move.positionValue, c.value);
}

INSTANTIATE_TEST_SUITE_P(Cases, SliderWorkedExample,
                         testing::Values(WorkedCase{"x1000", 1000, 840, 21},
                                         WorkedCase{"x2167", 2167, 2010, 50}, WorkedCase{"x10", 10, 0, 0},
                                         WorkedCase{"x4300", 4300, 4020, 100}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// With Min equal to Max there is no span to divide, so the offset still follows the position but
// no value comes back.
TEST(SliderMath, EqualMinAndMaxMoveTheThumbButGiveNoValue) {
    const cSlider::ThumbMove move = cSlider::moveThumb(900, 4335, 315, 7, 7);
    EXPECT_DOUBLE_EQ(move.offset, 900);
    EXPECT_FALSE(move.positionValue.has_value());
}

struct RuleCase {
    const char* name;
    std::function<void(cSlider&)> act;
    long min;
    long max;
    long value;
    int changed;
};

class SliderValueRules : public testing::TestWithParam<RuleCase> {};

// Each case starts from the defaults of 0, 100 and 50, then checks the range, the value and the
// count of Changed signals. setValue raises Changed even when it clamps or repeats a value. A
// rejected setMin or setMax, or one that moves the value, raises none.
TEST_P(SliderValueRules, FollowTheRules) {
    const RuleCase& c = GetParam();
    cSlider slider;
    slider.resize(kLengthPixels, kThicknessPixels);
    Events events;
    record(slider, events);
    c.act(slider);
    EXPECT_EQ(slider.Min(), c.min);
    EXPECT_EQ(slider.Max(), c.max);
    EXPECT_EQ(slider.value(), c.value);
    EXPECT_EQ(events.changed, c.changed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SliderValueRules,
    testing::Values(RuleCase{"ValueAboveMaxIsClamped", [](cSlider& s) { s.setValue(150); }, 0, 100, 100, 1},
                    RuleCase{"ValueBelowMinIsClamped", [](cSlider& s) { s.setValue(-5); }, 0, 100, 0, 1},
                    RuleCase{"SameValueRaisesChangedAgain",
                             [](cSlider& s) {
                                 s.setValue(50);
                                 s.setValue(50);
                             },
                             0, 100, 50, 2},
                    RuleCase{"MinAboveMaxIsIgnored", [](cSlider& s) { s.setMin(200); }, 0, 100, 50, 0},
                    RuleCase{"MaxNotAboveMinIsIgnored", [](cSlider& s) { s.setMax(0); }, 0, 100, 50, 0},
                    RuleCase{"MinEqualToMaxIsAccepted", [](cSlider& s) { s.setMin(100); }, 100, 100, 100, 0},
                    RuleCase{"LowerMaxPullsValueDownQuietly", [](cSlider& s) { s.setMax(30); }, 0, 30, 30, 0},
                    RuleCase{"HigherMinPushesValueUpQuietly", [](cSlider& s) { s.setMin(70); }, 70, 100, 70,
                             0}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// 4335 twips is the whole control, so it is refused and the thumb stays 315. 600 is accepted and
// is drawn 40 pixels wide at 15 twips each.
TEST(Slider, ThumbLengthMustBeShorterThanTheControl) {
    cSlider slider;
    slider.resize(kLengthPixels, kThicknessPixels);
    slider.setSliderWidth(4335);
    EXPECT_EQ(slider.SliderWidth(), 315);
    slider.setSliderWidth(600);
    EXPECT_EQ(slider.SliderWidth(), 600);
    EXPECT_EQ(slider.thumb()->width(), 40);
}

TEST(Slider, ZeroOfMinusFiveToFiveSitsInTheMiddle) {
    cSlider slider;
    slider.resize(kLengthPixels, kThicknessPixels);
    slider.setMin(-5);
    slider.setMax(5);
    slider.setValue(0);
    // 0 is halfway through -5 to 5, so the thumb sits halfway along the 4020-twip travel: 2010.
    EXPECT_DOUBLE_EQ(slider.thumbOffset(), (4335.0 - 315.0) / 2);
}

TEST(Slider, VerticalSliderHasMaxAtTheTop) {
    cSlider slider;
    slider.resize(kThicknessPixels, kLengthPixels);
    slider.setOrientation(cSlider::kVertical);
    slider.setValue(100);
    EXPECT_DOUBLE_EQ(slider.thumbOffset(), 0);
    EXPECT_EQ(slider.value(), 100);
    EXPECT_EQ(slider.thumb()->y(), 0);
    slider.setValue(0);
    // The step is single precision, so the far end is only nearly exact.
    EXPECT_NEAR(slider.thumbOffset(), 4335.0 - 315.0, 0.01);
}

TEST(Slider, ClickOnTheTrackJumpsThereThenReportsTheClick) {
    cSlider slider;
    Events events;
    showRecorded(slider, events);
    // 67 pixels are 1005 twips: raw 847.5 rounds to 848, the thumb lands on 840.
    QTest::mouseClick(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(67, 10));
    EXPECT_EQ(slider.value(), 21);
    EXPECT_DOUBLE_EQ(slider.thumbOffset(), 840);
    EXPECT_EQ(slider.thumb()->x(), 56);
    // Changed comes before LineMouseUp, so a LineMouseUp handler already sees the new value. The x
    // it carries is the 1005-twip click point, not the thumb's place.
    EXPECT_EQ(events.log, (QStringList{QStringLiteral("Changed"), QStringLiteral("LineMouseUp 1 1005")}));
}

// setMin(100) collapses the range and pulls the value up to 100 before the recorder is connected.
// So the one Changed counted comes from the click, which keeps the value.
TEST(Slider, EqualMinAndMaxKeepTheValueOnAClick) {
    cSlider slider;
    slider.resize(kLengthPixels, kThicknessPixels);
    slider.show();
    slider.setMin(100);
    Events events;
    record(slider, events);
    QTest::mouseClick(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
    EXPECT_EQ(slider.value(), 100);
    EXPECT_EQ(events.changed, 1);
}

TEST(Slider, LeftDragMovesTheThumbAndStopsAtTheEnds) {
    cSlider slider;
    Events events;
    showRecorded(slider, events);
    QWidget* thumb = slider.thumb();
    QTest::mousePress(thumb, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    // 2010 - 600 - 157.5 rounds to 1253, which steps down to 1245: 1245 / 40.2 is 31.
    sendMove(thumb, QPointF(-40, 10), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(slider.thumbOffset(), 1245);
    EXPECT_EQ(slider.value(), 31);
    // 500 pixels right of the thumb overshoots the 4020-twip travel, and -1000 falls short of 0,
    // so both stop at an end. Each of the three moves raises one Changed.
    sendMove(thumb, QPointF(500, 10), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(slider.thumbOffset(), 4020);
    EXPECT_EQ(slider.value(), 100);
    sendMove(thumb, QPointF(-1000, 10), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(slider.thumbOffset(), 0);
    EXPECT_EQ(slider.value(), 0);
    QTest::mouseRelease(thumb, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(events.log.first(), QStringLiteral("MouseDown 1"));
    EXPECT_EQ(events.log.last(), QStringLiteral("MouseUp 1"));
    EXPECT_EQ(events.changed, 3);
}

// Only a drag with the left button alone moves the thumb. With the right button or both held, the
// value stays at its default 50 and no Changed fires.
TEST(Slider, DragWithTheRightOrBothButtonsMovesNothing) {
    cSlider slider;
    Events events;
    showRecorded(slider, events);
    QWidget* thumb = slider.thumb();
    sendMove(thumb, QPointF(-40, 10), Qt::RightButton);
    sendMove(thumb, QPointF(-40, 10), Qt::LeftButton | Qt::RightButton);
    EXPECT_EQ(slider.value(), 50);
    EXPECT_EQ(events.changed, 0);
}

TEST(Slider, StoredSettingsLeaveDefaultsOutAndComeBack) {
    cSlider first;
    first.resize(kLengthPixels, kThicknessPixels);
    // Defaults are left out, so a fresh slider stores an empty map. After the four changes exactly
    // those four keys appear, in QVariantMap's sorted key order.
    EXPECT_TRUE(first.WriteProperties().isEmpty());
    first.setMin(-5);
    first.setMax(5);
    first.setValue(2);
    first.setBorderStyle(10);
    const QVariantMap stored = first.WriteProperties();
    EXPECT_EQ(stored.keys(), (QStringList{QStringLiteral("BorderStyle"), QStringLiteral("Max"),
                                          QStringLiteral("Min"), QStringLiteral("Value")}));

    cSlider second;
    second.resize(kLengthPixels, kThicknessPixels);
    second.ReadProperties(stored);
    EXPECT_EQ(second.Min(), -5);
    EXPECT_EQ(second.Max(), 5);
    EXPECT_EQ(second.value(), 2);
    EXPECT_EQ(second.BorderStyle(), 10);
    // Equal offsets show that reading the range and value back places the thumb where the original
    // had it.
    EXPECT_DOUBLE_EQ(second.thumbOffset(), first.thumbOffset());
}

} // namespace

// A switched-off slider must look it on light and dark themes: its thumb
// fades towards the background and its groove dims.
TEST(Slider, SwitchedOffLooksSwitchedOffOnLightAndDark) {
    // Each background takes its Button, Shadow and Light colours from the matching side of
    // lightness 128, so the same check runs on a light and a dark theme.
    for (const QColor background : {QColor(240, 240, 240), QColor(45, 45, 45)}) {
        QWidget host;
        QPalette pal = host.palette();
        pal.setColor(QPalette::Window, background);
        pal.setColor(QPalette::Button,
                     background.lightness() > 128 ? QColor(225, 225, 225) : QColor(80, 80, 80));
        pal.setColor(QPalette::Shadow, background.lightness() > 128 ? Qt::black : QColor(10, 10, 10));
        pal.setColor(QPalette::Light, background.lightness() > 128 ? Qt::white : QColor(120, 120, 120));
        host.setPalette(pal);
        cSlider slider(&host);
        slider.setSliderColor(QColor(30, 90, 200));
        slider.resize(kLengthPixels, kThicknessPixels);
        host.show();
        const QPoint thumb = slider.thumb()->geometry().center();
        // 10 pixels from the right end at mid height lies on the groove, clear of the thumb, which
        // at the default value sits in the middle.
        const QPoint groove(slider.width() - 10, (slider.height() - 1) / 2);

        const QImage on = slider.grab().toImage();
        slider.setEnabled(false);
        const QImage off = slider.grab().toImage();

        // Distance is the sum of the red, green and blue differences. The disabled pixel must be
        // strictly closer to the background than the enabled one.
        const auto distance = [](QColor a, QColor b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                   std::abs(a.blue() - b.blue());
        };
        EXPECT_LT(distance(off.pixelColor(thumb), background), distance(on.pixelColor(thumb), background))
            << "thumb on " << background.name().toStdString();
        EXPECT_LT(distance(off.pixelColor(groove), background), distance(on.pixelColor(groove), background))
            << "groove on " << background.name().toStdString();
    }
}
