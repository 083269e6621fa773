/*
 * Builds a throwaway installation. The constructor copies the resources folder into a fresh
 * temporary directory and points ZOLT_HOME at it; the destructor puts back the earlier value or
 * unsets the variable. read, write and journal take paths relative to that folder.
 */
#include "tests/support/TempInstall.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace zolt::test {

bool copyTree(const QString& from, const QString& to) {
    QDir().mkpath(to);
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    bool ok = true;
    while (it.hasNext()) {
        const QString src = it.next();
        // The entry's path relative to from, placed under to: from /r and entry /r/a/b give
        // to/a/b.
        const QString dst = to + src.mid(from.size());
        if (it.fileInfo().isDir())
            ok = QDir().mkpath(dst) && ok;
        else
            ok = QFile::copy(src, dst) && ok;
    }
    return ok;
}

TempInstall::TempInstall() : dir_(QDir::tempPath() + QStringLiteral("/zolt-test-XXXXXX")) {
    copyTree(QStringLiteral(ZOLT_RESOURCES_DIR), dir_.path());
    // A null value means the variable was unset, so the destructor unsets it rather than setting
    // it empty.
    previousHome_ = qgetenv("ZOLT_HOME");
    qputenv("ZOLT_HOME", QFile::encodeName(dir_.path()));
}

TempInstall::~TempInstall() {
    if (previousHome_.isNull())
        qunsetenv("ZOLT_HOME");
    else
        qputenv("ZOLT_HOME", previousHome_);
}

QByteArray TempInstall::read(const QString& relative) const {
    QFile f(file(relative));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray TempInstall::journal(const QString& suffix) const {
    QByteArray all;
    // entryList sorts by name by default, which gives the name order the parts are joined in.
    for (const QString& name :
         QDir(file(QStringLiteral("Journal"))).entryList({QStringLiteral("*") + suffix}, QDir::Files))
        all += read(QStringLiteral("Journal/") + name);
    return all;
}

void TempInstall::write(const QString& relative, const QByteArray& bytes) const {
    const QString target = file(relative);
    // Missing parent folders are made first, so nested paths can be written into a fresh install.
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile f(target);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

} // namespace zolt::test
