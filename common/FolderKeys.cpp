#include "common/FolderKeys.h"

#include "common/Cp1252.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QRegularExpression>

namespace zolt {

namespace {

bool isSeparator(QChar c) {
    return c == QLatin1Char('\\') || c == QLatin1Char('/');
}

// The components of a key or path, without empty and "." ones; nullopt when
// one is "..".
std::optional<QStringList> components(const QString& text) {
    static const QRegularExpression separators(QStringLiteral("[\\\\/]"));
    QStringList parts;
    for (const QString& part : text.split(separators, Qt::SkipEmptyParts)) {
        if (part == QStringLiteral(".."))
            return std::nullopt;
        if (part != QStringLiteral("."))
            parts.append(part);
    }
    return parts;
}

QString absoluteClean(const QString& path) {
    return QDir::cleanPath(QDir(path).absolutePath());
}

bool isBelowOrSame(const QString& root, const QString& path) {
    if (path == root)
        return true;
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    return path.startsWith(prefix);
}

bool isControl(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
}

} // namespace

std::optional<QString> nativePath(const QString& appFolder, const QString& key) {
    if (appFolder.isEmpty() || key.contains(QChar(0)) || appFolder.contains(QChar(0)))
        return std::nullopt;
    const auto parts = components(key);
    if (!parts)
        return std::nullopt;
    QString path = absoluteClean(appFolder);
    for (const QString& part : *parts) {
        if (!path.endsWith(QLatin1Char('/')))
            path += QLatin1Char('/');
        path += part;
    }
    return path;
}

bool staysInside(const QString& folder, const QString& path) {
    if (folder.isEmpty() || path.isEmpty() || folder.contains(QChar(0)) || path.contains(QChar(0)))
        return false;
    const QFileInfo rootInfo(folder);
    const QString root = rootInfo.exists() ? rootInfo.canonicalFilePath() : absoluteClean(folder);

    // Walk down from "/" while the path exists, then let the system resolve
    // that part: ".." after a link must climb from the link's target.
    const QString absolute =
        QDir::isAbsolutePath(path) ? path : QDir::currentPath() + QLatin1Char('/') + path;
    QStringList rest = absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString existing = QStringLiteral("/");
    while (!rest.isEmpty()) {
        const QString next =
            (existing == QStringLiteral("/") ? existing : existing + QLatin1Char('/')) + rest.first();
        const QFileInfo info(next);
        if (!info.exists()) {
            if (info.isSymLink())
                return false; // dangling: opening it would create its target anywhere
            break;
        }
        existing = next;
        rest.removeFirst();
    }
    QString resolved = QFileInfo(existing).canonicalFilePath();
    if (resolved.isEmpty())
        return false;
    const auto tail = components(rest.join(QLatin1Char('/')));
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
