// The main window's load: the root values, the globals, the preloaded
// neighbours, the folder it opens and the window's placement.

#include "desktop/foundation/Twips.h"
#include "desktop/foundation/controlpack/TrellisTreeView.h"
#include "tests/desktop/mainwindow/MainWindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <cmath>
#include <functional>

namespace zolt::desktop::test {
namespace {

// Uses the fixture unchanged; each test loads the window in its own way.
class MainWindowLoadTest : public MainWindowFixture {};

TEST_F(MainWindowLoadTest, AFirstStartWithNoRootValuesOpensCentredAtTheDefaultSize) {
    // Deleting every stored layout value makes the load fall back to its defaults.
    for (const char* name :
         {"TreeWidth", "lCol", "g_sColOrder", "lLeft", "lTop", "lWidth", "lHeight", "lState"})
        removeSetting(QString(), QLatin1String(name));
    // bRun "0" lets the test see that showing the window sets it back to "1".
    setSetting(QString(), QStringLiteral("bRun"), QStringLiteral("0"));
    frmMain& w = window();
    EXPECT_FALSE(w.IsLoaded());
    w.Show();

    EXPECT_TRUE(w.IsLoaded());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(rootValue(QStringLiteral("bRun")), QStringLiteral("1"));
    EXPECT_EQ(w.windowTitle(), globals().gsAppTitle);
    EXPECT_FALSE(globals().gbLoading);
    // At least 12765 x 7275 twips with the frame the layout counts, as far as
    // the screen's free area allows, centred on it (the size a first window
    // takes on a real screen is in WindowPlacementTest).
    const QRect area = w.screen()->availableGeometry();
    // The client size plus a frame of 6 × 32 px is what the layout counts. 12765 ÷ 15 = 851 and
    // 7275 ÷ 15 = 485 px, each capped at the free area of the screen.
    const QSize frame = w.size() + QSize(6, 32);
    EXPECT_EQ(frame.width(), std::min(851, area.width()));
    EXPECT_EQ(frame.height(), std::min(485, area.height()));
    // Centred in the free area. For example, a 1920 × 1040 area at (0, 0) and an 851 × 485 frame
    // put the window at (534, 277).
    EXPECT_EQ(w.pos(), area.topLeft() +
                           QPoint((area.width() - frame.width()) / 2, (area.height() - frame.height()) / 2));
    EXPECT_EQ(w.windowState(), Qt::WindowNoState);
    // With no stored TreeWidth, the tree's width in the layout is 0.
    EXPECT_EQ(w.layout().tree.width(), 0);
    // Sorted by the date column, newest first.
    EXPECT_EQ(globals().glCallsSortColumn, 5);
    EXPECT_EQ(globals().gsCallsSortOrder, QString());
}

TEST_F(MainWindowLoadTest, TheLoadPreloadsTheDialogsAndTheServiceLinkThenOpensTheRecentCalls) {
    // Form_Load alone preloads the answering dialog, the contact card, the notify dialog and the
    // service link, each once, without Show.
    window().Form_Load();
    EXPECT_EQ(answering_.calls, QStringList{QStringLiteral("Load()")});
    EXPECT_EQ(card_.calls, QStringList{QStringLiteral("Load()")});
    EXPECT_EQ(notify_.calls, QStringList{QStringLiteral("Load()")});
    EXPECT_EQ(link_.calls, QStringList{QStringLiteral("Load()")});
    EXPECT_TRUE(views_.calls.contains(QStringLiteral("LoadLastList(grid)")))
        << qPrintable(views_.calls.join(' '));
    EXPECT_EQ(globals().gsCurrentFolder, QStringLiteral("Last"));
    ASSERT_NE(globals().goLastNode, nullptr);
    EXPECT_TRUE(globals().goLastNode->Selected());
    // Loaded, not shown: the way "-st" starts.
    EXPECT_FALSE(window().isVisible());
}

TEST_F(MainWindowLoadTest, HideLoadsTheWindowWithoutShowingIt) {
    setSetting(QString(), QStringLiteral("bRun"), QStringLiteral("0"));
    // Hide loads the window and sets bRun without showing it, and the tray icon takes the
    // application title as its tooltip.
    window().Hide();
    EXPECT_TRUE(window().IsLoaded());
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(rootValue(QStringLiteral("bRun")), QStringLiteral("1"));
    ASSERT_NE(window().m_frmSysTray(), nullptr);
    EXPECT_EQ(window().m_frmSysTray()->ToolTip(), globals().gsAppTitle);
}

TEST_F(MainWindowLoadTest, TheTreeWidthComesFromTheSettings) {
    struct Case {
        const char* stored;
        int width;
    };
    // -50 gives 300; an empty or non-numeric text gives 0; 1234.5 is cut to 1234, not rounded up;
    // 2700 and 0 stay as stored.
    for (const Case& c : {Case{"-50", 300}, Case{"", 0}, Case{"wide", 0}, Case{"2700", 2700},
                          Case{"1234.5", 1234}, Case{"0", 0}}) {
        window_.reset();
        setSetting(QString(), QStringLiteral("TreeWidth"), QLatin1String(c.stored));
        window().Form_Load();
        EXPECT_EQ(window().layout().tree.width(), c.width) << c.stored;
        // The tree view's pixel width is the layout's twips width converted, so the two cannot
        // drift apart.
        EXPECT_EQ(window().trlTreeView1()->width(), twipsToPixels(c.width)) << c.stored;
    }
}

TEST_F(MainWindowLoadTest, TheStoredSortIsInForceAgainAfterTheLoad) {
    struct Case {
        const char* column;
        const char* order;
        long sortColumn;
        const char* sortOrder;
    };
    // Column "0" or an empty text falls back to column 5. Other columns and the order text are
    // used as stored.
    for (const Case& c : {Case{"0", "", 5, ""}, Case{"", "DESC", 5, "DESC"}, Case{"4", "", 4, ""},
                          Case{"6", "DESC", 6, "DESC"}}) {
        window_.reset();
        setSetting(QString(), QStringLiteral("lCol"), QLatin1String(c.column));
        setSetting(QString(), QStringLiteral("g_sColOrder"), QLatin1String(c.order));
        window().Form_Load();
        EXPECT_EQ(globals().glCallsSortColumn, c.sortColumn) << c.column << "/" << c.order;
        EXPECT_EQ(globals().gsCallsSortOrder, QLatin1String(c.sortOrder)) << c.column << "/" << c.order;
    }
}

// 1500 and 3000 twips ÷ 15 give the position (100, 200). 9090 and 6480 twips give 606 × 432 px,
// and taking away the 6 × 32 px frame leaves a 600 × 400 client.
TEST_F(MainWindowLoadTest, AStoredPlacementComesBackMinimisedAsNormal) {
    setSetting(QString(), QStringLiteral("lLeft"), QStringLiteral("1500"));
    setSetting(QString(), QStringLiteral("lTop"), QStringLiteral("3000"));
    setSetting(QString(), QStringLiteral("lWidth"), QStringLiteral("9090"));
    setSetting(QString(), QStringLiteral("lHeight"), QStringLiteral("6480"));
    struct Case {
        const char* state;
        Qt::WindowStates expected;
    };
    // State "1" (minimised) and an empty state both come back normal. Only "2" comes back
    // maximised.
    for (const Case& c : {Case{"0", Qt::WindowNoState}, Case{"1", Qt::WindowNoState},
                          Case{"2", Qt::WindowMaximized}, Case{"", Qt::WindowNoState}}) {
        window_.reset();
        setSetting(QString(), QStringLiteral("lState"), QLatin1String(c.state));
        window().Form_Load();
        EXPECT_EQ(window().windowState(), c.expected) << c.state;
        // The same normal position and size are expected in every state, the maximised case
        // included.
        EXPECT_EQ(window().pos(), QPoint(100, 200)) << c.state;
        EXPECT_EQ(window().size(), QSize(600, 400)) << c.state;
    }
}

TEST_F(MainWindowLoadTest, SettingsReachTheirGlobalsAndTextsThatAreNoNumberLeaveThemAlone) {
    struct Case {
        const char* subkey;
        const char* name;
        const char* stored;
        std::function<long()> global;
        std::function<void()> before;
        long expected;
    };
    DesktopGlobals& g = globals();
    // In each row, before() first puts the global at a value other than the expected one, so a
    // passing check shows the load wrote it. Note that "pop-up" leaves 7 in place, "2.5" gives 2,
    // and "yes", "on" and "-1" all count as true.
    const Case cases[] = {
        {"Properties\\TabGeneral", "chkMarkAsReadInPlay", "1", [&] { return long(g.gbMarkAsReadInPlay); },
         [&] { g.gbMarkAsReadInPlay = false; }, 1},
        {"Properties\\TabGeneral", "chkMarkAsReadInPlay", "0", [&] { return long(g.gbMarkAsReadInPlay); },
         [&] { g.gbMarkAsReadInPlay = true; }, 0},
        {"Properties\\TabGeneral", "chkMarkAsReadInPlay", "", [&] { return long(g.gbMarkAsReadInPlay); },
         [&] { g.gbMarkAsReadInPlay = true; }, 0},
        {"Properties\\TabGeneral", "chkMarkAsReadInPlay", "yes", [&] { return long(g.gbMarkAsReadInPlay); },
         [&] { g.gbMarkAsReadInPlay = true; }, 1},
        {"Properties\\TabGeneral", "chkMoveNextMessageInPlay", "-1",
         [&] { return long(g.gbMoveNextMessageInPlay); }, [&] { g.gbMoveNextMessageInPlay = false; }, 1},
        {"Properties\\TabGeneral", "ChkRunAsProc", "1", [&] { return long(g.gbServiceMode); },
         [&] { g.gbServiceMode = false; }, 1},
        {"Events\\TabInCommingCall", "cmbCallDisplayStyleIncomming", "1",
         [&] { return g.glDisplayStyleIncoming; }, [&] { g.glDisplayStyleIncoming = 7; }, 1},
        {"Events\\TabInCommingCall", "cmbCallDisplayStyleIncomming", "2.5",
         [&] { return g.glDisplayStyleIncoming; }, [&] { g.glDisplayStyleIncoming = 7; }, 2},
        {"Events\\TabInCommingCall", "cmbCallDisplayStyleIncomming", "",
         [&] { return g.glDisplayStyleIncoming; }, [&] { g.glDisplayStyleIncoming = 7; }, 0},
        {"Events\\TabInCommingCall", "cmbCallDisplayStyleIncomming", "pop-up",
         [&] { return g.glDisplayStyleIncoming; }, [&] { g.glDisplayStyleIncoming = 7; }, 7},
        {"Events\\TabDisconnectCall", "chkOpenApplication_DC", "1",
         [&] { return long(g.gbOpenAppOnDisconnect); }, [&] { g.gbOpenAppOnDisconnect = false; }, 1},
        {"Events\\Advanced", "txtCLosePersonalAfter", "12", [&] { return g.glClosePersonalAfter; },
         [&] { g.glClosePersonalAfter = 0; }, 12},
        {"Properties\\TabGeneral", "bDblClickOnCallOpenCallDetails", "on",
         [&] { return long(g.gbDblClickOnCallOpenCallDetails); },
         [&] { g.gbDblClickOnCallOpenCallDetails = false; }, 1},
        {"Properties\\TabGeneral", "bDblClickOnCallOpenCallDetails", "0",
         [&] { return long(g.gbDblClickOnCallOpenCallDetails); },
         [&] { g.gbDblClickOnCallOpenCallDetails = true; }, 0},
        {"Properties\\TabLineStat", "txtTimeOn", "5:30:00 PM",
         [&] { return long(g.gsTimeOn == QStringLiteral("5:30:00 PM")); }, [&] { g.gsTimeOn.clear(); }, 1},
    };
    for (const Case& c : cases) {
        // A fresh window for each row, so each Form_Load reads that row's stored value.
        window_.reset();
        setSetting(QLatin1String(c.subkey), QLatin1String(c.name), QLatin1String(c.stored));
        c.before();
        window().Form_Load();
        EXPECT_EQ(c.global(), c.expected) << c.name << " = \"" << c.stored << '"';
    }
}

TEST_F(MainWindowLoadTest, TheQuickAnsweringBarShowsTheStoredAnsweringValues) {
    // Copying the default greeting gives the greetings list a second entry named Evening.
    QFile::copy(file(QStringLiteral("Greets/Default.wav")), file(QStringLiteral("Greets/Evening.wav")));
    setSetting(QStringLiteral("Answer\\TabAnsweringMachine"), QStringLiteral("txtNumOfRing"),
               QStringLiteral("7"));
    setSetting(QStringLiteral("Answer\\TabAnsweringMachine"), QStringLiteral("CmbGreetsMessages"),
               QStringLiteral("Evening"));
    setSetting(QStringLiteral("Answer\\TabAnsweringMachine"), QStringLiteral("cmdRecordMessage"),
               QStringLiteral("1"));
    window().Form_Load();
    QComboBox* rings = window().cmbRings();
    ASSERT_NE(rings, nullptr);
    // The rings list always offers 1 through 20, whatever value is stored.
    ASSERT_EQ(rings->count(), 20);
    EXPECT_EQ(rings->itemText(0), QStringLiteral("1"));
    EXPECT_EQ(rings->itemText(19), QStringLiteral("20"));
    EXPECT_EQ(rings->currentText(), QStringLiteral("7"));
    EXPECT_EQ(window().cmbGreets()->currentText(), QStringLiteral("Evening"));
    // Two greetings: the default and the copy made above.
    EXPECT_EQ(window().cmbGreets()->count(), 2);
    EXPECT_TRUE(window().chkGetMessages()->isChecked());
}

// Values the lists lack show no choice, and showing them stores nothing.
TEST_F(MainWindowLoadTest, AGreetingOrRingCountTheListsLackShowsNoChoice) {
    setSetting(QStringLiteral("Answer\\TabAnsweringMachine"), QStringLiteral("CmbGreetsMessages"),
               QStringLiteral("Gone"));
    setSetting(QStringLiteral("Answer\\TabAnsweringMachine"), QStringLiteral("txtNumOfRing"),
               QStringLiteral("25"));
    window().Form_Load();
    // Index -1 means no entry is selected. "Gone" is not a greeting, and 25 is past the 20 ring
    // counts offered.
    EXPECT_EQ(window().cmbGreets()->currentIndex(), -1);
    EXPECT_EQ(window().cmbRings()->currentIndex(), -1);
    EXPECT_EQ(setting(QStringLiteral("Answer\\TabAnsweringMachine"), QStringLiteral("txtNumOfRing")),
              QStringLiteral("25"));
    EXPECT_EQ(setting(QStringLiteral("Answer\\TabAnsweringMachine"), QStringLiteral("CmbGreetsMessages")),
              QStringLiteral("Gone"));
    // No Set call reached the answering dialog, so showing values the lists lack passes nothing
    // on.
    EXPECT_EQ(answering_.calls.filter(QStringLiteral("Set")), QStringList());
}

TEST_F(MainWindowLoadTest, TheQuickAnsweringBarCollapsesWhenSwitchedOff) {
    for (const char* on : {"1", "0"}) {
        window_.reset();
        setSetting(QStringLiteral("Properties\\TabGeneral"), QStringLiteral("chkQuickToolBar"),
                   QLatin1String(on));
        window().Show();
        const MainLayout& l = window().layout();
        // The bar is 495 twips when switched on and collapses to 0 when off. The caption sits the
        // strip height, plus the bar, plus 40 twips below the top.
        const int bar = QLatin1String(on) == QLatin1String("1") ? 495 : 0;
        EXPECT_EQ(l.quickBar.height(), bar) << on;
        EXPECT_EQ(l.caption.top(), l.topStripHeight + bar + 40) << on;
        EXPECT_GT(l.topStripHeight, 0) << on;
    }
}

TEST_F(MainWindowLoadTest, QuickAnsweringBarChoicesAreStoredAndPassedToTheAnsweringDialog) {
    window().Show();
    QComboBox* rings = window().cmbRings();
    rings->setCurrentIndex(rings->findText(QStringLiteral("9")));
    // setCurrentIndex alone does not emit activated, which Qt sends only for a user's choice. It
    // is emitted here so the window stores the choice.
    emit rings->activated(rings->currentIndex());
    EXPECT_EQ(setting(QStringLiteral("Answer\\TabAnsweringMachine"), QStringLiteral("txtNumOfRing")),
              QStringLiteral("9"));
    QTest::mouseClick(window().chkGetMessages(), Qt::LeftButton);
    // The expected value is read from the box after the click, because the starting check state
    // comes from the stored setting.
    const QString record = window().chkGetMessages()->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    EXPECT_EQ(setting(QStringLiteral("Answer\\TabAnsweringMachine"), QStringLiteral("cmdRecordMessage")),
              record);
    // mid(1) skips the Load() from the window's load. Each choice is then passed on once, in the
    // order it was made.
    EXPECT_EQ(answering_.calls.mid(1), (QStringList{QStringLiteral("SetNumOfRing(9)"),
                                                    QStringLiteral("SetRecordMessage(") + record + ')'}));
}

} // namespace
} // namespace zolt::desktop::test
