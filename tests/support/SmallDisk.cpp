#include "tests/support/SmallDisk.h"

#include "tests/support/TempInstall.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>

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

// What each kind of image needs: its type, its tools, the least room its
// mkfs takes.
struct ImageKind {
    const char* type;
    // "an ext4 disk", "a btrfs disk": the kind as the reasons name it.
    const char* disk;
    const char* package;
    qint64 smallest;
};

ImageKind imageKind(SmallDisk::Kind kind) {
    switch (kind) {
    case SmallDisk::Kind::Xfs:
        return {"xfs", "an xfs disk", "xfsprogs", 300 * 1024 * 1024};
    case SmallDisk::Kind::Btrfs:
        return {"btrfs", "a btrfs disk", "btrfs-progs", 128 * 1024 * 1024};
    default:
        return {"ext4", "an ext4 disk", "e2fsprogs", 0};
    }
}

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
    switch (kind) {
    case Kind::Ext4:
        return "Ext4";
    case Kind::Xfs:
        return "Xfs";
    case Kind::Btrfs:
        return "Btrfs";
    default:
        return "Tmpfs";
    }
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
    if (kind_ == Kind::Tmpfs)
        mountTmpfs(folder, bytes, files);
    else
        mountImage(folder, bytes, files);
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

void SmallDisk::mountImage(const QString& folder, qint64 bytes, qint64 files) {
    const ImageKind image = imageKind(kind_);
    const QString type = QString::fromLatin1(image.type);
    const QString disk = QString::fromLatin1(image.disk);
    const QString mkfs = findTool(QStringLiteral("mkfs.") + type);
    const QString mountTool = findTool(QStringLiteral("mount"));
    if (mkfs.isEmpty() || mountTool.isEmpty()) {
        reason_ = QStringLiteral("%1 needs mkfs.%2 (%3) and mount (util-linux)")
                      .arg(disk, type, QString::fromLatin1(image.package));
        return;
    }
    if (files > 0 && kind_ != Kind::Ext4) {
        reason_ = disk + QStringLiteral(" sets no number of files");
        return;
    }
    if (::access("/dev/loop-control", R_OK | W_OK) != 0) {
        reason_ = disk + QStringLiteral(" needs loop devices, and /dev/loop-control cannot be used (") +
                  errorText() + QLatin1Char(')');
        return;
    }
    bytes = std::max(bytes, image.smallest);
    image_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/zolt-image-XXXXXX"));
    const QString imageFile = image_->filePath(QStringLiteral("disk.img"));
    QFile file(imageFile);
    if (!image_->isValid() || !file.open(QIODevice::WriteOnly) || !file.resize(bytes)) {
        reason_ =
            QStringLiteral("cannot make the image of ") + disk + QStringLiteral(" in ") + image_->path();
        return;
    }
    file.close();
    QStringList args{QStringLiteral("-q"), QStringLiteral("-f")};
    if (kind_ == Kind::Ext4) {
        // -F, not -f; no block kept for root: the tests run as root, who
        // would write on into them.
        args = QStringList{QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-m"),
                           QStringLiteral("0"),  QStringLiteral("-b"), QStringLiteral("4096")};
        if (files > 0)
            args << QStringLiteral("-N") << QString::number(files);
        if (bytes < kSmallestJournalled)
            args << QStringLiteral("-O") << QStringLiteral("^has_journal");
    }
    if (const QString failed = run(mkfs, args << imageFile); !failed.isEmpty()) {
        reason_ = failed;
        return;
    }
    if (const QString failed = run(mountTool, {QStringLiteral("-t"), type, QStringLiteral("-o"),
                                               QStringLiteral("loop"), imageFile, folder});
        !failed.isEmpty()) {
        reason_ = disk + QStringLiteral(" cannot be mounted here (") + failed +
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

namespace {

// Grows the open file by up to bytes, in as large pieces as the disk still
// takes: quick on a disk of hundreds of MiB.
void reserve(int fd, qint64 bytes) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return;
    qint64 end = st.st_size;
    for (qint64 piece = bytes; piece >= 4096 && bytes >= 4096;) {
        if (::fallocate(fd, 0, end, std::min(piece, bytes)) == 0) {
            end += std::min(piece, bytes);
            bytes -= std::min(piece, bytes);
        } else {
            piece /= 2;
        }
    }
}

} // namespace

void SmallDisk::fill() {
    const QByteArray path = QFile::encodeName(path_ + QLatin1String(kFiller));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    reserve(fd, available());
    const QByteArray block(64 * 1024, 'f');
    for (int size = block.size(); size > 0;) {
        if (::write(fd, block.constData(), size_t(size)) < 0)
            size /= 2; // the last blocks, a piece at a time
    }
    // Settled, so that what the disk says it has free holds.
    ::syncfs(fd);
    ::close(fd);
}

void SmallDisk::free() {
    ::unlink(QFile::encodeName(path_ + QLatin1String(kFiller)).constData());
    // A copy-on-write disk gives the blocks back once the change is written.
    if (const int fd = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
    }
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
