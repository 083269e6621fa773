#include "tests/desktop/gallery/SteadyRun.h"

#include "common/Clock.h"

#include <QDateTime>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zolt::desktop::gallery {

namespace {

// In /tmp itself rather than $TMPDIR, so that the path drawn does not depend
// on who runs the gallery.
const char kFixedInstallPath[] = "/tmp/zolt-gallery";
const char kLockPath[] = "/tmp/zolt-gallery.lock";

} // namespace

void pinClock() {
    // An afternoon, after every sample call of the day.
    setClockForTesting([] { return QDateTime(QDate(2026, 5, 13), QTime(14, 20)); });
}

FixedInstallPath::FixedInstallPath(const QString& target) : target_(target), path_(target) {
    lock_ = ::open(kLockPath, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (lock_ < 0)
        lock_ = ::open(kLockPath, O_RDONLY | O_CLOEXEC);
    int locked = -1;
    if (lock_ >= 0) {
        do
            locked = ::flock(lock_, LOCK_EX);
        while (locked < 0 && errno == EINTR);
    }
    if (locked < 0) {
        std::fprintf(stderr, "gallery: cannot lock %s (%s); shots show a temporary path\n", kLockPath,
                     std::strerror(errno));
        return;
    }
    // Made aside and renamed over, which also replaces a link a run that
    // did not finish left behind.
    const QByteArray aside = QByteArray(kFixedInstallPath) + '.' + QByteArray::number(::getpid());
    ::unlink(aside.constData());
    if (::symlink(QFile::encodeName(target).constData(), aside.constData()) != 0 ||
        ::rename(aside.constData(), kFixedInstallPath) != 0) {
        std::fprintf(stderr, "gallery: cannot make %s (%s); shots show a temporary path\n", kFixedInstallPath,
                     std::strerror(errno));
        ::unlink(aside.constData());
        return;
    }
    path_ = QString::fromLatin1(kFixedInstallPath);
}

FixedInstallPath::~FixedInstallPath() {
    if (path_ != target_)
        ::unlink(kFixedInstallPath);
    if (lock_ >= 0)
        ::close(lock_);
}

} // namespace zolt::desktop::gallery
