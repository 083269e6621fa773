#pragma once

#include <QDialog>
#include <QUrl>

#include <functional>
#include <memory>

namespace Ui {
class frmAccess;
}

namespace zolt::desktop {

class TrellisTabControl;
class cTextBoxXP;

namespace notify {
class SecretBox;
}

// Reaching the system from outside: the voice mailbox by telephone
// (RemoteAccess\TabPhoneAccess) and the service's web server
// (RemoteAccess\TabInternetAccess). OK stores both pages, tells the running
// service "OPEN_WEB" or "CLOSE_WEB" and sets the main window's indicators;
// Test stores the web page, restarts the web server and opens it in the
// browser. Loaded for each showing; OK and Cancel unload it.
class frmAccess : public QDialog {
    Q_OBJECT
public:
    // What opens the web pages; tests put a recorder here. Empty restores
    // the desktop's link opener.
    using BrowserOpener = std::function<bool(const QUrl&)>;
    static void setBrowserOpener(BrowserOpener opener);

    explicit frmAccess(QWidget* parent = nullptr);
    ~frmAccess() override;

    // The enabling rules, each also running the rule that depends on it.
    void chkAllowRemoteAccess_Click();
    void chkAllowCallerNameNumAccess_Click();
    void chkAllowWWWRemoteAccess_Click();
    void chkWWWProtect_Click();
    void TabControl1_TabClick(int tab);
    void cmdOk_Click();
    void cmdCancel_Click();
    void cmdTest_Click();
    void cmdHelp_Click();
    void cmdEditVoiceMenu_Click();

    TrellisTabControl* TabControl1;

    notify::SecretBox* webPassword() const { return webPassword_; }
    notify::SecretBox* accessDigits() const { return accessDigits_; }
    cTextBoxXP* portBalloon() const { return balloon_; }

private:
    // False, after saying why, when the web values cannot go to the service.
    bool checkWebValues();
    // False, after saying so, when the port is no number from 1 to 65535.
    bool checkPortRange();
    bool refuseWebValue(long text, QWidget* box);
    void writeWebValues();

    std::unique_ptr<Ui::frmAccess> ui_;
    cTextBoxXP* balloon_;
    notify::SecretBox* webPassword_;
    notify::SecretBox* accessDigits_;
};

} // namespace zolt::desktop
