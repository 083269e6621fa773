/*
 * Copies the tree under from into to by walking every entry, hidden ones included, and recreating
 * each at the same relative path. It keeps going after a failure.
 */
#include "bench/calls/CopyTree.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace zolt::bench {

bool copyTree(const QString& from, const QString& to) {
    QDir().mkpath(to);
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    bool ok = true;
    while (it.hasNext()) {
        const QString src = it.next();
        const QString dst = to + src.mid(from.size());
        // Folders are made and files copied. The && ok order keeps an earlier false, and each
        // later entry is still tried.
        ok = (it.fileInfo().isDir() ? QDir().mkpath(dst) : QFile::copy(src, dst)) && ok;
    }
    return ok;
}

} // namespace zolt::bench
