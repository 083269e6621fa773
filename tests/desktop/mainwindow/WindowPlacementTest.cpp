// The main window on real screen sizes: a laptop's 1366 x 768 and, to its
// right, a 1600 x 1000 monitor (two-screens.json, given to the offscreen
// platform by CMake).

#include "desktop/calls/CallViewsImpl.h"
#include "desktop/foundation/controlpack/TrellisGrid.h"
#include "desktop/foundation/controlpack/TrellisStatusBar.h"
#include "tests/desktop/mainwindow/MainWindowFixture.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>

namespace zolt::desktop::test {
namespace {

// The frame the layout counts around the client area, in pixels.
const QSize kDecoration(6, 32);

class WindowPlacementTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        ASSERT_EQ(QGuiApplication::screens().size(), 2) << "run with two-screens.json";
        laptop_ = QGuiApplication::screens()[0]->availableGeometry();
        monitor_ = QGuiApplication::screens()[1]->availableGeometry();
        ASSERT_EQ(laptop_, QRect(0, 0, 1366, 768));
        ASSERT_EQ(monitor_, QRect(1366, 0, 1600, 1000));
        // The real calls list, columns and all.
        scopes_.push_back(std::make_shared<ScopedNeighbour<CallViews>>(callViews_));
    }
    void storePlacement(int left, int top, int width, int height, int state = 0) {
        setSetting(QString(), QStringLiteral("lLeft"), QString::number(left));
        setSetting(QString(), QStringLiteral("lTop"), QString::number(top));
        setSetting(QString(), QStringLiteral("lWidth"), QString::number(width));
        setSetting(QString(), QStringLiteral("lHeight"), QString::number(height));
        setSetting(QString(), QStringLiteral("lState"), QString::number(state));
    }
    QRect frame() { return QRect(window().pos(), window().size() + kDecoration); }

    CallViewsImpl callViews_;
    QRect laptop_;
    QRect monitor_;
};

TEST_F(WindowPlacementTest, AFirstWindowShowsEveryColumnOfTheCallsListOnALaptopScreen) {
    for (const char* name : {"lLeft", "lTop", "lWidth", "lHeight", "lState"})
        removeSetting(QString(), QLatin1String(name));
    window().Show();
    ASSERT_EQ(window().screen()->availableGeometry(), laptop_);

    // Inside the screen, centred, never smaller than 12765 x 7275 twips.
    EXPECT_TRUE(laptop_.contains(frame())) << frame().width() << "x" << frame().height();
    EXPECT_EQ(frame().center().x() / 2, laptop_.center().x() / 2);
    EXPECT_EQ(frame().center().y() / 2, laptop_.center().y() / 2);
    EXPECT_GE(window().width(), 845);
    EXPECT_GE(window().height(), 453);

    // Every column whole, and no scroll bar along the list.
    QTableView* view = window().trlGrid1()->table();
    const QHeaderView* header = view->horizontalHeader();
    EXPECT_FALSE(view->horizontalScrollBar()->isVisible());
    EXPECT_LE(header->length(), view->viewport()->width());
    int last = -1;
    for (int i = 0; i < header->count(); ++i) {
        if (!header->isSectionHidden(i))
            last = i;
    }
    ASSERT_GE(last, 0);
    EXPECT_GE(header->sectionSize(last), header->sectionSizeHint(last))
        << "the response column's caption fits";
}

TEST_F(WindowPlacementTest, AStoredSizeLargerThanItsScreenIsShrunkToTheScreen) {
    struct Case {
        const char* name;
        QPoint at;    // pixels
        QSize stored; // pixels of the frame
        QRect expected;
    };
    const Case cases[] = {
        // Saved at a 1.5 scale factor: 1800 x 1140 on the 1600 x 1000 monitor.
        {"larger both ways on the monitor", {1366 + 40, 30}, {1800, 1140}, {1366, 0, 1600, 1000}},
        {"too wide for the laptop", {100, 50}, {1500, 600}, {0, 50, 1366, 600}},
        {"too high for the laptop", {200, 300}, {900, 900}, {200, 0, 900, 768}},
        {"fits and stays as stored", {1366 + 100, 100}, {1000, 700}, {1366 + 100, 100, 1000, 700}},
        {"corner on no screen", {-400, -300}, {800, 500}, {0, 0, 800, 500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window_.reset();
        storePlacement(c.at.x() * 15, c.at.y() * 15, c.stored.width() * 15, c.stored.height() * 15);
        window().Show();
        EXPECT_EQ(frame(), c.expected);
    }
}

TEST_F(WindowPlacementTest, AMaximisedWindowKeepsAFittedNormalSize) {
    storePlacement(0, 0, 1800 * 15, 1140 * 15, 2);
    window().Show();
    EXPECT_TRUE(window().windowState().testFlag(Qt::WindowMaximized));
    window().showNormal();
    EXPECT_TRUE(laptop_.contains(frame()));
}

// Stored as wide as a long status text once made it (2,340 pixels, its middle
// on the laptop), it opens within the laptop's screen, and the texts of the
// status line keep it there.
TEST_F(WindowPlacementTest, AWindowStoredWiderThanTheScreenOpensWithinItAndLongTextsKeepItThere) {
    storePlacement(-500 * 15, 40 * 15, 2340 * 15, 600 * 15);
    window().Show();
    ASSERT_EQ(window().screen()->availableGeometry(), laptop_);
    EXPECT_TRUE(laptop_.contains(frame())) << frame().x() << "," << frame().width();
    const QRect opened = frame();
    QString note;
    while (note.size() < 300)
        note += QStringLiteral("the registrar refused the account or its password ");
    const auto settled = [] {
        for (int pass = 0; pass < 3; ++pass)
            QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    };
    window().trlStatusBar1()->setPanelText(6, QStringLiteral("Line Open - ") + note);
    settled();
    EXPECT_EQ(frame(), opened);
    window().trlStatusBar1()->showMessage(note, 60000);
    settled();
    EXPECT_EQ(frame(), opened);
    EXPECT_TRUE(laptop_.contains(frame()));
}

} // namespace
} // namespace zolt::desktop::test
