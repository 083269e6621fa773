/*
 * Turns an HttpReply into its status line and headers, and makes the stock replies: the 401
 * challenge, short error messages, the 403 for foreign hosts, the 429 sign-in wait page, and a
 * file's Content-Type. Bodies stay as lists of pieces; headerBlock is handed the body length
 * separately, and bodySize adds up the pieces and the kept file's share.
 */
#include "web/HttpReply.h"

#include "web/HttpAuth.h"
#include "web/PageFrame.h"

#include <QFileInfo>

namespace zolt::web {

namespace {

// Statuses not listed here, 500 among them, read as Internal Server Error.
const char* reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 202:
        return "Accepted";
    case 400:
        return "Bad Request";
    case 401:
        return "Access Denied";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 408:
        return "Request Timeout";
    case 413:
        return "Payload Too Large";
    case 429:
        return "Too Many Requests";
    case 501:
        return "Not Implemented";
    case 503:
        return "Service Unavailable";
    default:
        return "Internal Server Error";
    }
}

} // namespace

qint64 HttpReply::bodySize() const {
    // The kept file's bytes count along with the pieces, since they are sent after them.
    qint64 size = keptLength;
    for (const QByteArray& piece : body)
        size += piece.size();
    return size;
}

QByteArray headerBlock(const HttpReply& reply, qint64 length) {
    QByteArray head;
    // 160 bytes cover the fixed text and numbers; the two variable parts are added to it.
    head.reserve(160 + reply.extraHeaders.size() + reply.contentType.size());
    head += "HTTP/1.0 ";
    head += QByteArray::number(reply.status);
    head += ' ';
    head += reasonPhrase(reply.status);
    head += "\r\nServer: Razeruzoda Zozizi 5.0\r\n";
    // Each extra line must already end in CR LF, since nothing is put between it and Content-Type.
    head += reply.extraHeaders;
    head += "Content-Type: ";
    head += reply.contentType;
    head += "\r\nContent-Length: ";
    head += QByteArray::number(length);
    head += "\r\nConnection: close\r\n\r\n";
    return head;
}

HttpReply AccessDenied() {
    HttpReply reply;
    reply.status = 401;
    reply.contentType = "text/html";
    reply.extraHeaders = QByteArray("WWW-Authenticate: Basic realm =\"") + kRealm + "\"\r\n";
    reply.body = {"<html><head><title>Access Denied</title></head><body><h1>Access Denied</h1>"
                  "Sign in to see these pages.</body></html>\r\n"};
    return reply;
}

HttpReply errorReply(int status) {
    HttpReply reply;
    reply.status = status;
    reply.contentType = "text/plain; charset=utf-8";
    // Example: errorReply(404) has the body "404 Not Found" followed by CR LF.
    reply.body = {QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n"};
    return reply;
}

HttpReply foreignHostReply() {
    HttpReply reply = errorReply(403);
    // Added as a second piece after the standard 403 text.
    reply.body.append("Without a password, these pages answer only to this machine's own names and "
                      "addresses and to localhost.\r\n");
    return reply;
}

HttpReply tooManySignInsReply(qint64 waitMs, bool overall, const QString& appTitle) {
    HttpReply reply;
    reply.status = 429;
    // Rounded up to whole seconds: 1 ms and 1000 ms both give 1, 1001 ms gives 2.
    const QString seconds = QString::number((waitMs + 999) / 1000);
    reply.extraHeaders = "Retry-After: " + seconds.toLatin1() + "\r\n";
    const QString why = overall
                            ? QStringLiteral("Too many failed sign-ins from many addresses, so an address "
                                             "not signed in from before must wait")
                            : QStringLiteral("Too many failed sign-ins from this address");
    const QString page =
        TopPage() + titleBar(QStringLiteral("Sign-in"), QString(), escapeHtml(nowText())) +
        QStringLiteral("<p><font face=\"Arial\">") + why + QStringLiteral(": try again in ") + seconds +
        QStringLiteral(" s.</font></p>\r\n<p><font face=\"Arial\"><a href=\"/\">Back to the start "
                       "page</a></font></p>") +
        BottomPage(appTitle);
    reply.body = {page.toUtf8()};
    return reply;
}

QByteArray contentTypeFor(const QString& fileName) {
    // Only the text after the last dot counts, lower-cased: "a.TAR.GZ" looks up "gz", and a name
    // with no dot falls to the octet-stream default.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    static const QList<QPair<QString, QByteArray>> types = {
        {QStringLiteral("wav"), "audio/wav"},      {QStringLiteral("htm"), "text/html"},
        {QStringLiteral("html"), "text/html"},     {QStringLiteral("css"), "text/css"},
        {QStringLiteral("js"), "text/javascript"}, {QStringLiteral("txt"), "text/plain"},
        {QStringLiteral("png"), "image/png"},      {QStringLiteral("gif"), "image/gif"},
        {QStringLiteral("jpg"), "image/jpeg"},     {QStringLiteral("jpeg"), "image/jpeg"},
        {QStringLiteral("ico"), "image/x-icon"},   {QStringLiteral("svg"), "image/svg+xml"},
    };
    for (const auto& [ext, type] : types) {
        if (suffix == ext)
            return type;
    }
    return "application/octet-stream";
}

} // namespace zolt::web
