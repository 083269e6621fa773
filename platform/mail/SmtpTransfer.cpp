#include "platform/mail/SmtpTransfer.h"

#include <curl/curl.h>

#include <QFile>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

namespace zolt::mail {

namespace {

struct Upload {
    const QByteArray* data = nullptr;
    qsizetype offset = 0;
    const TransferProgress* progress = nullptr;
    const std::atomic_bool* cancel = nullptr;
    qint64 lastSent = -1;
};

size_t readChunk(char* buffer, size_t size, size_t count, void* user) {
    auto* upload = static_cast<Upload*>(user);
    if (upload->cancel->load()) {
        return CURL_READFUNC_ABORT;
    }
    const qsizetype left = upload->data->size() - upload->offset;
    const qsizetype n = std::min<qsizetype>(left, qsizetype(size * count));
    std::memcpy(buffer, upload->data->constData() + upload->offset, size_t(n));
    upload->offset += n;
    return size_t(n);
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t ultotal, curl_off_t ulnow) {
    auto* upload = static_cast<Upload*>(user);
    if (upload->cancel->load()) {
        return 1;
    }
    const qint64 total = upload->data->size();
    const qint64 sent = std::min<qint64>(qint64(ulnow), total);
    if (ultotal > 0 && sent != upload->lastSent && *upload->progress) {
        upload->lastSent = sent;
        (*upload->progress)(total, sent);
    }
    return 0;
}

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

long seconds(std::chrono::milliseconds time) {
    return std::max<long>(1, long((time.count() + 999) / 1000));
}

// Error texts may quote what the server said; a hostile or careless server
// must not get the password into our journals through them.
QString withoutSecret(QString text, const QString& secret) {
    if (!secret.isEmpty()) {
        text.replace(secret, QStringLiteral("****"));
    }
    return text;
}

} // namespace

void initTransferLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

TransferResult sendMessage(const TransferSettings& settings, const QString& envelopeFrom,
                           const QStringList& recipients, const QByteArray& message,
                           const TransferProgress& progress, const std::atomic_bool& cancel) {
    initTransferLibrary();
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) {
        return {false, QStringLiteral("The mail library could not be started.")};
    }
    CURL* c = curl.get();

    std::unique_ptr<curl_slist, ListDeleter> rcpt;
    for (const QString& to : recipients) {
        curl_slist* next = curl_slist_append(rcpt.get(), ('<' + to.toLatin1() + '>').constData());
        if (!next) {
            return {false, QStringLiteral("Out of memory while preparing the mail.")};
        }
        rcpt.release();
        rcpt.reset(next);
    }

    const QByteArray url = settings.server.url(greetingName()).toLatin1();
    const QByteArray from = '<' + envelopeFrom.toLatin1() + '>';
    const QByteArray user = settings.userName.toUtf8();
    const QByteArray password = settings.password.toUtf8();
    const QByteArray caFile = QFile::encodeName(settings.caFile);
    char errorBuffer[CURL_ERROR_SIZE] = {};

    Upload upload;
    upload.data = &message;
    upload.progress = &progress;
    upload.cancel = &cancel;

    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());
    // A password never crosses the network in the clear: a login at a server
    // on another machine needs STARTTLS (or TLS from the start).
    const bool loginNeedsTls = !settings.userName.isEmpty() && !settings.server.isThisMachine();
    curl_easy_setopt(c, CURLOPT_USE_SSL, long(loginNeedsTls ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    if (!settings.userName.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }
    if (!settings.caFile.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
    }
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(settings.connectTimeout.count()));
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, seconds(settings.responseTimeout));
    // A server that stops reading mid-mail ends the attempt too.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, seconds(settings.responseTimeout));
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, readChunk);
    curl_easy_setopt(c, CURLOPT_READDATA, &upload);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(message.size()));
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &upload);

    const CURLcode code = curl_easy_perform(c);
    if (code == CURLE_OK) {
        if (progress && upload.lastSent != message.size()) {
            progress(message.size(), message.size());
        }
        return {true, QString()};
    }
    if (cancel.load()) {
        return {false, QStringLiteral("The mail was cancelled.")};
    }
    QString detail = QString::fromUtf8(errorBuffer).trimmed();
    const QString summary = QString::fromUtf8(curl_easy_strerror(code));
    if (code == CURLE_USE_SSL_FAILED) {
        detail = QStringLiteral("the server offers no encrypted connection (STARTTLS), and the password is "
                                "not sent to it unencrypted");
    } else if (detail.isEmpty() || detail == summary) {
        detail = summary;
    } else {
        detail = summary + QStringLiteral(" (") + detail + QLatin1Char(')');
    }
    long response = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response);
    if (response >= 400) {
        detail += QStringLiteral(", the server answered %1").arg(response);
    }
    const QString error =
        QStringLiteral("Sending the mail through %1 failed: %2.").arg(settings.server.display(), detail);
    return {false, withoutSecret(error, settings.password)};
}

} // namespace zolt::mail
