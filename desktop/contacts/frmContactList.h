#pragma once

#include <QDialog>

#include <memory>

class QWidget;

namespace Ui {
class frmContactList;
}

namespace zolt::desktop {

class TrellisPopupMenu;
class TrellisReBar;
class TrellisToolBar;

// The contacts list: every contact of the contacts file as one row, and the
// owner's way to create, edit and delete contacts and to dial or search the
// calls of one. Built afresh at each opening and shown modal; it keeps no
// data of its own (CreateList rebuilds it from the file).
class frmContactList : public QDialog {
    Q_OBJECT
public:
    // Toolbar buttons.
    enum Button { New = 0, Edit = 1, Delete = 2 };
    // Grid columns.
    enum Column {
        ColEmergency = 1,
        ColPicture = 2,
        ColContactName = 3,
        ColCallerName = 4,
        ColCallerNumber = 5,
        ColAnswering = 6,
        ColEvents = 7,
        ColActions = 8,
        ColRecord = 9
    };

    explicit frmContactList(QWidget* parent = nullptr);
    ~frmContactList() override;

    // The list while one is open, nullptr otherwise.
    static frmContactList* loaded();

    // Rebuilds the rows in file order, then selects row selectRow, or the
    // first row when selectRow is below 1.
    void CreateList(long selectRow);

    void cToolbar1_ButtonClick(int button);
    void GridContactList_DblClick();
    void GridContactList_ColumnClick(int column);
    void m_cMenu_Click(int index);
    // The right-click menu at a point of the screen.
    void showMenu(const QPoint& globalPos);

    QWidget* Picture1 = nullptr;
    TrellisReBar* cReBar1 = nullptr;
    TrellisToolBar* cToolbar1 = nullptr;
    TrellisPopupMenu* m_cMenu = nullptr;

private:
    void CreateMenu();
    void SetGrid();
    void editSelected();
    void deleteSelected();

    std::unique_ptr<Ui::frmContactList> ui_;
};

} // namespace zolt::desktop
