#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

namespace zolt::telephony::sip {

// The parts of a request the line checks before it takes it, as the request
// has them: every value of each header, in order.
struct RequestText {
    QByteArray method;
    QByteArrayList via;
    QByteArrayList to;
    QByteArrayList from;
    QByteArrayList callId;
    QByteArrayList cseq;
    QByteArrayList maxForwards;
    QByteArrayList contentLength;
    // What came after the headers.
    QByteArray body;
};

// Why a request must be answered "400 Bad Request": a mandatory header
// missing or doubled, a CSeq that is no number below 2^31 or names another
// method, a Max-Forwards or Content-Length that is no number, or a
// Content-Length beyond the datagram. Empty when the request is well formed.
QString requestFault(const RequestText& request);

// The Content-Length part of it, which every request must pass (a request
// that fails it is discarded, or refused with 400 where it can be answered).
QString lengthFault(const QByteArrayList& contentLength, const QByteArray& body);

// Why a session description is malformed: a media port beyond 65535, or a
// connection address that is multicast or broadcast. Empty when it is not;
// whether its formats can be used is for the line to judge.
QString descriptionFault(const QByteArray& sdp);

} // namespace zolt::telephony::sip
