#include "platform/mail/Mail.h"

#include "platform/mail/MailMessage.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>

namespace zolt::mail {

namespace {

QString duration(std::chrono::milliseconds time) {
    using namespace std::chrono;
    const auto ms = time.count();
    if (time >= hours(48))
        return QStringLiteral("%1 days").arg(duration_cast<hours>(time).count() / 24);
    if (time >= hours(2))
        return QStringLiteral("%1 hours").arg(duration_cast<hours>(time).count());
    if (time >= minutes(2))
        return QStringLiteral("%1 minutes").arg(duration_cast<minutes>(time).count());
    if (ms >= 1000)
        return QStringLiteral("%1 s").arg(ms / 1000);
    return QStringLiteral("%1 ms").arg(ms);
}

qint64 nowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

// The message as it goes out, or why it cannot.
struct Built {
    QueuedMail mail;
    QString failure;
};

Built build(const QString& serverText, const QString& fromAddressText, const QString& fromName,
            const QString& recipient, const QString& subject, const QString& body,
            const QString& attachmentPath, const QString& mailer) {
    Built built;
    built.mail.recipientText = recipient;
    QString error;
    if (!parseServer(serverText, &error)) {
        built.failure = error;
        return built;
    }
    const std::optional<QStringList> recipients = parseRecipients(recipient);
    if (!recipients && cleanHeaderText(recipient).isEmpty()) {
        built.failure = QStringLiteral("No recipient address is set.");
        return built;
    }
    if (!recipients) {
        built.failure =
            QStringLiteral("The recipient address \"%1\" is not valid.").arg(cleanHeaderText(recipient));
        return built;
    }
    const QString fromAddress = cleanHeaderText(fromAddressText);
    if (!fromAddress.isEmpty() && !isPlainAddress(fromAddress)) {
        built.failure = QStringLiteral("The sender address \"%1\" is not valid.").arg(fromAddress);
        return built;
    }

    Message message;
    message.fromAddress = fromAddress;
    message.fromName = fromName;
    message.to = *recipients;
    message.subject = subject;
    message.body = body;
    message.mailer = mailer;
    message.date = QDateTime::currentDateTime();
    message.messageId = newMessageId();
    if (!attachmentPath.isEmpty()) {
        QFile file(attachmentPath);
        Attachment attachment;
        if (file.open(QIODevice::ReadOnly))
            attachment.bytes = file.readAll();
        if (!file.isOpen() || file.error() != QFileDevice::NoError) {
            built.failure =
                QStringLiteral("The attachment \"%1\" cannot be read (%2); the mail was not sent.")
                    .arg(attachmentPath, file.errorString());
            return built;
        }
        attachment.fileName = QFileInfo(attachmentPath).fileName();
        attachment.contentType = contentTypeFor(attachment.fileName);
        message.attachment = std::move(attachment);
    }
    const QByteArray boundary = "=_zolt_" + QUuid::createUuid().toRfc4122().toHex();
    built.mail.server = serverText;
    built.mail.fromAddress = fromAddress;
    built.mail.recipients = *recipients;
    built.mail.message = buildMessage(message, boundary);
    built.mail.queuedAtMs = nowMs();
    return built;
}

} // namespace

Mail::Mail(QObject* parent) : QObject(parent) {
    initTransferLibrary();
}

Mail::~Mail() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
        jobs_.clear();
    }
    cancel_ = true;
    wake_.notify_all();
    if (worker_.joinable()) {
        worker_.join();
    }
}

void Mail::setConnectTimeout(std::chrono::milliseconds timeout) {
    std::lock_guard guard(lock_);
    transport_.connectTimeout = timeout;
}

void Mail::setReplyLimits(const ReplyLimits& limits) {
    std::lock_guard guard(lock_);
    transport_.replies = limits;
}

void Mail::setCaFile(const QString& path) {
    std::lock_guard guard(lock_);
    transport_.caFile = path;
}

bool Mail::keepIn(const QString& folder, const RetryPolicy& policy, QString* error, QStringList* problems,
                  const PasswordFor& passwordFor) {
    auto queue = std::make_unique<MailQueue>(folder);
    if (!queue->prepare(error))
        return false;
    std::vector<QueuedMail> earlier = queue->load(problems);
    policy_ = policy;
    queue_ = std::move(queue);
    // Sent at once, whatever wait they were in: a start is a good time to try.
    for (QueuedMail& mail : earlier) {
        keptBefore_.insert(mail.id);
        if (!mail.userName.isEmpty() && passwordFor)
            mail.password = passwordFor(mail.server, mail.userName);
        ++pending_;
        ++kept_;
        add({.mail = std::move(mail),
             .kept = true,
             .failure = {},
             .notKept = {},
             .due = Clock::now(),
             .order = 0});
    }
    return true;
}

void Mail::Send(const QString& server, const QString& fromAddress, const QString& fromName,
                const QString& recipient, const QString& subject, const QString& body,
                const QString& attachmentPath, const QString& userName, const QString& password,
                const QString& text1, const QString& /*text2*/) {
    Built built = build(server, fromAddress, fromName, recipient, subject, body, attachmentPath, text1);
    Job job{.mail = std::move(built.mail),
            .kept = false,
            .failure = built.failure,
            .notKept = {},
            .due = Clock::now(),
            .order = 0};
    job.mail.userName = userName;
    job.mail.password = password;
    if (queue_ && job.failure.isEmpty()) {
        job.kept = queue_->write(job.mail, &job.notKept);
        if (job.kept) {
            ++kept_;
        }
    }
    ++pending_;
    add(std::move(job));
}

void Mail::SendLater(Order order) {
    ++pending_;
    add({.mail = {},
         .kept = false,
         .failure = {},
         .notKept = {},
         .due = Clock::now(),
         .order = 0,
         .unbuilt = std::make_shared<Order>(std::move(order))});
}

bool Mail::prepare(Job& job) {
    const std::shared_ptr<Order> order = std::move(job.unbuilt);
    if (!order->id.isEmpty() && keptBefore_.contains(order->id)) {
        if (order->kept)
            order->kept();
        QMetaObject::invokeMethod(
            this, [this] { --pending_; }, Qt::QueuedConnection);
        return false;
    }
    QString subject;
    QString body;
    if (order->texts)
        order->texts(subject, body);
    Built built = build(order->server, order->fromAddress, order->fromName, order->recipient, subject, body,
                        order->attachmentPath, order->mailer);
    job.mail = std::move(built.mail);
    job.failure = built.failure;
    job.mail.id = order->id;
    job.mail.userName = order->userName;
    job.mail.password = order->password;
    if (queue_ && job.failure.isEmpty()) {
        job.kept = queue_->write(job.mail, &job.notKept);
        if (job.kept)
            ++kept_;
    }
    if (order->kept)
        order->kept();
    return true;
}

void Mail::add(Job job) {
    {
        std::lock_guard guard(lock_);
        job.order = nextOrder_++;
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
    if (!worker_.joinable()) {
        worker_ = std::thread([this] { run(); });
    }
}

void Mail::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock guard(lock_);
            for (;;) {
                if (stopping_) {
                    return;
                }
                const auto next =
                    std::min_element(jobs_.begin(), jobs_.end(), [](const Job& a, const Job& b) {
                        return a.due != b.due ? a.due < b.due : a.order < b.order;
                    });
                if (next != jobs_.end() && next->due <= Clock::now()) {
                    job = std::move(*next);
                    jobs_.erase(next);
                    break;
                }
                if (next == jobs_.end()) {
                    wake_.wait(guard);
                } else {
                    // A copy: the wait reads its deadline again after waking,
                    // when a mail added meanwhile may have moved the list.
                    const Clock::time_point due = next->due;
                    wake_.wait_until(guard, due);
                }
            }
        }
        if (!job.unbuilt || prepare(job))
            process(job);
    }
}

void Mail::process(Job& job) {
    const QString& recipient = job.mail.recipientText;
    if (!job.failure.isEmpty()) {
        postDone(false, job.failure, recipient);
        return;
    }
    QString error;
    const std::optional<ServerAddress> server = parseServer(job.mail.server, &error);
    if (!server) {
        if (job.kept && queue_->remove(job.mail.id)) {
            --kept_;
        }
        postDone(false, error, recipient);
        return;
    }
    TransferSettings settings;
    {
        std::lock_guard guard(lock_);
        settings.connectTimeout = transport_.connectTimeout;
        settings.replies = transport_.replies;
        settings.caFile = transport_.caFile;
    }
    settings.server = *server;
    settings.userName = job.mail.userName;
    settings.password = job.mail.password;
    // The mail leaves the outbox the moment the server has it: a service
    // that ends right after must not send it again.
    bool removed = false;
    const auto accepted = [&] {
        if (job.kept) {
            removed = queue_->remove(job.mail.id);
        }
    };
    const TransferResult result = sendMessage(
        settings, job.mail.fromAddress, job.mail.recipients, job.mail.message,
        [this](qint64 total, qint64 sent) { postProgress(total, sent); }, cancel_, accepted);
    if (result.ok) {
        if (removed) {
            --kept_;
        }
        postDone(true, QString(), recipient);
        return;
    }
    if (cancel_.load()) {
        return; // stays kept for the next start
    }
    if (!job.kept) {
        QString note;
        if (!job.notKept.isEmpty()) {
            note = QStringLiteral(" It could not be kept for another try (") + job.notKept +
                   QStringLiteral(").");
        }
        postDone(false, result.error + note, recipient);
        return;
    }
    if (result.refused) {
        if (queue_->remove(job.mail.id)) {
            --kept_;
        }
        postDone(false, result.error, recipient);
        return;
    }
    retryOrGiveUp(job, result.error);
}

void Mail::retryOrGiveUp(Job& job, const QString& error) {
    ++job.mail.tries;
    const std::chrono::milliseconds age(std::max<qint64>(0, nowMs() - job.mail.queuedAtMs));
    const QString recipient = job.mail.recipientText;
    if (age >= policy_.keepFor) {
        if (queue_->remove(job.mail.id)) {
            --kept_;
        }
        postDone(false,
                 error + QStringLiteral(" The mail was tried %1 times over %2 and is given up.")
                             .arg(job.mail.tries)
                             .arg(duration(age)),
                 recipient);
        return;
    }
    const auto wait = std::min(policy_.waitAfter(job.mail.tries), policy_.keepFor - age);
    // The count of tries is kept, so that the waits go on growing after a
    // restart; a disk that does not take it only loses the count.
    QueuedMail kept = job.mail;
    queue_->write(kept, nullptr);
    const int tries = job.mail.tries;
    job.due = Clock::now() + wait;
    {
        std::lock_guard guard(lock_);
        if (stopping_) {
            return;
        }
        jobs_.push_back(std::move(job));
    }
    QMetaObject::invokeMethod(
        this, [this, error, recipient, tries, wait] { emit Deferred(error, recipient, tries, wait.count()); },
        Qt::QueuedConnection);
}

void Mail::postProgress(qint64 total, qint64 sent) {
    QMetaObject::invokeMethod(
        this, [this, total, sent] { emit Progress(total, sent); }, Qt::QueuedConnection);
}

void Mail::postDone(bool success, const QString& error, const QString& recipient) {
    QMetaObject::invokeMethod(
        this,
        [this, success, error, recipient] {
            --pending_;
            emit Done(success, error, recipient);
        },
        Qt::QueuedConnection);
}

} // namespace zolt::mail
