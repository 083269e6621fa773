#include "common/JournalAppender.h"

#include "common/Clock.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zolt::journal {

namespace {

void lock(int fd, int op) {
    int r = 0;
    do {
        r = ::flock(fd, op);
    } while (r < 0 && errno == EINTR);
}

// The whole of bytes at the end of the file, in one write unless the system
// takes less at a time.
void appendAll(int fd, const QByteArray& bytes) {
    const char* from = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, from, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        from += n;
        left -= n;
    }
}

} // namespace

Appender::Appender(QString appFolder) : appFolder_(std::move(appFolder)) {}

void Appender::writeSys(const QString& text, long code, const QString& source) {
    const QDateTime t = now();
    append(Kind::Sys, t.date(), sysLine(t.time(), text, code, source));
}

void Appender::writeText(Kind kind, const QString& text) {
    const QDateTime t = now();
    append(kind, t.date(), textLine(t.time(), text));
}

void Appender::append(Kind kind, const QDate& day, const QByteArray& line) {
    std::lock_guard guard(mutex_);
    const int fd = fileFor(kind, day);
    if (fd < 0)
        return;
    lock(fd, LOCK_EX);
    appendAll(fd, line);
    lock(fd, LOCK_UN);
}

int Appender::fileFor(Kind kind, const QDate& day) {
    OpenFile& file = open_[size_t(kind)];
    if (file.fd.valid() && file.day == day) {
        // Still the file the name names? The desktop's journal viewer may
        // have removed it since the last line.
        struct stat named {};
        if (::stat(file.path.constData(), &named) == 0 && named.st_dev == file.device &&
            named.st_ino == file.inode)
            return file.fd.get();
    }
    file = OpenFile();
    const auto path = filePath(appFolder_, kind, day);
    if (!path)
        return -1;
    file.path = QFile::encodeName(*path);
    file.fd.reset(::open(file.path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
    struct stat opened {};
    if (!file.fd.valid() || ::fstat(file.fd.get(), &opened) != 0) {
        file = OpenFile();
        return -1;
    }
    file.day = day;
    file.device = opened.st_dev;
    file.inode = opened.st_ino;
    return file.fd.get();
}

} // namespace zolt::journal
