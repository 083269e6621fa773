#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class frmSmtp;
}

namespace zolt::desktop {

namespace notify {
class SecretBox;
}

// How the mails for calls leave the machine (MailForward\SMTP): through the
// sibling mail program, or through the owner's own mail server with its
// login. Loaded for each showing; OK (after a successful save) and Cancel
// unload it.
class frmSmtp : public QDialog {
    Q_OBJECT
public:
    explicit frmSmtp(QWidget* parent = nullptr);
    ~frmSmtp() override;

    void SetSmtpControls();
    void cmdOK_Click();
    void cmdCancel_Click();

    // The password box: the saved password stays out of it.
    notify::SecretBox* password() const { return password_; }

private:
    std::unique_ptr<Ui::frmSmtp> ui_;
    notify::SecretBox* password_;
};

} // namespace zolt::desktop
