#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace zolt::desktop {

// The translation editor's name dialog: a new user-made translation
// (sNewOrEdit "NEW") or a new name and reading direction for one
// (sNewOrEdit "EDIT", sOriginalTransName the file changed). OK refuses a name
// another translation bears, letter case aside, and, staying disabled, a
// name that is not one plain, visible file name. Accepted once the file is
// written; the editor then shows it as its target.
class frmTransFile : public QDialog {
    Q_OBJECT
public:
    explicit frmTransFile(QWidget* editor = nullptr);

    QString sNewOrEdit;
    QString sOriginalTransName;

    QLineEdit* txtTransFileName;
    QCheckBox* chkRTL;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

    // A name a translation file may have: one plain file name, not hidden,
    // without characters file names cannot hold or blanks at either end.
    static bool IsValidTransName(const QString& name);
    // Writes a new translation of 1000 lines: "1" on line 1, "RTL" or "LTR"
    // on line 10, every other line empty.
    static bool CreateTransFile(const QString& name, bool rtl);
    // Copies the translation oldName to newName with line 10 set to the
    // direction; once the copy is written the old file goes, unless both
    // names lead to one file (a change of letter case where the folder
    // ignores case). A file that cannot be read is left alone.
    static bool RenameTransFile(const QString& oldName, const QString& newName, bool rtl);

    // The translation called name is the one the program uses (Language\Select).
    static bool IsInUse(const QString& name);

private:
    void cmdOK_Click();
};

} // namespace zolt::desktop
