// The contact card's picture and its greeting and sound previews.
#include "desktop/contacts/frmContact.h"

#include "common/ContactsFile.h"
#include "common/FolderKeys.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/DeviceLists.h"
#include "desktop/foundation/controlpack/TrellisToolBar.h"
#include "desktop/foundation/mdlCommDialog.h"
#include "desktop/foundation/mdlContactList.h"
#include "desktop/foundation/mdlFunctions.h"
#include "desktop/foundation/neighbours/AnsweringSettings.h"
#include "platform/wave/Wave.h"

#include "ui_frmContact.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>

#include <optional>

namespace zolt::desktop {

namespace {

// A folder under the application folder; for example, "Pics" gives the application folder followed
// by "/Pics".
QString mediaFolder(const QString& name) {
    return globals().gsAppFolder + QLatin1Char('/') + name;
}

// The file of that name in folder (letter case aside), when it is a plain
// name of a regular file there.
std::optional<QString> regularFile(const QString& folder, const QString& name) {
    // An empty name is refused before any search is made.
    if (name.isEmpty())
        return std::nullopt;
    const auto path = findFileNoCase(folder, name);
    // The match is matched without regard to letter case, and it must also pass staysInside for
    // the same folder.
    if (!path || !staysInside(folder, *path))
        return std::nullopt;
    const QFileInfo info(*path);
    // Directories and symbolic links are refused, so only a plain file is played, shown or
    // deleted.
    if (!info.isFile() || info.isSymLink())
        return std::nullopt;
    return path;
}

void deleteRegularFile(const QString& folder, const QString& name) {
    if (const auto path = regularFile(folder, name))
        QFile::remove(*path);
}

// Reads the contacts file as saved and compares names exactly. A picture picked on an open card
// but not yet saved is not counted.
bool namedByAnyContact(const QString& picture) {
    return contacts::findFirst(globals().gsAppFolder,
                               [&](const ContactRecord& r) { return r.PicFileName.text() == picture; })
        .has_value();
}

bool sameContent(const QString& a, const QString& b) {
    QFile one(a);
    QFile two(b);
    // Files of different sizes, or either file failing to open, count as different without reading
    // any data.
    if (one.size() != two.size() || !one.open(QIODevice::ReadOnly) || !two.open(QIODevice::ReadOnly))
        return false;
    while (!one.atEnd()) {
        // Compares 64 KiB blocks. A 100 KiB file is read as one block of 65536 bytes and then one
        // of 36864.
        const QByteArray block = one.read(1 << 16);
        if (block.isEmpty() || block != two.read(block.size()))
            return false;
    }
    return true;
}

// name, or name_2, name_3... the first that the folder does not hold.
QString freeName(const QString& folder, const QString& name) {
    // completeBaseName keeps every dot except the last, so "a.b.jpg" tries "a.b_2.jpg", then
    // "a.b_3.jpg". A name without a suffix, such as "photo", gives "photo_2".
    const QFileInfo info(name);
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int n = 2;; ++n) {
        const QString candidate = base + QLatin1Char('_') + QString::number(n) + suffix;
        // A broken symbolic link reports that it does not exist, so it is checked apart and its
        // name is skipped.
        if (!QFileInfo::exists(QDir(folder).filePath(candidate)) &&
            !QFileInfo(QDir(folder).filePath(candidate)).isSymLink())
            return candidate;
    }
}

} // namespace

bool frmContact::HasPicture() const {
    // Once the picture has been cleared, the pixmap is null.
    return !ui_->Image1->pixmap().isNull();
}

void frmContact::showPicture(const QString& path) {
    const QPixmap picture(path);
    // A file that does not load as a picture leaves the shown picture as it was.
    if (!picture.isNull())
        ui_->Image1->setPixmap(picture);
}

void frmContact::showStoredPicture(const QString& name) {
    if (const auto path = regularFile(mediaFolder(QStringLiteral("Pics")), name))
        showPicture(*path);
}

QString frmContact::placePicture(const QString& source) {
    // Names come from wherever the file was picked: keep a plain, storable one.
    const QString name = sanitizeFileNamePart(mdlFunctions::GetFileName(source));
    const QString pics = mediaFolder(QStringLiteral("Pics"));
    // Creates "Pics" the first time a picture is placed.
    QDir().mkpath(pics);
    const QString target = QDir(pics).filePath(name);
    const QFileInfo existing(target);
    // The very file in "Pics", or the same picture (the contact's own picked
    // again from where it came): shared, not copied.
    if (existing.isFile() && !existing.isSymLink() &&
        (existing.canonicalFilePath() == QFileInfo(source).canonicalFilePath() ||
         sameContent(target, source)))
        return name;
    QString stored = name;
    // Something else already has the target name. A regular file that no saved contact names, such
    // as one picked earlier and never saved, is overwritten. Anything else gets a free name
    // instead.
    if (existing.exists() || existing.isSymLink()) {
        // Another picture of that name: never replace one a stored contact shows.
        if (!existing.isFile() || existing.isSymLink() || namedByAnyContact(name))
            stored = freeName(pics, name);
        else
            QFile::remove(target);
    }
    QFile::copy(source, QDir(pics).filePath(stored));
    // The name returned can differ from the source's name, for example "cat_2.jpg". Callers store
    // this name in the record.
    return stored;
}

void frmContact::deleteUnusedPicture(const QString& name) {
    // Keeps the card's current picture and the one the contact had when the card opened, since
    // Cancel still needs the original.
    if (name.isEmpty() || name == PicFileName || name == OriginalPic)
        return;
    // Other contacts' use is checked with OriginalContact excluded, so the contact being edited
    // does not keep its own picture alive.
    if (mdlContactList::PicUsedByOther(OriginalContact, name))
        return;
    deleteRegularFile(mediaFolder(QStringLiteral("Pics")), name);
}

void frmContact::deleteReplacedPicture() {
    // Saved: the contact's old picture goes when no contact names it now.
    if (OriginalPic.isEmpty() || OriginalPic == PicFileName || namedByAnyContact(OriginalPic))
        return;
    deleteRegularFile(mediaFolder(QStringLiteral("Pics")), OriginalPic);
}

void frmContact::Image1_Click() {
    OpenFileNameRecord& ofn = globals().gOpenFileName;
    ofn.lpstrFilter = {FileFilter{QStringLiteral("Picture Files (*.jpg, *.jpeg, *.gif, *.bmp)"),
                                  QStringLiteral("*.jpg *.jpeg *.gif *.bmp *.JPG *.JPEG *.GIF *.BMP")}};
    ofn.lpstrTitle = QStringLiteral("Add Contact Picture");
    const mdlCommDialog::SelectedFiles chosen = mdlCommDialog::ShowOpen(this, mdlCommDialog::kCentreOnOwner);
    if (chosen.Cancelled || chosen.FileNames.isEmpty())
        return;
    // The picture is shown from the chosen file before it is copied, so the card displays it even
    // if placing the copy goes wrong.
    const QString source = chosen.Folder + chosen.FileNames.first();
    const QString previous = PicFileName;
    showPicture(source);
    PicFileName = placePicture(source);
    // This runs after PicFileName is updated. If the same picture was picked again, placePicture
    // returns the previous name and it is kept. A different unsaved pick is deleted.
    deleteUnusedPicture(previous);
}

void frmContact::cmdRemove_Click() {
    if (!HasPicture())
        return;
    // Only the card forgets the picture. The file stays until OK, when deleteReplacedPicture
    // removes it if no contact names it.
    PicFileName.clear();
    ui_->Image1->clear();
}

void frmContact::tlbrCmbPlayerGRTN_ButtonClick(int lButton) {
    const QString greets = mediaFolder(QStringLiteral("Greets"));
    const QString name = ui_->CmbGreetsMessages->currentText();
    switch (lButton) {
    case Play:
        if (wave_->IsPlaying())
            return;
        // The greeting list holds names without the extension, so ".wav" is added here. Pressing
        // Play while a sound is playing does nothing.
        if (const auto file = regularFile(greets, name + QStringLiteral(".wav")))
            wave_->Play(*file, int(globals().gnSoundDevice));
        return;
    case Stop:
        wave_->StopPlay();
        return;
    case Add:
        if (wave_->IsPlaying())
            wave_->StopPlay();
        // Playback is stopped before the creator opens. The creator works on the greeting list
        // itself.
        neighbour<AnsweringSettings>().ShowGreetCreator(QStringLiteral("GREET"), ui_->CmbGreetsMessages);
        return;
    case Delete: {
        if (wave_->IsPlaying())
            wave_->StopPlay();
        // The last greeting cannot be deleted, and neither can one a contact still uses.
        if (ui_->CmbGreetsMessages->count() == 1) {
            mdlFunctions::ShowMessage(gsTextTable(831), false);
            return;
        }
        const QString user = mdlContactList::GetContactByGreeting(name);
        if (!user.isEmpty()) {
            mdlFunctions::ShowMessage(mdlFunctions::InsertParam(gsTextTable(832), user), false);
            return;
        }
        if (mdlFunctions::ShowMessage(mdlFunctions::InsertParam(gsTextTable(833), name), true) != 6)
            return;
        if (name.isEmpty())
            return;
        deleteRegularFile(greets, name + QStringLiteral(".wav"));
        // The list is filled again from the folder, so it shows the file removal.
        mdlFunctions::FillCombWithFileTitles(ui_->CmbGreetsMessages, greets + QStringLiteral("/*.wav"),
                                             QString());
        return;
    }
    default:
        return;
    }
}

void frmContact::tlbrCmbPlayerINC_ButtonClick(int lButton) {
    const QString sounds = mediaFolder(QStringLiteral("Sound"));
    // Unlike the greetings, this list holds whole file names, extension included.
    const QString file = ui_->CmbPlayWhen->currentText();
    switch (lButton) {
    case Play:
        if (wave_->IsPlaying())
            return;
        if (const auto path = regularFile(sounds, file))
            wave_->Play(*path, int(globals().gnSoundDevice));
        return;
    case Stop:
        wave_->StopPlay();
        return;
    case Add: {
        if (wave_->IsPlaying())
            wave_->StopPlay();
        const QString added = mdlFunctions::AddSoundFile(this, sounds + QLatin1Char('/'));
        // A cancelled add returns an empty name and leaves the list as it was. Otherwise the list
        // is refilled with the new sound selected.
        if (!added.isEmpty())
            mdlFunctions::FillCombWithFiles(ui_->CmbPlayWhen, sounds + QStringLiteral("/*.wav"), added);
        return;
    }
    case Delete: {
        if (wave_->IsPlaying())
            wave_->StopPlay();
        // As with greetings, the last sound cannot be deleted, and neither can one a contact uses.
        // Only the answer 6 goes on with the deletion.
        if (ui_->CmbPlayWhen->count() == 1) {
            mdlFunctions::ShowMessage(gsTextTable(840), false);
            return;
        }
        const QString user = mdlContactList::GetContactBySound(file);
        if (!user.isEmpty()) {
            mdlFunctions::ShowMessage(mdlFunctions::InsertParam(gsTextTable(842), user), false);
            return;
        }
        if (mdlFunctions::ShowMessage(mdlFunctions::InsertParam(gsTextTable(843), file), true) != 6)
            return;
        // An empty name would name the folder itself.
        if (file.isEmpty())
            return;
        deleteRegularFile(sounds, file);
        mdlFunctions::FillCombWithFiles(ui_->CmbPlayWhen, sounds + QStringLiteral("/*.wav"), QString());
        return;
    }
    default:
        return;
    }
}

} // namespace zolt::desktop
