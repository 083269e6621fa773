/*
 * Turns the requests of a message channel into mails handed to sendmail, one at a time. arrived()
 * splits each message and queues a Job, startNext() takes jobs in order, builds each with
 * buildFor() and runs one sendmail process, writing the message to its input. A non-null process_
 * marks a mail in hand. sendmailDone() journals the result, answers kDone and moves on to the next
 * job. Unloading drops the queued jobs and emits finished() once no process is running, and a
 * single-shot timer kills a sendmail that runs too long.
 */
#include "tools/postwick/MailHelper.h"

#include "common/ChannelMessage.h"
#include "common/FolderKeys.h"
#include "common/JournalAppender.h"
#include "common/SettingNames.h"
#include "platform/channel/uDi.h"
#include "platform/mail/MailMessage.h"
#include "platform/settings/RegistryRoutines.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <QUuid>

namespace zolt::postwick {

namespace {

// This attachment value means the mail carries no file.
const QString kNoFile = QStringLiteral("NOFILE");
const QString kSource = QStringLiteral("postwick");

// The first line of what sendmail said, for the journal.
QString firstLine(const QByteArray& output) {
    // sendmail's stderr is trimmed, and only its first line goes into the journal.
    return QString::fromLocal8Bit(output).trimmed().section(QLatin1Char('\n'), 0, 0).trimmed();
}

} // namespace

QString MailHelper::sendmailProgram() {
    // The environment setting overrides everything; without the usual path, QProcess looks the
    // bare name up in PATH.
    const QString chosen = qEnvironmentVariable("ZOLT_SENDMAIL");
    if (!chosen.isEmpty())
        return chosen;
    const QString usual = QStringLiteral("/usr/sbin/sendmail");
    return QFileInfo(usual).isExecutable() ? usual : QStringLiteral("sendmail");
}

MailHelper::MailHelper(QString appFolder, QString sendmail, QObject* parent)
    : QObject(parent), appFolder_(std::move(appFolder)), sendmail_(std::move(sendmail)) {
    // The channel and the timer are children of this object and go with it.
    channel_ = new uDi(this);
    timeout_ = new QTimer(this);
    timeout_->setSingleShot(true);
    timeout_->setInterval(kSendmailTimeoutMs);
    connect(channel_, &uDi::MessageArrived, this, &MailHelper::arrived);
    // A kill makes the process finish with a crash exit while the single-shot timer is no longer
    // active, which the finished handler reports as a timeout.
    connect(timeout_, &QTimer::timeout, this, [this] {
        if (process_)
            process_->kill();
    });
}

MailHelper::~MailHelper() {
    // Disconnecting first keeps the dying process from calling sendmailDone() while this object is
    // being destroyed; the wait is capped at two seconds.
    if (process_) {
        process_->disconnect(this);
        process_->kill();
        process_->waitForFinished(2000);
    }
}

bool MailHelper::attach() {
    if (channel_->Connect(kChannelMailHelper))
        return true;
    error_ = channel_->errorText();
    return false;
}

void MailHelper::arrived(const QString& text) {
    const QStringList parts = splitMessage(kChannelMailHelper, text);
    // On unload, the queued jobs are journaled and dropped without a kDone answer; finished() is
    // emitted now only when nothing is running, otherwise it comes from startNext() after the
    // running mail ends.
    if (parts.size() == 1 && parts.first() == channel::mailHelper::kUnload) {
        unloading_ = true;
        for (const Job& job : jobs_)
            journal(QStringLiteral("The mail to ") + job.to +
                        QStringLiteral(" was not sent: asked to end first"),
                    1);
        jobs_.clear();
        if (!process_)
            emit finished();
        return;
    }
    // A mail has exactly its five fields; anything else is nobody's mail.
    if (parts.size() != 5 || parts.first() != channel::mailHelper::kSendMail || unloading_)
        return;
    // Once unloading has begun, further mails are ignored.
    jobs_.enqueue(Job{parts.at(1), parts.at(2), parts.at(3), parts.at(4)});
    // While a mail is in hand the job just waits, because sendmailDone() calls startNext().
    if (!process_)
        startNext();
}

bool MailHelper::buildFor(const Job& job, QByteArray& wire, QString& why) const {
    const std::optional<QStringList> recipients = mail::parseRecipients(job.to);
    if (!recipients) {
        why = QStringLiteral("the recipient address \"%1\" is not valid").arg(mail::cleanHeaderText(job.to));
        return false;
    }
    mail::Message message;
    // sendmail puts in the sender of the account it runs for.
    message.fromHeader = false;
    message.to = *recipients;
    message.subject = job.subject;
    message.body = job.content;
    message.mailer = kAppTitle;
    message.date = QDateTime::currentDateTime();
    message.messageId = mail::newMessageId();
    if (job.attachment != kNoFile) {
        // Only the calls' own files travel with a mail.
        if (!QFileInfo(job.attachment).isAbsolute() ||
            !staysInside(appFolder_ + QStringLiteral("/Data"), job.attachment)) {
            why =
                QStringLiteral("the attachment \"%1\" is not a file of the Data folder").arg(job.attachment);
            return false;
        }
        QFile file(job.attachment);
        if (!file.open(QIODevice::ReadOnly)) {
            why = QStringLiteral("the attachment \"%1\" cannot be read (%2)")
                      .arg(job.attachment, file.errorString());
            return false;
        }
        mail::Attachment attachment;
        attachment.fileName = QFileInfo(job.attachment).fileName();
        attachment.contentType = mail::contentTypeFor(attachment.fileName);
        attachment.bytes = file.readAll();
        // A read error that shows up only after readAll() is caught here, so a partial file is
        // never attached.
        if (file.error() != QFileDevice::NoError) {
            why = QStringLiteral("the attachment \"%1\" cannot be read (%2)")
                      .arg(job.attachment, file.errorString());
            return false;
        }
        message.attachment = std::move(attachment);
    }
    // A fresh boundary, made from the hex of a random UUID, is used for each message.
    const QByteArray boundary = "=_zolt_" + QUuid::createUuid().toRfc4122().toHex();
    // sendmail reads lines ended the local way.
    wire = mail::buildMessage(message, boundary).replace("\r\n", "\n");
    return true;
}

void MailHelper::startNext() {
    // A job that fails to build is journaled, answered with kDone and skipped without starting a
    // process; the loop returns as soon as one sendmail is launched.
    while (!jobs_.isEmpty()) {
        const Job job = jobs_.dequeue();
        currentTo_ = mail::cleanHeaderText(job.to);
        QByteArray wire;
        QString why;
        if (!buildFor(job, wire, why)) {
            journal(QStringLiteral("The mail to ") + currentTo_ + QStringLiteral(" was not sent: ") + why, 1);
            channel_->Send(channel::mailHelper::kDone);
            continue;
        }
        process_ = new QProcess(this);
        process_->setProgram(sendmail_);
        // "-t" takes the recipients from the message headers, and "-oi" keeps a line holding only
        // a dot from ending the message.
        process_->setArguments({QStringLiteral("-t"), QStringLiteral("-oi")});
        process_->setProcessChannelMode(QProcess::SeparateChannels);
        // Only a failure to start is handled here; every other outcome arrives through finished.
        connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                sendmailDone(false, QStringLiteral("the mail program %1 cannot be started (%2)")
                                        .arg(sendmail_, process_->errorString()));
        });
        connect(process_, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
            // If the timer is still running, or the exit was normal, the exit code decides the
            // result; if the timer has run out and the exit was a crash, the run is reported as
            // too slow, for example "took longer than 60 seconds".
            if (timeout_->isActive() || status == QProcess::NormalExit) {
                if (status == QProcess::NormalExit && code == 0)
                    sendmailDone(true, QString());
                else if (status == QProcess::NormalExit)
                    sendmailDone(false, QStringLiteral("%1 ended with code %2: %3")
                                            .arg(sendmail_)
                                            .arg(code)
                                            .arg(firstLine(process_->readAllStandardError())));
                else
                    sendmailDone(false, sendmail_ + QStringLiteral(" crashed"));
            } else {
                sendmailDone(false, QStringLiteral("%1 took longer than %2 seconds")
                                        .arg(sendmail_)
                                        .arg(kSendmailTimeoutMs / 1000));
            }
        });
        // The timer starts before the process, so the time it takes to start counts against the
        // limit.
        timeout_->start();
        QProcess* started = process_;
        started->start();
        // A start that failed at once has moved on already.
        if (process_ == started) {
            started->write(wire);
            // Closing the input gives sendmail end-of-file, which ends the message it reads.
            started->closeWriteChannel();
        }
        return;
    }
    // An empty queue during unloading means the last mail is done.
    if (unloading_)
        emit finished();
}

void MailHelper::sendmailDone(bool ok, const QString& why) {
    // A call when no process is in hand is ignored, so the same run is never reported twice.
    if (!process_)
        return;
    timeout_->stop();
    // The process is disconnected before deleteLater(), so any signal it still sends cannot reach
    // this object.
    process_->disconnect(this);
    process_->deleteLater();
    process_ = nullptr;
    if (ok)
        journal(QStringLiteral("Sent the mail to ") + currentTo_ + QStringLiteral(" through ") + sendmail_,
                0);
    else
        journal(QStringLiteral("The mail to ") + currentTo_ + QStringLiteral(" was not sent: ") + why, 1);
    // Every job that reached a process gets exactly one kDone, whether it succeeded or failed.
    channel_->Send(channel::mailHelper::kDone);
    startNext();
}

void MailHelper::journal(const QString& text, long code) const {
    // Nothing is written unless system logging is switched on in the settings; code 0 marks a sent
    // mail and 1 a failure.
    if (!appSettings(settings::TabLog::key).flag(settings::TabLog::chkLogSys))
        return;
    journal::Appender(appFolder_).writeSys(text, code, kSource);
}

} // namespace zolt::postwick
