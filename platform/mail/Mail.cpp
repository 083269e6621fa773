/*
 * Sends mails on a worker thread, with an optional builder thread that turns deferred orders into
 * messages. Send builds on the caller's thread and SendLater hands an Order to buildAll; both end
 * in add, which numbers the job and wakes run. run takes the oldest ready job under lock_, process
 * hands it to sendMessage, and the outcome either ends the job through postDone and left or puts
 * it back through retryOrGiveUp with a wait for that mail, its envelope or the whole server. Mails
 * kept in a MailQueue on disk are reloaded by keepIn; every report reaches the owner's thread as a
 * queued signal, and stop joins both threads before the object goes.
 */
#include "platform/mail/Mail.h"

#include "platform/mail/MailMessage.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>

namespace zolt::mail {

namespace {

// Coarsest fitting unit, rounded down: 50 hours gives "2 days", 90 minutes gives "90 minutes",
// 1500 ms gives "1 s".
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

// How often the settings are looked at while mails wait on the server.
constexpr std::chrono::seconds kSettingsLook{3};

// The sender and recipients a server's refusal of them is kept under.
QString envelopeOf(const QueuedMail& mail) {
    // Lower-cased so the same addresses written in other case share one wait.
    return (mail.fromAddress + QLatin1Char('\n') + mail.recipients.join(QLatin1Char('\n'))).toLower();
}

bool sameAccount(const Mail::Account& a, const Mail::Account& b) {
    // A change in any of server, user name or password counts as a corrected account.
    return a.server == b.server && a.userName == b.userName && a.password == b.password;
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
    // recipientText, about and queuedAtMs are filled before any check, so even a failed build can
    // be reported with them.
    Built built;
    built.mail.recipientText = recipient;
    built.mail.about = cleanHeaderText(subject);
    if (built.mail.about.isEmpty())
        built.mail.about = QFileInfo(attachmentPath).fileName();
    built.mail.queuedAtMs = nowMs();
    QString error;
    if (!parseServer(serverText, &error)) {
        built.failure = error;
        return built;
    }
    const std::optional<QStringList> recipients = parseRecipients(recipient);
    // An unparsable recipient is reported as missing when nothing remains after cleaning, as
    // invalid otherwise.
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
    // An empty sender is allowed; only a non-empty one must be a plain address.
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
        // Checked after readAll as well as after open, so a read error midway also refuses the
        // mail instead of sending part of the file.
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
    // A fresh UUID in the boundary keeps it unique for every message.
    const QByteArray boundary = "=_zolt_" + QUuid::createUuid().toRfc4122().toHex();
    built.mail.server = serverText;
    built.mail.fromAddress = fromAddress;
    built.mail.recipients = *recipients;
    built.mail.message = buildMessage(message, boundary);
    // Set again after the attachment was read, so the age used for giving up starts at the
    // finished build.
    built.mail.queuedAtMs = nowMs();
    return built;
}

// An error sentence as a clause for the owner's texts: "No mail server is
// set." becomes "no mail server is set".
QString asClause(QString text) {
    text = text.trimmed();
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    // Lowered only when the second character is lower case, so "SMTP refused" keeps its capital.
    if (text.size() > 1 && text[0].isUpper() && text[1].isLower())
        text[0] = text[0].toLower();
    return text;
}

} // namespace

Mail::Mail(QObject* parent) : QObject(parent) {
    initTransferLibrary();
}

Mail::~Mail() {
    stop();
}

// Clearing jobs_ and orders_ under the lock keeps either thread from taking more; cancel_ aborts a
// transfer under way, the notifies wake both waits, and the joins return once the threads have
// seen stopping_.
void Mail::stop() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
        jobs_.clear();
        orders_.clear();
    }
    cancel_ = true;
    wake_.notify_all();
    buildWake_.notify_all();
    if (builder_.joinable())
        builder_.join();
    if (worker_.joinable())
        worker_.join();
}

void Mail::setConnectTimeout(std::chrono::milliseconds timeout) {
    std::lock_guard guard(lock_);
    // The transfer settings are copied under lock_ at the start of each process call, so a change
    // applies from the next mail on.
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
                  const AccountNow& account) {
    auto queue = std::make_unique<MailQueue>(folder);
    if (!queue->prepare(error))
        return false;
    // A folder that cannot be prepared leaves the earlier queue, policy and account untouched.
    std::vector<QueuedMail> earlier = queue->load(problems);
    policy_ = policy;
    account_ = account;
    queue_ = std::move(queue);
    // A start is a good time to try: the oldest goes at once, and the rest
    // follow it once the server has taken it. Should it fail, the waits go
    // on growing from where they were.
    int failures = 0;
    // The wait resumes from the most tries of any kept mail, while serverReadyAt_ set to now lets
    // the oldest go at once.
    for (const QueuedMail& mail : earlier)
        failures = std::max(failures, mail.tries);
    const Clock::time_point now = Clock::now();
    {
        std::lock_guard guard(lock_);
        serverFailures_ = failures;
        serverReadyAt_ = now;
    }
    waiting_ = !earlier.empty();
    for (QueuedMail& mail : earlier) {
        const std::chrono::milliseconds age(std::max<qint64>(0, nowMs() - mail.queuedAtMs));
        // Remaining keep time, clamped at zero: with keepFor of 4 days and an age of 1 day,
        // lastTry is now plus 3 days; an older mail gets now and is tried once more before it is
        // given up.
        const Clock::time_point lastTry = now + std::max(std::chrono::milliseconds(0), policy_.keepFor - age);
        // Lets prepare skip an order whose id was already kept by an earlier run.
        keptBefore_.insert(mail.id);
        ++pending_;
        ++kept_;
        // tried is true so reloaded mails wait on the server's readiness like any retried mail;
        // add assigns the order number.
        add({.mail = std::move(mail),
             .kept = true,
             .failure = {},
             .notKept = {},
             .tried = true,
             .lastTry = lastTry,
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
            .tried = false,
            .lastTry = {},
            .order = 0};
    job.mail.userName = userName;
    job.mail.password = password;
    // A mail that failed to build is never written; it still goes through the worker, which
    // reports it with postDone.
    if (queue_ && job.failure.isEmpty()) {
        job.kept = queue_->write(job.mail, &job.notKept);
        if (job.kept) {
            ++kept_;
            job.mail.message = QByteArray(); // read from its file when it goes
        }
    }
    ++pending_;
    add(std::move(job));
}

void Mail::SendLater(Order order) {
    // Counted now, before the build, so pending_ covers orders still with the builder.
    ++pending_;
    {
        std::lock_guard guard(lock_);
        orders_.push_back(std::make_shared<Order>(std::move(order)));
    }
    buildWake_.notify_one();
    // The builder thread starts with the first order and then stays until stop.
    if (!builder_.joinable())
        builder_ = std::thread([this] { buildAll(); });
}

void Mail::buildAll() {
    for (;;) {
        std::shared_ptr<Order> order;
        {
            std::unique_lock guard(lock_);
            buildWake_.wait(guard, [this] { return stopping_ || !orders_.empty(); });
            if (stopping_)
                return;
            order = std::move(orders_.front());
            orders_.pop_front();
        }
        Job job;
        // prepare runs outside lock_, so slow text callbacks or disk writes do not hold up the
        // worker.
        if (prepare(*order, job))
            add(std::move(job));
    }
}

bool Mail::prepare(Order& order, Job& job) {
    // An order whose id is already kept is not built again; its kept callback still runs and the
    // count taken by SendLater is given back on the owner's thread.
    if (!order.id.isEmpty() && keptBefore_.contains(order.id)) {
        if (order.kept)
            order.kept();
        QMetaObject::invokeMethod(
            this, [this] { --pending_; }, Qt::QueuedConnection);
        return false;
    }
    QString subject;
    QString body;
    if (order.texts)
        order.texts(subject, body);
    Built built = zolt::mail::build(order.server, order.fromAddress, order.fromName, order.recipient, subject,
                                    body, order.attachmentPath, order.mailer);
    job.mail = std::move(built.mail);
    job.failure = built.failure;
    job.mail.id = order.id;
    job.mail.callAtMs = order.callAtMs;
    job.mail.userName = order.userName;
    job.mail.password = order.password;
    if (queue_ && job.failure.isEmpty()) {
        job.kept = queue_->write(job.mail, &job.notKept);
        if (job.kept) {
            ++kept_;
            job.mail.message = QByteArray(); // read from its file when it goes
        }
    }
    // Runs after the write attempt whether the mail could be kept or not.
    if (order.kept)
        order.kept();
    return true;
}

void Mail::add(Job job) {
    {
        std::lock_guard guard(lock_);
        // Numbers are taken once here; a retried job goes back with its old number and so keeps
        // its place among older mails.
        job.order = nextOrder_++;
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
    if (!worker_.joinable()) {
        worker_ = std::thread([this] { run(); });
    }
}

// Called with lock_ held; a not-ready job lowers next to the earliest time it could become ready,
// e.g. a tried job with the server ready in 30 s and lastTry in 2 hours sets next to 30 s from
// now.
bool Mail::ready(const Job& job, Clock::time_point now, Clock::time_point* next) const {
    if (job.tried && now >= job.lastTry)
        return true;
    if (now < job.ownReadyAt) {
        *next = std::min({*next, job.ownReadyAt, job.lastTry});
        return false;
    }
    if (job.tried && !envelopeWaits_.empty()) {
        const auto wait = envelopeWaits_.find(envelopeOf(job.mail));
        if (wait != envelopeWaits_.end() && now < wait->second.readyAt) {
            *next = std::min({*next, wait->second.readyAt, job.lastTry});
            return false;
        }
    }
    // A mail never tried goes despite the server's wait; only tried mails honour it.
    if (!job.tried || now >= serverReadyAt_)
        return true;
    *next = std::min({*next, serverReadyAt_, job.lastTry});
    return false;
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
                // The oldest mail that may go: a new one at once, those
                // that waited once the server's wait is over.
                const Clock::time_point now = Clock::now();
                Clock::time_point next = Clock::time_point::max();
                auto chosen = jobs_.end();
                for (auto it = jobs_.begin(); it != jobs_.end(); ++it) {
                    if (ready(*it, now, &next) && (chosen == jobs_.end() || it->order < chosen->order))
                        chosen = it;
                }
                if (chosen != jobs_.end()) {
                    job = std::move(*chosen);
                    jobs_.erase(chosen);
                    break;
                }
                // While mails wait on the server, the settings are looked
                // at now and then: a server or login the owner corrected
                // is tried at once.
                const bool watch = failedAccount_ && account_ && now < serverReadyAt_;
                if (watch)
                    next = std::min(next, now + kSettingsLook);
                // No ready time at all: sleep until add, stop or a retry notifies.
                if (next == Clock::time_point::max())
                    wake_.wait(guard);
                else
                    wake_.wait_until(guard, next);
                if (watch && !stopping_ && Clock::now() >= now + kSettingsLook) {
                    // lock_ is released while the owner's callback runs, so other threads can add
                    // jobs meanwhile.
                    guard.unlock();
                    const Account account = account_();
                    guard.lock();
                    if (failedAccount_ && !sameAccount(account, *failedAccount_)) {
                        failedAccount_.reset();
                        // A corrected account ends the server's wait, so the waiting mails go in
                        // the next pass of this loop.
                        serverReadyAt_ = Clock::now();
                    }
                }
            }
        }
        process(job);
    }
}

void Mail::process(Job& job) {
    if (!job.failure.isEmpty()) {
        postDone(job, false, job.failure, asClause(job.failure));
        return;
    }
    TransferSettings settings;
    {
        std::lock_guard guard(lock_);
        settings.connectTimeout = transport_.connectTimeout;
        settings.replies = transport_.replies;
        settings.caFile = transport_.caFile;
    }
    // A kept mail goes through the server of the moment; the settings may
    // have been corrected since it was given.
    Account account{job.mail.server, job.mail.userName, job.mail.password};
    // A kept mail uses the account of the moment rather than the one it was given with.
    if (job.kept && account_)
        account = account_();
    QString error;
    const std::optional<ServerAddress> server = parseServer(account.server, &error);
    if (!server) {
        if (job.kept) {
            // The owner may set it yet.
            failedAccount_ = account;
            retryOrGiveUp(job, error, asClause(error));
            return;
        }
        postDone(job, false, error, asClause(error));
        return;
    }
    settings.server = *server;
    settings.userName = account.userName;
    settings.password = account.password;
    // The mail leaves the outbox the moment the server has it: a service
    // that ends right after must not send it again.
    const auto accepted = [&] {
        // Removes the mail from the outbox at the server's acceptance, before the rest of the
        // transfer ends.
        if (job.kept && queue_->remove(job.mail.id))
            --kept_;
    };
    // A kept mail's message is read from its file as it goes out.
    std::unique_ptr<QIODevice> message;
    qint64 size = job.mail.message.size();
    if (job.kept) {
        message = queue_->message(job.mail.id, &size, &error);
        if (!message) {
            giveUp(job, QStringLiteral("The kept mail cannot be read (%1); it is given up.").arg(error),
                   QStringLiteral("the kept mail cannot be read (%1)").arg(error));
            return;
        }
    } else {
        auto buffer = std::make_unique<QBuffer>(&job.mail.message);
        buffer->open(QIODevice::ReadOnly);
        message = std::move(buffer);
    }
    const TransferResult result = sendMessage(
        settings, job.mail.fromAddress, job.mail.recipients, *message, size,
        [this](qint64 total, qint64 sent) { postProgress(total, sent); }, cancel_, accepted);
    // The file or buffer is closed before the outcome is handled, which may remove the mail's
    // file.
    message.reset();
    if (result.ok) {
        serverTook(job);
        postDone(job, true, QString());
        left(job, true);
        return;
    }
    if (cancel_.load()) {
        // A cancelled transfer is not reported; a kept mail stays on disk.
        return; // stays kept for the next start
    }
    // A mail that could not be kept gets a single try; the reason it was not kept is added to the
    // report.
    if (!job.kept) {
        QString note;
        if (!job.notKept.isEmpty()) {
            note = QStringLiteral(" It could not be kept for another try (") + job.notKept +
                   QStringLiteral(").");
        }
        postDone(job, false, result.error + note, result.reason);
        return;
    }
    // A refusal is final and is not retried.
    if (result.refused) {
        giveUp(job, result.error, result.reason);
        return;
    }
    const WaitOn on = result.mailsOwn ? WaitOn::Own : result.envelope ? WaitOn::Envelope : WaitOn::Server;
    // Only a server-wide failure makes run watch the settings for a corrected account.
    if (on == WaitOn::Server)
        failedAccount_ = account;
    retryOrGiveUp(job, result.error, result.reason, on);
}

void Mail::giveUp(Job& job, const QString& error, const QString& reason) {
    if (queue_->remove(job.mail.id))
        --kept_;
    postDone(job, false, error, reason);
    left(job, false);
}

void Mail::retryOrGiveUp(Job& job, const QString& error, const QString& reason, WaitOn on) {
    // The count stops at kMostTries.
    job.mail.tries = std::min(job.mail.tries + 1, kMostTries);
    const std::chrono::milliseconds age(std::max<qint64>(0, nowMs() - job.mail.queuedAtMs));
    const QString recipient = job.mail.recipientText;
    if (age >= policy_.keepFor) {
        giveUp(job,
               error + QStringLiteral(" The mail was tried %1 times over %2 and is given up.")
                           .arg(job.mail.tries)
                           .arg(duration(age)),
               QStringLiteral("it could not be sent for %1 (%2)").arg(duration(age), reason));
        return;
    }
    const Clock::time_point now = Clock::now();
    Clock::time_point readyAt;
    // A try after the wait was over makes the next wait longer; a new mail
    // tried meanwhile leaves it as it is. The first failure after the
    // server took a mail waits for nothing: a server that fails now and
    // then would else hold every kept mail back.
    const auto failed = [&](int& failures, Clock::time_point& until) {
        if (now >= until) {
            failures = std::min(failures + 1, kMostTries);
            until = failures > 1 ? now + policy_.waitAfter(failures - 1) : now;
        }
        return until;
    };
    if (on == WaitOn::Own) {
        // The server works; only this mail waits.
        job.ownReadyAt = now + policy_.waitAfter(job.mail.tries);
        readyAt = job.ownReadyAt;
    } else if (on == WaitOn::Envelope) {
        std::lock_guard guard(lock_);
        Wait& wait = envelopeWaits_[envelopeOf(job.mail)];
        readyAt = failed(wait.failures, wait.readyAt);
    } else {
        std::lock_guard guard(lock_);
        readyAt = failed(serverFailures_, serverReadyAt_);
    }
    job.tried = true;
    // The last try falls exactly when the mail reaches keepFor.
    job.lastTry = now + (policy_.keepFor - age);
    // The wait reported is the shorter of the server's, envelope's or own wait and the time to the
    // last try.
    const auto wait =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::min(readyAt, job.lastTry) - now);
    // The count of tries is kept for the give-up's report and the waits
    // after a restart; a disk that does not take it only loses the count.
    QueuedMail kept = job.mail;
    queue_->write(kept, nullptr);
    const int tries = job.mail.tries;
    waiting_ = true;
    // Said once there is a wait: a try again at once is no wait yet.
    const bool started = wait.count() > 0 && !std::exchange(told_, true);
    {
        std::lock_guard guard(lock_);
        if (stopping_) {
            // The job is dropped here; its file stays for the next start.
            return;
        }
        jobs_.push_back(std::move(job));
    }
    const int mails = kept_.load();
    QMetaObject::invokeMethod(
        this,
        [this, error, recipient, tries, wait, started, mails, reason] {
            if (started)
                emit Waiting(mails, reason, wait.count());
            emit Deferred(error, recipient, tries, wait.count());
        },
        Qt::QueuedConnection);
}

void Mail::serverTook(const Job& job) {
    failedAccount_.reset();
    std::lock_guard guard(lock_);
    // A delivered mail ends its envelope's wait and resets the server's failure count, so the next
    // failure waits for nothing.
    envelopeWaits_.erase(envelopeOf(job.mail));
    serverFailures_ = 0;
    serverReadyAt_ = Clock::now();
}

void Mail::left(const Job& job, bool sent) {
    // Only tracks a period that retryOrGiveUp started.
    if (!waiting_)
        return;
    if (sent && job.tried)
        ++wentAfterWaiting_;
    {
        std::lock_guard guard(lock_);
        for (const Job& other : jobs_) {
            // The period lasts while any kept, already tried mail is still queued.
            if (other.kept && other.tried)
                return;
        }
    }
    waiting_ = false;
    told_ = false;
    // Went reports how many of them were sent after waiting, and the counter starts again at zero.
    const int went = std::exchange(wentAfterWaiting_, 0);
    QMetaObject::invokeMethod(
        this, [this, went] { emit Went(went); }, Qt::QueuedConnection);
}

void Mail::postProgress(qint64 total, qint64 sent) {
    QMetaObject::invokeMethod(
        this, [this, total, sent] { emit Progress(total, sent); }, Qt::QueuedConnection);
}

void Mail::postDone(const Job& job, bool success, const QString& error, const QString& reason) {
    const QString recipient = job.mail.recipientText;
    const QString about = job.mail.about;
    // A mail without a call time is dated by when it was queued.
    const qint64 callAt = job.mail.callAtMs > 0 ? job.mail.callAtMs : job.mail.queuedAtMs;
    QMetaObject::invokeMethod(
        this,
        [this, success, error, recipient, reason, about, callAt] {
            // pending_ drops on the owner's thread before the signals, so their handlers already
            // see the new count.
            --pending_;
            if (!success)
                emit GivenUp(reason, recipient, about, callAt);
            emit Done(success, error, recipient);
        },
        Qt::QueuedConnection);
}

} // namespace zolt::mail
