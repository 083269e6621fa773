/*
 * Reads HTTP requests in two steps: checkGathered judges the bytes gathered so far on a
 * connection, and parseRequest turns a buffer judged Complete into an HttpRequest. Both use
 * splitRequestLine, forEachHeader and contentLength, so they agree on what a request is and on the
 * header and body bounds. journalRequestLine shapes the request line into one journal line.
 */
#include "web/HttpRequest.h"

#include <algorithm>
#include <cctype>

namespace zolt::web {

namespace {

const QByteArray kLineEnd = QByteArrayLiteral("\r\n");
const QByteArray kHeaderEnd = QByteArrayLiteral("\r\n\r\n");

bool knownMethod(QByteArrayView method) {
    return method == "GET" || method == "POST";
}

struct RequestLine {
    QByteArrayView method;
    QByteArrayView target;
};

// The request line's method and target; nullopt when the line is not
// "METHOD SP /target [SP version]".
std::optional<RequestLine> splitRequestLine(QByteArrayView line) {
    // The method must be at least one byte: a line that starts with a blank is refused.
    const qsizetype first = line.indexOf(' ');
    if (first <= 0)
        return std::nullopt;
    const qsizetype second = line.indexOf(' ', first + 1);
    // Example: "GET /Calls HTTP/1.1" gives the target "/Calls"; "GET /Calls" with no version
    // passes too, while two blanks in a row give an empty target that fails the slash test.
    const QByteArrayView target = line.sliced(first + 1, (second < 0 ? line.size() : second) - first - 1);
    if (!target.startsWith('/'))
        return std::nullopt;
    if (second >= 0) {
        const QByteArrayView version = line.sliced(second + 1);
        if (version.contains(' ') || !version.startsWith("HTTP/"))
            return std::nullopt;
    }
    return RequestLine{line.first(first), target};
}

// Calls visit(name, value) for each "name: value" line of a header block
// (its first line, the request line, left out), both trimmed of blanks.
template <typename Visit> void forEachHeader(QByteArrayView block, Visit visit) {
    // Starting after the first newline skips the request line; the last line, with no newline
    // after it, runs to the block's end.
    qsizetype newline = block.indexOf('\n');
    while (newline >= 0) {
        const qsizetype start = newline + 1;
        newline = block.indexOf('\n', start);
        QByteArrayView line = block.sliced(start, (newline < 0 ? block.size() : newline) - start);
        if (line.endsWith('\r'))
            line.chop(1);
        const qsizetype colon = line.indexOf(':');
        // A line without a colon, or one starting with a colon, is skipped.
        if (colon > 0)
            visit(line.first(colon).trimmed(), line.sliced(colon + 1).trimmed());
    }
}

// nullopt for a Content-Length that is not a plain decimal number.
std::optional<qsizetype> contentLength(QByteArrayView block) {
    std::optional<qlonglong> length;
    bool bad = false;
    forEachHeader(block, [&](QByteArrayView name, QByteArrayView value) {
        if (bad || name.compare("Content-Length", Qt::CaseInsensitive) != 0)
            return;
        bool ok = false;
        const qlonglong n = value.toLongLong(&ok);
        // Several differing lengths, in whatever order, are a smuggling
        // attempt, not a request.
        if (!ok || n < 0 || value.isEmpty() || !std::isdigit(static_cast<unsigned char>(value[0])) ||
            (length && *length != n)) {
            bad = true;
            return;
        }
        length = n;
    });
    if (bad)
        return std::nullopt;
    // No header means no body; a length past the bound is capped at kMaxBodyBytes + 1, so it still
    // reads as too large.
    return qsizetype(std::min<qlonglong>(length.value_or(0), kMaxBodyBytes + 1));
}

} // namespace

Gathered checkGathered(const QByteArray& buffer) {
    const qsizetype lineEnd = buffer.indexOf(kLineEnd);
    // Until the first line ends only the size can decide: more than kMaxHeaderBytes with no CR LF
    // is too large.
    if (lineEnd < 0)
        return buffer.size() > kMaxHeaderBytes ? Gathered::TooLarge : Gathered::Incomplete;
    // The request line is judged as soon as it is whole, so a bad line or method is refused
    // without waiting for the headers.
    const auto requestLine = splitRequestLine(QByteArrayView(buffer).first(lineEnd));
    if (!requestLine)
        return Gathered::Bad;
    if (!knownMethod(requestLine->method))
        return Gathered::UnknownMethod;
    // Searching from the first line's CR LF also finds the blank line of a request with no
    // headers: for GET / HTTP/1.0 followed by two CR LF, both sit at 14.
    const qsizetype headerEnd = buffer.indexOf(kHeaderEnd, lineEnd);
    if (headerEnd < 0)
        return buffer.size() > kMaxHeaderBytes ? Gathered::TooLarge : Gathered::Incomplete;
    if (headerEnd + kHeaderEnd.size() > kMaxHeaderBytes)
        return Gathered::TooLarge;
    const auto length = contentLength(QByteArrayView(buffer).first(headerEnd));
    if (!length)
        return Gathered::Bad;
    if (*length > kMaxBodyBytes)
        return Gathered::TooLarge;
    const qsizetype have = buffer.size() - headerEnd - kHeaderEnd.size();
    // Bytes past the body still count as Complete; request.size later tells where this request
    // ends.
    return have >= *length ? Gathered::Complete : Gathered::Incomplete;
}

std::optional<HttpRequest> parseRequest(const QByteArray& buffer) {
    const qsizetype lineEnd = buffer.indexOf(kLineEnd);
    const qsizetype headerEnd = lineEnd < 0 ? -1 : buffer.indexOf(kHeaderEnd, lineEnd);
    if (headerEnd < 0)
        return std::nullopt;
    const QByteArrayView block = QByteArrayView(buffer).first(headerEnd);
    const auto requestLine = splitRequestLine(block.first(lineEnd));
    const auto length = contentLength(block);
    // Every test of checkGathered is repeated here, so a buffer that was not Complete gives
    // nullopt.
    if (!requestLine || !knownMethod(requestLine->method) || !length || *length > kMaxBodyBytes ||
        buffer.size() - headerEnd - kHeaderEnd.size() < *length)
        return std::nullopt;
    HttpRequest request;
    request.method = requestLine->method.toByteArray();
    // Only the leading slash is dropped; bytes become characters one for one, nothing decoded.
    request.path = QString::fromLatin1(requestLine->target.sliced(1));
    forEachHeader(block, [&](QByteArrayView name, QByteArrayView value) {
        request.headers.append({name.toByteArray(), value.toByteArray()});
    });
    request.body = buffer.mid(headerEnd + kHeaderEnd.size(), *length);
    request.size = headerEnd + kHeaderEnd.size() + *length;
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
    // Measured on the whole line, so only a line longer than the cut gets the mark.
    if (end > kJournalRequestLineBytes)
        line += "...";
    return line;
}

} // namespace zolt::web
