#include "common/FolderKeys.h"

#include "common/Cp1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zolt {

namespace {

bool isSeparator(QChar c) {
    return c == QLatin1Char('\\') || c == QLatin1Char('/');
}

// Calls visit with each component of a key or path, empty and "." ones
// left out; false when one is "..".
template <typename Visit> bool forEachComponent(const QString& text, Visit&& visit) {
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isSeparator(text[i]))
            continue;
        const QStringView part = QStringView(text).mid(start, i - start);
        start = i + 1;
        if (part == u"..")
            return false;
        if (!part.isEmpty() && part != u".")
            visit(part);
    }
    return true;
}

// The components of a key or path; nullopt when one is "..".
std::optional<QStringList> components(const QString& text) {
    QStringList parts;
    if (!forEachComponent(text, [&](QStringView part) { parts.append(part.toString()); }))
        return std::nullopt;
    return parts;
}

QString absoluteClean(const QString& path) {
    if (!QDir::isAbsolutePath(path))
        return QDir::cleanPath(QDir(path).absolutePath());
    // Mostly the same installation folder, again and again.
    thread_local QString lastPath;
    thread_local QString lastClean;
    if (path != lastPath) {
        lastClean = QDir::cleanPath(path);
        lastPath = path;
    }
    return lastClean;
}

bool isBelowOrSame(const QString& root, const QString& path) {
    if (path == root)
        return true;
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    return path.startsWith(prefix);
}

// The path path names once every link in it is followed; false when it
// does not exist (or cannot be reached). The system resolves it in one go:
// a descriptor that only names the file, and what /proc says it names.
bool resolvedPath(const QByteArray& path, QString* resolved) {
    const int fd = ::open(path.constData(), O_PATH | O_CLOEXEC);
    if (fd < 0)
        return false;
    char target[PATH_MAX];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t n = ::readlink(link.constData(), target, sizeof target);
    ::close(fd);
    if (n > 0 && size_t(n) < sizeof target && target[0] == '/') {
        *resolved = QFile::decodeName(QByteArray(target, n));
        return true;
    }
    // No /proc here: the library walks the path instead.
    char* walked = ::realpath(path.constData(), nullptr);
    if (!walked)
        return false;
    *resolved = QFile::decodeName(walked);
    ::free(walked);
    return true;
}

bool isControl(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
}

} // namespace

std::optional<QString> nativePath(const QString& appFolder, const QString& key) {
    if (appFolder.isEmpty() || key.contains(QChar(0)) || appFolder.contains(QChar(0)))
        return std::nullopt;
    QString path = absoluteClean(appFolder);
    const bool stays = forEachComponent(key, [&](QStringView part) {
        if (!path.endsWith(QLatin1Char('/')))
            path += QLatin1Char('/');
        path += part;
    });
    return stays ? std::optional<QString>(path) : std::nullopt;
}

bool staysInside(const QString& folder, const QString& path) {
    if (folder.isEmpty() || path.isEmpty() || folder.contains(QChar(0)) || path.contains(QChar(0)))
        return false;
    QString root;
    if (!resolvedPath(QFile::encodeName(folder), &root))
        root = absoluteClean(folder);

    // The deepest part of the path that exists, resolved by the system (a
    // ".." after a link climbs from the link's target); what follows it is
    // yet to be made and may not climb at all.
    const QString absolute =
        QDir::isAbsolutePath(path) ? path : QDir::currentPath() + QLatin1Char('/') + path;
    // Mostly the whole path exists: the system resolves it at once.
    QString whole;
    if (resolvedPath(QFile::encodeName(absolute), &whole))
        return isBelowOrSame(root, whole);
    const QStringList parts = absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString resolved;
    qsizetype existing = parts.size();
    for (; existing >= 0; --existing) {
        const QByteArray head =
            QFile::encodeName(QLatin1Char('/') + parts.mid(0, existing).join(QLatin1Char('/')));
        if (resolvedPath(head, &resolved))
            break;
        // A dangling link: opening it would create its target anywhere.
        struct stat st {};
        if (::lstat(head.constData(), &st) == 0 && S_ISLNK(st.st_mode))
            return false;
    }
    if (existing < 0)
        return false;
    const auto tail = components(parts.mid(existing).join(QLatin1Char('/')));
    if (!tail)
        return false;
    for (const QString& part : *tail)
        resolved += (resolved.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + part;
    return isBelowOrSame(root, resolved);
}

QString sanitizeFileNamePart(const QString& text) {
    QString out;
    out.reserve(text.size());
    bool leading = true;
    // By code point: a pair of surrogates (never in the code page) becomes one
    // replacement, as does a lone surrogate.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        char32_t cp = c.unicode();
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            cp = QChar::surrogateToUcs4(c, text[++i]);
        const bool dot = cp == U'.';
        const bool bad = cp == U'/' || cp == U'\\' || isControl(cp) || QChar::isSurrogate(cp) ||
                         !cp1252Byte(cp) || (leading && dot);
        leading = leading && dot;
        out.append(bad ? QChar(kFileNameReplacement) : c);
    }
    return out.isEmpty() ? QString(QChar(kFileNameReplacement)) : out;
}

std::optional<QString> findFileNoCase(const QString& dir, const QString& name) {
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral("..") ||
        name.contains(QChar(0)))
        return std::nullopt;
    for (const QChar c : name) {
        if (isSeparator(c))
            return std::nullopt;
    }
    const QDir folder(dir);
    if (QFileInfo::exists(folder.filePath(name)))
        return folder.filePath(name);
    const QStringList entries =
        folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return folder.filePath(entry);
    }
    return std::nullopt;
}

} // namespace zolt
