#pragma once

#include "platform/settings/RegistryRoutines.h"

#include <QPixmap>
#include <QWidget>

#include <memory>
#include <optional>

namespace Ui {
class frmLineDisplay;
}

namespace zolt::desktop {

class ServiceLinkHost;

// The call controller: a small tool window that shows the caller and the
// call's progress and sends the owner's call commands on the line-command
// channel. It keeps no call state: its buttons follow the service link's
// call status and record flag. Building the window is its load; closing it
// unloads it (its place is kept in the "CallController" key).
class frmLineDisplay : public QWidget {
    Q_OBJECT
public:
    // The toolbar's buttons.
    enum Button : int { RecordCall = 0, AnswerMachine = 1, DropTheCall = 2, DoNothing = 3, StopProc = 5 };

    explicit frmLineDisplay(ServiceLinkHost& link, QWidget* parent = nullptr);
    ~frmLineDisplay() override;

    // Enables the buttons for the call status and sets the record button
    // from the record flag.
    void RangButtons();
    // The caller's details; a picture only when the contact has one.
    void ShowCaller(const QString& name, const QString& number, const QString& contact,
                    const std::optional<QPixmap>& picture);
    // A new call: no caller shown.
    void ClearCaller();
    // The call's progress, in the status bar's first panel.
    void ShowProgress(const QString& text);
    void cToolbar1_ButtonClick(int index);
    // Keeps the window's place in the settings (twips).
    void Form_Unload();

signals:
    // The window is going: its place was kept and it will be deleted.
    void unloaded();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    ServiceLinkHost& link_;
    std::unique_ptr<Ui::frmLineDisplay> ui_;
    RegistryRoutines Reg;
    bool unloaded_ = false;
};

} // namespace zolt::desktop
