#include "platform/mail/MailQueue.h"

#include "platform/mail/MailMessage.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zolt::mail {

namespace {

const QString kSuffix = QStringLiteral(".mail");
const QString kTemporary = QStringLiteral(".tmp");

QString errnoText(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

QByteArray envelope(const QueuedMail& mail) {
    QJsonObject o;
    o[QStringLiteral("from")] = mail.fromAddress;
    o[QStringLiteral("to")] = QJsonArray::fromStringList(mail.recipients);
    o[QStringLiteral("recipient")] = mail.recipientText;
    o[QStringLiteral("about")] = mail.about;
    o[QStringLiteral("queued")] = double(mail.queuedAtMs);
    if (mail.callAtMs > 0)
        o[QStringLiteral("call")] = double(mail.callAtMs);
    o[QStringLiteral("tries")] = mail.tries;
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// A time in the file as milliseconds since the epoch: whole and within the
// dates a clock can show (to the year 9999), else -1. A damaged value must
// not overflow the ages counted from it.
qint64 timeOf(const QJsonValue& value) {
    constexpr double kLatest = 253402300799999.0;
    const double ms = value.toDouble(-1);
    return ms > 0 && ms <= kLatest && ms == double(qint64(ms)) ? qint64(ms) : -1;
}

// Moves past a kept file's envelope line; false when there is none or no
// message after it.
bool skipEnvelope(QFile& file) {
    const QByteArray head = file.readLine(1 << 20);
    return head.endsWith('\n') && !file.atEnd();
}

// The envelope's addresses go into the server's dialog as they stand: one
// holding a line break (or anything but a plain address) would say commands
// of its own there. Only plain addresses, as every mail is kept with (no
// sender is the null sender).
bool plainEnvelope(const QJsonObject& o) {
    const QJsonValue from = o[QStringLiteral("from")];
    if (!from.isUndefined() &&
        (!from.isString() || (!from.toString().isEmpty() && !isPlainAddress(from.toString()))))
        return false;
    const QJsonArray to = o[QStringLiteral("to")].toArray();
    return !to.isEmpty() && std::all_of(to.begin(), to.end(), [](const QJsonValue& address) {
        return address.isString() && isPlainAddress(address.toString());
    });
}

} // namespace

std::chrono::milliseconds RetryPolicy::waitAfter(int tries) const {
    auto wait = firstWait;
    for (int i = 1; i < tries && wait < longestWait; ++i)
        wait *= 2;
    return std::min(wait, longestWait);
}

RetryPolicy RetryPolicy::startingWith(std::chrono::milliseconds firstWait) {
    RetryPolicy policy;
    policy.firstWait = firstWait;
    policy.longestWait = firstWait * 60;
    policy.keepFor = policy.longestWait * 120;
    return policy;
}

QString MailQueue::path(const QString& id) const {
    return folder_ + QLatin1Char('/') + id + kSuffix;
}

void MailQueue::syncFolder() const {
    const int fd = ::open(QFile::encodeName(folder_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool MailQueue::prepare(QString* error) {
    if (!QDir().mkpath(folder_)) {
        if (error)
            *error = QStringLiteral("the folder %1 cannot be made").arg(folder_);
        return false;
    }
    // Mails hold private texts.
    if (::chmod(QFile::encodeName(folder_).constData(), 0700) != 0) {
        if (error)
            *error = errnoText(errno);
        return false;
    }
    const QDir dir(folder_);
    for (const QString& name : dir.entryList({QLatin1Char('*') + kTemporary}, QDir::Files | QDir::Hidden))
        QFile::remove(dir.filePath(name));
    return true;
}

bool MailQueue::write(QueuedMail& mail, QString* error) {
    if (mail.id.isEmpty()) {
        // Names sort in the order the mails were kept.
        mail.id = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmsszzz-")) +
                  QUuid::createUuid().toString(QUuid::Id128).left(12);
    }
    const QByteArray temporary = QFile::encodeName(folder_ + QStringLiteral("/.") + mail.id + kTemporary);
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error)
            *error = errnoText(errno);
        return false;
    }
    bool written = writeAll(fd, envelope(mail) + '\n');
    if (written && !mail.message.isEmpty()) {
        written = writeAll(fd, mail.message);
    } else if (written) {
        // A new count of tries for a kept mail: its message is copied from
        // the file it had.
        qint64 size = 0;
        const std::unique_ptr<QIODevice> kept = message(mail.id, &size, error);
        written = kept != nullptr;
        QByteArray block;
        while (written && !kept->atEnd()) {
            block = kept->read(1 << 16);
            written = !block.isEmpty() && writeAll(fd, block);
        }
        if (!kept) {
            ::close(fd);
            ::unlink(temporary.constData());
            return false;
        }
    }
    written = written && ::fsync(fd) == 0;
    const int code = errno;
    ::close(fd);
    if (!written || ::rename(temporary.constData(), QFile::encodeName(path(mail.id)).constData()) != 0) {
        const int failure = written ? errno : code;
        ::unlink(temporary.constData());
        if (error)
            *error = errnoText(failure);
        return false;
    }
    syncFolder();
    return true;
}

bool MailQueue::remove(const QString& id) {
    if (::unlink(QFile::encodeName(path(id)).constData()) != 0 && errno != ENOENT)
        return false;
    syncFolder();
    return true;
}

std::unique_ptr<QIODevice> MailQueue::message(const QString& id, qint64* size, QString* error) const {
    auto file = std::make_unique<QFile>(path(id));
    if (!file->open(QIODevice::ReadOnly) || !skipEnvelope(*file)) {
        if (error)
            *error = file->error() != QFileDevice::NoError ? file->errorString()
                                                           : QStringLiteral("the kept mail holds no message");
        return nullptr;
    }
    *size = file->size() - file->pos();
    return file;
}

std::vector<QueuedMail> MailQueue::load(QStringList* problems) const {
    std::vector<QueuedMail> mails;
    const QDir dir(folder_);
    for (const QString& name : dir.entryList({QLatin1Char('*') + kSuffix}, QDir::Files, QDir::Name)) {
        const QString id = name.chopped(kSuffix.size());
        QFile file(dir.filePath(name));
        QueuedMail mail;
        bool ok = file.open(QIODevice::ReadOnly);
        if (ok) {
            const QByteArray head = file.readLine(1 << 20);
            QJsonParseError parsed{};
            const QJsonObject o = QJsonDocument::fromJson(head, &parsed).object();
            mail.id = id;
            // Mails kept by earlier versions name a server and user too:
            // they are not read, each try takes those of the settings.
            mail.fromAddress = o[QStringLiteral("from")].toString();
            for (const QJsonValue& to : o[QStringLiteral("to")].toArray())
                mail.recipients.append(to.toString());
            mail.recipientText = o[QStringLiteral("recipient")].toString();
            mail.about = o[QStringLiteral("about")].toString();
            mail.queuedAtMs = timeOf(o[QStringLiteral("queued")]);
            // Mails kept by earlier versions do not name their call.
            mail.callAtMs = o.contains(QStringLiteral("call")) ? timeOf(o[QStringLiteral("call")]) : 0;
            // A count no mail reaches in the time it is kept is damage, and
            // counting on from it would overflow.
            const double tries = o[QStringLiteral("tries")].toDouble(-1);
            mail.tries =
                tries >= 0 && tries <= kMostTries && tries == double(qint64(tries)) ? int(tries) : -1;
            ok = parsed.error == QJsonParseError::NoError && head.endsWith('\n') && mail.tries >= 0 &&
                 mail.queuedAtMs > 0 && mail.callAtMs >= 0 && plainEnvelope(o) && file.size() > head.size() &&
                 file.error() == QFile::NoError;
        }
        if (!ok) {
            QFile::rename(dir.filePath(name), dir.filePath(id + QStringLiteral(".bad")));
            if (problems)
                problems->append(dir.filePath(name));
            continue;
        }
        mails.push_back(std::move(mail));
    }
    // Kept under names made from their calls: the calls' own times say
    // which is older.
    const auto when = [](const QueuedMail& mail) {
        return mail.callAtMs > 0 ? mail.callAtMs : mail.queuedAtMs;
    };
    std::stable_sort(mails.begin(), mails.end(), [&](const QueuedMail& a, const QueuedMail& b) {
        return std::pair(when(a), a.queuedAtMs) < std::pair(when(b), b.queuedAtMs);
    });
    return mails;
}

} // namespace zolt::mail
