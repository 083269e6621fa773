#pragma once

#include <QDialog>
#include <QPointer>

class QComboBox;
class QPushButton;

namespace zolt::desktop {

class TrellisGrid;
class TrellisTreeView;

// The save-to dialog: moves or copies the selected calls of a calls grid
// into "\Data\Saved\" or one of the owner's folders below it. Its caller
// binds it to the grid and shows it modal; OK and Cancel unload it. OK waits
// until a folder is chosen.
class frmSaveTo : public QDialog {
    Q_OBJECT
public:
    explicit frmSaveTo(QWidget* parent = nullptr);

    // The grid whose selected rows are the calls; set before it shows.
    void SetGrid(TrellisGrid& grid);
    // The saved-calls folder with the owner's folders below it.
    void FillFolderTree();

    void cmbCopyOrMove_Click();
    void cmdOK_Click();
    void cmdCancel_Click();

    QComboBox* cmbCopyOrMove;
    TrellisTreeView* trlTreeView1;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

private:
    void folderChosen();

    QPointer<TrellisGrid> grid_;
};

} // namespace zolt::desktop
