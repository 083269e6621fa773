#include "platform/mail/Mail.h"

#include "platform/mail/MailMessage.h"
#include "platform/mail/SmtpTransfer.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace zolt::mail {

Mail::Mail(QObject* parent) : QObject(parent) {
    initTransferLibrary();
}

Mail::~Mail() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
        queue_.clear();
    }
    cancel_ = true;
    wake_.notify_all();
    if (worker_.joinable()) {
        worker_.join();
    }
}

void Mail::Send(const QString& server, const QString& fromAddress, const QString& fromName,
                const QString& recipient, const QString& subject, const QString& body,
                const QString& attachmentPath, const QString& userName, const QString& password,
                const QString& text1, const QString& /*text2*/) {
    Job job{.server = server,
            .fromAddress = fromAddress,
            .fromName = fromName,
            .recipient = recipient,
            .subject = subject,
            .body = body,
            .attachmentPath = attachmentPath,
            .userName = userName,
            .password = password,
            .mailer = text1,
            .connectTimeout = connectTimeout_,
            .responseTimeout = responseTimeout_,
            .caFile = caFile_};
    ++pending_;
    {
        std::lock_guard guard(lock_);
        queue_.push_back(std::move(job));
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
            wake_.wait(guard, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) {
                return;
            }
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        process(job);
    }
}

void Mail::process(const Job& job) {
    QString error;
    const std::optional<ServerAddress> server = parseServer(job.server, &error);
    if (!server) {
        postDone(false, error);
        return;
    }
    const std::optional<QStringList> recipients = parseRecipients(job.recipient);
    if (!recipients && cleanHeaderText(job.recipient).isEmpty()) {
        postDone(false, QStringLiteral("No recipient address is set."));
        return;
    }
    if (!recipients) {
        postDone(
            false,
            QStringLiteral("The recipient address \"%1\" is not valid.").arg(cleanHeaderText(job.recipient)));
        return;
    }
    const QString fromAddress = cleanHeaderText(job.fromAddress);
    if (!fromAddress.isEmpty() && !isPlainAddress(fromAddress)) {
        postDone(false, QStringLiteral("The sender address \"%1\" is not valid.").arg(fromAddress));
        return;
    }

    Message message;
    message.fromAddress = fromAddress;
    message.fromName = job.fromName;
    message.to = *recipients;
    message.subject = job.subject;
    message.body = job.body;
    message.mailer = job.mailer;
    message.date = QDateTime::currentDateTime();
    message.messageId = newMessageId();
    if (!job.attachmentPath.isEmpty()) {
        QFile file(job.attachmentPath);
        if (!file.open(QIODevice::ReadOnly)) {
            postDone(false,
                     QStringLiteral("The attachment \"%1\" cannot be read (%2); the mail was not sent.")
                         .arg(job.attachmentPath, file.errorString()));
            return;
        }
        Attachment attachment;
        attachment.fileName = QFileInfo(job.attachmentPath).fileName();
        attachment.contentType = contentTypeFor(attachment.fileName);
        attachment.bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            postDone(false,
                     QStringLiteral("The attachment \"%1\" cannot be read (%2); the mail was not sent.")
                         .arg(job.attachmentPath, file.errorString()));
            return;
        }
        message.attachment = std::move(attachment);
    }
    const QByteArray boundary = "=_zolt_" + QUuid::createUuid().toRfc4122().toHex();
    const QByteArray wire = buildMessage(message, boundary);

    TransferSettings settings;
    settings.server = *server;
    settings.userName = job.userName;
    settings.password = job.password;
    settings.caFile = job.caFile;
    settings.connectTimeout = job.connectTimeout;
    settings.responseTimeout = job.responseTimeout;
    const TransferResult result = sendMessage(
        settings, fromAddress, *recipients, wire,
        [this](qint64 total, qint64 sent) { postProgress(total, sent); }, cancel_);
    postDone(result.ok, result.error);
}

void Mail::postProgress(qint64 total, qint64 sent) {
    QMetaObject::invokeMethod(
        this, [this, total, sent] { emit Progress(total, sent); }, Qt::QueuedConnection);
}

void Mail::postDone(bool success, const QString& error) {
    QMetaObject::invokeMethod(
        this,
        [this, success, error] {
            --pending_;
            emit Done(success, error);
        },
        Qt::QueuedConnection);
}

} // namespace zolt::mail
