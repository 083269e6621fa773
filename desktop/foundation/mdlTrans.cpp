#include "desktop/foundation/mdlTrans.h"

#include "common/Cp1252.h"
#include "common/FolderKeys.h"
#include "desktop/foundation/DesktopGlobals.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>
#include <QWidget>

#include <sys/stat.h>

namespace zolt::desktop {

namespace mdlTrans {

namespace {

// More than any real translation needs; a stray huge file is not read whole.
constexpr qint64 kReadLimit = 8 * 1024 * 1024;

// Stops once wanted lines are collected, so bytes past them are not scanned. For example,
// "a\r\n\nb" with wanted 3 gives "a", "" and "b".
QList<QByteArray> splitLines(const QByteArray& bytes, qsizetype wanted) {
    QList<QByteArray> lines;
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < bytes.size() && lines.size() < wanted) {
        const char c = bytes.at(i);
        if (c == '\r' || c == '\n') {
            lines.append(bytes.mid(start, i - start));
            if (c == '\r' && i + 1 < bytes.size() && bytes.at(i + 1) == '\n')
                ++i;
            start = i + 1;
        }
        ++i;
    }
    // A last line without its line end still counts.
    if (lines.size() < wanted && start < bytes.size())
        lines.append(bytes.mid(start));
    return lines;
}

} // namespace

long LoadTranslation(const QString& path) {
    DesktopGlobals& g = globals();
    g.gsTextTable.resize();

    QFile file(path);
    // An empty or missing path gives kErrFileNotFound. Something present that is not a regular
    // file, or that cannot be opened, gives kErrPathFileAccess.
    if (path.isEmpty() || !QFileInfo::exists(path))
        return kErrFileNotFound;
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return kErrPathFileAccess;
    // Only the first kReadLimit bytes are read; lines beyond them count as missing.
    const QByteArray bytes = file.read(kReadLimit);
    file.close();

    const QList<QByteArray> lines = splitLines(bytes, TextTable::kFileLines);
    for (long n = 1; n <= TextTable::kFileLines; ++n) {
        if (n > lines.size())
            return kErrInputPastEndOfFile;
        g.gsTextTable.set(n, fromCp1252(lines.at(n - 1)));
    }
    // Only the exact text "RTL" turns gbRTL on; this function never turns it off.
    if (g.gsTextTable(10) == QStringLiteral("RTL"))
        g.gbRTL = true;
    return 0;
}

long LoadSelectedTranslation(const QString& name) {
    const std::optional<QString> path = TranslationPath(name);
    const long result = path ? LoadTranslation(*path) : kErrFileNotFound;
    // Only a missing or inaccessible file falls back. A short file returns kErrInputPastEndOfFile
    // and keeps the partly filled table.
    if (result != kErrFileNotFound && result != kErrPathFileAccess)
        return result;
    const std::optional<QString> english = TranslationPath(kBuiltInTranslation);
    // The English copy on disk is tried first, and the resource copy is loaded if that fails in
    // any way. The fallback's own result is discarded, so the caller still gets the chosen file's
    // code.
    if (!english || LoadTranslation(*english) != 0)
        LoadTranslation(QStringLiteral(":/zolt/Trans/") + kBuiltInTranslation);
    return result;
}

bool SameFile(const QString& a, const QString& b) {
    // Compares device and inode numbers, so two spellings or links naming one file count as the
    // same. If either path cannot be stat'ed, the result is false.
    struct stat first {};
    struct stat second {};
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

std::optional<QString> TranslationPath(const QString& name) {
    // Refuses separators, "." and "..", and also a NUL character, so the name stays one entry of
    // "\Trans\".
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral("..") ||
        name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QChar(0)))
        return std::nullopt;
    return nativePath(globals().gsAppFolder, QStringLiteral("\\Trans\\") + name);
}

QStringList TranslationNames() {
    const auto folder = nativePath(globals().gsAppFolder, QStringLiteral("\\Trans\\"));
    if (!folder)
        return {};
    // Lists only files, so subfolders never appear, sorted by name without regard to case.
    return QDir(*folder).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
}

std::optional<QStringList> ReadTransLines(const QString& name) {
    const std::optional<QString> path = TranslationPath(name);
    if (!path || !QFileInfo(*path).isFile())
        return std::nullopt;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.read(kReadLimit);
    // A read error gives nullopt rather than a partial list.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    const QList<QByteArray> read = splitLines(bytes, TextTable::kFileLines);
    QStringList lines;
    lines.reserve(TextTable::kFileLines + 1);
    // Entry 0 is an empty placeholder so that lines[n] is file line n. The list always holds
    // kFileLines + 1 entries, with missing lines left empty.
    lines.append(QString());
    for (long n = 1; n <= TextTable::kFileLines; ++n)
        lines.append(n <= read.size() ? fromCp1252(read.at(n - 1)) : QString());
    return lines;
}

bool WriteTransLines(const QString& name, const QStringList& lines) {
    const std::optional<QString> path = TranslationPath(name);
    if (!path)
        return false;
    const QFileInfo info(*path);
    // A file nobody may write is read-only, also for a user who could write it anyway.
    const auto writeBits = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    // An existing target that is a folder, or that this process cannot write, is refused; a
    // missing file is created.
    if (info.exists() && (!info.isFile() || !info.isWritable() || !(info.permissions() & writeBits)))
        return false;

    QByteArray bytes;
    for (long n = 1; n <= TextTable::kFileLines; ++n) {
        // value() gives the empty text past the list's end, so a short list writes empty lines.
        // Entry 0 is never written, matching ReadTransLines' layout.
        QString text = lines.value(n);
        // A line break inside an entry would start a new file line and shift every later entry, so
        // "a\r\nb" is written as "a b".
        text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        text.replace(QLatin1Char('\r'), QLatin1Char(' '));
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        bytes += toCp1252(text);
        bytes += "\r\n";
    }
    // The target is replaced only when commit succeeds, so a failed write leaves the old file in
    // place.
    QSaveFile file(*path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(bytes);
    return file.commit();
}

void SaveTransFile(const QString& name) {
    // WriteTransLines' result is not passed on, so a failed save goes unreported.
    WriteTransLines(name, globals().gsTransLines);
}

} // namespace mdlTrans

void ApplyRTL(QWidget* window) {
    if (window && globals().gbRTL)
        window->setLayoutDirection(Qt::RightToLeft);
}

void ApplyApplicationDirection() {
    // Without a QApplication instance, such as under a bare QCoreApplication, no direction is set.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::setLayoutDirection(globals().gbRTL ? Qt::RightToLeft : Qt::LeftToRight);
}

} // namespace zolt::desktop
