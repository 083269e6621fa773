#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class frmTrans;
}

namespace zolt::desktop {

// The translation editor's entry window: one text of the target beside its
// source. The editor fills it before showing it; OK puts the text into the
// working copy and saves the target whole, after which the editor refills
// its grid with row lSelectedRowNum selected. A target that was not read is
// not saved: OK refuses and the window stays. A text stays one line: line
// breaks become blanks, and Enter is OK.
class frmTrans : public QDialog {
    Q_OBJECT
public:
    explicit frmTrans(QWidget* editor = nullptr);
    ~frmTrans() override;

    long lSelectedRowNum = 0;
    // The translation saved, and whether it was read when the grid was filled.
    QString sTargetName;
    bool bTargetLoaded = false;

    // The entry to edit: its code and category, the source text and the
    // translation as the target has them now.
    void ShowEntry(const QString& code, const QString& category, const QString& source,
                   const QString& translation);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void cmdOK_Click();
    void cmdCancel_Click();

    std::unique_ptr<Ui::frmTrans> ui_;
};

} // namespace zolt::desktop
