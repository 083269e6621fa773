#pragma once

#include "desktop/foundation/neighbours/ServiceLink.h"

#include <QDialog>

#include <memory>

class QPlainTextEdit;
class QToolButton;

namespace Ui {
class frmEvents;
}

namespace zolt::wave {
class Wave;
}

namespace zolt::desktop {

class TrellisTabControl;
class TrellisToolBar;
class cTextBoxXP;

// How calls are announced on the computer (Events\TabInCommingCall,
// Events\TabDisconnectCall, Events\Advanced): the caller's details in the
// pop-up or a tray balloon, the call controller, a sound, a spoken text, the
// main window, and how the pop-up looks, slides and closes. Loaded hidden by
// the main window and kept until the program exits: OK, Cancel and the
// close box hide it and read the stored values back. OK also sets the live
// call-display variables. Its tests act at once (frmEventsTests.cpp).
class frmEvents : public QDialog {
    Q_OBJECT
public:
    // Sound toolbar buttons.
    static constexpr int kPlay = 0;
    static constexpr int kStop = 1;
    static constexpr int kAdd = 3;
    static constexpr int kDelete = 4;

    explicit frmEvents(QWidget* parent = nullptr);
    ~frmEvents() override;

    void GetOptions();
    void SetStyleControls();
    void cmdOk_Click();
    void cmdCancel_Click();
    void Command1_Click();
    void TabControl1_TabClick(int tab);

    // The enabling rules.
    void chkViewCD_IC_Click();
    void chkViewCD_DC_Click();
    void chkPlayIn_IC_Click();
    void chkPlayIn_DC_Click();
    void chkSayInCall_IC_Click();
    void chkSayInCall_DC_Click();
    void chkAnimate_Click();
    void chkClosePersonalAfrter_Click();

    // What acts at once.
    void lblTry_IC_Click();
    void lblTry_DC_Click();
    void cndTest_Click();
    void cmdSay_IC_Click();
    void cmdSay_DC_Click();
    void cmdStopSay_Click();
    void tlbrCmbPlayerINC_ButtonClick(int button);
    void tlbrCmbPlayerDIS_ButtonClick(int button);
    // A click on a colour swatch.
    void pic_Click(QToolButton* swatch);

    // The colour a swatch shows, red + 256 * green + 65536 * blue.
    long swatchColor(const QToolButton* swatch) const;
    void setSwatchColor(QToolButton* swatch, long color);

    TrellisTabControl* TabControl1;
    TrellisToolBar* tlbrCmbPlayerINC;
    TrellisToolBar* tlbrCmbPlayerDIS;

    wave::Wave* Wave1() const { return wave_.get(); }
    cTextBoxXP* secondsBalloon() const { return balloon_; }

public slots:
    // Hides the dialog and reads the stored values back (OK, Cancel, Escape,
    // the close box); the values on screen that were not confirmed go.
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The constructor's parts, in the order it runs them.
    void setupTexts();
    void sizeControls();
    void setupTabsAndLists();
    void connectEnablingRules();
    void connectCommands();
    void writeAdvanced();
    void displayTest(bool incoming);
    // The pop-up's test options as the Advanced tab shows them now.
    MessengerOptions testOptions();
    void say(const QPlainTextEdit* text);
    void soundButton(int button, bool incoming);
    QString soundFolder() const;

    std::unique_ptr<Ui::frmEvents> ui_;
    std::unique_ptr<wave::Wave> wave_;
    cTextBoxXP* balloon_;
    long lastCloseAfter_ = 0;
};

} // namespace zolt::desktop
