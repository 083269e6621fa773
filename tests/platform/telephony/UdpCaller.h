#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QHostAddress>
#include <QUdpSocket>

#include <chrono>
#include <memory>
#include <vector>

namespace zolt::test {

// A caller of the tests' own: SIP requests written by hand over UDP and RTP
// sent as the test likes, so a test can send what no telephone would. It
// answers the line's BYE, acknowledges refusals, and keeps what it got.
class UdpCaller {
public:
    // address: where its SIP and audio sockets are bound (any 127.x.y.z).
    explicit UdpCaller(const QHostAddress& address = QHostAddress::LocalHost);

    // Binds both sockets; false when it could not.
    bool bind();
    QHostAddress address() const { return address_; }
    quint16 rtpPort() const { return rtp_.localPort(); }

    // A well-formed INVITE to the line at linePort with this session
    // description; each call of it starts a new call (Call-ID, tag, branch).
    QByteArray invite(quint16 linePort, const QByteArray& sdp);
    // A description offering PCMU from this caller's audio port, at address
    // (0.0.0.0 holds the call).
    QByteArray offer(const QByteArray& address = "127.0.0.1") const;
    void send(const QByteArray& datagram);

    // Runs the event loop until a response with this status came to the
    // current call; its text, empty when none did.
    QByteArray waitResponse(int status, std::chrono::milliseconds limit = std::chrono::seconds(10));
    // The statuses that came to the current call, in order (retransmissions too).
    std::vector<int> statuses() const { return statusesOf(callId_); }
    // The same for any call of this caller, by its Call-ID.
    std::vector<int> statusesOf(const QByteArray& callId) const;
    const QByteArray& callId() const { return callId_; }
    // Runs the event loop until the line sent this request in the current call.
    bool waitRequest(const QByteArray& method, std::chrono::milliseconds limit = std::chrono::seconds(10));
    int requests(const QByteArray& method) const;

    // In the dialog of the current call, once the line answered it.
    void ack();
    void bye();
    // The text ack() or bye() would send (a BYE takes the next CSeq), for a
    // test to spoil.
    QByteArray inDialog(const QByteArray& method);
    // The CANCEL of the current INVITE (its branch and CSeq), for a test to
    // send or spoil.
    QByteArray cancel() const;
    // A new offer in the call; its 200 is acknowledged with ack().
    void reinvite(const QByteArray& sdp);

    // Where the line wants its audio: its port from the answer's description.
    quint16 lineAudioPort() const { return lineAudioPort_; }
    // Sends one PCMU packet to the line's audio port, from its own audio
    // socket or from another.
    void sendRtp(quint16 seq, quint32 ts, const QByteArray& payload, QUdpSocket* from = nullptr);
    // Sends packets of 20 ms each, count of them, every intervalMs; the
    // stream's numbers go on from the last call. From another socket when
    // one is given.
    void talk(const QByteArray& ulawTone, int count, int intervalMs, QUdpSocket* from = nullptr);
    // RTP packets the line sent to this caller so far.
    int rtpReceived() const { return rtpReceived_; }

private:
    void readSip();
    void readRtp();
    QByteArray request(const QByteArray& method, int cseq, const QByteArray& extra = {},
                       const QByteArray& body = {}) const;

    QHostAddress address_;
    QUdpSocket sip_;
    QUdpSocket rtp_;
    quint16 linePort_ = 0;
    int calls_ = 0;
    QByteArray callId_;
    QByteArray invite_; // the current call's INVITE
    QByteArray fromTag_;
    QByteArray lineTo_; // the To of the answer, with the line's tag
    int cseq_ = 1;
    quint16 lineAudioPort_ = 0;
    struct Message {
        int status = 0; // 0 for a request
        QByteArray method;
        QByteArray text;
        QByteArray callId;
    };
    // What came to the current call.
    std::vector<const Message*> current() const;
    std::vector<Message> got_;
    quint16 seq_ = 1000;
    quint32 ts_ = 80000;
    int rtpReceived_ = 0;
};

// The value of a header of a SIP message, "" when it has none.
QByteArray sipHeader(const QByteArray& message, const QByteArray& name);

// A tone as PCMU bytes: samples of it at 8 kHz.
QByteArray ulawTone(int samples, double hz, double amplitude = 8000);

} // namespace zolt::test
