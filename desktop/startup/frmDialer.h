#pragma once

#include <QDialog>

#include <memory>

class QComboBox;
class QTimer;
class QToolButton;

namespace Ui {
class frmDialer;
}

namespace zolt::desktop {

class ServiceLinkHost;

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
    // The number to call, as typed or picked.
    QString Number() const;
    void SetNumber(const QString& number);
    // The two call buttons, off while a call is placed.
    void SetCallButtonsEnabled(bool enabled);
    // The call's progress, in the status bar.
    void ShowStatus(const QString& text);

    void cndSend_Click();
    void cmdRecCall_Click();
    void cmdEnd_Click();
    void Timer1_Timer();

    // The small green square on cndSend's end: places a recorded call.
    QToolButton* Picture1 = nullptr;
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
