#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <memory>

namespace Ui {
class frmTranser;
}

namespace zolt::desktop {

// The translation editor: a source translation beside a target one, entry by
// entry (texts 11 to 1000), grouped by the source's category lines. Opens an
// entry in frmTrans to change it and saves the whole target; New, Edit and
// Delete make, rename or re-direct, and remove user-made translations
// (line 1 reads "1") through frmTransFile. Its own texts are fixed English.
class frmTranser : public QDialog {
    Q_OBJECT
public:
    // Grid columns.
    static constexpr int kCode = 1;
    static constexpr int kCategory = 2;
    static constexpr int kSource = 3;
    static constexpr int kTrans = 4;

    explicit frmTranser(QWidget* parent = nullptr);
    ~frmTranser() override;

    // Reads the chosen files into the grid and gsTransLines, then selects row.
    void FillTable(int row);
    // Lists "\Trans\" in both lists again and chooses the given names (the
    // first entry for a name that is empty or not there).
    void SetCmbs(const QString& source, const QString& target);
    // Line 1 of that translation is exactly "1": a user-made file.
    static bool TransEditable(const QString& name);
    // Line 10 of that translation is exactly "RTL".
    static bool IsRTL(const QString& name);
    void cmdLoad_Click();

    // The target was read when the grid was last filled; a target that was
    // not read is never saved, since its texts would be lost.
    bool TargetLoaded() const { return targetLoaded_; }
    // The chosen target's name.
    QString TargetName() const;
    // Opens the entry of a grid row in frmTrans (modal); rows without a code
    // open nothing.
    void OpenEntry(int row);

private:
    void cmdNew_Click();
    void cmdEdit_Click();
    void cmdDelete_Click();
    void cmdEditValue_Click();
    void trlGrid1_RowDoubleClick(int row, int column);
    void trlGrid1_KeyDown(int keyCode);
    // After a new or changed file: the source list's first entry beside that target.
    void ShowTranslation(const QString& target);

    std::unique_ptr<Ui::frmTranser> ui_;
    bool targetLoaded_ = false;
};

} // namespace zolt::desktop
