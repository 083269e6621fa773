/*
 * Checks cTextBoxXP, an object bound to a QLineEdit through setTextBox that gives the box a cue
 * banner and a balloon tip. The banner reaches the box's placeholder only when it is set while
 * that box is bound. Each ShowBalloonTip builds the balloon from the title, text and icon as they
 * stand at that moment. The balloon is placed under the box's reading start, closed by typing, and
 * gone (balloon() null) after HideBalloonTip. With no box bound, or with the bound box destroyed,
 * no balloon ever appears.
 */
#include "desktop/foundation/cTextBoxXP.h"
#include "desktop/foundation/mdlFunctions.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace zolt::desktop {
namespace {

// Binding after the banner is set does not carry it over. The first box stays empty until
// setCueBanner runs again, and the second box, bound later, stays empty too, while CueBanner still
// keeps the text.
TEST(TextBoxXP, ACueBannerReachesOnlyTheBoxBoundWhenItIsWritten) {
    QLineEdit first;
    QLineEdit second;
    cTextBoxXP hint;
    hint.setCueBanner(QStringLiteral("Digits only"));
    hint.setTextBox(&first);
    EXPECT_TRUE(first.placeholderText().isEmpty());
    hint.setCueBanner(QStringLiteral("Digits only"));
    EXPECT_EQ(first.placeholderText(), QStringLiteral("Digits only"));
    hint.setTextBox(&second);
    EXPECT_TRUE(second.placeholderText().isEmpty());
    EXPECT_EQ(hint.CueBanner(), QStringLiteral("Digits only"));
}

TEST(TextBoxXP, ShowTextBalloonShowsTitleTextAndInformationIcon) {
    QLineEdit box;
    // The box is shown so the balloon can become visible.
    box.show();
    cTextBoxXP hint;
    hint.setTextBox(&box);
    // ShowTextBalloon also sets the object's own icon property to kIconInfo, as the BalloonTipIcon
    // check below shows.
    mdlFunctions::ShowTextBalloon(hint, QStringLiteral("Invalid Entry"),
                                  QStringLiteral("Only the digits 0 to 9."));
    BalloonTip* tip = hint.balloon();
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->title(), QStringLiteral("Invalid Entry"));
    EXPECT_EQ(tip->text(), QStringLiteral("Only the digits 0 to 9."));
    EXPECT_EQ(tip->icon(), cTextBoxXP::kIconInfo);
    EXPECT_EQ(hint.BalloonTipIcon(), cTextBoxXP::kIconInfo);

    // Texts as they are at the moment of the call.
    hint.setBalloonTipText(QStringLiteral("Second"));
    // The balloon already up keeps its old text; only the next ShowBalloonTip shows "Second".
    EXPECT_EQ(tip->text(), QStringLiteral("Only the digits 0 to 9."));
    hint.ShowBalloonTip();
    ASSERT_NE(hint.balloon(), nullptr);
    EXPECT_EQ(hint.balloon()->text(), QStringLiteral("Second"));

    // After HideBalloonTip, balloon() is null.
    hint.HideBalloonTip();
    EXPECT_EQ(hint.balloon(), nullptr);
}

TEST(TextBoxXP, TypingIntoTheBoxClosesItsBalloon) {
    QLineEdit box;
    box.show();
    cTextBoxXP hint;
    hint.setTextBox(&box);
    hint.setBalloonTipTitle(QStringLiteral("Title"));
    hint.ShowBalloonTip();
    ASSERT_NE(hint.balloon(), nullptr);
    // A single typed key is enough to close the balloon.
    QTest::keyClicks(&box, QStringLiteral("7"));
    EXPECT_EQ(hint.balloon(), nullptr);
}

TEST(TextBoxXP, TheBalloonHangsUnderTheBoxsReadingStart) {
    // Both directions are run, so the offset is measured from the left edge in one and from the
    // right edge in the other.
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::LeftToRight ? "left to right" : "right to left");
        QLineEdit box;
        box.setLayoutDirection(direction);
        box.resize(360, box.sizeHint().height());
        box.show();
        cTextBoxXP hint;
        hint.setTextBox(&box);
        hint.setBalloonTipText(QStringLiteral("Only digits, * and # are allowed."));
        hint.ShowBalloonTip();
        BalloonTip* tip = hint.balloon();
        ASSERT_NE(tip, nullptr);
        // The strip just below the box in screen coordinates, as wide as the box and as tall as
        // the tip; the tip must lie inside it.
        const QRect under(box.mapToGlobal(QPoint(0, box.height())), QSize(box.width(), tip->height()));
        EXPECT_TRUE(under.contains(tip->geometry())) << tip->x() << " " << under.x();
        // Distance from the reading-start edge: left edges for left to right, right edges for
        // right to left. Both must come to 16 pixels.
        const int fromStart = direction == Qt::LeftToRight ? tip->geometry().left() - under.left()
                                                           : under.right() - tip->geometry().right();
        EXPECT_EQ(fromStart, 16);
        // A short text stays on one line.
        EXPECT_LT(tip->height(), 4 * box.fontMetrics().height());
    }
}

// Show and hide with no box bound do nothing. The block below then binds a box that is destroyed
// at its closing brace, and the later calls must still show no balloon.
TEST(TextBoxXP, UnboundObjectShowsNothing) {
    cTextBoxXP hint;
    hint.setBalloonTipText(QStringLiteral("x"));
    hint.ShowBalloonTip();
    hint.HideBalloonTip();
    EXPECT_EQ(hint.balloon(), nullptr);
    {
        QLineEdit gone;
        hint.setTextBox(&gone);
    }
    hint.ShowBalloonTip();
    hint.setCueBanner(QStringLiteral("still fine"));
    EXPECT_EQ(hint.balloon(), nullptr);
}

} // namespace
} // namespace zolt::desktop
