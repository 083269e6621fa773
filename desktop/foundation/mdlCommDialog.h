#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

class QWidget;

namespace zolt::desktop {

// The common file and colour dialogs. They answer through the installed
// DialogAnswers and keep their records (globals().gOpenFileName and
// gChooseColor) from one call to the next for the life of the program.
namespace mdlCommDialog {

// centreOnOwner: -1 centres the dialog on the owner, anything else on the screen.
inline constexpr short kCentreOnOwner = -1;

struct SelectedFiles {
    // 1 when a file was chosen, 0 when not.
    short Count = 0;
    // The chosen name without its folder; empty when nothing was chosen.
    QStringList FileNames;
    // The chosen file's folder ending in "/"; empty when nothing was chosen.
    QString Folder;
    bool Cancelled = true;
};

struct SelectedColor {
    // red + 256 * green + 65536 * blue; -1 when cancelled.
    long Color = -1;
    bool Cancelled = true;
};

// The Open dialog with the caller's lpstrFilter and lpstrTitle, one existing
// file (a new name after a question), offering the path chosen last in any
// file dialog.
SelectedFiles ShowOpen(QWidget* ownerWindow, short centreOnOwner);
// The Save dialog offering defaultName, with the caller's filter, title and
// Flags (OFN_OVERWRITEPROMPT asks before replacing a file).
SelectedFiles ShowSave(QWidget* ownerWindow, const QString& defaultName, short centreOnOwner);
// The colour dialog, opened at the colour accepted last (black at first) with
// the 16 custom colours of this run (near-white at first).
SelectedColor ShowColor(QWidget* ownerWindow, short centreOnOwner);

// Colours as the settings and callers number them: red + 256 * green + 65536 * blue.
long ColorToLong(const QColor& color);
QColor LongToColor(long value);

} // namespace mdlCommDialog

} // namespace zolt::desktop
