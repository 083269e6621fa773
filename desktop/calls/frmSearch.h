#pragma once

#include <QDialog>

#include <memory>

class QTimer;

namespace Ui {
class frmSearch;
}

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

    // The caller's name and number to search for.
    void SetCaller(const QString& name, const QString& number);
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

    QTimer* Timer1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    void setupTexts();
    void connectControls();
    void buildScopeList();
    void showCount(int count);
    void searchEnded(int count);

    std::unique_ptr<Ui::frmSearch> ui_;
    mdlCallsList::CallSearch* search_;
    bool bRebuildMainList = false;
    int frame_ = 0;
};

} // namespace zolt::desktop
