#include "common/JournalAppender.h"

#include "common/Clock.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zolt::journal {

namespace {

// Appends bytes to path in one locked write; the folder must exist.
void appendToFile(const QString& path, const QByteArray& bytes) {
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    int locked = 0;
    do {
        locked = ::flock(fd, LOCK_EX);
    } while (locked < 0 && errno == EINTR);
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
    // Closing releases the lock.
    ::close(fd);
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
    const auto path = filePath(appFolder_, kind, day);
    if (!path)
        return;
    std::lock_guard lock(mutex_);
    appendToFile(*path, line);
}

} // namespace zolt::journal
