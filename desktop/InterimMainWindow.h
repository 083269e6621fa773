#pragma once

#include "desktop/foundation/neighbours/MainWindow.h"

namespace zolt::desktop {

class ServiceLinkHost;

// Stands for the main window while the program is built without one: it
// counts as loaded once shown, brings the service link up as the main
// window's load does, shows the service window as the program's window
// (closing it exits) and exits on "UnLoad_Me" as the main window would.
// Everything else answers as a main window that is not loaded.
class InterimMainWindow final : public MainWindow {
public:
    explicit InterimMainWindow(ServiceLinkHost& serviceLink);
    ~InterimMainWindow() override;

    bool IsLoaded() const override { return loaded_; }
    void Show() override;
    void Hide() override;
    bool IsMinimized() const override { return false; }
    QIcon Icon() const override { return {}; }
    void ExitApp() override;
    frmSysTray* m_frmSysTray() override { return nullptr; }
    void SetBlink(bool) override {}
    void DisplayBallonCallSetails(const QString&, const QString&) override {}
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

private:
    void load();

    ServiceLinkHost& link_;
    bool loaded_ = false;
    bool exiting_ = false;
};

} // namespace zolt::desktop
