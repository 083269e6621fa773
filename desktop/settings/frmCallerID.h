#pragma once

#include "desktop/settings/ATScenario.h"
#include "platform/settings/RegistryRoutines.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>

#include <memory>

class QPushButton;

namespace Ui {
class frmCallerID;
}
namespace zolt::serial {
class MSComm;
}
namespace zolt::telephony {
class Tapi;
}

namespace zolt::desktop {

class StepSequence;

// The caller-ID setup: chooses caller ID from the telephony device or from
// the modem driven by the AT-command script, edits the script and tests it
// on the modem's serial port, showing every character the modem sends.
// Made for each showing; closing gives the line back to the service in the
// state nLineState names, with OK and Cancel of this and the owner's
// dialog disabled meanwhile.
class frmCallerID : public QDialog {
    Q_OBJECT
public:
    // Loads the script and the caller-ID mode.
    explicit frmCallerID(QWidget* parent = nullptr);
    ~frmCallerID() override;

    // Set by the opener: the modem's port (negative: the device has none)
    // and the line state to restore (0 open, 1 closed, 2 daily schedule).
    long lPortNum = 0;
    short nLineState = 0;

    // The owner's OK and Cancel, disabled with this dialog's while the line
    // is restored.
    void setOwnerButtons(QPushButton* ok, QPushButton* cancel);
    // The telephony control whose line is dropped and shut down on closing.
    void setTapi(telephony::Tapi* tapi) { tapi_ = tapi; }
    // Length of a tenth of a second in ms for the closing waits.
    void setTenthMs(int ms);

    // Rebuilds the command queue from the editor's text.
    void FillATCommands();
    // Opens port lPort and sends sCommand followed by CR; failures go to
    // the results box.
    void CommConnect(long lPort, const QString& sCommand);
    // Appends to the results box and keeps its end in view.
    void AppendReport(const QString& text);
    void ClearReport();

    // Commands still waiting: the first was sent last and awaits its reply.
    QStringList commandQueue() const { return queue_; }
    serial::MSComm& MSComm1() const { return *comm_; }
    bool isClosing() const;

signals:
    // The line was given back and the dialog is about to close.
    void restored();

public:
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void SetModeControls();
    void cmdOK_Click();
    void cmdTestATCommand_Click();
    void MSComm1_OnComm();
    void ParseReply();
    void SendHead();
    void setButtonsEnabled(bool enabled);
    // Closing: port, line drop, waits, line restored, then the real close.
    void startClosing(int result);

    std::unique_ptr<Ui::frmCallerID> ui_;
    std::unique_ptr<serial::MSComm> comm_;
    RegistryRoutines settings_;
    QStringList queue_;
    ModemReplyReader reader_;
    QPointer<QPushButton> ownerOK_;
    QPointer<QPushButton> ownerCancel_;
    telephony::Tapi* tapi_ = nullptr;
    StepSequence* closing_;
    bool closed_ = false;
};

} // namespace zolt::desktop
