#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

namespace zolt::desktop {

class TrellisTreeView;

// The search scope picker: the data folder as a tree; OK hands the chosen
// folder to the search window's scope box. Shown modal, gone when closed.
class frmSearchTo : public QDialog {
    Q_OBJECT
public:
    // scopeBox: the search window's cmbSearchIn, written by OK.
    explicit frmSearchTo(QComboBox* scopeBox, QWidget* parent = nullptr);

    void cmdOK_Click();
    void cmdCancel_Click();

    QLabel* lblSearchIn;
    TrellisTreeView* trlTreeView1;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

private:
    void FillFolderTree();

    QComboBox* scopeBox_;
};

} // namespace zolt::desktop
