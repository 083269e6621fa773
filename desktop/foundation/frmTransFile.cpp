/*
 * Backs the translation editor's name dialog and the file operations it shares with the editor.
 * The constructor builds a fixed left-to-right window whose OK stays disabled until
 * IsValidTransName accepts the typed text. cmdOK_Click then checks the name against the other
 * translations and either creates a file or renames one. The caller sets sNewOrEdit before exec(),
 * and for "EDIT" also sOriginalTransName; any other value is handled as a new translation. IsInUse
 * reads the setting Language\Select, and a rename of the translation in use rewrites it.
 */
#include "desktop/foundation/frmTransFile.h"

#include "common/Cp1252.h"
#include "common/SettingNames.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/DialogAnswers.h"
#include "desktop/foundation/mdlFunctions.h"
#include "desktop/foundation/mdlTrans.h"
#include "platform/settings/RegistryRoutines.h"

#include <QCheckBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zolt::desktop {

namespace {

// What a file name holds at most, in bytes.
constexpr int kNameLimit = 255;

QString direction(bool rtl) {
    return rtl ? QStringLiteral("RTL") : QStringLiteral("LTR");
}

} // namespace

frmTransFile::frmTransFile(QWidget* editor)
    : QDialog(editor, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      txtTransFileName(new QLineEdit(this)), chkRTL(new QCheckBox(QStringLiteral("RTL"), this)),
      cmdOK(new QPushButton(QStringLiteral("OK"), this)),
      cmdCancel(new QPushButton(QStringLiteral("Cancel"), this)) {
    setObjectName(QStringLiteral("frmTransFile"));
    // Fixed English texts: the window reads left to right whatever the table says.
    setLayoutDirection(Qt::LeftToRight);
    setWindowTitle(QStringLiteral("Translation"));
    txtTransFileName->setObjectName(QStringLiteral("txtTransFileName"));
    chkRTL->setObjectName(QStringLiteral("chkRTL"));
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    txtTransFileName->setPlaceholderText(QStringLiteral("Translation name"));
    txtTransFileName->setMinimumWidth(240);
    chkRTL->setToolTip(QStringLiteral("Right-to-left reading"));
    cmdOK->setDefault(true);
    // Starts disabled because the box starts empty; the textChanged connection below turns it on
    // for a valid name.
    cmdOK->setEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(txtTransFileName);
    layout->addWidget(chkRTL);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Runs on every change of the text, including a setText by the caller before exec, so an
    // edited name that is valid opens with OK enabled.
    connect(txtTransFileName, &QLineEdit::textChanged, this,
            [this](const QString& name) { cmdOK->setEnabled(IsValidTransName(name)); });
    connect(cmdOK, &QPushButton::clicked, this, &frmTransFile::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool frmTransFile::IsValidTransName(const QString& name) {
    // IsValidFileName refuses the empty name, so the front() and back() calls below always have a
    // character to read; a name that gives no translation path is refused as well.
    if (!mdlFunctions::IsValidFileName(name) || !mdlTrans::TranslationPath(name))
        return false;
    if (name.startsWith(QLatin1Char('.')) || name.front().isSpace() || name.back().isSpace())
        return false;
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control)
            return false;
    }
    // Stored by its single-byte form: a character that form lacks would name another file.
    return fromCp1252(toCp1252(name)) == name && QFile::encodeName(name).size() <= kNameLimit;
}

bool frmTransFile::CreateTransFile(const QString& name, bool rtl) {
    QStringList lines;
    // Fills indexes 0 to TextTable::kFileLines, so each line number serves directly as its index
    // and index 0 holds no text.
    for (long n = 0; n <= TextTable::kFileLines; ++n)
        lines.append(QString());
    lines[1] = QStringLiteral("1");
    lines[10] = direction(rtl);
    return mdlTrans::WriteTransLines(name, lines);
}

bool frmTransFile::RenameTransFile(const QString& oldName, const QString& newName, bool rtl) {
    std::optional<QStringList> lines = mdlTrans::ReadTransLines(oldName);
    if (!lines)
        return false;
    (*lines)[10] = direction(rtl);
    // Every text is copied as read and only the direction line changes; an edit that keeps the
    // name writes the same file back with its new direction.
    if (!mdlTrans::WriteTransLines(newName, *lines))
        return false;
    // By identity, not by name: where the folder ignores letter case, the old
    // name leads to the file just written.
    const auto oldPath = mdlTrans::TranslationPath(oldName);
    const auto newPath = mdlTrans::TranslationPath(newName);
    // When either path cannot be formed, the old file is left where it is.
    if (oldPath && newPath && !mdlTrans::SameFile(*oldPath, *newPath))
        QFile::remove(*oldPath);
    return true;
}

bool frmTransFile::IsInUse(const QString& name) {
    // An exact match of the text is tried first; the path comparison below also catches a setting
    // that names the same file under another letter case, where the folder ignores case.
    const QString selected = appSettings(settings::Language::key).text(settings::Language::Select);
    if (selected == name)
        return true;
    const auto selectedPath = mdlTrans::TranslationPath(selected);
    const auto path = mdlTrans::TranslationPath(name);
    return selectedPath && path && mdlTrans::SameFile(*selectedPath, *path);
}

void frmTransFile::cmdOK_Click() {
    const QString name = txtTransFileName->text();
    if (!IsValidTransName(name))
        return;
    const bool editing = sNewOrEdit == QStringLiteral("EDIT");
    // The test ignores letter case, so "Main" is refused beside "main". Only the file being edited
    // is skipped, and it is matched by exact name, which lets an edit change just the letter case
    // of its own name.
    for (const QString& other : mdlTrans::TranslationNames()) {
        if (editing && other == sOriginalTransName)
            continue;
        if (other.compare(name, Qt::CaseInsensitive) == 0) {
            mdlFunctions::ShowMessage(QStringLiteral("Translation name already exist"), false);
            return;
        }
    }
    if (editing) {
        const bool renamed = name != sOriginalTransName;
        // Only a real change of name can affect the setting; keeping the name leaves
        // Language\Select as it is.
        const bool inUse = renamed && IsInUse(sOriginalTransName);
        if (inUse && mdlFunctions::ShowMessage(QStringLiteral("\"%1\" is the translation in use. Rename it "
                                                              "anyway? It is then used under its new name.")
                                                   .arg(sOriginalTransName),
                                               true) != vbYes)
            return;
        // The setting follows the new name only when RenameTransFile reports success; otherwise it
        // still names sOriginalTransName.
        if (RenameTransFile(sOriginalTransName, name, chkRTL->isChecked()) && inUse)
            appSettings(settings::Language::key).SetRegistryValue(settings::Language::Select, name);
    } else
        CreateTransFile(name, chkRTL->isChecked());
    // Accepting lets the editor read txtTransFileName and show that translation as its target.
    accept();
}

} // namespace zolt::desktop
