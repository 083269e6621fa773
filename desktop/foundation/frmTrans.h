#pragma once

#include <QDialog>

#include <memory>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace Ui {
class frmTrans;
}

namespace zolt::desktop {

class frmTranser;

// The translation editor's entry window: one text of the target beside its
// source. The editor fills it before showing it; OK puts the text into the
// working copy, saves the target whole and refills the editor's grid with
// row lSelectedRowNum selected. A text stays one line: line breaks become
// blanks, and Enter is OK.
class frmTrans : public QDialog {
    Q_OBJECT
public:
    explicit frmTrans(frmTranser* editor);
    ~frmTrans() override;

    long lSelectedRowNum = 0;

    QLabel* Label1;
    QLabel* lblCode;
    QLabel* Label3;
    QLabel* lblCat;
    QPlainTextEdit* txtSrc;
    QPlainTextEdit* txtTrn;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void cmdOK_Click();
    void cmdCancel_Click();

    std::unique_ptr<Ui::frmTrans> ui_;
    frmTranser* editor_;
};

} // namespace zolt::desktop
