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
// takes less at a time; false when not all of it could be written.
bool appendAll(int fd, const QByteArray& bytes) {
    const char* from = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, from, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        from += n;
        left -= n;
    }
    return true;
}

qsizetype lineCount(const QByteArray& lines) {
    return lines.count('\n');
}

} // namespace

Appender::Appender(QString appFolder) : appFolder_(std::move(appFolder)) {}

void Appender::writeSys(const QString& text, long code, const QString& source) {
    const LocalSecond t = nowToTheSecond();
    std::lock_guard guard(mutex_);
    put(Kind::Sys, t.date, sysLine(timeText(t.time), text, code, source));
}

void Appender::writeText(Kind kind, const QString& text) {
    const LocalSecond t = nowToTheSecond();
    std::lock_guard guard(mutex_);
    put(kind, t.date, textLine(timeText(t.time), text));
}

void Appender::append(Kind kind, const QDate& day, const QByteArray& line) {
    std::lock_guard guard(mutex_);
    put(kind, day, line);
}

void Appender::hold() {
    std::lock_guard guard(mutex_);
    ++holds_;
}

void Appender::release() {
    std::lock_guard guard(mutex_);
    if (holds_ == 0 || --holds_ > 0)
        return;
    for (const Kept& k : kept_)
        write(k.kind, k.day, k.lines);
    kept_.clear();
}

void Appender::put(Kind kind, const QDate& day, const QByteArray& line) {
    if (holds_ == 0) {
        write(kind, day, line);
        return;
    }
    // Each file's lines in the order they came; a few files at most.
    for (Kept& k : kept_) {
        if (k.kind == kind && k.day == day) {
            k.lines += line;
            return;
        }
    }
    kept_.push_back({kind, day, line});
}

void Appender::write(Kind kind, const QDate& day, const QByteArray& lines) {
    qsizetype& lost = lost_[size_t(kind)];
    const int fd = fileFor(kind, day);
    if (fd < 0) {
        lost += lineCount(lines);
        return;
    }
    lock(fd, LOCK_EX);
    // Lines that could not be written are told of before the first line that can be.
    const QByteArray bytes = lost > 0 ? lostLine(kind, lost) + lines : lines;
    struct stat before {};
    const bool sized = ::fstat(fd, &before) == 0;
    if (appendAll(fd, bytes)) {
        lost = 0;
    } else {
        // A full disk takes part of a line: cut it off, so the next line
        // starts a line of its own.
        if (sized)
            (void)::ftruncate(fd, before.st_size);
        lost += lineCount(lines);
    }
    lock(fd, LOCK_UN);
    // Held no longer than it takes lines: an owner who removes a journal that
    // filled the disk gets its space back at once.
    if (lost > 0)
        open_[size_t(kind)] = OpenFile();
}

void Appender::letGoOfRemoved() {
    std::lock_guard guard(mutex_);
    for (OpenFile& file : open_) {
        if (!file.fd.valid())
            continue;
        struct stat named {};
        if (::stat(file.path.constData(), &named) != 0 || named.st_dev != file.device ||
            named.st_ino != file.inode)
            file = OpenFile();
    }
}

QByteArray Appender::lostLine(Kind kind, qsizetype lost) {
    const QString text = lost == 1
                             ? QStringLiteral("1 journal line could not be written")
                             : QString::number(lost) + QStringLiteral(" journal lines could not be written");
    const QByteArray& time = timeText(nowToTheSecond().time);
    return kind == Kind::Sys ? sysLine(time, text, 0, QStringLiteral("Journal")) : textLine(time, text);
}

qsizetype Appender::linesLost(Kind kind) const {
    std::lock_guard guard(mutex_);
    return lost_[size_t(kind)];
}

const QByteArray& Appender::timeText(const QTime& time) {
    if (time != stampTime_ || stampText_.isEmpty()) {
        stampTime_ = time;
        stampText_ = lineTime(time);
    }
    return stampText_;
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
