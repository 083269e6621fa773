#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace zolt::desktop {

// The information box: a title, a scrolling text and, when the caller shows
// it, a "don't show again" box whose state OK stores under the root settings
// value named sReg. Callers set lblTitle and txtDetails, show
// chkDontShowAgain and set sReg when the choice is to be kept, then exec().
class frmInfo : public QDialog {
    Q_OBJECT
public:
    explicit frmInfo(QWidget* parent = nullptr);

    // The root settings value that receives the box's state; empty stores nothing.
    QString sReg;

    QLabel* Image1;
    QLabel* lblTitle;
    QPlainTextEdit* txtDetails;
    QCheckBox* chkDontShowAgain;
    QPushButton* cmdOK;

private:
    void cmdOK_Click();
};

} // namespace zolt::desktop
