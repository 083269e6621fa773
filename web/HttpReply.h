#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

namespace zolt::web {

class KeptBytes;

// A reply the router chose: a page or message built in memory, or a file.
// Every reply is HTTP/1.0 with a status line, Content-Type, Content-Length
// and "Connection: close"; the server closes the connection after it.
struct HttpReply {
    int status = 200;
    QByteArray contentType = "text/html; charset=utf-8";
    // The body, sent piece after piece. Pages kept between requests are
    // pieces shared by every connection that sends them, never copied.
    QList<QByteArray> body;
    // When set, the body is this file's content, sent from the file.
    QString filePath;
    // Sent after the pieces: the first keptLength bytes of a kept page's
    // file (KeptBytes).
    std::shared_ptr<const KeptBytes> kept;
    qint64 keptLength = 0;
    // Header lines (each ending in CR LF) beyond the standard ones.
    QByteArray extraHeaders;

    qint64 bodySize() const;
};

// The status line and header block for a body of length bytes.
QByteArray headerBlock(const HttpReply& reply, qint64 length);

// The 401 reply of Basic authentication (its body is 118 bytes).
HttpReply AccessDenied();

// Short replies for refused requests: 400, 403, 404, 408, 413, 500, 501, 503.
HttpReply errorReply(int status);

// The refusal of a request whose Host header names another machine, while no
// password protects the pages.
HttpReply foreignHostReply();

// The 429 reply to an address that must wait waitMs before it may try to
// sign in again: a short page in the pages' frame that tells the wait (its
// own, or the one shared by addresses not signed in from before when
// overall) and links to the start page, with Retry-After in whole seconds.
HttpReply tooManySignInsReply(qint64 waitMs, bool overall, const QString& appTitle);

// The Content-Type of a file by its extension.
QByteArray contentTypeFor(const QString& fileName);

} // namespace zolt::web
