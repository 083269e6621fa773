/*
 * Checks the server and recipient texts a mail is given and turns a mail's parts into its 7-bit
 * wire form. parseServer splits a server text into host, port and TLS mode, which ServerAddress
 * then shows as a URL or as "host:port"; parseRecipients keeps only bare addresses, each checked
 * by isPlainAddress. buildMessage passes every header text through cleanHeaderText, so no given
 * text can begin a header line of its own, then folds or encodes it with encodeHeaderText,
 * displayName and parameter. The body and any attachment go as base64 in lines of 76 characters.
 * newMessageId takes the part after its "@" from greetingName.
 */
#include "platform/mail/MailMessage.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUrl>
#include <QUuid>

namespace zolt::mail {

namespace {

// The width foldAscii aims for: it breaks before a word that would carry the line past it.
constexpr int kLineWidth = 78;
// Longest unfolded header line we write; the hard limit is 998.
constexpr int kLongestLine = 900;

// True for empty text as well; tab and every non-ASCII character fail, which sends the caller to
// encoded forms.
bool isPrintableAscii(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E) {
            return false;
        }
    }
    return true;
}

bool isValidHostName(const QString& host) {
    static const QRegularExpression pattern(
        QStringLiteral("^[A-Za-z0-9_]([A-Za-z0-9_-]*)(\\.[A-Za-z0-9_]([A-Za-z0-9_-]*))*\\.?$"));
    // Applied to the ASCII form of the name, so an internationalized domain passes once toAce has
    // converted it; one trailing dot is allowed and 253 bounds the whole name.
    return host.size() <= 253 && pattern.match(host).hasMatch();
}

// Splits text into encoded words of at most 75 characters, never cutting a
// character in two.
QList<QByteArray> encodedWords(const QString& text) {
    // 45 bytes give 60 base64 characters with no padding; with "=?UTF-8?B?" and "?=" a word is 72
    // characters, under the limit of 75.
    constexpr int kMaxChunk = 45; // 60 base64 characters
    QList<QByteArray> words;
    QByteArray chunk;
    int i = 0;
    while (i < text.size()) {
        // A surrogate pair is taken as one unit so its four UTF-8 bytes never fall into two words.
        // Example: 44 bytes in the chunk and an emoji next make 48, over 45, so the chunk closes
        // at 44 and the emoji starts the next word.
        const int width = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QByteArray bytes = text.mid(i, width).toUtf8();
        if (chunk.size() + bytes.size() > kMaxChunk) {
            words.append("=?UTF-8?B?" + chunk.toBase64() + "?=");
            chunk.clear();
        }
        chunk += bytes;
        i += width;
    }
    // Empty text still yields one word, so a caller always has a value to write.
    if (!chunk.isEmpty() || words.isEmpty()) {
        words.append("=?UTF-8?B?" + chunk.toBase64() + "?=");
    }
    return words;
}

// Plain ASCII folded at blanks; nullopt when a single word is too long.
std::optional<QByteArray> foldAscii(const QString& text, int used) {
    QByteArray out;
    int column = used;
    const QStringList words = text.split(QLatin1Char(' '));
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QByteArray word = words.at(i).toLatin1();
        // A word this long cannot be folded at blanks; the caller then falls back to encoded
        // words.
        if (word.size() > kLongestLine) {
            return std::nullopt;
        }
        if (i > 0) {
            // Breaks only when something already stands on the line and the word is not empty, so
            // runs of blanks are kept; the blank is written after the CR LF, so the continuation
            // line starts with whitespace as folding requires.
            if (column + 1 + word.size() > kLineWidth && column > 1 && !word.isEmpty()) {
                out += "\r\n";
                column = 0;
            }
            out += ' ';
            ++column;
        }
        out += word;
        column += int(word.size());
    }
    return out;
}

QByteArray base64Lines(const QByteArray& data) {
    const QByteArray encoded = data.toBase64();
    QByteArray out;
    out.reserve(encoded.size() + encoded.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < encoded.size(); i += 76) {
        out += encoded.mid(i, 76);
        out += "\r\n";
    }
    return out;
}

// The order matters: CR LF first becomes LF so it is not doubled, then a lone CR becomes LF, then
// every LF becomes CR LF. Example: "a\r\nb\rc" gives "a\r\nb\r\nc".
QByteArray crlfText(const QString& text) {
    QString normal = text;
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normal.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    normal.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return normal.toUtf8();
}

QByteArray displayName(const QString& name) {
    // ASCII names go as a quoted string with backslash and quote escaped; any other name goes as
    // encoded words on folded lines.
    if (isPrintableAscii(name) && name.size() < kLongestLine) {
        QString quoted = name;
        quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        quoted.replace(QLatin1Char('"'), QStringLiteral("\\\""));
        return '"' + quoted.toLatin1() + '"';
    }
    return encodedWords(name).join("\r\n ");
}

// Characters that may stand unescaped in an RFC 2231 value; every other byte becomes %XX.
bool isAttributeChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           QByteArray("!#$&+-.^_`|~").contains(c);
}

// A parameter of a MIME header: quoted when the value is plain ASCII, else
// RFC 2231 UTF-8 percent-encoding, in continuations of modest length.
QByteArray parameter(const QByteArray& name, const QString& value) {
    // The quoted form is used only when it needs no escaping and stays short.
    if (isPrintableAscii(value) && !value.contains(QLatin1Char('"')) && !value.contains(QLatin1Char('\\')) &&
        value.size() <= 60) {
        return name + "=\"" + value.toLatin1() + '"';
    }
    QList<QByteArray> chunks;
    QByteArray chunk = "UTF-8''";
    for (const char c : value.toUtf8()) {
        const QByteArray one = isAttributeChar(c)
                                   ? QByteArray(1, c)
                                   : '%' + QByteArray::number(uchar(c), 16).rightJustified(2, '0').toUpper();
        if (chunk.size() + one.size() > 60) {
            chunks.append(chunk);
            chunk.clear();
        }
        chunk += one;
    }
    chunks.append(chunk);
    // One chunk gives name*=value; several give name*0*=, name*1*= and so on, each on a folded
    // line. The limit of 60 counts the "UTF-8''" prefix of the first chunk.
    if (chunks.size() == 1) {
        return name + "*=" + chunks.first();
    }
    QList<QByteArray> parts;
    for (qsizetype i = 0; i < chunks.size(); ++i) {
        parts.append(name + '*' + QByteArray::number(i) + "*=" + chunks.at(i));
    }
    return parts.join(";\r\n ");
}

void header(QByteArray& out, const QByteArray& name, const QByteArray& value) {
    out += name + ": " + value + "\r\n";
}

} // namespace

QString ServerAddress::url(const QString& ehloName) const {
    const QString scheme = implicitTls ? QStringLiteral("smtps") : QStringLiteral("smtp");
    const QString shownHost =
        host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return scheme + QStringLiteral("://") + shownHost + QLatin1Char(':') + QString::number(port) +
           QLatin1Char('/') + ehloName;
}

QString ServerAddress::display() const {
    const QString shownHost =
        host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return shownHost + QLatin1Char(':') + QString::number(port);
}

bool ServerAddress::isThisMachine() const {
    // Only the name "localhost" is recognized as a name; other names are not resolved, and only a
    // literal address is checked for loopback.
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

std::optional<ServerAddress> parseServer(const QString& server, QString* error) {
    auto fail = [&](const QString& text) -> std::optional<ServerAddress> {
        if (error) {
            *error = text;
        }
        return std::nullopt;
    };
    QString rest = server.trimmed();
    if (rest.isEmpty()) {
        return fail(QStringLiteral("No mail server is set."));
    }
    // Built from the cleaned server text, so line breaks in the input never reach the error text.
    const QString invalid = QStringLiteral("The mail server \"%1\" is not a valid host name or address.")
                                .arg(cleanHeaderText(server));
    ServerAddress address;
    bool tls = false;
    if (rest.startsWith(QStringLiteral("smtps://"), Qt::CaseInsensitive)) {
        tls = true;
        rest = rest.mid(8);
    } else if (rest.startsWith(QStringLiteral("smtp://"), Qt::CaseInsensitive)) {
        rest = rest.mid(7);
    }
    if (rest.endsWith(QLatin1Char('/'))) {
        rest.chop(1);
    }
    QString host;
    QString port;
    // Between brackets there must be an IPv6 address, and anything after the bracket must be
    // ":port".
    if (rest.startsWith(QLatin1Char('['))) {
        const qsizetype close = rest.indexOf(QLatin1Char(']'));
        if (close < 0) {
            return fail(invalid);
        }
        host = rest.mid(1, close - 1);
        const QString after = rest.mid(close + 1);
        if (!after.isEmpty()) {
            if (!after.startsWith(QLatin1Char(':'))) {
                return fail(invalid);
            }
            port = after.mid(1);
        }
        if (QHostAddress(host).protocol() != QAbstractSocket::IPv6Protocol) {
            return fail(invalid);
        }
    } else if (rest.count(QLatin1Char(':')) > 1) {
        host = rest; // a bare IPv6 address, no port
        if (QHostAddress(host).protocol() != QAbstractSocket::IPv6Protocol) {
            return fail(invalid);
        }
    } else {
        const qsizetype colon = rest.indexOf(QLatin1Char(':'));
        host = colon < 0 ? rest : rest.left(colon);
        if (colon >= 0) {
            port = rest.mid(colon + 1);
        }
        // toAce gives the ASCII form of an internationalized name; an empty result means the name
        // has none.
        const QString ace = QString::fromLatin1(QUrl::toAce(host));
        if (ace.isEmpty() || !isValidHostName(ace)) {
            return fail(invalid);
        }
        host = ace;
    }
    address.host = host;
    address.port = tls ? 465 : 25;
    if (!port.isNull()) {
        bool ok = false;
        const int number = port.toInt(&ok);
        // toInt accepts a leading sign, so "+" is refused here and "-" fails the range check.
        // Example: "host:+25" is an error.
        if (!ok || number < 1 || number > 65535 || port.startsWith(QLatin1Char('+'))) {
            return fail(QStringLiteral("The port of the mail server \"%1\" is not a number from 1 to 65535.")
                            .arg(cleanHeaderText(server)));
        }
        address.port = number;
    }
    address.implicitTls = tls || address.port == 465;
    return address;
}

QString cleanHeaderText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // For a CR LF pair the CR is skipped and the LF alone yields the blank, so the pair
        // becomes one blank.
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') {
            continue; // CR LF counts once
        }
        if (c == u'\r' || c == u'\n' || c == u'\t' || c == 0x85 || c == 0x2028 || c == 0x2029) {
            out += QLatin1Char(' ');
        } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
            continue;
        } else {
            out += QChar(c);
        }
    }
    return out.trimmed();
}

bool isPlainAddress(const QString& address) {
    if (address.isEmpty() || address.size() > 254 || address.count(QLatin1Char('@')) != 1) {
        return false;
    }
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    if (at == 0 || at == address.size() - 1) {
        return false;
    }
    static const QString forbidden = QStringLiteral(" <>()[]\\,;:\"");
    for (const QChar c : address) {
        // Non-ASCII characters are refused as well, so an address can go into headers and the
        // envelope as Latin-1 unchanged.
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7F || forbidden.contains(c)) {
            return false;
        }
    }
    return true;
}

std::optional<QStringList> parseRecipients(const QString& text) {
    static const QRegularExpression separators(QStringLiteral("[,;]"));
    QStringList addresses;
    // Empty parts are skipped, so "a@x, ;b@y" gives two addresses, but one bad address rejects the
    // whole text.
    for (const QString& part : cleanHeaderText(text).split(separators)) {
        const QString address = part.trimmed();
        if (address.isEmpty()) {
            continue;
        }
        if (!isPlainAddress(address)) {
            return std::nullopt;
        }
        addresses.append(address);
    }
    if (addresses.isEmpty()) {
        return std::nullopt;
    }
    return addresses;
}

QString contentTypeFor(const QString& fileName) {
    // ".wav" gets a fixed type before the database is asked; the database goes by the extension
    // only, never the file's content.
    if (fileName.endsWith(QStringLiteral(".wav"), Qt::CaseInsensitive)) {
        return QStringLiteral("audio/wav");
    }
    const QMimeType type = QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    return type.isValid() && !type.isDefault() ? type.name() : QStringLiteral("application/octet-stream");
}

QByteArray encodeHeaderText(const QString& text, int nameLength) {
    // Plain text that contains "=?" would be read as an encoded word, so such text is encoded too.
    if (isPrintableAscii(text) && !text.contains(QStringLiteral("=?"))) {
        if (const auto folded = foldAscii(text, nameLength + 2)) {
            return *folded;
        }
    }
    return encodedWords(text).join("\r\n ");
}

QByteArray buildMessage(const Message& message, const QByteArray& boundary) {
    QByteArray out;
    header(out, "Date", message.date.toString(Qt::RFC2822Date).toLatin1());

    const QString fromName = cleanHeaderText(message.fromName);
    const QString fromAddress = cleanHeaderText(message.fromAddress);
    if (!message.fromHeader) {
        // The transport names the sender.
    } else if (fromAddress.isEmpty()) {
        // No sender set: an empty group keeps the header well formed.
        header(out, "From",
               (fromName.isEmpty() ? QByteArray("undisclosed-sender") : displayName(fromName)) + ":;");
    } else if (fromName.isEmpty()) {
        header(out, "From", fromAddress.toLatin1());
    } else {
        header(out, "From", displayName(fromName) + " <" + fromAddress.toLatin1() + '>');
    }

    QList<QByteArray> recipients;
    for (const QString& to : message.to) {
        recipients.append(cleanHeaderText(to).toLatin1());
    }
    header(out, "To", recipients.join(",\r\n "));
    // 7 and 8 are the lengths of "Subject" and "X-Mailer", so folding counts the header name.
    header(out, "Subject", encodeHeaderText(cleanHeaderText(message.subject), 7));
    header(out, "Message-ID", cleanHeaderText(message.messageId).toLatin1());
    header(out, "MIME-Version", "1.0");
    const QString mailer = cleanHeaderText(message.mailer);
    if (!mailer.isEmpty()) {
        header(out, "X-Mailer", encodeHeaderText(mailer, 8));
    }

    // The body always travels in base64, so neither its line lengths nor its non-ASCII characters
    // can break the format.
    const QByteArray bodyType = "text/plain; charset=UTF-8";
    const QByteArray body = base64Lines(crlfText(message.body));
    if (!message.attachment) {
        header(out, "Content-Type", bodyType);
        header(out, "Content-Transfer-Encoding", "base64");
        out += "\r\n";
        out += body;
        return out;
    }

    const Attachment& file = *message.attachment;
    header(out, "Content-Type", "multipart/mixed; boundary=\"" + boundary + '"');
    out += "\r\n";
    out += "This is a multi-part message in MIME format.\r\n";
    out += "\r\n--" + boundary + "\r\n";
    header(out, "Content-Type", bodyType);
    header(out, "Content-Transfer-Encoding", "base64");
    out += "\r\n";
    out += body;
    out += "\r\n--" + boundary + "\r\n";
    const QString name = cleanHeaderText(file.fileName);
    // The name parameter and the filename parameter carry the same cleaned name.
    header(out, "Content-Type", file.contentType.toLatin1() + ";\r\n " + parameter("name", name));
    header(out, "Content-Disposition", "attachment;\r\n " + parameter("filename", name));
    header(out, "Content-Transfer-Encoding", "base64");
    out += "\r\n";
    out += base64Lines(file.bytes);
    out += "\r\n--" + boundary + "--\r\n";
    return out;
}

QString newMessageId() {
    return QLatin1Char('<') + QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1Char('@') +
           greetingName() + QLatin1Char('>');
}

QString greetingName() {
    const QString host = QSysInfo::machineHostName();
    // Stricter than isValidHostName: no underscore, no trailing dot, and no label may end with a
    // hyphen.
    static const QRegularExpression pattern(QStringLiteral(
        "^[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)*$"));
    if (host.size() <= 253 && pattern.match(host).hasMatch()) {
        return host;
    }
    return QStringLiteral("localhost");
}

} // namespace zolt::mail
