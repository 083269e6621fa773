#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace zolt::web {

// Bounds of one request: the request line and headers, and a form body.
inline constexpr qsizetype kMaxHeaderBytes = 16 * 1024;
inline constexpr qsizetype kMaxBodyBytes = 64 * 1024;

// How far the bytes gathered on a connection have come.
enum class Gathered {
    Incomplete,    // wait for more
    Complete,      // a whole request is there
    UnknownMethod, // the request line names neither GET nor POST
    TooLarge,      // over the bounds above
    Bad,           // not a request this server can read
};

Gathered checkGathered(const QByteArray& buffer);

// One request as the router needs it. Only the request line, the headers the
// server reads and the body are kept.
struct HttpRequest {
    QByteArray method;
    // The request target without its leading "/", as sent (one character per
    // byte, nothing decoded): "Calls", "journal?dt=x", "messages/Data/...".
    QString path;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // The bytes of the buffer the request took; anything after it is more
    // than one request.
    qsizetype size = 0;

    // The first header of that name, compared without regard to case.
    std::optional<QByteArray> header(const QByteArray& name) const;
};

// Parses a buffer that checkGathered found Complete.
std::optional<HttpRequest> parseRequest(const QByteArray& buffer);

// The request line of a buffer as the web journal keeps it: cut at
// kJournalRequestLineBytes ("..." marks the cut), control characters as "?".
// Headers and body never go to the journal.
inline constexpr qsizetype kJournalRequestLineBytes = 200;
QByteArray journalRequestLine(const QByteArray& buffer);

} // namespace zolt::web
