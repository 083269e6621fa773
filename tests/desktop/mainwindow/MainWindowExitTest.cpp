// Hiding the main window and the one exit path that ends the program.

#include "tests/desktop/mainwindow/MainWindowFixture.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTimer>

namespace zolt::desktop::test {
namespace {

// Adds only a helper that writes a known placement, so the tests can tell whether an exit saved
// over it.
class MainWindowExitTest : public MainWindowFixture {
protected:
    // A stored placement the exit can be seen to keep or replace.
    void storePlacement() {
        // The values are in twips, like those the exit writes (pixels × 15, as the tests below
        // work out).
        for (const auto& [name, value] : {std::pair{"lLeft", "111"}, std::pair{"lTop", "222"},
                                          std::pair{"lWidth", "9090"}, std::pair{"lHeight", "6480"}})
            setSetting(QString(), QLatin1String(name), QLatin1String(value));
    }
};

TEST_F(MainWindowExitTest, TheCloseBoxHidesIntoTheTrayAndSavesNothing) {
    // With a tray available, the close box hides the window instead of leaving it up.
    frmSysTray::setTrayAvailableForTesting(true);
    storePlacement();
    window().Show();
    window().move(300, 200);
    // A non-zero count of new calls, so the test can see that hiding resets it to 0.
    globals().glNewCallsCount = 4;
    link_.calls.clear();

    // close() returns false, because the close is refused and the window only hides.
    EXPECT_FALSE(window().close());
    EXPECT_TRUE(window().IsLoaded());
    EXPECT_FALSE(window().isVisible());
    EXPECT_TRUE(globals().gbMainHidden);
    EXPECT_EQ(globals().glNewCallsCount, 0);
    EXPECT_FALSE(globals().gbExiting);
    // bRun staying "1" and lLeft keeping the stored "111" show that hiding saves neither the run
    // mark nor the placement.
    EXPECT_EQ(rootValue(QStringLiteral("bRun")), QStringLiteral("1"));
    EXPECT_EQ(rootValue(QStringLiteral("lLeft")), QStringLiteral("111"));
    EXPECT_EQ(link_.calls, QStringList());
    // The card recorded only its Load() and no Unload(), so hiding leaves the preloaded dialogs
    // loaded.
    EXPECT_EQ(card_.calls, QStringList{QStringLiteral("Load()")});
    EXPECT_NE(window().m_frmSysTray(), nullptr);

    // Shown again, the owner is looking: the hidden mark goes.
    window().Show();
    EXPECT_TRUE(window().isVisible());
    EXPECT_FALSE(globals().gbMainHidden);
}

TEST_F(MainWindowExitTest, WithoutATrayTheCloseBoxLeavesTheWindowUp) {
    window().Show();
    EXPECT_FALSE(window().close());
    EXPECT_TRUE(window().isVisible());
    EXPECT_FALSE(globals().gbMainHidden);
    EXPECT_TRUE(window().IsLoaded());
}

TEST_F(MainWindowExitTest, ExitInProcessModeUnloadsTheServiceThenEveryWindowAndSavesTheLayout) {
    // ChkRunAsProc "0" selects process mode, where the exit also ends the service process.
    setSetting(QStringLiteral("Properties\\TabGeneral"), QStringLiteral("ChkRunAsProc"), QStringLiteral("0"));
    // A stored tree width, so the test can see that the exit writes it back unchanged.
    setSetting(QString(), QStringLiteral("TreeWidth"), QStringLiteral("2400"));
    window().Show();
    window().move(40, 60);
    window().resize(700, 500);
    // Counts the unloaded signal, so the test can check that a second exit emits no second one.
    QSignalSpy unloaded(&window(), &frmMain::unloaded);
    link_.calls.clear();

    window().ExitApp();
    // The exit ends the service process first and only then unloads the link.
    EXPECT_EQ(link_.calls, (QStringList{QStringLiteral("EndServiceProcess()"), QStringLiteral("Unload()")}));
    // Index 1 is checked because each dialog's entry at index 0 is the Load() from the window's
    // load.
    EXPECT_EQ(answering_.calls.value(1), QStringLiteral("Unload()"));
    EXPECT_EQ(card_.calls.value(1), QStringLiteral("Unload()"));
    EXPECT_EQ(notify_.calls.value(1), QStringLiteral("Unload()"));
    EXPECT_EQ(unloaded.count(), 1);
    EXPECT_TRUE(globals().gbExiting);
    EXPECT_FALSE(window().IsLoaded());
    EXPECT_EQ(window().m_frmSysTray(), nullptr);
    EXPECT_EQ(window().trlGrid1(), nullptr);
    EXPECT_FALSE(window().isVisible());

    EXPECT_EQ(rootValue(QStringLiteral("bRun")), QStringLiteral("0"));
    EXPECT_EQ(rootValue(QStringLiteral("TreeWidth")), QStringLiteral("2400"));
    // With no sort stored, the exit saves column 5 and an empty order, the defaults the load sets
    // up.
    EXPECT_EQ(rootValue(QStringLiteral("lCol")), QStringLiteral("5"));
    EXPECT_EQ(rootValue(QStringLiteral("g_sColOrder")), QString());
    // Positions are saved as pixels × 15: 40 px gives 600 and 60 px gives 900. Width and height
    // also add the frame, 90 and 480 twips (6 and 32 px), so 700 × 500 px is saved as 10590 ×
    // 7980.
    EXPECT_EQ(rootValue(QStringLiteral("lLeft")), QStringLiteral("600"));
    EXPECT_EQ(rootValue(QStringLiteral("lTop")), QStringLiteral("900"));
    EXPECT_EQ(rootValue(QStringLiteral("lWidth")), QString::number(700 * 15 + 90));
    EXPECT_EQ(rootValue(QStringLiteral("lHeight")), QString::number(500 * 15 + 480));
    // lState "0" stands for a normal, unmaximised window.
    EXPECT_EQ(rootValue(QStringLiteral("lState")), QStringLiteral("0"));

    // Once is all: a second request finds nothing to do, and nothing loads
    // the window (or the service link) again.
    window().ExitApp();
    window().Show();
    EXPECT_EQ(unloaded.count(), 1);
    EXPECT_FALSE(window().IsLoaded());
    EXPECT_FALSE(window().isVisible());
    // Still two link calls, the ones the first exit made, so the second request reached the link
    // neither to end nor to reload it.
    EXPECT_EQ(link_.calls.size(), 2);
}

TEST_F(MainWindowExitTest, ExitInServiceModeLeavesTheServiceAnswering) {
    // ChkRunAsProc "1" selects service mode. The exit then only unloads the link and does not end
    // the service process.
    setSetting(QStringLiteral("Properties\\TabGeneral"), QStringLiteral("ChkRunAsProc"), QStringLiteral("1"));
    window().Show();
    link_.calls.clear();
    window().ExitApp();
    EXPECT_EQ(link_.calls, QStringList{QStringLiteral("Unload()")});
    EXPECT_EQ(rootValue(QStringLiteral("bRun")), QStringLiteral("0"));
}

TEST_F(MainWindowExitTest, ExitWhileMaximisedKeepsTheNormalPlacement) {
    storePlacement();
    window().Show();
    // Maximising after Show, so the exit has to tell the maximised geometry apart from the stored
    // normal one.
    window().showMaximized();
    window().ExitApp();
    // lState "2" records the maximised state, while the stored normal placement (111, 9090) stays
    // as it was.
    EXPECT_EQ(rootValue(QStringLiteral("lState")), QStringLiteral("2"));
    EXPECT_EQ(rootValue(QStringLiteral("lLeft")), QStringLiteral("111"));
    EXPECT_EQ(rootValue(QStringLiteral("lWidth")), QStringLiteral("9090"));
}

TEST_F(MainWindowExitTest, ExitFromTheTraySavesTheHiddenWindowsPlacement) {
    frmSysTray::setTrayAvailableForTesting(true);
    window().Show();
    window().move(30, 45);
    // With a tray, close only hides the window, so the exit below starts from a hidden window.
    window().close();
    ASSERT_FALSE(window().isVisible());
    window().ExitApp();
    // The hidden window's position is still saved: 30 px × 15 = 450 and 45 px × 15 = 675.
    EXPECT_EQ(rootValue(QStringLiteral("lLeft")), QStringLiteral("450"));
    EXPECT_EQ(rootValue(QStringLiteral("lTop")), QStringLiteral("675"));
    EXPECT_EQ(rootValue(QStringLiteral("bRun")), QStringLiteral("0"));
}

TEST_F(MainWindowExitTest, TheRecycleFolderIsEmptiedOnlyWhenAskedAndItHoldsARecordFile) {
    struct Case {
        const char* clear;
        bool recordFile;
        bool emptied;
    };
    // Cases are the ClearRecycleOnExit value, whether a Recycle data file exists, and whether
    // EmptyFolder(1) is expected. Only "1" together with a data file empties the folder.
    for (const Case& c : {Case{"1", false, false}, Case{"1", true, true}, Case{"0", true, false}}) {
        // A fresh window for each case, so each load reads that case's setting again.
        window_.reset();
        views_.calls.clear();
        QFile::remove(file(QStringLiteral("Data/Recycle/Data")));
        if (c.recordFile)
            write(QStringLiteral("Data/Recycle/Data"), QByteArray(467, ' '));
        setSetting(QStringLiteral("Properties\\TabGeneral"), QStringLiteral("ClearRecycleOnExit"),
                   QLatin1String(c.clear));
        // The previous case's exit left gbExiting set. Without clearing it, the next ExitApp would
        // find nothing to do.
        globals().gbExiting = false;
        window().Form_Load();
        window().ExitApp();
        EXPECT_EQ(views_.calls.contains(QStringLiteral("EmptyFolder(1)")), c.emptied)
            << c.clear << " " << c.recordFile;
    }
}

TEST_F(MainWindowExitTest, OtherWindowsStillOpenCloseWithTheExit) {
    window().Show();
    QWidget other;
    // A separate top-level widget left open, to show that the exit hides other visible windows as
    // well.
    other.setObjectName(QStringLiteral("frmDater"));
    other.show();
    window().ExitApp();
    EXPECT_FALSE(other.isVisible());
}

TEST_F(MainWindowExitTest, TheRepaintEndsTheTrayBlink) {
    frmSysTray::setTrayAvailableForTesting(true);
    window().Show();
    // Blinking starts the tray's blink timer. The repaint below is expected to stop it.
    window().SetBlink(true);
    EXPECT_TRUE(window().tmrBlink->isActive());
    window().close();
    EXPECT_TRUE(globals().gbMainHidden);
    // A repaint means the window is on screen again, so it stops the blink and clears the hidden
    // mark.
    window().Form_Paint();
    EXPECT_FALSE(window().tmrBlink->isActive());
    EXPECT_FALSE(globals().gbMainHidden);
    // Equal cache keys show that the tray's current icon is its normal icon again, not a blink
    // frame.
    EXPECT_EQ(window().m_frmSysTray()->IconHandle().cacheKey(), window().m_frmSysTray()->Icon().cacheKey());
}

} // namespace
} // namespace zolt::desktop::test
