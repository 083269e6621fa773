#pragma once

#include <QDialog>

#include <memory>

class QComboBox;
class QPushButton;
class QTimer;
class QToolButton;

namespace Ui {
class frmDialer;
}

namespace zolt::desktop {

class ServiceLinkHost;
class TrellisStatusBar;

// The telephone keypad: the owner types or picks a number from the redial
// list and has the service place a call, recorded or not, and end it. The
// service link follows the call in this window (buttons, status, call
// timer). Building the window is its load; it is shown modal.
class frmDialer : public QDialog {
    Q_OBJECT
public:
    explicit frmDialer(ServiceLinkHost& link, QWidget* parent = nullptr);
    ~frmDialer() override;

    // Fills cmbX from the redial list and selects its first entry.
    static void FillCombInLastCalls(QComboBox* cmbX);
    // Puts cmbX's text first in the redial list.
    static void RangeComboLastCalls(QComboBox* cmbX);
    // Tells the owner that the call was answered; returns when the box is closed.
    void CallReady();

    void cndSend_Click();
    void cmdRecCall_Click();
    void cmdEnd_Click();
    void Timer1_Timer();

    QComboBox* cmbCallNumber = nullptr;
    QPushButton* cndSend = nullptr;
    QPushButton* cmdRecCall = nullptr;
    QPushButton* cmdEnd = nullptr;
    // The small green square on cndSend's end: places a recorded call.
    QToolButton* Picture1 = nullptr;
    TrellisStatusBar* trlStatusBar1 = nullptr;
    QTimer* Timer1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void keypad_Click(const QString& key);
    void placeCall(bool recorded);
    void placePicture1();

    ServiceLinkHost& link_;
    std::unique_ptr<Ui::frmDialer> ui_;
};

} // namespace zolt::desktop
