#pragma once

#include "platform/settings/RegistryRoutines.h"

#include <QDialog>

#include <memory>

class QComboBox;

namespace Ui {
class frmAnsweringMode;
}
namespace zolt::wave {
class Wave;
}

namespace zolt::desktop {

class DigitKeyFilter;
class TrellisToolBar;
class cTextBoxXP;

// The default answering rules: answer or not, rings, greeting, take a
// message and its format, limits and when to end the call. Loaded hidden
// with the main window; OK, Cancel and the close box hide it and read the
// stored values back, so unsaved edits are dropped. Only with gbExiting set
// does it really close.
class frmAnsweringMode : public QDialog {
    Q_OBJECT
public:
    // The greeting toolbar's buttons.
    static constexpr int kPlay = 0;
    static constexpr int kStop = 1;
    static constexpr int kNewGreeting = 3;
    static constexpr int kDelete = 4;

    explicit frmAnsweringMode(QWidget* parent = nullptr);
    ~frmAnsweringMode() override;

    // Reads the stored values of both pages into the controls.
    void GetOptions();
    // Tab 1 first, then modal.
    int ShowModal();

    // What the quick answering bar sets; each runs the control's own reaction.
    void SetNumOfRing(const QString& text);
    void SetGreetsMessage(const QString& text);
    void SetRecordMessage(bool on);
    // The greeting the service cannot play, marked in the list until an
    // empty name takes the mark away. Chosen in the list and kept with OK, it
    // counts as the owner's answer to the mark.
    void MarkGreeting(const QString& name, const QString& text);

    // The greeting's sound toolbar, built beside the form.
    TrellisToolBar* tlbrCmbPlayerGRTN = nullptr;

    // The dialog's own wave control for listening to greetings.
    wave::Wave& Wave1() { return *wave_; }

    void tlbrCmbPlayerGRTN_ButtonClick(int button);
    void cmdOK_Click();
    void cmdCancel_Click();
    void cmdHelp_Click();

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void applyEnabling();
    void hideAndReload();
    void fillGreetings(QComboBox* list);
    // The quick answering bar lists the greetings anew and shows the one
    // stored, the greeting the service plays.
    void refreshQuickBarGreetings();
    QString greetingFile(const QString& name) const;
    void stopPlaying();
    void deleteGreeting();
    void showGreetingMark();

    std::unique_ptr<Ui::frmAnsweringMode> ui_;
    std::unique_ptr<wave::Wave> wave_;
    cTextBoxXP* balloon_;
    DigitKeyFilter* digits_;
    RegistryRoutines reg_;
    QString markedGreeting_;
    QString markText_;
    bool greetingChosen_ = false;
};

} // namespace zolt::desktop
