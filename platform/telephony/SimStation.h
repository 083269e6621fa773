#pragma once

#include "common/RemovalWatch.h"
#include "common/UniqueFd.h"
#include "platform/telephony/SimLineAudio.h"
#include "platform/telephony/SimProtocol.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <sys/types.h>

class QLocalServer;
class QLocalSocket;

namespace zolt::telephony::sim {

class SimModem;

// The near end of one simulated line in the process that holds it: the
// far-end socket, the modem's terminal and the call on the line. One process
// holds a line at a time (a lock file in Ports/). The station stays while the
// line is open, its modem port is in use or a call rings on it, and goes away
// two seconds after none is left; so a service that closes the line to work
// with the modem, and back, keeps its far end throughout, and a caller rings
// on however long the line is switched off.
class SimStation : public QObject {
    Q_OBJECT
public:
    // The station of line (from 1) of the installation folder, set up when
    // this process does not hold it yet. nullptr with *result on failure.
    static SimStation* acquire(const QString& appFolder, int line, long* result);
    ~SimStation() override;

    // The line opens; false when it is open already.
    bool attach();
    bool isAttached() const { return attached_; }
    // The line closes: a call that was answered or dialled is dropped; an
    // incoming call still ringing stays for the modem. A ringing call the
    // line's holder was told of is not its call again when the line opens
    // anew: it rings on unheard by the line (it was entered when the line let
    // go of it), and the line hears the next call.
    void detach();
    // The line's holder was told of the ringing call.
    void taken();

    long answer();
    long drop();
    long dial(const QString& number);
    bool hasCall() const { return state_ != CallState::None && !letGo_; }
    bool isCallConnected() const { return state_ == CallState::Connected; }
    SimLineAudio* audio() { return &audio_; }

signals:
    void incomingCall();
    void ring(long count);
    void callerId(const QString& name, const QString& number);
    void connected();
    void disconnected();
    void idle();
    void dialing();
    void digit(const QString& key);
    // The far end can no longer reach the line (its socket vanished or stopped
    // listening); the station has let go of everything and goes away.
    void lost(const QString& reason);

private:
    enum class CallState { None, Offering, Dialing, Connected, Disconnected };
    enum class Role { None, Caller, Waiter };
    struct Client {
        FrameReader reader;
        Role role = Role::None;
    };

    SimStation(const QString& key, int lockFd, int listenFd, const QString& socketPath,
               const QString& modemLink);

    void accept();
    void readClient(QLocalSocket* socket);
    void clientGone(QLocalSocket* socket);
    void handleFrame(QLocalSocket* socket, Client& client, const Frame& frame);
    void send(QLocalSocket* socket, FrameType type, const QByteArray& payload = {});
    quint8 presence() const;

    void farEndCall(QLocalSocket* socket, Client& client, const QByteArray& payload);
    void farEndWait(QLocalSocket* socket, Client& client);
    void farEndRing(QLocalSocket* socket, const QByteArray& payload);
    void farEndHangup();
    void deliverDial();
    void startAudio();
    void pace();
    void endCall();
    void housekeeping();
    bool socketIntact() const;
    void loseLine(const QString& reason);

    QString key_;
    UniqueFd lockFd_;
    QString socketPath_;
    dev_t socketDevice_ = 0;
    ino_t socketInode_ = 0;
    QLocalServer* server_ = nullptr;
    SimModem* modem_ = nullptr;
    QHash<QLocalSocket*, Client> clients_;
    bool attached_ = false;

    CallState state_ = CallState::None;
    QPointer<QLocalSocket> call_;
    QPointer<QLocalSocket> waiter_;
    QString number_;
    QString name_;
    bool hasCallerId_ = false;
    bool callerIdShown_ = false;
    long ringsSeen_ = 0;
    long farRings_ = 0;
    // The line's holder was told of the ringing call; it let go of it by closing the line.
    bool taken_ = false;
    bool letGo_ = false;
    QString dialled_;

    SimLineAudio audio_;
    QTimer pacer_;
    QElapsedTimer paceClock_;
    qint64 framesSent_ = 0;
    QTimer autoIdle_;
    QTimer keeper_;
    // Wakes the housekeeping when the line's socket may be gone; the keeper
    // then runs only while the line is not open.
    RemovalWatch socketWatch_;
    QElapsedTimer unusedFor_;
};

} // namespace zolt::telephony::sim
