#include "platform/channel/ChannelFolder.h"

#include "common/AppFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace zolt::channel {

namespace {

// Room left in sun_path for a socket name ("<pid>-<counter>-<random>.sock").
constexpr qsizetype kSocketNameRoom = 48;

QString errnoText(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

bool usableBase(const QByteArray& path) {
    if (path.isEmpty() || path.at(0) != '/')
        return false;
    struct stat st {};
    if (::stat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    return ::access(path.constData(), W_OK | X_OK) == 0;
}

} // namespace

QString runtimeBase() {
    const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
    if (usableBase(xdg))
        return QDir::cleanPath(QFile::decodeName(xdg));
    const QByteArray run = "/run/user/" + QByteArray::number(::geteuid());
    struct stat st {};
    if (::lstat(run.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
        usableBase(run))
        return QFile::decodeName(run);
    return QStringLiteral("/tmp");
}

QString installationKey(const QString& installationFolder) {
    QString canonical = QFileInfo(installationFolder).canonicalFilePath();
    if (canonical.isEmpty())
        canonical = QDir::cleanPath(QDir(installationFolder).absolutePath());
    const QByteArray hash = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(hash.toHex().left(16));
}

bool ensurePrivateFolder(const QString& path, QString* error) {
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        *error = QStringLiteral("cannot create the channel folder %1: %2").arg(path, errnoText(errno));
        return false;
    }
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0) {
        *error = QStringLiteral("cannot examine the channel folder %1: %2").arg(path, errnoText(errno));
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        *error = QStringLiteral("the channel folder %1 is not a folder; refusing to use it").arg(path);
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        *error =
            QStringLiteral("the channel folder %1 belongs to user %2, not to user %3; refusing to use it")
                .arg(path)
                .arg(st.st_uid)
                .arg(::geteuid());
        return false;
    }
    if ((st.st_mode & 077) != 0) {
        *error = QStringLiteral("the channel folder %1 is open to other users (mode %2); refusing to use it")
                     .arg(path)
                     .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
        return false;
    }
    return true;
}

QString prepareChannelFolder(long channel, QString* error) {
    if (channel < 0) {
        *error = QStringLiteral("%1 is not a channel number").arg(channel);
        return {};
    }
    const QString user = runtimeBase() + QStringLiteral("/zolt-") + QString::number(::geteuid());
    const QString installation = user + QLatin1Char('/') + installationKey(zolt::appFolder());
    const QString folder = installation + QLatin1Char('/') + QString::number(channel);
    if (QFile::encodeName(folder).size() + kSocketNameRoom >= qsizetype(sizeof(sockaddr_un::sun_path))) {
        *error = QStringLiteral("the channel folder %1 is too long a path for a socket").arg(folder);
        return {};
    }
    for (const QString& level : {user, installation, folder}) {
        if (!ensurePrivateFolder(level, error))
            return {};
    }
    return folder;
}

void removeEmptyFolders(const QString& channelFolder) {
    if (channelFolder.isEmpty())
        return;
    // rmdir fails harmlessly while another control still has a socket there.
    if (::rmdir(QFile::encodeName(channelFolder).constData()) == 0)
        ::rmdir(QFile::encodeName(QFileInfo(channelFolder).absolutePath()).constData());
}

} // namespace zolt::channel
