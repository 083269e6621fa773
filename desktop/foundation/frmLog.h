#pragma once

#include "platform/settings/RegistryRoutines.h"

#include <QDialog>

#include <memory>

namespace Ui {
class frmLog;
}

namespace zolt::desktop {

// The journal viewer: the journal files of one kind, newest first, and the
// lines of the one selected; deletes a file or saves a copy of it. Building
// the window is its load: it purges the files older than the keep-journals
// setting allows and lists every journal file. Shown modal; a caller that
// wants another kind calls ShowKind, which lists that kind.
class frmLog : public QDialog {
    Q_OBJECT
public:
    explicit frmLog(QWidget* parent = nullptr);
    ~frmLog() override;

    // Deletes the journal files that cmbLogFor no longer keeps.
    void RangeForLog();
    // Lists the journals of that kind (a position of cmbWhatToShow).
    void ShowKind(int kind);

private:
    void cmbWhatToShow_Click();
    void List1_Click();
    void cmdDelete_Click();
    void cmdSaveAs_Click();
    // The selected file name, "" when none.
    QString selectedFile() const;

    std::unique_ptr<Ui::frmLog> ui_;
    RegistryRoutines settings_;
};

} // namespace zolt::desktop
