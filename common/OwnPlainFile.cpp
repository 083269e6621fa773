/*
 * Decides whether a path holds a plain file owned by the effective user with no second name. If
 * something else stands there, it renames that thing aside under a free ".set-aside" name. It also
 * words the outcome for the journal. whatItIs is called only after isOwnPlainFile has failed, so
 * its checks run in order from the file type to the owner.
 */
#include "common/OwnPlainFile.h"

#include "common/RecordFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace zolt {

namespace {

QString whatItIs(const struct stat& st) {
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("a symbolic link");
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("a FIFO");
    if (S_ISSOCK(st.st_mode))
        return QStringLiteral("a socket");
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("a device");
    // A regular file that reaches this point failed isOwnPlainFile, so it has another owner, or
    // else, in the last case, more than one link.
    if (st.st_uid != ::geteuid())
        return QStringLiteral("a file of another user");
    return QStringLiteral("a second name of another file");
}

} // namespace

bool isOwnPlainFile(const struct stat& st) {
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1;
}

bool sameFile(const QByteArray& a, const QByteArray& b) {
    struct stat sa {};
    struct stat sb {};
    // lstat does not follow links, so a symbolic link at either path is compared as itself.
    return ::lstat(a.constData(), &sa) == 0 && ::lstat(b.constData(), &sb) == 0 && S_ISREG(sa.st_mode) &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::optional<SetAside> setAsideUnlessOwnPlainFile(const QString& path) {
    struct stat st {};
    // Nothing at the path, because lstat failed, or an own plain file, leaves nothing to set
    // aside.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || isOwnPlainFile(st))
        return std::nullopt;
    SetAside aside{whatItIs(st), QString()};
    const QString name = QFileInfo(path).fileName() + QStringLiteral(".set-aside");
    // Tries "x.set-aside", then "x.set-aside.2" and so on up to ".100". renameNoReplace never
    // overwrites, so a taken name moves on to the next number, while any other error stops. If all
    // 100 names are taken, setAs stays empty and error keeps the last errno.
    for (int n = 1; n <= 100; ++n) {
        const QString candidate = n == 1 ? name : name + QStringLiteral(".%1").arg(n);
        if (records::renameNoReplace(path, QFileInfo(path).absolutePath() + QLatin1Char('/') + candidate)) {
            aside.setAs = candidate;
            break;
        }
        aside.error = errno;
        if (errno != EEXIST && errno != ENOTEMPTY)
            break;
    }
    return aside;
}

QString describeSetAside(const SetAside& aside, const QString& shown, const QString& meant) {
    return shown + QStringLiteral(" is ") + aside.what + QStringLiteral(", not ") + meant +
           (aside.setAs.isEmpty() ? QStringLiteral(": it cannot be set aside (") +
                                        QString::fromLocal8Bit(std::strerror(aside.error)) +
                                        QStringLiteral("), so none is made")
                                  : QStringLiteral(": it was set aside as ") + aside.setAs +
                                        QStringLiteral(", for the file to be made anew"));
}

} // namespace zolt
