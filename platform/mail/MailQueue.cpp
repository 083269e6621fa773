#include "platform/mail/MailQueue.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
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
    const bool written =
        writeAll(fd, envelope(mail) + '\n') && writeAll(fd, mail.message) && ::fsync(fd) == 0;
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
            mail.queuedAtMs = qint64(o[QStringLiteral("queued")].toDouble());
            // A count no mail reaches in the time it is kept is damage, and
            // counting on from it would overflow.
            const double tries = o[QStringLiteral("tries")].toDouble(-1);
            mail.tries =
                tries >= 0 && tries <= kMostTries && tries == double(qint64(tries)) ? int(tries) : -1;
            mail.message = file.readAll();
            ok = parsed.error == QJsonParseError::NoError && head.endsWith('\n') && mail.tries >= 0 &&
                 !mail.recipients.isEmpty() && !mail.message.isEmpty() && file.error() == QFile::NoError;
        }
        if (!ok) {
            QFile::rename(dir.filePath(name), dir.filePath(id + QStringLiteral(".bad")));
            if (problems)
                problems->append(dir.filePath(name));
            continue;
        }
        mails.push_back(std::move(mail));
    }
    return mails;
}

} // namespace zolt::mail
