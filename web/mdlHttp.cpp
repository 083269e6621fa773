#include "web/mdlHttp.h"

#include "common/FolderKeys.h"

#include <QByteArray>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace zolt::mdlHttp {

namespace {

// One component of a decoded request path that may name an entry of a folder.
bool plainVisibleName(const QString& part) {
    // Empty and dot-led names fail, so "." and ".." fail too, as does any slash, backslash, colon
    // or NUL that could name another place.
    return !part.isEmpty() && !part.startsWith(QLatin1Char('.')) && !part.contains(QLatin1Char('\\')) &&
           !part.contains(QLatin1Char(':')) && !part.contains(QLatin1Char('/')) && !part.contains(QChar(0));
}

bool isCallFolderRoot(const QString& name) {
    // Matched without regard to case, so "saved" and "LOG" pass as well.
    for (const char* root : {"Log", "Saved", "Recycle"}) {
        if (name.compare(QLatin1String(root), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// A regular file below folder, reached without leaving it.
std::optional<QString> confinedFile(const QString& folder, const QString& path) {
    const QFileInfo info(path);
    // A folder or a missing path fails isFile before staysInside is asked.
    if (!info.isFile() || !staysInside(folder, path))
        return std::nullopt;
    return path;
}

} // namespace

QString GetLastPart(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // "a/b/c.wav" gives "c.wav", "x" gives "x", and "a/" gives an empty string.
    return slash < 0 ? path : path.mid(slash + 1);
}

QString decodePath(const QString& path) {
    // The decoded bytes are read as UTF-8, so "%C3%A9" becomes "é".
    return QString::fromUtf8(QByteArray::fromPercentEncoding(path.toLatin1()));
}

std::optional<QString> messageFilePath(const QString& appFolder, const QString& rest) {
    // Folders are parted by "/" or, as the calls page once wrote them, "\".
    const QStringList parts = decodePath(rest).split(QRegularExpression(QStringLiteral("[/\\\\]")));
    // "Data", a call folder root, at least the file name.
    if (parts.size() < 3)
        return std::nullopt;
    for (const QString& part : parts) {
        if (!plainVisibleName(part))
            return std::nullopt;
    }
    // "data/Saved/x/y.WAV" passes, while "Data/Last/y.wav" fails the root check.
    if (parts[0].compare(QStringLiteral("Data"), Qt::CaseInsensitive) != 0 || !isCallFolderRoot(parts[1]) ||
        !parts.last().endsWith(QStringLiteral(".wav"), Qt::CaseInsensitive))
        return std::nullopt;

    const auto base = nativePath(appFolder, QString());
    if (!base)
        return std::nullopt;
    QString path = *base;
    // Each part is looked up in the folder the previous part found, starting at base, so parts[0]
    // finds Data itself.
    for (const QString& part : parts) {
        const auto found = findFileNoCase(path, part);
        if (!found)
            return std::nullopt;
        path = *found;
    }
    // The file is confined to Data below base, not to base as a whole.
    return confinedFile(*base + QStringLiteral("/Data"), path);
}

std::optional<QString> staticFilePath(const QString& appFolder, const QString& lastPart) {
    const QString name = decodePath(lastPart);
    if (!plainVisibleName(name))
        return std::nullopt;
    const auto folder = nativePath(appFolder, QStringLiteral("\\WWW\\"));
    if (!folder)
        return std::nullopt;
    const auto found = findFileNoCase(*folder, name);
    // The name found on disk must not be hidden either, not only the requested one.
    if (!found || QFileInfo(*found).fileName().startsWith(QLatin1Char('.')))
        return std::nullopt;
    return confinedFile(*folder, *found);
}

} // namespace zolt::mdlHttp
