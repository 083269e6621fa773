#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace zolt::mail {

// Where a mail goes: "host", "host:port", "[v6-address]:port", optionally
// introduced by "smtp://" or "smtps://". Without a port, smtp uses 25 and
// smtps 465; port 465 always means TLS from the first byte, since nothing
// there speaks plain SMTP.
struct ServerAddress {
    QString host; // without brackets
    int port = 25;
    bool implicitTls = false;

    // The libcurl URL, with the greeting name as its path.
    QString url(const QString& ehloName) const;
    // "host:port" for error texts.
    QString display() const;
    // "localhost" or a loopback address: no network lies between us and it.
    bool isThisMachine() const;
};

// nullopt, with *error set, for an empty or malformed server value.
std::optional<ServerAddress> parseServer(const QString& server, QString* error = nullptr);

// Text fit for a header: line breaks and tabs become one blank, every other
// control character (C0, DEL, C1) is dropped, blanks at both ends are trimmed.
// Whatever a caller puts in, no header line can be added through it.
QString cleanHeaderText(const QString& text);

// A plain address "local@domain": after cleaning, no blanks, angle brackets,
// quotes or other address syntax, exactly one "@" with text on both sides.
bool isPlainAddress(const QString& address);

// The recipients of a recipient text: addresses separated by "," or ";".
// nullopt when the text names none or any of them is not a plain address.
std::optional<QStringList> parseRecipients(const QString& text);

struct Attachment {
    QString fileName;
    QString contentType;
    QByteArray bytes;
};

// A mail ready to be put into its wire form. Texts are taken as given;
// buildMessage cleans every header text itself.
struct Message {
    QString fromAddress; // empty: the null sender
    QString fromName;
    // False leaves the From header out, for a transport that adds the
    // sender itself (the machine's sendmail).
    bool fromHeader = true;
    QStringList to;
    QString subject;
    QString body;
    QString mailer; // X-Mailer, left out when empty
    std::optional<Attachment> attachment;
    QDateTime date;
    QString messageId; // "<id@host>"
};

// The content type an attachment is sent with, by its file name.
QString contentTypeFor(const QString& fileName);

// The message in its wire form: CR LF line ends, 7-bit ASCII only. Headers
// that need more than ASCII use encoded words (RFC 2047) and an attachment
// name RFC 2231 parameters; the body is UTF-8 text and, like the attachment,
// travels in base64.
QByteArray buildMessage(const Message& message, const QByteArray& boundary);

// A header value as encoded words when it needs them, else as it is.
// Folded so that no line of the header grows much beyond 78 characters.
QByteArray encodeHeaderText(const QString& text, int nameLength);

// A fresh "<unique@host>".
QString newMessageId();
// The name this machine greets the server with: its host name when that is
// a plain domain name, else "localhost".
QString greetingName();

} // namespace zolt::mail
