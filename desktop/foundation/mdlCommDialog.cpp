/*
 * Wraps the file and colour dialogs around two records kept in the globals, gOpenFileName and
 * gChooseColor. Callers fill these records before a call, and they carry the last path and colour
 * on to the next call. Each Show function builds a request from its record, gets the answer from
 * the installed dialogs object, writes that answer back into the record and turns it into its
 * result type.
 */
#include "desktop/foundation/mdlCommDialog.h"

#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/DialogAnswers.h"

#include <QFileInfo>

namespace zolt::desktop::mdlCommDialog {

namespace {

// The first colour dialog of a run shows 16 custom colours of this value.
constexpr QRgb kFirstCustomColor = qRgb(254, 254, 254);

// No path, or an empty one, gives the default result: Count 0, no names, an empty folder and
// Cancelled true. For "/data/a.wav" the result is folder "/data/", name "a.wav" and Count 1.
SelectedFiles chosen(const std::optional<QString>& path) {
    SelectedFiles result;
    if (!path || path->isEmpty())
        return result;
    const QFileInfo info(*path);
    result.Folder = info.absolutePath();
    // absolutePath ends in "/" only for the root, so the slash is added in every other case and
    // Folder plus the name always forms the full path.
    if (!result.Folder.endsWith(QLatin1Char('/')))
        result.Folder += QLatin1Char('/');
    result.FileNames = QStringList{info.fileName()};
    result.Count = 1;
    result.Cancelled = false;
    return result;
}

QString folderOf(const QString& path) {
    // A bare name without "/" has no folder, so the Save dialog is given none.
    return path.contains(QLatin1Char('/')) ? QFileInfo(path).absolutePath() : QString();
}

} // namespace

SelectedFiles ShowOpen(QWidget* ownerWindow, short centreOnOwner) {
    DesktopGlobals& g = globals();
    OpenFileNameRecord& ofn = g.gOpenFileName;
    // These flags stay in the record, so a later ShowSave asks before replacing a file only if its
    // caller sets OFN_OVERWRITEPROMPT again.
    ofn.Flags = OFN_HIDEREADONLY | OFN_CREATEPROMPT | OFN_EXPLORER | OFN_NODEREFERENCELINKS | OFN_LONGNAMES;

    FileRequest request;
    request.kind = FileDialogKind::Open;
    request.owner = ownerWindow;
    request.title = ofn.lpstrTitle;
    request.filters = ofn.lpstrFilter;
    request.offered = ofn.lpstrFile;
    request.createPrompt = true;
    request.centreOnOwner = centreOnOwner == kCentreOnOwner;
    const std::optional<QString> path = g.dialogs().file(request);
    // Only a chosen path replaces lpstrFile; after a cancel it keeps the path that was offered.
    if (path && !path->isEmpty())
        ofn.lpstrFile = *path;
    return chosen(path);
}

SelectedFiles ShowSave(QWidget* ownerWindow, const QString& defaultName, short centreOnOwner) {
    DesktopGlobals& g = globals();
    OpenFileNameRecord& ofn = g.gOpenFileName;
    const QString lastFolder = folderOf(ofn.lpstrFile);
    // Until a file is chosen, lpstrFile holds defaultName; after a cancelled Save with a bare
    // default name, the next Save therefore has no last folder to open in.
    ofn.lpstrFile = defaultName;

    FileRequest request;
    request.kind = FileDialogKind::Save;
    request.owner = ownerWindow;
    request.title = ofn.lpstrTitle;
    request.filters = ofn.lpstrFilter;
    request.offered = defaultName;
    request.folder = lastFolder;
    request.overwritePrompt = (ofn.Flags & OFN_OVERWRITEPROMPT) != 0;
    request.centreOnOwner = centreOnOwner == kCentreOnOwner;
    const std::optional<QString> path = g.dialogs().file(request);
    if (path && !path->isEmpty())
        ofn.lpstrFile = *path;
    return chosen(path);
}

SelectedColor ShowColor(QWidget* ownerWindow, short centreOnOwner) {
    DesktopGlobals& g = globals();
    ChooseColorRecord& record = g.gChooseColor;
    // The custom colours are created on the first call only; after that the record keeps whatever
    // the dialog hands back.
    if (!record.lpCustColors) {
        std::array<QRgb, 16> first;
        first.fill(kFirstCustomColor);
        record.lpCustColors = first;
    }

    ColorRequest request;
    request.owner = ownerWindow;
    request.initial = QColor::fromRgb(record.rgbResult);
    request.customColors = *record.lpCustColors;
    request.centreOnOwner = centreOnOwner == kCentreOnOwner;
    const ColorAnswer answer = g.dialogs().color(request);
    // Written back even when the dialog is cancelled, so changes to the custom colours survive a
    // cancel.
    record.lpCustColors = answer.customColors;

    SelectedColor result;
    // Only an accepted, valid colour moves rgbResult; otherwise the default result is returned,
    // with Color -1 and Cancelled true.
    if (answer.color && answer.color->isValid()) {
        record.rgbResult = answer.color->rgb();
        result.Color = ColorToLong(*answer.color);
        result.Cancelled = false;
    }
    return result;
}

long ColorToLong(const QColor& color) {
    // Example: red 10, green 20 and blue 30 give 10 + 5120 + 1966080 = 1971210.
    return static_cast<long>(color.red()) + 256L * color.green() + 65536L * color.blue();
}

QColor LongToColor(long value) {
    // Takes each byte back in turn, so 1971210 gives red 10, green 20 and blue 30.
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

} // namespace zolt::desktop::mdlCommDialog
