#include "platform/svcmgr/SingleInstance.h"

#include "platform/channel/ChannelFolder.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zolt::svcmgr {

SingleInstance::SingleInstance(const QString& programName) {
    // A channel control leaving the installation removes its folder once the
    // folder is empty, which it is until the first lock file is made: the
    // folder is made again and the lock tried again as often as that
    // happens in between; a lasting fault ends the tries.
    constexpr int kAttempts = 20000;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < kAttempts; ++attempt) {
        error_.clear();
        const QString folder = channel::prepareInstallationFolder(&error_);
        if (folder.isEmpty())
            continue;
        const QByteArray path =
            QFile::encodeName(folder + QLatin1Char('/') + programName + QStringLiteral(".lock"));
        fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) {
            const int cause = errno;
            error_ = QStringLiteral("%1: %2").arg(QString::fromLocal8Bit(path),
                                                  QString::fromLocal8Bit(std::strerror(cause)));
            if (cause != ENOENT)
                break;
        }
    }
    if (fd < 0)
        return;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return;
    }
    fd_.reset(fd);
}

} // namespace zolt::svcmgr
