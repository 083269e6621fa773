#pragma once

#include "platform/telephony/LineTypes.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

namespace zolt::telephony {

class LineAudio;

// One open line device. Closing the line is deleting the session. A session
// never emits an event from inside one of its own members: every event
// reaches the event loop first, so a handler may call any member.
class LineSession : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~LineSession() override = default;

    // Lets go of the device at once (the line closes); the session does
    // nothing more afterwards and may then be deleted at leisure.
    virtual void release() = 0;

    virtual long answer() = 0;
    virtual long drop() = 0;
    virtual long dial(const QString& number) = 0;
    virtual long monitorDigits(bool on) = 0;
    virtual bool isCallConnected() const = 0;
    // The call audio of this line; lives as long as the session.
    virtual LineAudio* audio() = 0;

signals:
    void incomingCall();
    // count: rings of this call seen by this session, from 1.
    void ring(long count);
    void callerId(const QString& name, const QString& number);
    void connected();
    void disconnected();
    void idle();
    void dialing();
    void digitReceived(const QString& digit);
    // The device went away for good (its far end can no longer reach it): the
    // session does nothing more; its holder closes it and may open the device
    // again.
    void lineLost(const QString& reason);
    // The line's standing with its provider changed (a line that registers):
    // text says how and why; trouble when calls through the provider cannot
    // reach it now.
    void registrationChanged(const QString& text, bool trouble);
};

// A family of line devices (the simulated lines, later a SIP account).
// Devices are numbered from 0 within the backend.
class LineBackend {
public:
    virtual ~LineBackend() = default;

    virtual long init() = 0;
    virtual void shutdown() = 0;
    virtual int deviceCount() const = 0;
    // Listing and capabilities never open or take a device.
    virtual long devCaps(int device, LineDevCaps& caps) const = 0;
    // The serial port number of the device's modem, or LineResult::NoSerialPort.
    virtual long serialPort(int device) const = 0;
    // On success *session holds the open line.
    virtual long open(int device, long privileges, long mediaModes,
                      std::unique_ptr<LineSession>* session) = 0;
};

// The backends this build offers, in device order.
std::vector<std::unique_ptr<LineBackend>> defaultLineBackends();

} // namespace zolt::telephony
