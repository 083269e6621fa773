#pragma once

#include "platform/settings/RegistryRoutines.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace Ui {
class frmLog;
}

namespace zolt::desktop {

// The journal viewer: the journal files of one kind, newest first, and the
// lines of the one selected; deletes a file or saves a copy of it. Building
// the window is its load: it purges the files older than the keep-journals
// setting allows and lists every journal file. Shown modal; a caller that
// wants another kind sets cmbWhatToShow's position, which lists that kind.
class frmLog : public QDialog {
    Q_OBJECT
public:
    explicit frmLog(QWidget* parent = nullptr);
    ~frmLog() override;

    // Deletes the journal files that cmbLogFor no longer keeps.
    void RangeForLog();

    QLabel* lblDisplay;
    QComboBox* cmbWhatToShow;
    QPushButton* cmdSaveAs;
    QPushButton* cmdDelete;
    QLabel* lblCat;
    QLabel* lblDetails;
    QListWidget* List1;
    QListWidget* List2;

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
