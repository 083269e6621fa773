/*
 * UdpCaller acts as a minimal SIP caller over two UDP sockets, one for SIP and one for RTP, and it
 * sends to the line on localhost at linePort_. invite() starts a new call with a new Call-ID, From
 * tag and CSeq 1, and returns the text for the caller to send. readSip() stores every incoming
 * datagram in got_. From a 200 to an INVITE it learns the line's To and audio port. It also ACKs
 * refusals and answers every request except ACK with 200. current(), requests() and waitResponse()
 * filter got_ by the current Call-ID, so messages from earlier calls stay stored but are ignored.
 * sendRtp() and talk() send PCMU packets to the learned audio port.
 */
#include "UdpCaller.h"

#include "LineTestSupport.h"
#include "SipPeers.h"
#include "tests/support/Programs.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtEndian>

namespace zolt::test {

// Returns the trimmed value of the first line whose name matches without regard to case, and
// trimming also drops the CR. A compact header name does not match, and an absent header gives an
// empty array.
QByteArray sipHeader(const QByteArray& message, const QByteArray& name) {
    for (const QByteArray& line : message.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

namespace {

// Returns the text after the first CRLF blank line. A message with bare LF line ends yields an
// empty body.
QByteArray body(const QByteArray& message) {
    const qsizetype end = message.indexOf("\r\n\r\n");
    return end < 0 ? QByteArray() : message.mid(end + 4);
}

} // namespace

// One μ-law byte per 8 kHz sample, so 160 samples fill one 20 ms packet.
QByteArray ulawTone(int samples, double hz, double amplitude) {
    return ulaw(sine(samples, hz, 8000, amplitude));
}

// Each socket is the connection's context, so its lambda is dropped together with the socket.
UdpCaller::UdpCaller(const QHostAddress& address) : address_(address) {
    QObject::connect(&sip_, &QUdpSocket::readyRead, &sip_, [this] { readSip(); });
    QObject::connect(&rtp_, &QUdpSocket::readyRead, &rtp_, [this] { readRtp(); });
}

// The RTP socket is bound only if the SIP socket was bound first.
bool UdpCaller::bind() {
    return bindUnusedPort(sip_, address_) && bindUnusedPort(rtp_, address_);
}

// The origin line always carries the caller's own address. The connection address is the argument,
// so a test can offer another address, such as a hold address. The media port is the bound RTP
// port.
QByteArray UdpCaller::offer(const QByteArray& address) const {
    return "v=0\r\no=caller 1 1 IN IP4 " + address_.toString().toLatin1() + "\r\ns=-\r\nc=IN IP4 " + address +
           "\r\nt=0 0\r\nm=audio " + QByteArray::number(rtpPort()) + " RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\n";
}

// To is the line's To with its tag once a 200 has given it, and the bare line URI before that.
// Each branch is unique. For example, Call-ID "call1-5060@test" with CSeq 1 gives
// "z9hG4bK-invite-call1-5060-1-" followed by a random number. Content-Type is added only when
// there is a body.
QByteArray UdpCaller::request(const QByteArray& method, int cseq, const QByteArray& extra,
                              const QByteArray& content) const {
    const QByteArray host = address_.toString().toLatin1() + ':' + QByteArray::number(sip_.localPort());
    const QByteArray line = "sip:zolt@127.0.0.1:" + QByteArray::number(linePort_);
    const QByteArray branch = "z9hG4bK-" + method.toLower() + '-' + callId_.left(callId_.indexOf('@')) + '-' +
                              QByteArray::number(cseq) + '-' +
                              QByteArray::number(QRandomGenerator::global()->generate());
    return method + ' ' + line + " SIP/2.0\r\n" + "Via: SIP/2.0/UDP " + host + ";branch=" + branch + "\r\n" +
           "From: \"Test Caller\" <sip:5550123@" + host + ">;tag=" + fromTag_ + "\r\n" +
           "To: " + (lineTo_.isEmpty() ? '<' + line + '>' : lineTo_) + "\r\n" + "Call-ID: " + callId_ +
           "\r\n" + "CSeq: " + QByteArray::number(cseq) + ' ' + method + "\r\n" + "Contact: <sip:5550123@" +
           host + ">\r\n" + "Max-Forwards: 70\r\n" + extra +
           (content.isEmpty() ? QByteArray() : QByteArray("Content-Type: application/sdp\r\n")) +
           "Content-Length: " + QByteArray::number(content.size()) + "\r\n\r\n" + content;
}

// Resets the dialog state so a new call carries no To tag from the last one. The INVITE text is
// kept so cancel() can copy its headers.
QByteArray UdpCaller::invite(quint16 linePort, const QByteArray& sdp) {
    linePort_ = linePort;
    ++calls_;
    callId_ = "call" + QByteArray::number(calls_) + '-' + QByteArray::number(sip_.localPort()) + "@test";
    fromTag_ = "tag" + QByteArray::number(calls_);
    lineTo_.clear();
    cseq_ = 1;
    invite_ = request("INVITE", cseq_, {}, sdp);
    return invite_;
}

// The CANCEL copies the INVITE's Via, so it uses the same branch and matches that transaction. Its
// CSeq is fixed at 1, matching the first INVITE. reinvite() does not update invite_.
QByteArray UdpCaller::cancel() const {
    QByteArray text = "CANCEL sip:zolt@127.0.0.1:" + QByteArray::number(linePort_) + " SIP/2.0\r\n";
    for (const char* name : {"Via", "From", "To", "Call-ID"})
        text += QByteArray(name) + ": " + sipHeader(invite_, name) + "\r\n";
    return text + "CSeq: 1 CANCEL\r\nMax-Forwards: 70\r\nContent-Length: 0\r\n\r\n";
}

// Sends to localhost regardless of address_.
void UdpCaller::send(const QByteArray& datagram) {
    sip_.writeDatagram(datagram, QHostAddress::LocalHost, linePort_);
}

// For a response, the status is the three characters after "SIP/2.0 " and the method is the second
// CSeq word. For a request, the method is the first word and the status stays 0. A refusal is
// ACKed with the response's own Via and CSeq number. Every datagram is stored, including ones from
// other calls.
void UdpCaller::readSip() {
    while (sip_.hasPendingDatagrams()) {
        const QByteArray text = sip_.receiveDatagram().data();
        Message m;
        m.text = text;
        m.callId = sipHeader(text, "Call-ID");
        const QByteArrayList cseq = sipHeader(text, "CSeq").simplified().split(' ');
        if (text.startsWith("SIP/2.0 ")) {
            m.status = text.mid(8, 3).toInt();
            m.method = cseq.value(1);
            if (m.method == "INVITE" && m.status == 200) {
                lineTo_ = sipHeader(text, "To");
                // If the 200 has no m=audio line, the previous audio port is kept.
                static const QRegularExpression port(QStringLiteral("m=audio (\\d+)"));
                const auto match = port.match(QString::fromLatin1(body(text)));
                if (match.hasMatch())
                    lineAudioPort_ = quint16(match.captured(1).toUInt());
            } else if (m.method == "INVITE" && m.status >= 300 && !sipHeader(text, "Via").isEmpty()) {
                // A refusal is acknowledged in its own transaction.
                sip_.writeDatagram(
                    "ACK sip:zolt@127.0.0.1:" + QByteArray::number(linePort_) +
                        " SIP/2.0\r\nVia: " + sipHeader(text, "Via") +
                        "\r\nFrom: " + sipHeader(text, "From") + "\r\nTo: " + sipHeader(text, "To") +
                        "\r\nCall-ID: " + sipHeader(text, "Call-ID") + "\r\nCSeq: " + cseq.value(0) +
                        " ACK\r\nMax-Forwards: 70\r\nContent-Length: 0\r\n\r\n",
                    QHostAddress::LocalHost, linePort_);
            }
        } else {
            m.method = text.left(text.indexOf(' '));
            if (m.method != "ACK") {
                QByteArray reply = "SIP/2.0 200 OK\r\n";
                for (const char* name : {"Via", "From", "To", "Call-ID", "CSeq"})
                    reply += QByteArray(name) + ": " + sipHeader(text, name) + "\r\n";
                sip_.writeDatagram(reply + "Content-Length: 0\r\n\r\n", QHostAddress::LocalHost, linePort_);
            }
        }
        got_.push_back(m);
    }
}

// RTP is only counted here, never parsed.
void UdpCaller::readRtp() {
    while (rtp_.hasPendingDatagrams()) {
        rtp_.receiveDatagram();
        ++rtpReceived_;
    }
}

// Returns the first stored response of the current call with that status, or an empty array when
// the limit runs out. An earlier matching response in the same call satisfies it at once, which is
// why reinvite() drops that call's old messages first.
QByteArray UdpCaller::waitResponse(int status, std::chrono::milliseconds limit) {
    QByteArray found;
    waitUntil(
        [&] {
            for (const Message* m : current()) {
                if (m->status == status) {
                    found = m->text;
                    return true;
                }
            }
            return false;
        },
        limit);
    return found;
}

std::vector<const UdpCaller::Message*> UdpCaller::current() const {
    std::vector<const Message*> out;
    for (const Message& m : got_) {
        if (m.callId == callId_)
            out.push_back(&m);
    }
    return out;
}

// Lists the response codes for any Call-ID, in the order they arrived, leaving out requests.
std::vector<int> UdpCaller::statusesOf(const QByteArray& callId) const {
    std::vector<int> out;
    for (const Message& m : got_) {
        if (m.status && m.callId == callId)
            out.push_back(m.status);
    }
    return out;
}

// Counts requests from the line in the current call, where status 0 marks a message as a request.
int UdpCaller::requests(const QByteArray& method) const {
    const std::vector<const Message*> messages = current();
    return int(std::count_if(messages.begin(), messages.end(),
                             [&](const Message* m) { return m->status == 0 && m->method == method; }));
}

bool UdpCaller::waitRequest(const QByteArray& method, std::chrono::milliseconds limit) {
    return waitUntil([&] { return requests(method) > 0; }, limit);
}

// An ACK reuses the INVITE's CSeq, while other methods move it up by one. After invite(), ack()
// sends CSeq 1 ACK and bye() sends CSeq 2 BYE.
QByteArray UdpCaller::inDialog(const QByteArray& method) {
    return request(method, method == "ACK" ? cseq_ : ++cseq_);
}

void UdpCaller::ack() {
    send(inDialog("ACK"));
}

void UdpCaller::bye() {
    send(inDialog("BYE"));
}

// The current call's old messages are removed so that waitResponse(200) waits for the new answer.
// The request reuses the dialog's To tag.
void UdpCaller::reinvite(const QByteArray& sdp) {
    std::erase_if(got_, [&](const Message& m) { return m.callId == callId_; });
    send(request("INVITE", ++cseq_, {}, sdp));
}

// The first byte 0x80 sets RTP version 2 with no padding, extension or CSRC. Byte 1 stays zero,
// which means no marker and payload type 0 (PCMU). Sequence, timestamp and SSRC then follow in
// network order at offsets 2, 4 and 8. Packets go out from rtp_ unless another socket is given.
void UdpCaller::sendRtp(quint16 seq, quint32 ts, const QByteArray& payload, QUdpSocket* from) {
    QByteArray packet(12, 0);
    packet[0] = char(0x80);
    qToBigEndian(seq, packet.data() + 2);
    qToBigEndian(ts, packet.data() + 4);
    qToBigEndian(quint32(0x5a17), packet.data() + 8);
    (from ? *from : rtp_).writeDatagram(packet + payload, QHostAddress::LocalHost, lineAudioPort_);
}

// Sends packets on a schedule: by elapsed time t, t / intervalMs + 1 packets are due. With 20 ms
// at t = 45, that is three. An interval of 0 or less sends all at once. Payloads wrap around the
// tone and are padded with 0xFF, the μ-law code for zero. Sequence and timestamp carry on between
// calls, with the timestamp moving 160 samples per packet. The 1 ms spin lets events be handled
// between checks.
void UdpCaller::talk(const QByteArray& tone, int count, int intervalMs, QUdpSocket* from) {
    constexpr int kPacketBytes = 160;
    QElapsedTimer clock;
    clock.start();
    int sent = 0;
    while (sent < count) {
        const qint64 due = intervalMs > 0 ? clock.elapsed() / intervalMs + 1 : count;
        for (; sent < count && sent < due; ++sent) {
            const QByteArray payload = tone.mid((qsizetype(sent) * kPacketBytes) % tone.size(), kPacketBytes)
                                           .leftJustified(kPacketBytes, char(0xFF));
            sendRtp(seq_, ts_, payload, from);
            ++seq_;
            ts_ += kPacketBytes;
        }
        spin(std::chrono::milliseconds(1));
    }
}

} // namespace zolt::test
