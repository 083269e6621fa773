#include "tests/support/SmallDisk.h"

#include "tests/support/TempInstall.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/loop.h>
#include <ostream>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace zolt::test {

namespace {

const char* const kFiller = "/.filler";
const char* const kFillerFolder = "/.fillers";

// A journal takes 1024 blocks at the least: 4 MiB, which a disk this small
// cannot spare.
constexpr qint64 kSmallestJournalled = 8 * 1024 * 1024;

QString errorText() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

QString findTool(const QString& name) {
    QString found = QStandardPaths::findExecutable(name);
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"),
                                                      QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
    return found;
}

// Runs a tool to its end; what went wrong, empty when nothing did.
QString run(const QString& tool, const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(tool, args);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return tool + QStringLiteral(" did not end");
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return tool + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAll()).trimmed();
    return QString();
}

// The block device a mounted file system is on ("/dev/loop3"), from its
// device number.
QByteArray deviceOf(const QString& mounted) {
    struct stat st {};
    if (::stat(QFile::encodeName(mounted).constData(), &st) != 0)
        return {};
    QFile uevent(QStringLiteral("/sys/dev/block/%1:%2/uevent").arg(major(st.st_dev)).arg(minor(st.st_dev)));
    if (!uevent.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : uevent.readAll().split('\n')) {
        if (line.startsWith("DEVNAME="))
            return "/dev/" + line.mid(8);
    }
    return {};
}

} // namespace

std::string SmallDisk::name(Kind kind) {
    return kind == Kind::Ext4 ? "Ext4" : "Tmpfs";
}

void PrintTo(SmallDisk::Kind kind, std::ostream* os) {
    *os << SmallDisk::name(kind);
}

SmallDisk::SmallDisk(qint64 bytes, Kind kind)
    : kind_(kind), own_(QDir::tempPath() + QStringLiteral("/zolt-disk-XXXXXX")) {
    mount(own_.path(), bytes, 0);
}

SmallDisk::SmallDisk(const QString& folder, qint64 bytes, qint64 files, Kind kind) : kind_(kind) {
    // What the folder holds is kept aside, then copied onto the new disk.
    QTemporaryDir aside(QDir::tempPath() + QStringLiteral("/zolt-aside-XXXXXX"));
    if (!aside.isValid() || !copyTree(folder, aside.path())) {
        reason_ = QStringLiteral("cannot keep what ") + folder + QStringLiteral(" holds");
        return;
    }
    mount(folder, bytes, files);
    if (mounted_ && !copyTree(aside.path(), folder))
        reason_ = QStringLiteral("cannot copy onto the small disk");
}

void SmallDisk::mount(const QString& folder, qint64 bytes, qint64 files) {
    path_ = folder;
    if (kind_ == Kind::Ext4)
        mountExt4(folder, bytes, files);
    else
        mountTmpfs(folder, bytes, files);
}

void SmallDisk::mountTmpfs(const QString& folder, qint64 bytes, qint64 files) {
    QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    if (files > 0)
        options += ",nr_inodes=" + QByteArray::number(files);
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) != 0) {
        reason_ = QStringLiteral("a small file system cannot be mounted here (") + errorText() +
                  QStringLiteral("); the test needs the right to mount tmpfs, as root has");
        return;
    }
    mounted_ = true;
}

void SmallDisk::mountExt4(const QString& folder, qint64 bytes, qint64 files) {
    const QString mkfs = findTool(QStringLiteral("mkfs.ext4"));
    const QString mountTool = findTool(QStringLiteral("mount"));
    if (mkfs.isEmpty() || mountTool.isEmpty()) {
        reason_ = QStringLiteral("an ext4 disk needs mkfs.ext4 (e2fsprogs) and mount (util-linux)");
        return;
    }
    if (::access("/dev/loop-control", R_OK | W_OK) != 0) {
        reason_ = QStringLiteral("an ext4 disk needs loop devices, and /dev/loop-control cannot be used (") +
                  errorText() + QLatin1Char(')');
        return;
    }
    image_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/zolt-image-XXXXXX"));
    const QString image = image_->filePath(QStringLiteral("disk.img"));
    QFile file(image);
    if (!image_->isValid() || !file.open(QIODevice::WriteOnly) || !file.resize(bytes)) {
        reason_ = QStringLiteral("cannot make the image of an ext4 disk in ") + image_->path();
        return;
    }
    file.close();
    // No block kept for root: the tests run as root, who would write on into them.
    QStringList args{QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-m"),
                     QStringLiteral("0"),  QStringLiteral("-b"), QStringLiteral("4096")};
    if (files > 0)
        args << QStringLiteral("-N") << QString::number(files);
    if (bytes < kSmallestJournalled)
        args << QStringLiteral("-O") << QStringLiteral("^has_journal");
    if (const QString failed = run(mkfs, args << image); !failed.isEmpty()) {
        reason_ = failed;
        return;
    }
    if (const QString failed = run(mountTool, {QStringLiteral("-t"), QStringLiteral("ext4"),
                                               QStringLiteral("-o"), QStringLiteral("loop"), image, folder});
        !failed.isEmpty()) {
        reason_ = QStringLiteral("an ext4 disk cannot be mounted here (") + failed +
                  QStringLiteral("); the test needs the right to mount and loop devices, as root has");
        return;
    }
    mounted_ = true;
    loopDevice_ = deviceOf(folder);
    // As the tmpfs kind is mounted.
    ::chmod(QFile::encodeName(folder).constData(), 0700);
}

SmallDisk::~SmallDisk() {
    if (!mounted_)
        return;
    // Sockets or files still open on it: it goes once they close.
    ::umount2(QFile::encodeName(path_).constData(), MNT_DETACH);
    if (loopDevice_.isEmpty())
        return;
    // mount detaches the loop device with the file system; one that would
    // not is detached here, as soon as the file system lets it go. A device
    // another test took meanwhile is left alone.
    const int fd = ::open(loopDevice_.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct loop_info64 info {};
    const QByteArray image = QFile::encodeName(image_->filePath(QStringLiteral("disk.img")));
    if (::ioctl(fd, LOOP_GET_STATUS64, &info) == 0 && !(info.lo_flags & LO_FLAGS_AUTOCLEAR)) {
        // The name as the kernel keeps it, cut to its first bytes.
        const char* name = reinterpret_cast<const char*>(info.lo_file_name);
        const QByteArray backing(name, qsizetype(::strnlen(name, sizeof(info.lo_file_name))));
        if (!backing.isEmpty() && image.startsWith(backing))
            ::ioctl(fd, LOOP_CLR_FD, 0);
    }
    ::close(fd);
}

void SmallDisk::fill() {
    const QByteArray path = QFile::encodeName(path_ + QLatin1String(kFiller));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const QByteArray block(64 * 1024, 'f');
    for (int size = block.size(); size > 0;) {
        if (::write(fd, block.constData(), size_t(size)) < 0)
            size /= 2; // the last blocks, a piece at a time
    }
    ::close(fd);
}

void SmallDisk::free() {
    ::unlink(QFile::encodeName(path_ + QLatin1String(kFiller)).constData());
}

QString SmallDisk::fillerFile(int n) const {
    return path_ + QLatin1String(fillerFolder_ ? kFillerFolder : kFiller) +
           (fillerFolder_ ? QStringLiteral("/") : QString()) + QString::number(n);
}

void SmallDisk::fillFiles() {
    // In a folder of their own, which takes the blocks their names need and
    // gives them back when it goes; where it cannot be made, the disk's own.
    if (!fillerFolder_ && fillerFiles_ == 0) {
        const QByteArray folder = QFile::encodeName(path_ + QLatin1String(kFillerFolder));
        fillerFolder_ = ::mkdir(folder.constData(), 0700) == 0 || errno == EEXIST;
    }
    for (;; ++fillerFiles_) {
        const QByteArray path = QFile::encodeName(fillerFile(fillerFiles_));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            return;
        ::close(fd);
    }
}

void SmallDisk::freeFiles() {
    for (; fillerFiles_ > 0; --fillerFiles_)
        ::unlink(QFile::encodeName(fillerFile(fillerFiles_ - 1)).constData());
    if (fillerFolder_)
        ::rmdir(QFile::encodeName(path_ + QLatin1String(kFillerFolder)).constData());
    fillerFolder_ = false;
}

qint64 SmallDisk::available() const {
    struct statvfs st {};
    if (::statvfs(QFile::encodeName(path_).constData(), &st) != 0)
        return -1;
    return qint64(st.f_bavail) * qint64(st.f_frsize);
}

qint64 SmallDisk::filesAvailable() const {
    struct statvfs st {};
    if (::statvfs(QFile::encodeName(path_).constData(), &st) != 0)
        return -1;
    return qint64(st.f_favail);
}

} // namespace zolt::test
