#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

#include <memory>

namespace Ui {
class frmDirProperties;
}

namespace zolt::desktop {

class TrellisTreeNode;
class TrellisTreeView;

// Folder properties: a folder's name, what it holds and where it lies. The
// main window fills it for a node of its folder tree and shows it modeless;
// for an owner's folder (bEditFolderName) OK renames the folder. OK and
// Cancel unload it; a name that is taken keeps it open.
class frmDirProperties : public QDialog {
    Q_OBJECT
public:
    explicit frmDirProperties(QWidget* parent = nullptr);
    ~frmDirProperties() override;

    // Binds the dialog to the node (again, when it is open already) and shows
    // the texts the caller made: the folder's plain name, the contents line
    // and the full path. OK then works on this node alone.
    void Fill(TrellisTreeNode* node, const QString& folderName, const QString& contain, const QString& path,
              bool editFolderName);

    // The name may be edited and OK renames the folder.
    bool bEditFolderName = false;

    void cmdOk_Click();
    void cmdCancel_Click();

private:
    // The node the dialog was filled for, found again by key: a node that was
    // removed or renamed elsewhere meanwhile is not renamed from here.
    TrellisTreeNode* boundNode() const;

    std::unique_ptr<Ui::frmDirProperties> ui_;
    QPointer<TrellisTreeView> tree_;
    QString key_;
    QString shownName_;
};

} // namespace zolt::desktop
