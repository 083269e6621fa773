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
    const QString folder = channel::prepareInstallationFolder(&error_);
    if (folder.isEmpty())
        return;
    const QByteArray path =
        QFile::encodeName(folder + QLatin1Char('/') + programName + QStringLiteral(".lock"));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        error_ = QStringLiteral("%1: %2").arg(QString::fromLocal8Bit(path),
                                              QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return;
    }
    fd_.reset(fd);
}

} // namespace zolt::svcmgr
