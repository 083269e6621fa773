/*
 * Walks a folder tree from its root and clears the group and other-user permission bits of every
 * folder and plain file, keeping the owner's and the special bits. Tightener recurses through
 * entry and children, opening each folder by descriptor relative to its parent, and counts changes
 * and failures into one PrivacyChange the caller owns. tightenPrivateFolders runs makeOwnerOnly on
 * Data and Journal and passes each result to journal, which writes at most two system-log lines.
 */
#include "service/PrivateData.h"

#include "service/mdlLog.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zolt::service {

namespace {

// Deeper than any folder of the call store.
constexpr int kMaxDepth = 64;

class Tightener {
public:
    explicit Tightener(PrivacyChange& change) : change_(change) {}

    // The entry name of the folder dirfd; path only names it in reports.
    void entry(int dirfd, const char* name, const QString& path, int depth) {
        struct stat st {};
        if (::fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            fail(path, errno);
            return;
        }
        // Links and special entries are skipped here, so a root that is itself a link is left
        // untouched and yields an empty change.
        const bool folder = S_ISDIR(st.st_mode);
        if (!folder && !S_ISREG(st.st_mode))
            return;
        // The folder is closed to others before anything in it is looked at,
        // so nobody can swap an entry for a link while we work.
        if ((st.st_mode & 077) != 0) {
            // Masking with 07700 keeps the owner and setuid, setgid and sticky bits: 0755 becomes
            // 0700, and 02775 becomes 02700.
            if (::fchmodat(dirfd, name, st.st_mode & 07700, 0) != 0) {
                fail(path, errno);
                return;
            }
            ++(folder ? change_.folders : change_.files);
        }
        // The root is depth 0, so folders at depth 64 are still tightened but not entered.
        if (folder && depth < kMaxDepth)
            children(dirfd, name, path, depth + 1);
    }

private:
    void children(int dirfd, const char* name, const QString& path, int depth) {
        // O_NOFOLLOW makes the open fail if a link now stands where the folder was checked.
        const int fd = ::openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            fail(path, errno);
            return;
        }
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            fail(path, errno);
            ::close(fd);
            return;
        }
        while (const dirent* e = ::readdir(dir)) {
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
                continue;
            entry(fd, e->d_name, path + QLatin1Char('/') + QFile::decodeName(e->d_name), depth);
        }
        ::closedir(dir); // closes fd
    }

    // Only the first failure's errno is kept; later failures add just their text.
    void fail(const QString& path, int code) {
        if (change_.failed.isEmpty())
            change_.firstError = code;
        change_.failed.append(path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(code)));
    }

    PrivacyChange& change_;
};

void journal(const QString& key, const PrivacyChange& change) {
    const QString source = QStringLiteral("PrivateData");
    // count(1, ...) gives "1 folder"; any other number gives the plural, such as "0 files".
    const auto count = [](long n, const char* one, const char* many) {
        return QString::number(n) + QLatin1Char(' ') + QLatin1String(n == 1 ? one : many);
    };
    if (change.folders > 0 || change.files > 0)
        mdlLog::WriteSysLog(key + QStringLiteral(": ") + count(change.folders, "folder", "folders") +
                                QStringLiteral(" and ") + count(change.files, "file", "files") +
                                QStringLiteral(" that other users could open are now the owner's only"),
                            0, source);
    if (!change.failed.isEmpty())
        mdlLog::WriteSysLog(key + QStringLiteral(": %1 could not be made the owner's only, first %2")
                                      .arg(change.failed.size())
                                      .arg(change.failed.first()),
                            change.firstError, source);
}

} // namespace

PrivacyChange makeOwnerOnly(const QString& root) {
    PrivacyChange change;
    // AT_FDCWD resolves a relative root against the current directory.
    Tightener(change).entry(AT_FDCWD, QFile::encodeName(root).constData(), root, 0);
    return change;
}

void tightenPrivateFolders(const QString& appFolder) {
    for (const char* folder : {"Data", "Journal"}) {
        const QString path = appFolder + QLatin1Char('/') + QLatin1String(folder);
        // A missing folder is skipped and gets no journal line.
        if (!QFile::exists(path))
            continue;
        // The journal key is the folder name between backslashes, such as \Data\.
        journal(QStringLiteral("\\%1\\").arg(QLatin1String(folder)), makeOwnerOnly(path));
    }
}

} // namespace zolt::service
