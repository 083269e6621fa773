/*
 * Moves and copies message files so that each step can be run again after a crash: copyNoReplace
 * builds the copy under a hidden ".copying" name, syncs it, then renames it into place without
 * replacing anything. carryAway tries a rename first and falls back to that copy. Both check the
 * target with lexists, which uses lstat so links are not followed.
 */
#include "calldata/RecordingFiles.h"

#include "common/Durable.h"
#include "common/RecordFile.h"
#include "common/UniqueFd.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zolt::mdlCalls {

namespace {

// Reads until end of file, retrying reads a signal interrupted; done tells writeFull how far the
// copy has got. True only when every block is written and the data synced.
bool copyInto(int in, int out) {
    QByteArray block(1 << 16, Qt::Uninitialized);
    for (qint64 done = 0;;) {
        const ssize_t n = ::read(in, block.data(), size_t(block.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            return durable::sync(out, durable::Sync::Data) == 0;
        if (n < 0 || !records::writeFull(out, block.constData(), n, done))
            return false;
        done += n;
    }
}

} // namespace

bool lexists(const QString& path, bool* regular) {
    struct stat st {};
    const bool there = ::lstat(QFile::encodeName(path).constData(), &st) == 0;
    if (regular)
        *regular = there && S_ISREG(st.st_mode);
    return there;
}

QString copyingName(const QString& to) {
    const QFileInfo target(to);
    return target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".copying");
}

bool copyNoReplace(const QString& from, const QString& to) {
    bool regular = false;
    if (lexists(to, &regular))
        return regular;
    // One name per file, so a copy cut short is simply made again.
    const QString part = copyingName(to);
    QFile::remove(part);
    const UniqueFd in(
        ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat st {};
    if (!in.valid() || ::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    bool ok = false;
    {
        const UniqueFd out(::open(QFile::encodeName(part).constData(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0666));
        ok = out.valid() && copyInto(in.get(), out.get());
    }
    if (ok && records::renameNoReplace(part, to))
        return true;
    QFile::remove(part);
    // When the rename is refused because a plain file already took that name, the call still
    // counts as done.
    return lexists(to, &regular) && regular;
}

void carryAway(const QString& from, const QString& to) {
    bool regular = false;
    if (lexists(to, &regular)) {
        if (regular)
            QFile::remove(from);
        return;
    }
    // The source is removed only after its copy holds the name.
    if (!records::renameNoReplace(from, to) && copyNoReplace(from, to))
        QFile::remove(from);
}

} // namespace zolt::mdlCalls
