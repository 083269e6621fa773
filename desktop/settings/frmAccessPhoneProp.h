#pragma once

#include "platform/settings/RegistryRoutines.h"

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class frmAccessPhoneProp;
}

namespace zolt::desktop {

class TelephoneKeyFilter;
class cTextBoxXP;

// What the voice mailbox by telephone says (welcome, before and after each
// call) and the six keys a caller presses in it. Test has the service speak
// a prompt with its placeholders filled from a sample call; Stop ends that.
// Loaded afresh for each showing; OK writes, Cancel drops.
class frmAccessPhoneProp : public QDialog {
    Q_OBJECT
public:
    explicit frmAccessPhoneProp(QWidget* parent = nullptr);
    ~frmAccessPhoneProp() override;

    // The default prompts, stored as they stand by OK into empty boxes.
    static const QString kDefaultWelcome;
    static const QString kDefaultBefore;
    static const QString kDefaultAfter;

    void cmdOK_Click();
    void cmdCancel_Click();
    void cmdSay_Wellcome_Click();
    void cmdSay_Before_Click();
    void cmdSay_After_Click();
    void cmdStopSay_Click();
    void lblParameters_Click();

public slots:
    void done(int result) override;

private:
    void say(const QString& text);

    std::unique_ptr<Ui::frmAccessPhoneProp> ui_;
    cTextBoxXP* balloon_;
    TelephoneKeyFilter* keys_;
    RegistryRoutines reg_;
    bool unloaded_ = false;
};

} // namespace zolt::desktop
