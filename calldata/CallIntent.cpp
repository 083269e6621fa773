// The intents of moves, copies and deletes: their file beside the source
// folder's lock, and their recovery at the start of either program.
#include "calldata/CallChange.h"
#include "calldata/CallMoves.h"
#include "calldata/RecordingFiles.h"

#include "common/AppFolder.h"
#include "common/Durable.h"
#include "common/FolderKeys.h"
#include "common/JournalAppender.h"
#include "common/RecordFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zolt::mdlCalls {

namespace {

const QByteArray kMagic = "zolt-call-change 1";
const QString kIntentName = QStringLiteral(".Data.intent");
// Where an intent the program could never have written is put: no start
// takes it up again, and it is still there to look at.
const QString kRefusedName = QStringLiteral(".Data.refused-intent");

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

// The key of a folder below the installation folder, as journal lines name it.
QString keyOf(const QString& folder) {
    QString key = QDir(appFolder()).relativeFilePath(folder);
    key.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return QLatin1Char('\\') + key + QLatin1Char('\\');
}

QString whatItIs(mode_t mode) {
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISLNK(mode))
        return QStringLiteral("a symbolic link");
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("a device");
}

// One folder, by the names two keys give it, or by what they name on disk.
bool oneFolder(const QString& pathA, const QString& pathB) {
    if (QDir::cleanPath(pathA) == QDir::cleanPath(pathB))
        return true;
    struct stat a {};
    struct stat b {};
    return ::stat(QFile::encodeName(pathA).constData(), &a) == 0 &&
           ::stat(QFile::encodeName(pathB).constData(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

// Why the program could never have written this intent, found in folder;
// empty when it could have.
QString refusal(const CallChange& change, const QString& folder) {
    const QString app = appFolder();
    const auto source = nativePath(app, change.source);
    if (!source || !oneFolder(*source, folder))
        return QStringLiteral("names calls of ") + change.source + QStringLiteral(", not of its own folder");
    if (change.kind == CallChange::Kind::Delete)
        return QString();
    const auto dest = nativePath(app, change.dest);
    if (!dest || !staysInside(app, *dest))
        return QStringLiteral("names a destination outside the installation folder: ") + change.dest;
    if (oneFolder(*source, *dest))
        return QStringLiteral("moves calls into the folder they are in");
    // The program writes one down only once the destination is open; the
    // folder went since, so nothing can be completed there.
    if (!QFileInfo(*dest).isDir())
        return QStringLiteral("names a destination folder that does not exist: ") + change.dest;
    return QString();
}

// Puts what lies at an intent's place out of the way under a name of its
// own, so that it blocks no later change of the folder, and says so once.
void setAside(const QString& path, const QString& why) {
    const QFileInfo at(path);
    QString name;
    bool moved = false;
    for (int n = 1; !moved && n <= 100; ++n) {
        name = n == 1 ? kRefusedName : kRefusedName + QStringLiteral(".%1").arg(n);
        moved = records::renameNoReplace(path, at.absolutePath() + QLatin1Char('/') + name);
        if (!moved && errno != EEXIST && errno != ENOTEMPTY)
            break;
    }
    const int code = errno;
    // Another program starting meanwhile set it aside (and said so).
    if (!moved && !lexists(path))
        return;
    const QString where = keyOf(at.absolutePath());
    journalCallChange(
        where + kIntentName + QLatin1Char(' ') + why + QStringLiteral(": refused, no call changed; ") +
            (moved
                 ? QStringLiteral("set aside as ") + where + name
                 : QStringLiteral("it cannot be set aside: ") + QString::fromLocal8Bit(std::strerror(code))),
        QStringLiteral("RecoverCallChanges"));
}

// Completes the intent at path (in folder) unless a live process holds it;
// sets aside one the program could never have written. True when one was
// completed.
bool recover(const QString& path, const QString& folder) {
    const QByteArray native = QFile::encodeName(path);
    struct stat named {};
    if (::lstat(native.constData(), &named) != 0)
        return false;
    if (!S_ISREG(named.st_mode)) {
        setAside(path, QStringLiteral("is ") + whatItIs(named.st_mode) + QStringLiteral(", not an intent"));
        return false;
    }
    UniqueFd fd(::open(native.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    // One the program may only read (restored by another user, say) is
    // completed all the same: its lock and its removal need no more.
    if (!fd.valid() && (errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY))
        fd = UniqueFd(::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (const int code = errno; !fd.valid() && (code == EACCES || code == EPERM)) {
        // Skipped, it would block every later change of the folder.
        setAside(path, QStringLiteral("cannot be read (") + QString::fromLocal8Bit(std::strerror(code)) +
                           QLatin1Char(')'));
        return false;
    }
    struct stat open {};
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
    if (!change) {
        setAside(path, QStringLiteral("is not a whole change of calls"));
        return false;
    }
    if (const QString why = refusal(*change, folder); !why.isEmpty()) {
        setAside(path, why);
        return false;
    }
    completeCallChange(*change);
    ::unlink(native.constData());
    return true;
}

} // namespace

void journalCallChange(const QString& text, const QString& source) {
    journal::Appender(appFolder()).writeSys(text, 0, source);
}

QByteArray encodeCallChange(const CallChange& change) {
    QByteArray text = kMagic + '\n';
    text += QByteArray("kind ") + kindName(change.kind) + '\n';
    text += "source " + change.source.toUtf8().toPercentEncoding() + '\n';
    text += "dest " + change.dest.toUtf8().toPercentEncoding() + '\n';
    text += "source-file " + QByteArray::number(change.sourceDevice) + ' ' +
            QByteArray::number(change.sourceInode) + ' ' + QByteArray::number(change.sourceBorn) + '\n';
    text += "dest-before " + QByteArray::number(change.destBefore) + '\n';
    if (change.sourceCount >= 0)
        text += "source-count " + QByteArray::number(change.sourceCount) + '\n';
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
    bool okBorn = true;
    bool okBefore = false;
    // Intents written before birth times were noted have none.
    if (id.size() != 2 && id.size() != 3)
        return std::nullopt;
    change.sourceDevice = id[0].toULongLong(&okDevice);
    change.sourceInode = id[1].toULongLong(&okInode);
    if (id.size() == 3)
        change.sourceBorn = id[2].toLongLong(&okBorn);
    change.destBefore = before->toInt(&okBefore);
    if (!okDevice || !okInode || !okBorn || !okBefore || change.source.isEmpty() ||
        (change.kind != CallChange::Kind::Delete && (change.dest.isEmpty() || change.destBefore < 0)))
        return std::nullopt;
    qsizetype first = 5;
    if (const auto count = lines.size() > first ? field(first, "source-count") : std::nullopt) {
        bool ok = false;
        change.sourceCount = count->toInt(&ok);
        if (!ok || change.sourceCount < 0)
            return std::nullopt;
        ++first;
    }
    for (qsizetype i = first; i < lines.size(); ++i) {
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
            break;
    }
    // Held from before it has its name until it is gone.
    const bool written = fd.valid() && tryLock(fd.get()) && writeText(fd.get(), encodeCallChange(change)) &&
                         durable::sync(fd.get(), durable::Sync::Data) == 0 &&
                         records::renameNoReplace(QFile::decodeName(temporary), *path);
    if (!written) {
        const int code = errno;
        if (fd.valid())
            ::unlink(temporary.constData());
        journalCallChange(change.source + QStringLiteral(" keeps its calls: the intent of the ") +
                              kindName(change.kind) + QStringLiteral(" cannot be written (") +
                              QString::fromLocal8Bit(std::strerror(code)) + QLatin1Char(')'),
                          QStringLiteral("CallIntent"));
        return std::nullopt;
    }
    durable::syncPath(info.absolutePath(), durable::Sync::Folder);
    return CallIntent(*path, std::move(fd));
}

void CallIntent::remove() {
    if (!fd_.valid())
        return;
    QFile::remove(path_);
    fd_.reset();
}

void recoverLeftBehind(const QString& folderKey) {
    if (const auto path = intentPath(folderKey); path && lexists(*path))
        recover(*path, QFileInfo(*path).absolutePath());
}

int RecoverCallChanges() {
    const auto data = nativePath(appFolder(), QStringLiteral("\\Data"));
    if (!data || !QFileInfo(*data).isDir())
        return 0;
    // A change whose list was held aside when its program died: the list
    // is put as it was or as the change left it before the calls are.
    if (const auto last = lastListPath(appFolder())) {
        switch (records::settleHeldAside(*last)) {
        case records::HeldAside::Completed:
            journalCallChange(QStringLiteral("The recent-calls list was put as a change of calls cut short "
                                             "left it"),
                              QStringLiteral("RecoverCallChanges"));
            break;
        case records::HeldAside::Dropped:
            journalCallChange(QStringLiteral("The recent-calls list was kept as it was before a change of "
                                             "calls cut short"),
                              QStringLiteral("RecoverCallChanges"));
            break;
        case records::HeldAside::None:
            break;
        }
    }
    QStringList folders{*data};
    QDirIterator below(*data, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                       QDirIterator::Subdirectories);
    while (below.hasNext())
        folders.append(below.next());
    int completed = 0;
    int temporaries = 0;
    for (const QString& folder : folders) {
        // Rewrites of the folder's records killed before their rename.
        temporaries += records::removeLeftTemporaries(folder + QStringLiteral("/Data"));
        // One being written down when its program died; none of it was done.
        const QDir dir(folder);
        for (const QString& name :
             dir.entryList({kIntentName + QStringLiteral(".*")}, QDir::Files | QDir::Hidden)) {
            const QString path = dir.filePath(name);
            const UniqueFd fd(
                ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
            if (fd.valid() && tryLock(fd.get()))
                QFile::remove(path);
        }
        completed += recover(dir.filePath(kIntentName), folder) ? 1 : 0;
    }
    if (temporaries > 0)
        journalCallChange(QString::number(temporaries) +
                              QStringLiteral(" unfinished rewrites of call records were removed"),
                          QStringLiteral("RecoverCallChanges"));
    return completed;
}

void crashPoint(const char* step) {
    static const QByteArray at = qgetenv("ZOLT_TEST_CRASH_AT");
    if (!at.isEmpty() && at == step)
        ::kill(::getpid(), SIGKILL);
}

} // namespace zolt::mdlCalls
