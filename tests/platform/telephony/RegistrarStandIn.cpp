/*
 * A SIP registrar for tests on a local UDP socket, whose answers are shaped by the setters in its
 * header. read() records each REGISTER as a Register (time, retransmission, credentials, digest
 * check, nonce age, asked expiry) and, unless silenced, answers it with a forced status, 423, 200
 * with Contact and Expires, or a 401 digest challenge with a fresh nonce. Nonce give-times and
 * granted bindings are kept in hashes timed in milliseconds since bind(), which sets that origin
 * and the port. flush() sends itself a marker datagram so a test can run the event loop until
 * read() has seen it.
 */
#include "RegistrarStandIn.h"

#include "SipPeers.h"
#include "UdpCaller.h"

#include "tests/support/Programs.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QNetworkDatagram>
#include <QRegularExpression>

#include <algorithm>

namespace zolt::test {

namespace {

// Used both in the challenge and in HA1, so a client answering this challenge computes the same
// digest.
const QByteArray kRealm = "standin";

// Lowercase hex, the form a digest response is compared in.
QByteArray md5(const QByteArray& text) {
    return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex();
}

// name="value" or name=value of a digest's parameters.
QByteArray digestParameter(const QByteArray& digest, const char* name) {
    // The parameter must start the text or follow a blank or comma; group 1 holds a quoted value,
    // group 2 an unquoted one ending at a blank or comma. For `username="100", uri=sip:h` it gives
    // 100 for username and sip:h for uri; an absent name gives an empty array.
    const QRegularExpression pattern(
        QStringLiteral("(?:^|[ ,])%1=(?:\"([^\"]*)\"|([^ ,]*))").arg(QLatin1String(name)));
    const auto match = pattern.match(QString::fromLatin1(digest));
    if (!match.hasMatch())
        return {};
    return (match.capturedLength(1) > 0 ? match.captured(1) : match.captured(2)).toLatin1();
}

} // namespace

RegistrarStandIn::RegistrarStandIn(const QByteArray& user, const QByteArray& password)
    : user_(user), password_(password) {
    // Read is driven only by readyRead, so replies come while a test runs the event loop.
    QObject::connect(&socket_, &QUdpSocket::readyRead, &socket_, [this] { read(); });
}

bool RegistrarStandIn::bind() {
    // Taken before binding so every atMs and nonce time counts from here.
    startMs_ = QDateTime::currentMSecsSinceEpoch();
    return bindUnusedPort(socket_);
}

int RegistrarStandIn::withCredentials() const {
    return int(
        std::count_if(registers_.begin(), registers_.end(), [](const Register& r) { return r.credentials; }));
}

// The text after the first blank (the scheme word) holds the parameters. HA1 =
// MD5(username:realm:password), HA2 = MD5("REGISTER":uri), and the expected response is
// MD5(HA1:nonce:HA2), or with qop MD5(HA1:nonce:nc:cnonce:qop:HA2); the realm the client sent is
// not used, kRealm is.
bool RegistrarStandIn::digestMatches(const QByteArray& authorization) const {
    const QByteArray digest = authorization.mid(authorization.indexOf(' ') + 1);
    const QByteArray ha1 = md5(digestParameter(digest, "username") + ':' + kRealm + ':' + password_);
    const QByteArray ha2 = md5("REGISTER:" + digestParameter(digest, "uri"));
    const QByteArray nonce = digestParameter(digest, "nonce");
    const QByteArray qop = digestParameter(digest, "qop");
    const QByteArray expected = qop.isEmpty()
                                    ? md5(ha1 + ':' + nonce + ':' + ha2)
                                    : md5(ha1 + ':' + nonce + ':' + digestParameter(digest, "nc") + ':' +
                                          digestParameter(digest, "cnonce") + ':' + qop + ':' + ha2);
    // A right digest under another username still fails.
    return digestParameter(digest, "username") == user_ && digestParameter(digest, "response") == expected;
}

qint64 RegistrarStandIn::nowMs() const {
    return QDateTime::currentMSecsSinceEpoch() - startMs_;
}

// A lifetime of 0 or less means no nonce ever expires; a nonce it never gave counts as expired.
// With a 500 ms lifetime, a nonce given at 1000 and named at 1600 is 600 ms old and expired.
bool RegistrarStandIn::nonceExpired(const QByteArray& authorization) const {
    if (nonceLifetimeMs_ <= 0)
        return false;
    const QByteArray nonce = digestParameter(authorization.mid(authorization.indexOf(' ') + 1), "nonce");
    const auto given = nonceGivenMs_.constFind(nonce);
    return given == nonceGivenMs_.cend() || nowMs() - *given > nonceLifetimeMs_;
}

// With no nonce given yet, all_of gives true.
bool RegistrarStandIn::noncesExpired() const {
    const qint64 now = nowMs();
    return std::all_of(nonceGivenMs_.cbegin(), nonceGivenMs_.cend(),
                       [&](qint64 given) { return now - given > nonceLifetimeMs_; });
}

// Run-out bindings stay in the hash, so each one's end time is compared with now.
bool RegistrarStandIn::holdsBinding() const {
    const qint64 now = nowMs();
    return std::any_of(bindings_.cbegin(), bindings_.cend(), [&](qint64 until) { return until > now; });
}

bool RegistrarStandIn::flush() {
    // Cleared first so a marker read earlier does not end this wait.
    flushed_ = false;
    QUdpSocket marker;
    marker.writeDatagram(QByteArray("FLUSH"), QHostAddress::LocalHost, port());
    return waitUntil([&] { return flushed_; });
}

void RegistrarStandIn::read() {
    // Drains every pending datagram, since one readyRead can stand for several.
    while (socket_.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket_.receiveDatagram();
        const QByteArray text = datagram.data();
        // The marker does not start with "REGISTER ", so the next check skips it after setting the
        // flag.
        if (text == "FLUSH")
            flushed_ = true;
        if (!text.startsWith("REGISTER "))
            continue;
        Register r;
        r.atMs = nowMs();
        r.text = text;
        const QByteArray via = sipHeader(text, "Via");
        // For a Via ending ";branch=z9hG4bKa;rport", the split gives "", "branch=z9hG4bKa",
        // "rport", and index 1 is kept; a retransmission repeats it and so counts as again.
        const QByteArray branch = via.mid(via.indexOf(";branch=")).split(';').value(1);
        r.again = branches_.contains(branch);
        branches_.insert(branch);
        const QByteArray authorization = sipHeader(text, "Authorization");
        r.credentials = !authorization.isEmpty();
        const bool digestRight = r.credentials && digestMatches(authorization);
        r.staleNonce = r.credentials && nonceExpired(authorization);
        // A forced status, a wrong digest or a stale nonce each keep it from being accepted.
        r.accepted = status_.isEmpty() && digestRight && !r.staleNonce;
        const QByteArray contact = sipHeader(text, "Contact");
        // Static so the pattern is built once; the Contact's expires parameter wins over an
        // Expires header.
        static const QRegularExpression expiresParameter(QStringLiteral(";expires=(\\d+)"));
        const auto asked = expiresParameter.match(QString::fromLatin1(contact));
        const QByteArray expiresHeader = sipHeader(text, "Expires").trimmed();
        // Neither says: the usual hour.
        const int askedSeconds = asked.hasMatch()           ? asked.captured(1).toInt()
                                 : !expiresHeader.isEmpty() ? expiresHeader.toInt()
                                                            : 3600;
        r.askedSeconds = askedSeconds;
        r.unregisters = askedSeconds == 0;
        // Only an otherwise accepted REGISTER that does not unregister can be too brief: with
        // requireAtLeast(60), asking 30 gives 423 and no binding.
        r.tooBrief = r.accepted && !r.unregisters && askedSeconds < minExpires_;
        r.accepted = r.accepted && !r.tooBrief;
        // Recorded before the silent check, so a silenced registrar still keeps what came.
        registers_.push_back(r);
        if (silent_)
            continue;

        QByteArray reply = "SIP/2.0 " +
                           (!status_.isEmpty() ? status_
                            : r.tooBrief       ? QByteArray("423 Interval Too Brief")
                            : r.accepted       ? QByteArray("200 OK")
                                               : QByteArray("401 Unauthorized")) +
                           "\r\n";
        // With seeLineAt set, ";branch=x;rport" becomes ";branch=x;received=" plus the seen host
        // and ";rport=" plus the seen port.
        QByteArray replyVia = via;
        if (!seenHost_.isEmpty())
            replyVia = replyVia.replace(";rport", "") + ";received=" + seenHost_ +
                       ";rport=" + QByteArray::number(seenPort_);
        reply += "Via: " + replyVia + "\r\n";
        // From, Call-ID and CSeq go back as they came; To gains a tag.
        for (const char* name : {"From", "Call-ID", "CSeq"})
            reply += QByteArray(name) + ": " + sipHeader(text, name) + "\r\n";
        reply += "To: " + sipHeader(text, "To") + ";tag=standin\r\n";
        if (!status_.isEmpty()) {
            // The forced header lines go out verbatim and nothing else is added.
            reply += headers_;
        } else if (r.tooBrief) {
            reply += "Min-Expires: " + QByteArray::number(minExpires_) + "\r\n";
        } else if (r.accepted) {
            // The URI between the first < and >, e.g. sip:100@h:5062 from
            // "<sip:100@h:5062>;expires=60", keys the binding.
            const QByteArray uri = contact.mid(contact.indexOf('<') + 1).split('>').first();
            const QByteArray grantedText =
                !grantText_.isEmpty() && !r.unregisters ? grantText_ : QByteArray::number(askedSeconds);
            bool readable = false;
            const qint64 grantedSeconds = grantedText.toLongLong(&readable);
            // Unregistering or a readable grant of 0 or less removes the binding; unreadable text
            // such as "abc" is still written in the reply while the binding keeps the asked
            // seconds.
            if (r.unregisters || (readable && grantedSeconds <= 0))
                bindings_.remove(uri);
            else
                bindings_[uri] = r.atMs + (readable ? grantedSeconds : askedSeconds) * 1000;
            QString granted = QString::fromLatin1(contact);
            // A Contact without an expires parameter goes back unchanged.
            granted.replace(QRegularExpression(QStringLiteral(";expires=\\d+")),
                            QStringLiteral(";expires=") + QLatin1String(grantedText));
            if (!ownScheme_.isEmpty())
                granted.replace(QStringLiteral("<sip:"),
                                QLatin1Char('<') + QLatin1String(ownScheme_) + QLatin1Char(':'));
            // Other devices' bindings come first; with none and listOwn false, the 200 carries no
            // Contact at all.
            QByteArrayList listed;
            if (!otherBindings_.isEmpty())
                listed << otherBindings_;
            if (listOwn_)
                listed << granted.toLatin1();
            if (!listed.isEmpty())
                reply += "Contact: " + listed.join(", ") + "\r\n";
            if (!expiresHeader_.isEmpty())
                reply += "Expires: " + expiresHeader_ + "\r\n";
        } else {
            // Nonces run n1, n2 and so on, each timed so nonceExpired can judge it later.
            const QByteArray nonce = 'n' + QByteArray::number(++nonces_);
            nonceGivenMs_.insert(nonce, r.atMs);
            reply += "WWW-Authenticate: Digest realm=\"" + kRealm + "\", nonce=\"" + nonce +
                     "\", algorithm=MD5" +
                     (r.staleNonce && digestRight && staleFlag_ ? QByteArray(", stale=TRUE") : QByteArray()) +
                     "\r\n";
        }
        // The empty body's length and the blank line end every reply.
        socket_.writeDatagram(reply + "Content-Length: 0\r\n\r\n", datagram.senderAddress(),
                              quint16(datagram.senderPort()));
    }
}

} // namespace zolt::test
