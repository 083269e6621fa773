/*
 * Checks TrellisToolBar, whose AddButton numbers buttons from 0 in the order added, separators
 * included. Each button has an image index, a kind (plain, check, drop-down or separator), an
 * enabled state and a pressed state. ButtonClick reports a button's number after its state has
 * changed, whether the click comes from the widget, the action or the menu. When the bar is too
 * narrow, HiddenButtons lists the buttons that do not fit. ChevronMenu builds a menu of those
 * buttons that mirrors their states and clicks them when chosen, and ShowChevron pops that menu up
 * only when something is hidden.
 */
#include "desktop/foundation/controlpack/TrellisToolBar.h"

#include <QAction>
#include <QMenu>
#include <QPixmap>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace zolt::desktop {
namespace {

TEST(ToolBarImage, AButtonsPictureChangesWithItsIndex) {
    QPixmap red(8, 8);
    red.fill(Qt::red);
    QPixmap blue(8, 8);
    blue.fill(Qt::blue);
    // The bar's images are 8 by 8: index 0 is red and index 1 is blue.
    TrellisToolBar bar(nullptr, QSize(8, 8), {QIcon(red), QIcon(blue)});
    bar.AddButton(QString(), 0, QStringLiteral("Line"));
    // A separator takes image -1 and still uses up number 1.
    bar.AddButton(QString(), -1, QString(), TrellisToolBar::kSeparator);
    EXPECT_EQ(bar.ButtonImage(0), 0);
    bar.setButtonImage(0, 1);
    EXPECT_EQ(bar.ButtonImage(0), 1);
    // The middle pixel shows the icon now comes from image 1, the blue one.
    EXPECT_EQ(bar.buttonAction(0)->icon().pixmap(8, 8).toImage().pixelColor(4, 4), QColor(Qt::blue));
    // An index without a picture is kept but shows none; separators have none.
    bar.setButtonImage(0, 7);
    EXPECT_EQ(bar.ButtonImage(0), 7);
    EXPECT_TRUE(bar.buttonAction(0)->icon().isNull());
    bar.setButtonImage(1, 0);
    // A separator stays at -1 whatever is set, and number 5, with only two buttons, also reads -1.
    EXPECT_EQ(bar.ButtonImage(1), -1);
    EXPECT_EQ(bar.ButtonImage(5), -1);
}

TEST(ToolBarCheck, ACheckButtonStaysPressedUntilTheNextClick) {
    TrellisToolBar bar;
    // AddButton returns the number the new button gets: 0, then 1.
    EXPECT_EQ(bar.AddButton(QString(), -1, QStringLiteral("Record"), TrellisToolBar::kCheck), 0);
    EXPECT_EQ(bar.AddButton(QString(), -1, QStringLiteral("Answer")), 1);
    bar.show();
    QList<QPair<int, bool>> clicks;
    // The handler records the pressed state at the moment of each click, to show that ButtonClick
    // comes after the toggle.
    QObject::connect(&bar, &TrellisToolBar::ButtonClick, [&](int i) {
        clicks.append({i, bar.ButtonPressed(i)});
    });
    // The widget the bar made for button 0's action is a QToolButton, so the clicks below are real
    // mouse clicks.
    auto* record = qobject_cast<QToolButton*>(bar.widgetForAction(bar.buttonAction(0)));
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(bar.ButtonPressed(0));
    QTest::mouseClick(record, Qt::LeftButton);
    EXPECT_TRUE(bar.ButtonPressed(0));
    // Either flag counts, whichever one the style uses to show the button held down.
    EXPECT_TRUE(record->isDown() || record->isChecked());
    QTest::mouseClick(record, Qt::LeftButton);
    EXPECT_FALSE(bar.ButtonPressed(0));
    // The handler reads the state the click left.
    EXPECT_EQ(clicks, (QList<QPair<int, bool>>{{0, true}, {0, false}}));

    // Setting the state is no click; a plain button never stays pressed.
    bar.setButtonPressed(0, true);
    // Button 1 is plain, so setButtonPressed(true) leaves it released.
    bar.setButtonPressed(1, true);
    EXPECT_TRUE(bar.ButtonPressed(0));
    EXPECT_FALSE(bar.ButtonPressed(1));
    // Triggering the action counts as a click: it adds the third entry to clicks, and button 1
    // still does not stay pressed.
    bar.buttonAction(1)->trigger();
    EXPECT_FALSE(bar.ButtonPressed(1));
    EXPECT_EQ(clicks.size(), 3);
    // A number with no button reads as not pressed.
    EXPECT_FALSE(bar.ButtonPressed(7));
}

// Seven text-only buttons numbered 0 to 6: a drop-down, a caption padded with spaces, a separator
// at 2, button 3 with only its first text and no caption, a check button at 4, a separator at 5
// and a plain button at 6. Every ButtonClick number is collected in clicks_.
class ToolBarChevron : public testing::Test {
protected:
    void SetUp() override {
        bar_.setToolButtonStyle(Qt::ToolButtonTextOnly);
        bar_.AddButton(QString(), -1, QStringLiteral("Line"), TrellisToolBar::kDropDown);
        bar_.AddButton(QString(), -1, QStringLiteral(" Answering "));
        bar_.AddButton(QString(), -1, QString(), TrellisToolBar::kSeparator);
        bar_.AddButton(QStringLiteral("Contacts list"), -1, QString());
        bar_.AddButton(QString(), -1, QStringLiteral("Record"), TrellisToolBar::kCheck);
        bar_.AddButton(QString(), -1, QString(), TrellisToolBar::kSeparator);
        bar_.AddButton(QString(), -1, QStringLiteral("Journal"));
        QObject::connect(&bar_, &TrellisToolBar::ButtonClick, [this](int i) { clicks_.append(i); });
    }
    void showAt(int width) {
        bar_.show();
        // The bar is resized after it is shown, with the size hint's height and the given width,
        // so the layout decides which buttons overflow.
        bar_.resize(width, bar_.sizeHint().height());
    }
    QStringList menuTexts() {
        QStringList texts;
        // Each call rebuilds the menu through ChevronMenu and keeps it in menu_ for menuItem;
        // separators are written as "-".
        menu_ = bar_.ChevronMenu();
        for (const QAction* a : menu_->actions())
            texts.append(a->isSeparator() ? QStringLiteral("-") : a->text());
        return texts;
    }
    // Items of the menu as last made.
    QAction* menuItem(const QString& text) {
        for (QAction* a : menu_->actions()) {
            if (a->text() == text)
                return a;
        }
        return nullptr;
    }

    TrellisToolBar bar_;
    QMenu* menu_ = nullptr;
    QList<int> clicks_;
};

TEST_F(ToolBarChevron, AWideToolBarHidesNothing) {
    // Fifty pixels more than the size hint leaves room for every button.
    showAt(bar_.sizeHint().width() + 50);
    EXPECT_TRUE(bar_.HiddenButtons().isEmpty());
    EXPECT_FALSE(bar_.HasHiddenButtons());
    EXPECT_TRUE(menuTexts().isEmpty());
}

TEST_F(ToolBarChevron, ANarrowToolBarOffersTheButtonsThatDoNotFit) {
    // Room for the first button or two, not for the rest.
    const int lineWidth = bar_.widgetForAction(bar_.buttonAction(0))->sizeHint().width();
    // Twice the first button's width leaves room for button 0, and perhaps button 1, but not the
    // rest.
    showAt(lineWidth * 2);
    const QList<int> hidden = bar_.HiddenButtons();
    ASSERT_TRUE(bar_.HasHiddenButtons());
    EXPECT_FALSE(hidden.contains(0));
    EXPECT_TRUE(hidden.contains(3));
    EXPECT_TRUE(hidden.contains(4));
    EXPECT_TRUE(hidden.contains(6));
    // Separators never count as hidden, not even separator 5, which lies between the hidden
    // buttons 4 and 6.
    EXPECT_FALSE(hidden.contains(2));
    EXPECT_FALSE(hidden.contains(5));

    // Captions without their padding, the tooltip where there is none, and a
    // separator between the groups.
    const QStringList texts = menuTexts();
    // The comparison starts at "Contacts list" because whether button 1 still fits depends on the
    // style. Separator 5 appears as "-" between Record and Journal.
    EXPECT_EQ(texts.mid(texts.indexOf(QStringLiteral("Contacts list"))),
              (QStringList{QStringLiteral("Contacts list"), QStringLiteral("Record"), QStringLiteral("-"),
                           QStringLiteral("Journal")}));

    // The items are triggered in reverse order, and each click carries its button's number: 6,
    // then 3.
    menuItem(QStringLiteral("Journal"))->trigger();
    menuItem(QStringLiteral("Contacts list"))->trigger();
    EXPECT_EQ(clicks_, (QList<int>{6, 3}));
}

TEST_F(ToolBarChevron, TheMenuFollowsTheButtonsStates) {
    showAt(bar_.widgetForAction(bar_.buttonAction(0))->sizeHint().width() * 2);
    // The states are changed before the menu is built, so its items must pick them up.
    bar_.setButtonEnabled(6, false);
    bar_.setButtonPressed(4, true);
    menu_ = bar_.ChevronMenu();
    QAction* record = menuItem(QStringLiteral("Record"));
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->isCheckable());
    EXPECT_TRUE(record->isChecked());
    EXPECT_FALSE(menuItem(QStringLiteral("Journal"))->isEnabled());
    // Choosing the check item releases the button and clicks it.
    record->trigger();
    // The check item releases button 4, and button 4's click is the only one recorded.
    EXPECT_FALSE(bar_.ButtonPressed(4));
    EXPECT_EQ(clicks_, QList<int>{4});

    // The menu taken before ShowChevron is the one that pops up, as isVisible on it shows.
    QMenu* menu = bar_.ChevronMenu();
    bar_.ShowChevron(bar_.mapToGlobal(QPoint(0, bar_.height())));
    EXPECT_TRUE(menu->isVisible());
    // Hidden so the popup does not outlive the test.
    menu->hide();
}

TEST_F(ToolBarChevron, NothingShowsWhenEverythingFits) {
    showAt(bar_.sizeHint().width() + 50);
    bar_.ShowChevron(bar_.mapToGlobal(QPoint(0, bar_.height())));
    // With nothing hidden, ShowChevron leaves the menu closed.
    EXPECT_FALSE(bar_.ChevronMenu()->isVisible());
}

} // namespace
} // namespace zolt::desktop
