/*
 * Checks a received SIP request's header values and an SDP body for malformed fields. It returns a
 * short description of the first fault, or an empty string when it finds none. requestFault tests
 * Via, the single-valued headers, CSeq, Max-Forwards and Content-Length in that order, and
 * descriptionFault tests the m= and c= lines. Every numeric field goes through one digit parser
 * with an upper bound.
 */
#include "platform/telephony/SipRequestCheck.h"

#include <QHostAddress>

#include <optional>

namespace zolt::telephony::sip {

namespace {

// 1*DIGIT with blanks around it, when its value is at most max.
std::optional<quint64> number(const QByteArray& text, quint64 max) {
    const QByteArray digits = text.trimmed();
    // Blanks around the digits are trimmed first, and at most ten digits keep the running value
    // far below quint64 overflow.
    if (digits.isEmpty() || digits.size() > 10)
        return std::nullopt;
    quint64 value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + quint64(c - '0');
    }
    if (value > max)
        return std::nullopt;
    return value;
}

QString single(const QByteArrayList& values, const char* name) {
    if (values.isEmpty())
        return QStringLiteral("no %1").arg(QLatin1String(name));
    if (values.size() > 1)
        return QStringLiteral("more than one %1").arg(QLatin1String(name));
    return {};
}

QString cseqFault(const QByteArray& value, const QByteArray& method) {
    const QByteArrayList parts = value.simplified().split(' ');
    // The value needs exactly two blank-separated parts: a number up to 2147483647, then the
    // method, compared case-sensitively, so "1 INVITE" passes for an INVITE and "1 invite" does
    // not.
    if (parts.size() != 2 || !number(parts[0], 0x7FFFFFFF))
        return QStringLiteral("CSeq is no sequence number and method");
    if (parts[1] != method)
        return QStringLiteral("CSeq names another method");
    return {};
}

QString mediaPortFault(const QByteArray& line) {
    // m=<media> <port>[/<count>] <proto> <fmt> ...
    const QByteArrayList fields = line.mid(2).simplified().split(' ');
    // A line with no port field is not judged here.
    if (fields.size() < 2)
        return {};
    const QByteArrayList port = fields[1].split('/');
    // The port, and an optional count after a slash, must each be 0 to 65535, so "m=audio 70000
    // RTP/AVP 0" fails.
    if (!number(port[0], 65535) || (port.size() > 1 && !number(port[1], 65535)))
        return QStringLiteral("media port out of range");
    return {};
}

QString connectionFault(const QByteArray& line) {
    // c=IN IP4 <address>[/<ttl>[/<count>]]
    const QByteArrayList fields = line.mid(2).simplified().split(' ');
    if (fields.size() < 3 || fields[0] != "IN")
        return {};
    // Only the address before any TTL or count is tested; text QHostAddress cannot parse is
    // neither multicast nor broadcast, so it passes.
    const QHostAddress address(QString::fromLatin1(fields[2].split('/').first()));
    if (address.isMulticast() || address.isBroadcast())
        return QStringLiteral("multicast or broadcast connection address");
    return {};
}

} // namespace

QString requestFault(const RequestText& r) {
    if (r.via.isEmpty())
        return QStringLiteral("no Via");
    const std::pair<const QByteArrayList*, const char*> singles[] = {
        {&r.to, "To"},
        {&r.from, "From"},
        {&r.callId, "Call-ID"},
        {&r.cseq, "CSeq"},
        {&r.maxForwards, "Max-Forwards"},
    };
    for (const auto& [values, name] : singles) {
        if (QString fault = single(*values, name); !fault.isEmpty())
            return fault;
    }
    // The single-value checks above leave exactly one entry in cseq and in maxForwards, so first()
    // always has a value here.
    if (QString fault = cseqFault(r.cseq.first(), r.method); !fault.isEmpty())
        return fault;
    // Max-Forwards accepts 0 to 255.
    if (!number(r.maxForwards.first(), 255))
        return QStringLiteral("Max-Forwards is no number");
    return lengthFault(r.contentLength, r.body);
}

QString lengthFault(const QByteArrayList& contentLength, const QByteArray& body) {
    if (contentLength.size() > 1)
        return QStringLiteral("more than one Content-Length");
    if (!contentLength.isEmpty()) {
        // An absent Content-Length imposes no check, and a body longer than the stated length is
        // accepted.
        const std::optional<quint64> length = number(contentLength.first(), 0xFFFFFFFF);
        if (!length)
            return QStringLiteral("Content-Length is no number");
        // A datagram shorter than its Content-Length lost part of its body.
        if (*length > quint64(body.size()))
            return QStringLiteral("Content-Length beyond the datagram");
    }
    return {};
}

QString descriptionFault(const QByteArray& sdp) {
    // Lines may end in CRLF or a bare LF. Lines other than m= and c= are ignored, and the first
    // fault found ends the scan.
    for (QByteArray line : sdp.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        QString fault;
        if (line.startsWith("m="))
            fault = mediaPortFault(line);
        else if (line.startsWith("c="))
            fault = connectionFault(line);
        if (!fault.isEmpty())
            return fault;
    }
    return {};
}

} // namespace zolt::telephony::sip
