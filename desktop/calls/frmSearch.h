#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QWidget;

namespace zolt::desktop {

class TrellisGrid;
class TrellisStatusBar;

namespace mdlCallsList {
class CallSearch;
}

// The call search window: criteria, a scope, and the calls found listed as
// the search walks. Loaded by its opener, shown modal, gone when closed.
class frmSearch : public QDialog {
    Q_OBJECT
public:
    explicit frmSearch(QWidget* parent = nullptr);
    ~frmSearch() override;

    void cmdSearch_Click();
    void cmdStop_Click();
    void cmdNew_Click();
    void cmbSearchIn_Click();
    void Timer1_Timer();
    void trlGrid1_RowDoubleClick(int row, int column);
    void SetCallsHeaders();
    void EnableInputs(bool enabled);

    // Adds a folder key to the scope list and selects it.
    void AddScope(const QString& folderKey);
    // Selects the entry showing text; a text no entry shows changes nothing.
    void SelectScopeText(const QString& text);
    // The folder the selected scope searches; empty for "..." and nothing.
    QString ScopeKey() const;
    bool IsSearching() const;
    // Where the animation's glass is now (0 to 2).
    int AnimationFrame() const { return frame_; }
    bool RebuildMainList() const { return bRebuildMainList; }

    QWidget* Picture1;
    QLabel* lblSearchIn;
    QComboBox* cmbSearchIn;
    QLabel* lblCallerName;
    QLineEdit* txtCallerName;
    QLabel* lblCallerNumber;
    QLineEdit* txtCallerNumber;
    QLabel* lblCallNotes;
    QLineEdit* txtNotes;
    QCheckBox* chkWithFlag;
    QCheckBox* chkWithVoiceMessage;
    QPushButton* cmdSearch;
    QPushButton* cmdStop;
    QPushButton* cmdNew;
    QLabel* picFolder;
    QTimer* Timer1;
    TrellisGrid* trlGrid1;
    TrellisStatusBar* trlStatusBar1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    void buildScopeList();
    void showCount(int count);
    void searchEnded(int count);

    mdlCallsList::CallSearch* search_;
    bool bRebuildMainList = false;
    int frame_ = 0;
};

} // namespace zolt::desktop
