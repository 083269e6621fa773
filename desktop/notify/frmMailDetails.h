#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class frmMailDetails;
}

namespace zolt::desktop {

// What the mails for calls look like (MailForward\Details): the sender
// address, and the subject and body with their call placeholders. Loaded
// for each showing; OK and Cancel unload it.
class frmMailDetails : public QDialog {
    Q_OBJECT
public:
    static const QString kDefaultSubject;
    static const QString kDefaultBody;

    explicit frmMailDetails(QWidget* parent = nullptr);
    ~frmMailDetails() override;

    void cmdDefault_Click();
    void cmdParameters_Click();
    void cmdOK_Click();
    void cmdCancel_Click();

private:
    std::unique_ptr<Ui::frmMailDetails> ui_;
};

} // namespace zolt::desktop
