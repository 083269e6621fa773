#include "web/HttpRequest.h"

#include <algorithm>
#include <cctype>

namespace zolt::web {

namespace {

const QByteArray kLineEnd = QByteArrayLiteral("\r\n");
const QByteArray kHeaderEnd = QByteArrayLiteral("\r\n\r\n");

bool knownMethod(const QByteArray& method) {
    return method == "GET" || method == "POST";
}

// The request line's method and target; nullopt when the line is not
// "METHOD SP /target [SP version]".
std::optional<QPair<QByteArray, QByteArray>> splitRequestLine(const QByteArray& line) {
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() < 2 || parts.size() > 3 || parts[0].isEmpty() || !parts[1].startsWith('/'))
        return std::nullopt;
    if (parts.size() == 3 && !parts[2].startsWith("HTTP/"))
        return std::nullopt;
    return QPair<QByteArray, QByteArray>(parts[0], parts[1]);
}

QList<QPair<QByteArray, QByteArray>> parseHeaders(const QByteArray& block) {
    QList<QPair<QByteArray, QByteArray>> headers;
    const QList<QByteArray> lines = block.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return headers;
}

// nullopt for a Content-Length that is not a plain decimal number.
std::optional<qsizetype> contentLength(const QList<QPair<QByteArray, QByteArray>>& headers) {
    std::optional<qlonglong> length;
    for (const auto& [name, value] : headers) {
        if (name.compare("Content-Length", Qt::CaseInsensitive) != 0)
            continue;
        bool ok = false;
        const qlonglong n = value.toLongLong(&ok);
        if (!ok || n < 0 || value.isEmpty() || !std::isdigit(static_cast<unsigned char>(value[0])))
            return std::nullopt;
        // Several differing lengths, in whatever order, are a smuggling
        // attempt, not a request.
        if (length && *length != n)
            return std::nullopt;
        length = n;
    }
    return qsizetype(std::min<qlonglong>(length.value_or(0), kMaxBodyBytes + 1));
}

} // namespace

Gathered checkGathered(const QByteArray& buffer) {
    const qsizetype lineEnd = buffer.indexOf(kLineEnd);
    if (lineEnd < 0)
        return buffer.size() > kMaxHeaderBytes ? Gathered::TooLarge : Gathered::Incomplete;
    const auto requestLine = splitRequestLine(buffer.left(lineEnd));
    if (!requestLine)
        return Gathered::Bad;
    if (!knownMethod(requestLine->first))
        return Gathered::UnknownMethod;
    const qsizetype headerEnd = buffer.indexOf(kHeaderEnd);
    if (headerEnd < 0)
        return buffer.size() > kMaxHeaderBytes ? Gathered::TooLarge : Gathered::Incomplete;
    if (headerEnd + kHeaderEnd.size() > kMaxHeaderBytes)
        return Gathered::TooLarge;
    const auto length = contentLength(parseHeaders(buffer.left(headerEnd)));
    if (!length)
        return Gathered::Bad;
    if (*length > kMaxBodyBytes)
        return Gathered::TooLarge;
    const qsizetype have = buffer.size() - headerEnd - kHeaderEnd.size();
    return have >= *length ? Gathered::Complete : Gathered::Incomplete;
}

std::optional<HttpRequest> parseRequest(const QByteArray& buffer) {
    if (checkGathered(buffer) != Gathered::Complete)
        return std::nullopt;
    const qsizetype lineEnd = buffer.indexOf(kLineEnd);
    const qsizetype headerEnd = buffer.indexOf(kHeaderEnd);
    const auto requestLine = splitRequestLine(buffer.left(lineEnd));
    HttpRequest request;
    request.method = requestLine->first;
    request.path = QString::fromLatin1(requestLine->second.mid(1));
    request.headers = parseHeaders(buffer.left(headerEnd));
    const qsizetype length = contentLength(request.headers).value_or(0);
    request.body = buffer.mid(headerEnd + kHeaderEnd.size(), length);
    return request;
}

std::optional<QByteArray> HttpRequest::header(const QByteArray& name) const {
    for (const auto& [n, value] : headers) {
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

QByteArray journalRequestLine(const QByteArray& buffer) {
    qsizetype end = buffer.indexOf('\n');
    if (end < 0)
        end = buffer.size();
    QByteArray line = buffer.left(std::min(end, kJournalRequestLineBytes));
    if (line.endsWith('\r'))
        line.chop(1);
    // The line comes from anybody: no control character may forge journal lines.
    for (char& c : line) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            c = '?';
    }
    if (end > kJournalRequestLineBytes)
        line += "...";
    return line;
}

} // namespace zolt::web
