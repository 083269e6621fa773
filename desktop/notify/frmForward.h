#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class frmForward;
}

namespace zolt::mail {
class Mail;
}

namespace zolt::desktop {

class TrellisTabControl;

// How the service passes a finished call on (Forward\Mail, Forward\App): by
// mail to one address and by starting a program; with a test mail, a test
// start of the program and the mail template and transport dialogs. Loaded
// for each showing; OK (after a successful save) and Cancel unload it.
class frmForward : public QDialog {
    Q_OBJECT
public:
    // The sender address of the test mail through the own mail server.
    static const QString kTestSender;

    explicit frmForward(QWidget* parent = nullptr);
    ~frmForward() override;

    // Ticks "send to mail", as when the dialog is opened for it.
    void SendToMail();
    void chkSendToMail_Click();
    void chkApp_Click();
    void TabControl1_TabClick(int tab);
    void cmdOK_Click();
    void cmdCancel_Click();
    void cmdTestMail_Click();
    void cmdTestApp_Click();
    void cmdHelp_Click();
    void lblAppParm_Click();
    void cmdSmtp_Click();
    void cmdMailDetails_Click();

    TrellisTabControl* TabControl1;

    // The test mail's sender; tests shorten its time limits.
    mail::Mail* Mail1() const { return mail_.get(); }

signals:
    // A test mail through the own mail server has ended.
    void testMailDone(bool success);

private:
    // False (after text 380 or 381 and what follows) when mail cannot go.
    bool checkAddress();
    bool checkTransport();
    void Mail1_Progress(qint64 total, qint64 sent);
    void Mail1_Done(bool success, const QString& error);

    std::unique_ptr<Ui::frmForward> ui_;
    std::unique_ptr<mail::Mail> mail_;
    QString sentPassword_;
};

} // namespace zolt::desktop
