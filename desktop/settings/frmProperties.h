#pragma once

#include "platform/settings/RegistryRoutines.h"

#include <QDialog>
#include <QString>

#include <memory>

class QWidget;

namespace Ui {
class frmProperties;
}
namespace zolt::telephony {
class Tapi;
}

namespace zolt::desktop {

class SoundDeviceSource;
class StepSequence;
class TrellisTreeNode;
class cTextBoxXP;
class frmCallerID;

// The program settings: six pages chosen from a tree (General, Devices,
// Line state schedule, Speech, Journal, Advanced) over Properties\Tab*, the
// autorun entry and the SIP line. Loaded once, hidden by OK, Cancel and the
// close box; Cancel and the close box read the stored values back. OK writes
// every value and then tells the service what changed, step by step on
// timers, with OK and Cancel disabled until it is done.
class frmProperties : public QDialog {
    Q_OBJECT
public:
    // The devices come from the main window's telephony and wave controls.
    explicit frmProperties(QWidget* parent = nullptr);
    // Tests hand in their own devices (nullptr: none).
    frmProperties(telephony::Tapi* tapi, std::shared_ptr<const SoundDeviceSource> sounds,
                  QWidget* parent = nullptr);
    ~frmProperties() override;

    // The line-device name as last loaded or applied; the sound-device name
    // as last loaded; the line state as the line last reported it or OK last
    // applied it (0 open, 1 closed, 2 automatic, -1 unknown). OK switches the
    // line only when the owner chose another state than this one.
    QString sOriginalModemDeviceName;
    QString sOriginalSoundDeviceName;
    int nShownLineState = -1;

    // Shows the page of the node's key ("1" to "6") and selects the node.
    void trlTreeView1_NodeClick(TrellisTreeNode* node);
    // The node of a page key, nullptr when none.
    TrellisTreeNode* pageNode(const QString& key) const;
    // Reads every value into the controls.
    void GetOptions();
    // Shows the line's state: ptnOn (0), ptnOff (1) or ptnAuto (2).
    void SelectLineState(int state);
    // OK: writes the values, then the timed service steps; the dialog
    // hides when they are done (finished is emitted then).
    void cmdOK_Click();
    bool isApplying() const;

    // Device page.
    void FillDeviceLists();
    // The line devices, sound devices and voices as they are now (the
    // service publishes its voices and line device when it starts). shown:
    // the dialog is being shown, so each list shows what is stored; while
    // it is open, the owner's choices stay and only a list without a choice
    // takes the stored one.
    void RefreshLists(bool shown);
    // The capabilities box's text for the device the list names.
    QString DeviceDetails();
    // Frees the line and prepares the caller-ID setup for the listed device
    // (port number, line state to restore, first lines of its results).
    std::unique_ptr<frmCallerID> PrepareCallerID();

    // The autorun command: the installed desktop program with "-st".
    static QStringList AutorunCommand();

    // Length of a tenth of a second in ms for every wait (tests shorten it).
    void setTenthMs(int ms);
    int tenthMs() const { return tenthMs_; }

signals:
    // OK's steps are done and the dialog is hidden.
    void applied();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

public:
    void reject() override;

private:
    void Form_Load();
    void setCaptions();
    void FillTree();
    void SetAutoControls();
    // The state the owner chose, -1 when no option is.
    int chosenLineState() const;
    void cmdSay_DC_Click();
    void cmdStopSay_DC_Click();
    void cmdDisplayLog_Click();
    void lblModemDeviceDetails_Click();
    void cmdCallerIDfeature_Click();
    void chkDisplayRecomendedDevices_Click();
    void writeOptions();
    void queueServiceSteps();
    void GetSipOptions();
    // True when the SIP line would now open with other settings.
    bool writeSipOptions();
    // A stored device the list lacks shows as a marked entry.
    void showLineDevice(const QString& name);
    void showSoundDevice(const QString& name);
    void showStoredVoice();
    // The voices the service published under "TTS51", in its order.
    QStringList publishedVoices();

    std::unique_ptr<Ui::frmProperties> ui_;
    RegistryRoutines settings_;
    cTextBoxXP* textBoxXP_;
    StepSequence* steps_;
    telephony::Tapi* tapi_ = nullptr;
    std::shared_ptr<const SoundDeviceSource> sounds_;
    int tenthMs_ = 100;
    bool recommendedShown_ = false;
    bool sipPasswordStored_ = false;
    // The last OK changed a setting the line opens with: the service reopens
    // the line, after the call that may be ringing.
    bool sipChanged_ = false;
    bool lineDeviceChanged_ = false;
    // The last OK changed the times of the automatic mode.
    bool lineTimesChanged_ = false;
};

} // namespace zolt::desktop
