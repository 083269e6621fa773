/*
 * Offers the simulated lines to the telephony layer. The backend reads how many lines there are,
 * makes the Ports folder and maps each device to a serial port. It opens a device by acquiring
 * that line's station and wrapping it in a SimSession. The session passes the station's signals
 * on, queued, and when released it detaches so the station can outlive it. Devices count from 0;
 * stations and ports count from 1.
 */
#include "platform/telephony/SimulatedBackend.h"

#include "common/AppFolder.h"
#include "platform/telephony/SimStation.h"
#include "platform/telephony/VoiceLineCaps.h"

#include <QDir>
#include <QPointer>

#include <algorithm>

namespace zolt::telephony {

namespace {

constexpr int kMaxLines = 8;

// One open simulated line: the station's call seen through the line's events.
class SimSession : public LineSession {
public:
    explicit SimSession(sim::SimStation* station) : station_(station) {
        // Events reach the holder from the event loop, never from inside a member.
        const auto queued = Qt::QueuedConnection;
        connect(station, &sim::SimStation::incomingCall, this, &SimSession::callOffered, queued);
        connect(station, &sim::SimStation::ring, this, &LineSession::ring, queued);
        connect(station, &sim::SimStation::callerId, this, &LineSession::callerId, queued);
        connect(station, &sim::SimStation::connected, this, &LineSession::connected, queued);
        connect(station, &sim::SimStation::disconnected, this, &SimSession::callDisconnected, queued);
        connect(station, &sim::SimStation::idle, this, &SimSession::callIdle, queued);
        connect(station, &sim::SimStation::dialing, this, &LineSession::dialing, queued);
        connect(station, &sim::SimStation::digit, this, &SimSession::key, queued);
        connect(station, &sim::SimStation::lost, this, &LineSession::lineLost, queued);
        // open() has already refused a station that is attached, so this attach takes a line no
        // other session holds.
        station->attach();
    }
    ~SimSession() override { release(); }

    void release() override {
        if (!station_)
            return;
        // Disconnect comes before detach, so events raised by dropping the call never reach a
        // session that is going away. Clearing station_ makes the destructor's second release do
        // nothing.
        station_->disconnect(this);
        station_->detach();
        station_ = nullptr;
    }

    long answer() override { return station_ ? station_->answer() : LineResult::NotOpen; }
    long drop() override { return station_ ? station_->drop() : LineResult::NotOpen; }

    long dial(const QString& number) override {
        if (!station_)
            return LineResult::NotOpen;
        if (!validNumber(number))
            return LineResult::InvalidArgument;
        return station_->dial(number);
    }

    long monitorDigits(bool on) override {
        if (!station_)
            return LineResult::NotOpen;
        if (!station_->hasCall())
            return LineResult::NoCall;
        monitoring_ = on;
        return LineResult::Success;
    }

    bool isCallConnected() const override { return station_ && station_->isCallConnected(); }
    // With no station, audio goes to a station-less SimLineAudio, so callers always get a non-null
    // object.
    LineAudio* audio() override { return station_ ? station_->audio() : &dead_; }

private:
    // Refuses a blank number, one over 64 characters, or any character outside the digits and the
    // dial-string set. For example, "555-1234" passes, but "555x" fails on the 'x'.
    static bool validNumber(const QString& number) {
        if (number.trimmed().isEmpty() || number.size() > 64)
            return false;
        for (const QChar c : number) {
            if (!(c.isDigit() || QStringLiteral("*#+,;-() ABCDPTWabcdptw!@$").contains(c)))
                return false;
        }
        return true;
    }

    void key(const QString& digit) {
        if (monitoring_)
            emit digitReceived(digit);
    }
    void callOffered() {
        // A line closed before the offer reached it never heard of the call.
        if (!station_)
            return;
        // Marks the call as heard by the holder. Closing the line then lets the ringing call go
        // instead of offering it again on the next open.
        station_->taken();
        emit incomingCall();
    }
    void callDisconnected() { emit disconnected(); }
    void callIdle() {
        // Digit monitoring belongs to a call.
        monitoring_ = false;
        emit idle();
    }

    // QPointer turns null if the station is deleted, so every null check here also covers a
    // station that has gone away.
    QPointer<sim::SimStation> station_;
    sim::SimLineAudio dead_;
    bool monitoring_ = false;
};

} // namespace

SimulatedBackend::SimulatedBackend() {
    bool ok = false;
    // The variable counts only when it parses as an integer. For example, "12" is clamped to 8 and
    // "0" to 1, while an unset value or "abc" keeps 1.
    const int lines = qEnvironmentVariableIntValue("ZOLT_SIM_LINES", &ok);
    if (ok)
        lines_ = std::clamp(lines, 1, kMaxLines);
}

QString SimulatedBackend::deviceName(int device) {
    return QStringLiteral("Simulated Line %1").arg(device + 1);
}

long SimulatedBackend::init() {
    // The simulated line keeps its far end's socket and the modem's port in
    // the Ports folder; without it there is no line to offer.
    return QDir().mkpath(sim::portsFolder(appFolder())) ? LineResult::Success : LineResult::InitFailed;
}

long SimulatedBackend::devCaps(int device, LineDevCaps& caps) const {
    return voiceLineCaps(device, lines_, deviceName(device), caps);
}

long SimulatedBackend::serialPort(int device) const {
    if (device < 0 || device >= lines_)
        return LineResult::BadDeviceId;
    // Line numbers start at 1, so device 0 is serial port 1 (Ports/COM1).
    return device + 1;
}

long SimulatedBackend::open(int device, long /*privileges*/, long /*mediaModes*/,
                            std::unique_ptr<LineSession>* session) {
    if (device < 0 || device >= lines_)
        return LineResult::BadDeviceId;
    long result = LineResult::Success;
    // When this process already holds the line, acquire returns the existing station. If that
    // station is attached, another session has the line open, so the result is Allocated.
    sim::SimStation* station = sim::SimStation::acquire(appFolder(), device + 1, &result);
    if (!station)
        return result;
    if (station->isAttached())
        return LineResult::Allocated;
    *session = std::make_unique<SimSession>(station);
    return LineResult::Success;
}

} // namespace zolt::telephony
