// The numbered toolbars, the menus, the status panels, the layout of the
// window's areas and the splitter, as other windows and the owner use them.

#include "common/Clock.h"
#include "desktop/foundation/Twips.h"
#include "desktop/foundation/controlpack/TrellisGrid.h"
#include "desktop/foundation/controlpack/TrellisPopupMenu.h"
#include "desktop/foundation/controlpack/TrellisReBar.h"
#include "desktop/foundation/controlpack/TrellisStatusBar.h"
#include "desktop/foundation/controlpack/TrellisToolBar.h"
#include "desktop/foundation/controlpack/TrellisTreeView.h"
#include "desktop/foundation/mdlHelp.h"
#include "tests/desktop/mainwindow/MainWindowFixture.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace zolt::desktop::test {
namespace {

class MainWindowBarsTest : public MainWindowFixture {};

TEST_F(MainWindowBarsTest, ControlsAnswerOnlyWhileTheWindowIsLoaded) {
    // Before Form_Load the control accessors return null.
    EXPECT_EQ(window().trlGrid1(), nullptr);
    EXPECT_EQ(window().cToolbar1(), nullptr);
    EXPECT_EQ(window().trlStatusBar1(), nullptr);
    // The window registers itself as the MainWindow neighbour.
    EXPECT_EQ(&neighbour<MainWindow>(), static_cast<MainWindow*>(&window()));
    window().Form_Load();
    for (const char* name :
         {"trlGrid1",      "trlTreeView1",      "trlStatusBar1",   "trlProgressBar1", "cToolbar1",
          "tlbrCallsList", "tlbrCmbPlayerGRTN", "tlbrPlayButtons", "tbrMenu",         "cReBar1",
          "cReBar2",       "cmbRings",          "cmbGreets",       "chkGetMessages",  "picDefaultAnswering",
          "PicPlace",      "lblTopPathMSG",     "PicPlayer",       "cSlider1",        "picNoItems",
          "lblNoItems"})
        EXPECT_NE(window().findChild<QWidget*>(QLatin1String(name)), nullptr) << name;
    // The accessors hand back the same objects that a search by object name finds.
    EXPECT_EQ(window().findChild<QWidget*>(QStringLiteral("trlGrid1")), window().trlGrid1());
    EXPECT_EQ(window().findChild<QObject*>(QStringLiteral("m_cMenu")), window().m_cMenu());
    EXPECT_NE(window().Tapi1(), nullptr);
    EXPECT_NE(window().Wave1(), nullptr);
    // After loading, only the status timer runs; the blink and slider timers stay idle until
    // something starts them.
    EXPECT_TRUE(window().tmrStatus->isActive());
    EXPECT_FALSE(window().tmrBlink->isActive());
    EXPECT_FALSE(window().tmSlider->isActive());
}

TEST_F(MainWindowBarsTest, TheCallsListToolbarKeepsItsCommandNumbers) {
    window().Form_Load();
    TrellisToolBar* bar = window().tlbrCallsList;
    // Thirteen slots: nine commands and four separators, at 2, 6, 9 and 11.
    ASSERT_EQ(bar->ButtonCount(), 13);
    struct Case {
        int button;
        long tip; // 0: a separator
    };
    for (const Case& c :
         {Case{0, 36}, Case{1, 37}, Case{2, 0}, Case{3, 650}, Case{4, 23}, Case{5, 24}, Case{6, 0},
          Case{7, 41}, Case{8, 40}, Case{9, 0}, Case{10, 42}, Case{11, 0}, Case{12, 363}}) {
        QAction* action = bar->buttonAction(c.button);
        EXPECT_EQ(action->isSeparator(), c.tip == 0) << c.button;
        if (c.tip) {
            // Each command's tooltip is the text-table entry with that number.
            EXPECT_EQ(action->toolTip(), gsTextTable(c.tip)) << c.button;
        }
    }
}

TEST_F(MainWindowBarsTest, TheMainToolbarCarriesItsCaptionsInButtonOrder) {
    window().Form_Load();
    TrellisToolBar* bar = window().cToolbar1();
    ASSERT_EQ(bar->ButtonCount(), 9);
    // The second button's caption is padded with a space on each side.
    const QStringList captions{gsTextTable(101), QStringLiteral(" ") + gsTextTable(103) + QStringLiteral(" "),
                               gsTextTable(104), gsTextTable(105),
                               gsTextTable(106), gsTextTable(107),
                               gsTextTable(110), gsTextTable(108),
                               gsTextTable(109)};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(bar->ButtonCaption(i), captions.at(i)) << i;
    // Only the line button, index 0, carries a drop-down menu.
    EXPECT_NE(bar->DropDownMenu(0), nullptr);
    EXPECT_EQ(bar->DropDownMenu(1), nullptr);
}

TEST_F(MainWindowBarsTest, TheMainToolbarsButtonsOpenTheirDialogs) {
    window().Form_Load();
    TrellisToolBar* bar = window().cToolbar1();
    // Buttons 1, 2, 3, 4 and 7 each open one dialog on the answering or notify side.
    for (int button : {1, 2, 3, 4, 7})
        bar->buttonAction(button)->trigger();
    // The first recorded call is left out of both comparisons.
    EXPECT_EQ(answering_.calls.mid(1),
              (QStringList{QStringLiteral("ShowAnsweringMode()"), QStringLiteral("ShowProperties(1)")}));
    EXPECT_EQ(notify_.calls.mid(1),
              (QStringList{QStringLiteral("ShowEvents()"), QStringLiteral("ShowForward()"),
                           QStringLiteral("ShowAccess(1)")}));

    // The line button closes an open line and opens a closed one; on the
    // schedule it opens the schedule page.
    link_.calls.clear();
    globals().gnLineState = 0;
    bar->buttonAction(0)->trigger();
    globals().gnLineState = 1;
    bar->buttonAction(0)->trigger();
    globals().gbAutoMode = true;
    bar->buttonAction(0)->trigger();
    // Three triggers give only two line calls: in automatic mode the button goes to the answering
    // side.
    EXPECT_EQ(link_.calls,
              (QStringList{QStringLiteral("SetLineMode(1||)"), QStringLiteral("SetLineMode(0||)")}));
    EXPECT_EQ(answering_.calls.last(), QStringLiteral("ShowProperties(3)"));
}

TEST_F(MainWindowBarsTest, TheLineButtonsArrowOffersTheLineModes) {
    window().Form_Load();
    QMenu* dropDown = window().cToolbar1()->DropDownMenu(0);
    // The menu is filled when it is about to show, so the signal is emitted by hand without
    // showing it.
    emit dropDown->aboutToShow();
    QStringList keys;
    for (QAction* action : dropDown->actions())
        keys << action->text();
    EXPECT_EQ(keys, (QStringList{gsTextTable(100), gsTextTable(101), gsTextTable(102)}));
    link_.calls.clear();
    dropDown->actions().at(2)->trigger();
    // Mode 2, the schedule, passes the stored on and off times between the bars.
    EXPECT_EQ(link_.calls, QStringList{QStringLiteral("SetLineMode(2|") + globals().gsTimeOn + '|' +
                                       globals().gsTimeOff + ')'});
}

TEST_F(MainWindowBarsTest, TheMenuBarShowsTheFiveMenusAndTheGroupsStayHidden) {
    window().Form_Load();
    QStringList shown;
    for (QAction* action : window().tbrMenu->actions()) {
        // The top-level actions that are hidden are the groups; the five visible ones are the
        // menus.
        if (action->isVisible())
            shown << action->text();
    }
    EXPECT_EQ(shown,
              (QStringList{QStringLiteral("&") + gsTextTable(21), QStringLiteral("&") + gsTextTable(35),
                           QStringLiteral("&") + gsTextTable(50), QStringLiteral("&") + gsTextTable(60),
                           QStringLiteral("&") + gsTextTable(75)}));
    TrellisPopupMenu* menu = window().m_cMenu();
    // Keys differ by case alone and name other items.
    for (const char* key : {"EDIT", "DELETE", "SEARCH", "PROPERTIES"}) {
        // Builds the mixed-case form of each key, for example "EDIT" gives "Edit".
        const QString lower = QString::fromLatin1(key).at(0) + QString::fromLatin1(key).mid(1).toLower();
        EXPECT_NE(menu->IndexForKey(QLatin1String(key)), 0) << key;
        EXPECT_NE(menu->IndexForKey(QLatin1String(key)), menu->IndexForKey(lower)) << key;
    }
    // The Exit caption ends in 22 spaces.
    EXPECT_TRUE(menu->Caption(menu->IndexForKey(QStringLiteral("stExit"))).endsWith(QString(22, ' ')));
    // The recent calls are open: their view item is checked, the folder items off.
    EXPECT_TRUE(menu->Checked(menu->IndexForKey(QStringLiteral("Last"))));
    EXPECT_FALSE(menu->Enabled(menu->IndexForKey(QStringLiteral("NewFolder"))));
}

TEST_F(MainWindowBarsTest, TheHelpMenuOpensTheHelpPages) {
    std::vector<QUrl> opened;
    // Captures the URLs instead of opening them, and answers true as a successful open would.
    setHelpOpener([&opened](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    window().Form_Load();
    TrellisPopupMenu* menu = window().m_cMenu();
    emit menu->Click(menu->IndexForKey(QStringLiteral("mnuHelp(0)")));
    emit menu->Click(menu->IndexForKey(QStringLiteral("support")));
    // Clears the capture hook so that later tests do not write into this test's local vector.
    setHelpOpener({});
    ASSERT_EQ(opened.size(), 2u);
    // Canonical paths make the check independent of how each path is spelled.
    EXPECT_EQ(QFileInfo(opened[0].toLocalFile()).canonicalFilePath(),
              QFileInfo(file(QStringLiteral("Help/index.htm"))).canonicalFilePath());
    EXPECT_EQ(QFileInfo(opened[1].toLocalFile()).canonicalFilePath(),
              QFileInfo(file(QStringLiteral("Help/support.htm"))).canonicalFilePath());
}

TEST_F(MainWindowBarsTest, TheEditMenuFollowsTheCallsList) {
    window().Form_Load();
    TrellisPopupMenu* menu = window().m_cMenu();
    for (bool on : {true, false}) {
        // MakeEditMenuEna switches all six call items together, while Exit stays enabled either
        // way.
        window().MakeEditMenuEna(on);
        for (const char* key : {"BackMsg", "NextMsg", "Edit", "Save", "Delete", "SaveToPC"})
            EXPECT_EQ(menu->Enabled(menu->IndexForKey(QLatin1String(key))), on) << key;
        EXPECT_TRUE(menu->Enabled(menu->IndexForKey(QStringLiteral("Exit"))));
    }
}

TEST_F(MainWindowBarsTest, TheStatusPanelsShowTheSwitchesOfTheSettings) {
    struct Case {
        const char* mail;
        const char* web;
        const char* phone;
        int images[3];
    };
    // The first case has every switch on; the second has mail off, web access empty and phone
    // access at "2". Each gives its own three panel images.
    for (const Case& c : {Case{"1", "1", "1", {19, 11, 28}}, Case{"0", "", "2", {30, 31, 29}}}) {
        // Drops the window, so each case loads a new one that reads the settings just written.
        window_.reset();
        setSetting(QStringLiteral("Forward\\Mail"), QStringLiteral("chkSendToMail"), QLatin1String(c.mail));
        setSetting(QStringLiteral("RemoteAccess\\TabInternetAccess"),
                   QStringLiteral("chkAllowWWWRemoteAccess"), QLatin1String(c.web));
        setSetting(QStringLiteral("RemoteAccess\\TabPhoneAccess"), QStringLiteral("chkAllowRemoteAccess"),
                   QLatin1String(c.phone));
        window().Form_Load();
        TrellisStatusBar* bar = window().trlStatusBar1();
        // The seventh, the notice of choices not stored yet, stands only while there are any.
        ASSERT_EQ(bar->PanelCount(), 7);
        EXPECT_FALSE(bar->PanelVisible(7));
        for (int panel = 1; panel <= 3; ++panel)
            EXPECT_EQ(bar->PanelImage(panel), c.images[panel - 1]) << c.mail << " panel " << panel;
        TrellisPopupMenu* menu = window().m_cMenu();
        // Only the value "1" counts as mail on, and it decides which of the two notice items is
        // checked.
        const bool mailOn = QLatin1String(c.mail) == QLatin1String("1");
        EXPECT_EQ(menu->Checked(menu->IndexForKey(QStringLiteral("cpOpenMailNotice"))), mailOn);
        EXPECT_EQ(menu->Checked(menu->IndexForKey(QStringLiteral("cpCloseMailNotice"))), !mailOn);
        // Panel 4 shows text and has no image, which is -1.
        EXPECT_EQ(bar->PanelImage(4), -1);
        EXPECT_FALSE(bar->PanelText(4).isEmpty());
    }
}

TEST_F(MainWindowBarsTest, TheBusyMarkSitsHiddenOnTheStatusBar) {
    window().Show();
    QProgressBar* busy = window().trlProgressBar1();
    ASSERT_NE(busy, nullptr);
    EXPECT_EQ(busy->parentWidget(), window().trlStatusBar1());
    EXPECT_TRUE(busy->isHidden());
    // The busy bar's place is designed in twips and converted to pixels.
    EXPECT_EQ(busy->geometry(), twipsToPixels(QRect(3840, 45, 2055, 300)));
    // While it shows, a folder click opens nothing.
    busy->show();
    views_.calls.clear();
    // Clicking the saved folder changes nothing: the views get no call and the current folder
    // stays on the recent calls.
    window().trlTreeView1_NodeClick(globals().goSavedNode);
    EXPECT_EQ(views_.calls, QStringList());
    EXPECT_EQ(globals().gsCurrentFolder, QStringLiteral("Last"));
}

TEST_F(MainWindowBarsTest, TheTreeHoldsTheFixedFoldersAndOpensThem) {
    window().Form_Load();
    DesktopGlobals& g = globals();
    ASSERT_NE(g.goRootNode, nullptr);
    QStringList keys;
    for (TrellisTreeNode* node : g.goRootNode->Children())
        keys << node->Key();
    const QDate today = now().date();
    EXPECT_EQ(keys, (QStringList{QStringLiteral("Last"),
                                 today.toString(QStringLiteral("'\\Data\\Log\\'yyyy'\\'MM'\\'dd'\\'")),
                                 QStringLiteral("\\Data\\Log\\"), QStringLiteral("\\Data\\Saved\\"),
                                 QStringLiteral("\\Data\\Recycle\\")}));
    EXPECT_TRUE(g.goRootNode->Expanded());

    views_.calls.clear();
    window().trlTreeView1_NodeClick(g.goSavedNode);
    EXPECT_EQ(g.gsCurrentFolder, QStringLiteral("\\Data\\Saved\\"));
    // value() gives an empty string when nothing was recorded, so the check fails instead of
    // reading past the end.
    EXPECT_EQ(views_.calls.value(views_.calls.size() - 1),
              QStringLiteral("UpdateFolderCount(\\Data\\Saved\\)"));
    TrellisPopupMenu* menu = window().m_cMenu();
    EXPECT_TRUE(menu->Enabled(menu->IndexForKey(QStringLiteral("NewFolder"))));
    EXPECT_FALSE(menu->Enabled(menu->IndexForKey(QStringLiteral("DelFolder"))));
    EXPECT_TRUE(menu->Checked(menu->IndexForKey(QStringLiteral("\\Data\\Saved\\"))));
    EXPECT_FALSE(menu->Checked(menu->IndexForKey(QStringLiteral("Last"))));

    // The call log opens the day picker and leaves the list as it is.
    views_.calls.clear();
    window().trlTreeView1_NodeClick(g.goLogNode);
    EXPECT_EQ(views_.calls.last(), QStringLiteral("ShowDater()"));
    EXPECT_EQ(g.gsCurrentFolder, QStringLiteral("\\Data\\Saved\\"));
}

TEST_F(MainWindowBarsTest, TheAreasFollowTheWindowsSize) {
    // The tree width comes from the stored setting, so the expected numbers can use 3000.
    setSetting(QString(), QStringLiteral("TreeWidth"), QStringLiteral("3000"));
    window().Show();
    // 12765 twips wide with the frame.
    window().resize((12765 - MainLayout::kFrameWidth) / 15, 500);
    const MainLayout& l = window().layout();
    EXPECT_EQ(l.W, 12765);
    EXPECT_EQ(l.caption.width(), 12565);
    EXPECT_EQ(l.quickBar.width(), 12665);
    EXPECT_EQ(l.daRecMessage.left(), 12765 - l.daRecMessage.width());
    EXPECT_EQ(l.grid.width(), 12765 - (3000 + 120));
    EXPECT_EQ(window().trlGrid1()->geometry().right() + 1, window().width());
    // 3000 twips of tree is 200 pixels, and the list's 3030 twips puts it at 202.
    EXPECT_EQ(window().trlTreeView1()->width(), 200);
    EXPECT_EQ(window().trlGrid1()->x(), 202);
    // The grid ends 20 twips above the player strip, which ends above the status bar.
    QWidget* player = window().findChild<QWidget*>(QStringLiteral("PicPlayer"));
    EXPECT_LE(player->geometry().bottom(), window().centralWidget()->height());
    EXPECT_GE(player->y(), window().trlGrid1()->geometry().bottom());
}

TEST_F(MainWindowBarsTest, DraggingInTheSplitterBandSetsTheTreesWidth) {
    window().Show();
    const MainLayout& l = window().layout();
    // The midpoint of the band is strictly inside it, so the drag counts.
    const int band = (l.tree.top() + l.player.top() - 100) / 2;
    // The arguments are button 1, no shift, x 4500 and the band's y. The tree takes x as its
    // width, the list moves to 4530, and 4500 / 15 = 300 pixels.
    window().Form_MouseMove(1, 0, 4500, band);
    EXPECT_EQ(l.tree.width(), 4500);
    EXPECT_EQ(l.grid.left(), 4530);
    EXPECT_EQ(window().trlTreeView1()->width(), 300);
    // A move without the left button, or outside the band, changes nothing.
    window().Form_MouseMove(0, 0, 3000, band);
    window().Form_MouseMove(1, 0, 3000, l.player.top() - 100);
    window().Form_MouseMove(1, 0, 3000, l.tree.top());
    EXPECT_EQ(l.tree.width(), 4500);

    // The real pointer on the gap between tree and list.
    QWidget* surface = window().centralWidget();
    // The gap is the pixel column right after the tree, 40 pixels below its top.
    const QPoint gap(window().trlTreeView1()->geometry().right() + 1, window().trlTreeView1()->y() + 40);
    QTest::mouseMove(surface, gap);
    EXPECT_EQ(surface->cursor().shape(), Qt::SizeHorCursor);
}

TEST_F(MainWindowBarsTest, ANarrowWindowsToolbarChevronDropsTheButtonsThatDoNotFit) {
    window().Show();
    // At 420 pixels wide the main toolbar cannot show all nine buttons.
    window().resize(420, 453);
    // Several event rounds let the rebar and toolbar finish laying out before the chevron is
    // checked.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    TrellisToolBar* bar = window().cToolbar1();
    ASSERT_TRUE(bar->HasHiddenButtons());
    // Band 1 is the one tagged Toolbar1, as the last checks confirm.
    QToolButton* chevron = window().cReBar1->Chevron(1);
    ASSERT_NE(chevron, nullptr);
    ASSERT_TRUE(chevron->isVisible());
    QTest::mouseClick(chevron, Qt::LeftButton);
    QMenu* dropped = bar->ChevronMenu();
    EXPECT_TRUE(dropped->isVisible());
    QStringList texts;
    for (QAction* action : dropped->actions())
        texts << action->text();
    // Caption 109 is the last button, so it is among those dropped into the chevron menu.
    EXPECT_TRUE(texts.contains(gsTextTable(109))) << qPrintable(texts.join('|'));
    dropped->hide();
    EXPECT_EQ(window().cReBar1->BandTag(0), QStringLiteral("MenuBar"));
    EXPECT_EQ(window().cReBar1->BandTag(1), QStringLiteral("Toolbar1"));
}

} // namespace
} // namespace zolt::desktop::test
