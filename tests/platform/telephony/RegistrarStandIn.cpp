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

const QByteArray kRealm = "standin";

QByteArray md5(const QByteArray& text) {
    return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex();
}

// name="value" or name=value of a digest's parameters.
QByteArray digestParameter(const QByteArray& digest, const char* name) {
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
    QObject::connect(&socket_, &QUdpSocket::readyRead, &socket_, [this] { read(); });
}

bool RegistrarStandIn::bind() {
    startMs_ = QDateTime::currentMSecsSinceEpoch();
    return bindUnusedPort(socket_);
}

int RegistrarStandIn::withCredentials() const {
    return int(
        std::count_if(registers_.begin(), registers_.end(), [](const Register& r) { return r.credentials; }));
}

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
    return digestParameter(digest, "username") == user_ && digestParameter(digest, "response") == expected;
}

bool RegistrarStandIn::flush() {
    flushed_ = false;
    QUdpSocket marker;
    marker.writeDatagram(QByteArray("FLUSH"), QHostAddress::LocalHost, port());
    return waitUntil([&] { return flushed_; });
}

void RegistrarStandIn::read() {
    while (socket_.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket_.receiveDatagram();
        const QByteArray text = datagram.data();
        if (text == "FLUSH")
            flushed_ = true;
        if (!text.startsWith("REGISTER "))
            continue;
        Register r;
        r.atMs = QDateTime::currentMSecsSinceEpoch() - startMs_;
        r.text = text;
        const QByteArray authorization = sipHeader(text, "Authorization");
        r.credentials = !authorization.isEmpty();
        r.accepted = status_.isEmpty() && r.credentials && digestMatches(authorization);
        const QByteArray contact = sipHeader(text, "Contact");
        r.unregisters = contact.contains(";expires=0") || sipHeader(text, "Expires").trimmed() == "0";
        registers_.push_back(r);

        QByteArray reply = "SIP/2.0 " +
                           (!status_.isEmpty() ? status_
                            : r.accepted       ? QByteArray("200 OK")
                                               : QByteArray("401 Unauthorized")) +
                           "\r\n";
        for (const char* name : {"Via", "From", "Call-ID", "CSeq"})
            reply += QByteArray(name) + ": " + sipHeader(text, name) + "\r\n";
        reply += "To: " + sipHeader(text, "To") + ";tag=standin\r\n";
        if (!status_.isEmpty()) {
            reply += headers_;
        } else if (r.accepted) {
            QString granted = QString::fromLatin1(contact);
            if (grantSeconds_ > 0 && !r.unregisters)
                granted.replace(QRegularExpression(QStringLiteral(";expires=\\d+")),
                                QStringLiteral(";expires=%1").arg(grantSeconds_));
            reply += "Contact: " + granted.toLatin1() + "\r\n";
        } else {
            reply += "WWW-Authenticate: Digest realm=\"" + kRealm + "\", nonce=\"n" +
                     QByteArray::number(++nonces_) + "\", algorithm=MD5\r\n";
        }
        socket_.writeDatagram(reply + "Content-Length: 0\r\n\r\n", datagram.senderAddress(),
                              quint16(datagram.senderPort()));
    }
}

} // namespace zolt::test
