// The intents of moves, copies and deletes: their file beside the source
// folder's lock, and their recovery at the start of either program.
#include "calldata/CallChange.h"
#include "calldata/CallMoves.h"

#include "common/AppFolder.h"
#include "common/FolderKeys.h"
#include "common/RecordFile.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zolt::mdlCalls {

namespace {

const QByteArray kMagic = "zolt-call-change 1";
const QString kIntentName = QStringLiteral(".Data.intent");

const char* kindName(CallChange::Kind kind) {
    switch (kind) {
    case CallChange::Kind::Move:
        return "move";
    case CallChange::Kind::Copy:
        return "copy";
    case CallChange::Kind::Delete:
        return "delete";
    }
    return "";
}

std::optional<QString> intentPath(const QString& folderKey) {
    const QString app = appFolder();
    const auto folder = nativePath(app, folderKey);
    if (!folder || !staysInside(app, *folder))
        return std::nullopt;
    return *folder + QLatin1Char('/') + kIntentName;
}

bool writeText(int fd, const QByteArray& text) {
    return records::writeFull(fd, text.constData(), text.size(), 0);
}

bool tryLock(int fd) {
    int r = 0;
    do {
        r = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (r < 0 && errno == EINTR);
    return r == 0;
}

void syncFolder(const QString& folder) {
    const UniqueFd dir(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid())
        ::fsync(dir.get());
}

// Completes the intent at path unless a live process holds it. True when
// one was completed.
bool recover(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    const UniqueFd fd(::open(native.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat open {};
    struct stat named {};
    if (!fd.valid() || ::fstat(fd.get(), &open) != 0 || !S_ISREG(open.st_mode) || !tryLock(fd.get()) ||
        ::lstat(native.constData(), &named) != 0 || open.st_ino != named.st_ino ||
        open.st_dev != named.st_dev)
        return false;
    // One left while it was being written down never took its name: only
    // a whole intent is ever found here.
    QByteArray text;
    QByteArray block(1 << 16, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(fd.get(), block.data(), size_t(block.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(block.constData(), n);
    }
    const std::optional<CallChange> change = decodeCallChange(text);
    if (change)
        completeCallChange(*change);
    ::unlink(native.constData());
    return change.has_value();
}

} // namespace

QByteArray encodeCallChange(const CallChange& change) {
    QByteArray text = kMagic + '\n';
    text += QByteArray("kind ") + kindName(change.kind) + '\n';
    text += "source " + change.source.toUtf8().toPercentEncoding() + '\n';
    text += "dest " + change.dest.toUtf8().toPercentEncoding() + '\n';
    text += "source-file " + QByteArray::number(change.sourceDevice) + ' ' +
            QByteArray::number(change.sourceInode) + '\n';
    text += "dest-before " + QByteArray::number(change.destBefore) + '\n';
    for (qsizetype i = 0; i < change.numbers.size(); ++i)
        text +=
            "call " + QByteArray::number(change.numbers[i]) + ' ' + change.calls[i].encode().toHex() + '\n';
    text += "end\n";
    return text;
}

std::optional<CallChange> decodeCallChange(const QByteArray& text) {
    QList<QByteArray> lines = text.split('\n');
    if (lines.size() < 8 || lines.first() != kMagic || !lines.last().isEmpty() ||
        lines[lines.size() - 2] != "end")
        return std::nullopt;
    lines = lines.mid(1, lines.size() - 3);
    CallChange change;
    const auto field = [&](qsizetype i, const QByteArray& name) -> std::optional<QByteArray> {
        const QByteArray& line = lines[i];
        if (!line.startsWith(name + ' '))
            return std::nullopt;
        return line.mid(name.size() + 1);
    };
    const auto kind = field(0, "kind");
    const auto source = field(1, "source");
    const auto dest = field(2, "dest");
    const auto file = field(3, "source-file");
    const auto before = field(4, "dest-before");
    if (!kind || !source || !dest || !file || !before)
        return std::nullopt;
    if (*kind == "move")
        change.kind = CallChange::Kind::Move;
    else if (*kind == "copy")
        change.kind = CallChange::Kind::Copy;
    else if (*kind == "delete")
        change.kind = CallChange::Kind::Delete;
    else
        return std::nullopt;
    change.source = QString::fromUtf8(QByteArray::fromPercentEncoding(*source));
    change.dest = QString::fromUtf8(QByteArray::fromPercentEncoding(*dest));
    const QList<QByteArray> id = file->split(' ');
    bool okDevice = false;
    bool okInode = false;
    bool okBefore = false;
    if (id.size() != 2)
        return std::nullopt;
    change.sourceDevice = id[0].toULongLong(&okDevice);
    change.sourceInode = id[1].toULongLong(&okInode);
    change.destBefore = before->toInt(&okBefore);
    if (!okDevice || !okInode || !okBefore || change.source.isEmpty() ||
        (change.kind != CallChange::Kind::Delete && (change.dest.isEmpty() || change.destBefore < 0)))
        return std::nullopt;
    for (qsizetype i = 5; i < lines.size(); ++i) {
        const auto call = field(i, "call");
        const qsizetype blank = call ? call->indexOf(' ') : -1;
        if (blank < 0)
            return std::nullopt;
        bool ok = false;
        const int number = call->left(blank).toInt(&ok);
        const auto rec = CallRecord::decode(QByteArray::fromHex(call->mid(blank + 1)));
        if (!ok || number < 1 || !rec || (!change.numbers.isEmpty() && number <= change.numbers.last()))
            return std::nullopt;
        change.numbers.append(number);
        change.calls.append(*rec);
    }
    if (change.calls.isEmpty())
        return std::nullopt;
    return change;
}

std::optional<CallIntent> CallIntent::write(const CallChange& change) {
    const auto path = intentPath(change.source);
    if (!path)
        return std::nullopt;
    const QFileInfo info(*path);
    QByteArray temporary;
    UniqueFd fd;
    for (int attempt = 0; attempt < 100 && !fd.valid(); ++attempt) {
        temporary =
            QFile::encodeName(*path + QStringLiteral(".%1").arg(QRandomGenerator::global()->generate(), 8, 16,
                                                                QLatin1Char('0')));
        fd = UniqueFd(::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (!fd.valid() && errno != EEXIST)
            return std::nullopt;
    }
    // Held from before it has its name until it is gone.
    if (!fd.valid() || !tryLock(fd.get()) || !writeText(fd.get(), encodeCallChange(change)) ||
        ::fdatasync(fd.get()) != 0 || !records::renameNoReplace(QFile::decodeName(temporary), *path)) {
        ::unlink(temporary.constData());
        return std::nullopt;
    }
    syncFolder(info.absolutePath());
    return CallIntent(*path, std::move(fd));
}

void CallIntent::remove() {
    if (!fd_.valid())
        return;
    QFile::remove(path_);
    fd_.reset();
}

void recoverLeftBehind(const QString& folderKey) {
    if (const auto path = intentPath(folderKey); path && QFileInfo::exists(*path))
        recover(*path);
}

int RecoverCallChanges() {
    const auto data = nativePath(appFolder(), QStringLiteral("\\Data"));
    if (!data || !QFileInfo(*data).isDir())
        return 0;
    int completed = 0;
    QDirIterator it(*data, {kIntentName, kIntentName + QStringLiteral(".*")}, QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileName() == kIntentName) {
            completed += recover(path) ? 1 : 0;
            continue;
        }
        // One being written down when its program died; none of it was done.
        const UniqueFd fd(
            ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        if (fd.valid() && tryLock(fd.get()))
            QFile::remove(path);
    }
    return completed;
}

void crashPoint(const char* step) {
    static const QByteArray at = qgetenv("ZOLT_TEST_CRASH_AT");
    if (!at.isEmpty() && at == step)
        ::kill(::getpid(), SIGKILL);
}

} // namespace zolt::mdlCalls
