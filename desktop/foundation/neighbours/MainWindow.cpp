/*
 * The do-nothing MainWindow and the lookup of the main window as a widget. NothingMainWindow
 * answers as a window that is not loaded: it reports not loaded and not minimized, returns nullptr
 * for every control, empty values for every read, and ignores every command. mainWindowWidget asks
 * the current neighbour<MainWindow>() for its folder tree and climbs to that widget's top-level
 * window, so it yields nullptr whenever the tree is not there.
 */
#include "desktop/foundation/neighbours/MainWindow.h"

#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/controlpack/TrellisTreeView.h"

#include <QCheckBox>
#include <QComboBox>

namespace zolt::desktop {

namespace {

class NothingMainWindow final : public MainWindow {
public:
    bool IsLoaded() const override { return false; }
    void Show() override {}
    void Hide() override {}
    bool IsMinimized() const override { return false; }
    QIcon Icon() const override { return {}; }
    void ExitApp() override {}
    void ShowStatusLine(const QString&) override {}
    void ShowSettingsNotice(const QString&) override {}
    frmSysTray* m_frmSysTray() override { return nullptr; }
    void SetBlink(bool) override {}
    void DisplayBallonCallSetails(const QString&, const QString&) override {}
    // Returns true, which the interface reads as a fault that is news to the owner, although
    // nothing is marked.
    bool ShowGreetingFault(const QString&, const QString&, const QString&) override { return true; }
    void ShowLeftRinging(bool, const QString&) override {}
    void DisplayCallControl(bool) override {}
    void GetDefaultAnswering() override {}
    QComboBox* cmbRings() override { return nullptr; }
    QComboBox* cmbGreets() override { return nullptr; }
    QCheckBox* chkGetMessages() override { return nullptr; }
    void SetDefaultAnsweringHeight(int) override {}
    void Form_Resize() override {}
    TrellisStatusBar* trlStatusBar1() override { return nullptr; }
    QProgressBar* trlProgressBar1() override { return nullptr; }
    TrellisToolBar* cToolbar1() override { return nullptr; }
    TrellisPopupMenu* m_cMenu() override { return nullptr; }
    // An empty list, so a caller indexing it must check its size first.
    QList<QIcon> trlImageList2() const override { return {}; }
    void MakeEditMenuEna(bool) override {}
    void SetStatusBarMode() override {}
    TrellisGrid* trlGrid1() override { return nullptr; }
    void SetCallsHeaders() override {}
    void CreateCallsList(const QString&) override {}
    void SetRowUnreadFont(TrellisGrid&, int, bool) override {}
    void ShowNoItems(bool) override {}
    void tlbrCallsList_ButtonClick(int) override {}
    TrellisTreeView* trlTreeView1() override { return nullptr; }
    void setTree() override {}
    void trlTreeView1_NodeClick(TrellisTreeNode*) override {}
    void ShowFolderProperties(TrellisTreeNode*) override {}
    telephony::Tapi* Tapi1() override { return nullptr; }
    wave::Wave* Wave1() override { return nullptr; }
};

} // namespace

MainWindow& MainWindow::nothing() {
    static NothingMainWindow instance;
    return instance;
}

// The tree view stands in for the window: its window() is the main window's top-level widget. With
// the do-nothing main window the tree is nullptr, and so is the answer.
QWidget* mainWindowWidget() {
    TrellisTreeView* tree = neighbour<MainWindow>().trlTreeView1();
    return tree ? tree->window() : nullptr;
}

} // namespace zolt::desktop
