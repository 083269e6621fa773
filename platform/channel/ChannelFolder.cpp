#include "platform/channel/ChannelFolder.h"

#include "common/AppFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <mutex>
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

// A channel folder at path leaves room for a socket's name.
bool fitsSockets(const QString& channelFolder) {
    return QFile::encodeName(channelFolder).size() + kSocketNameRoom <
           qsizetype(sizeof(sockaddr_un::sun_path));
}

// The installation's channel folder as last prepared, by the two settings it
// comes from. A running process keeps its installation and runtime folder
// (tests point one process at several, so the settings are compared), and
// each send would otherwise hash and check the same path again.
struct PreparedPlace {
    QByteArray home;
    QByteArray runtime;
    // Each level down to the installation's folder, the last.
    QStringList levels;
    QList<QByteArray> nativeLevels;
};

std::mutex placeMutex;
PreparedPlace lastPlace;

bool checkPrivateFolder(const QString& path, const QByteArray& native, QString* error) {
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

// Each level of the place passes the check still (none removed, none opened to others).
bool stillPrivate(const PreparedPlace& place) {
    QString unused;
    for (qsizetype i = 0; i < place.levels.size(); ++i) {
        if (!checkPrivateFolder(place.levels[i], place.nativeLevels[i], &unused))
            return false;
    }
    return true;
}

QStringList prepareAnew(QString* error) {
    const QString installation = zolt::appFolder();
    QStringList levels;
    const QString runtime = runtimeBase();
    const QString own = QDir::cleanPath(installation) + QStringLiteral("/Channels");
    struct stat st {};
    const QByteArray ownNative = QFile::encodeName(own);
    // Without a runtime folder the installation keeps its channels itself, out
    // of /tmp where another user could take the name first.
    const bool useOwn = runtime.isEmpty() && fitsSockets(own + QStringLiteral("/205")) &&
                        (::lstat(ownNative.constData(), &st) == 0 ||
                         usableBase(QFile::encodeName(QDir::cleanPath(installation))));
    if (useOwn) {
        levels << own;
    } else {
        const QString user = (runtime.isEmpty() ? QStringLiteral("/tmp") : runtime) +
                             QStringLiteral("/zolt-") + QString::number(::geteuid());
        levels << user << user + QLatin1Char('/') + installationKey(installation);
    }
    for (const QString& level : levels) {
        if (!ensurePrivateFolder(level, error))
            return {};
    }
    return levels;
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
    return QString();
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
    return checkPrivateFolder(path, native, error);
}

QString prepareInstallationFolder(QString* error) {
    const QByteArray home = qgetenv("ZOLT_HOME");
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    std::lock_guard lock(placeMutex);
    // The folders prepared before are taken while they stand and pass the
    // check; one removed meanwhile (the last control left it) is made anew.
    if (!lastPlace.levels.isEmpty() && lastPlace.home == home && lastPlace.runtime == runtime &&
        stillPrivate(lastPlace))
        return lastPlace.levels.last();
    lastPlace = PreparedPlace{home, runtime, prepareAnew(error), {}};
    for (const QString& level : std::as_const(lastPlace.levels))
        lastPlace.nativeLevels << QFile::encodeName(level);
    return lastPlace.levels.isEmpty() ? QString() : lastPlace.levels.last();
}

QString prepareChannelFolder(long channel, QString* error) {
    if (channel < 0) {
        *error = QStringLiteral("%1 is not a channel number").arg(channel);
        return {};
    }
    const QString installation = prepareInstallationFolder(error);
    if (installation.isEmpty())
        return {};
    const QString folder = installation + QLatin1Char('/') + QString::number(channel);
    if (!fitsSockets(folder)) {
        *error = QStringLiteral("the channel folder %1 is too long a path for a socket").arg(folder);
        return {};
    }
    if (!ensurePrivateFolder(folder, error))
        return {};
    return folder;
}

void removeEmptyFolders(const QString& channelFolder) {
    if (channelFolder.isEmpty())
        return;
    // The installation's own stay: on a full disk whose folders take blocks
    // the next start could not make them again.
    if (channelFolder.startsWith(QDir::cleanPath(zolt::appFolder()) + QStringLiteral("/Channels/")))
        return;
    // rmdir fails harmlessly while another control still has a socket there.
    if (::rmdir(QFile::encodeName(channelFolder).constData()) == 0)
        ::rmdir(QFile::encodeName(QFileInfo(channelFolder).absolutePath()).constData());
}

} // namespace zolt::channel
