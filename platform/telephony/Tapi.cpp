/*
 * Joins the devices of all backends under one flat index and keeps at most one open LineSession,
 * whose signals it passes on as its own. locate turns the index into a backend and its device;
 * LineOpen opens there, connects the session's signals and registers its audio under two wave
 * device ids, and closeSession undoes those steps. The call methods forward to the open session or
 * answer NotOpen.
 */
#include "platform/telephony/Tapi.h"

#include "platform/telephony/LineAudio.h"

namespace zolt::telephony {

Tapi::Tapi(QObject* parent) : Tapi(defaultLineBackends(), parent) {}

Tapi::Tapi(std::vector<std::unique_ptr<LineBackend>> backends, QObject* parent)
    : QObject(parent), backends_(std::move(backends)) {}

Tapi::~Tapi() {
    closeSession(true);
}

long Tapi::Init() {
    // No backends is a failure; otherwise the result is the code of the last backend that failed,
    // or Success.
    long result = backends_.empty() ? LineResult::InitFailed : LineResult::Success;
    for (const auto& backend : backends_) {
        const long code = backend->init();
        if (code != LineResult::Success)
            result = code;
    }
    return result;
}

QString Tapi::ErrorText(long code) {
    return lineResultText(code);
}

long Tapi::DeviceCount() const {
    long count = 0;
    for (const auto& backend : backends_)
        count += backend->deviceCount();
    return count;
}

// Example: backends with 2 and 3 devices; index 3 passes the first two and gives the second
// backend's device 1, while index 5 or more, or a negative one, gives no backend.
Tapi::Location Tapi::locate(long index) const {
    if (index < 0)
        return {};
    for (const auto& backend : backends_) {
        const int count = backend->deviceCount();
        if (index < count)
            return {backend.get(), int(index)};
        index -= count;
    }
    return {};
}

long Tapi::GetDevCaps(LineDevCaps& caps) const {
    const Location at = locate(lineIndex_);
    if (!at.backend)
        return LineResult::BadDeviceId;
    // Filled into a local copy so caps keeps its contents when the backend fails.
    LineDevCaps found;
    const long code = at.backend->devCaps(at.device, found);
    if (code == LineResult::Success)
        caps = found;
    return code;
}

long Tapi::LineOpen(long privileges, long mediaModes) {
    if (session_)
        return LineResult::AlreadyOpen;
    const Location at = locate(lineIndex_);
    if (!at.backend)
        return LineResult::BadDeviceId;
    std::unique_ptr<LineSession> session;
    const long code = at.backend->open(at.device, privileges, mediaModes, &session);
    if (code != LineResult::Success)
        return code;
    // A backend that reports Success without a session still counts as a failure, and nothing is
    // kept.
    if (!session)
        return LineResult::OperationFailed;
    session_ = std::move(session);
    // openIndex_ keeps the opened device's index, so setLineIndex while the line is open changes
    // neither GetID nor the wave ids closeSession unregisters.
    openIndex_ = lineIndex_;
    LineSession* s = session_.get();
    connect(s, &LineSession::incomingCall, this, &Tapi::IncomingCall);
    connect(s, &LineSession::ring, this, &Tapi::Ring);
    connect(s, &LineSession::callerId, this, &Tapi::CallerID);
    connect(s, &LineSession::connected, this, &Tapi::Connected);
    connect(s, &LineSession::disconnected, this, &Tapi::Disconnected);
    connect(s, &LineSession::idle, this, &Tapi::Idle);
    connect(s, &LineSession::dialing, this, &Tapi::Dialing);
    connect(s, &LineSession::digitReceived, this, &Tapi::DigitReceived);
    connect(s, &LineSession::lineLost, this, &Tapi::LineLost);
    connect(s, &LineSession::registrationChanged, this, [this](const QString& text, bool trouble) {
        // Kept for RegistrationTrouble: a report without trouble clears it.
        registrationTrouble_ = trouble ? text : QString();
        emit RegistrationChanged(text, trouble);
    });
    registerLineAudio(waveInId(openIndex_), s->audio());
    registerLineAudio(waveOutId(openIndex_), s->audio());
    return LineResult::Success;
}

void Tapi::closeSession(bool deleteNow) {
    if (!session_)
        return;
    unregisterLineAudio(waveInId(openIndex_));
    unregisterLineAudio(waveOutId(openIndex_));
    // Disconnected before release, so signals the session sends from here on no longer reach this
    // object's signals.
    session_->disconnect(this);
    session_->release();
    openIndex_ = -1;
    registrationTrouble_.clear();
    if (deleteNow) {
        session_.reset();
        return;
    }
    // A handler of one of the session's own events may close the line: the
    // session has let go of the device and is deleted once that event is over.
    session_.release()->deleteLater();
}

long Tapi::LineClose() {
    closeSession(false);
    return LineResult::Success;
}

long Tapi::LineShutdown() {
    closeSession(false);
    for (const auto& backend : backends_)
        backend->shutdown();
    return LineResult::Success;
}

int Tapi::waveInId(long deviceIndex) {
    // Two ids per device: device 2 gets base + 4 for input and base + 5 for output.
    return kLineWaveDeviceBase + 2 * int(deviceIndex);
}

int Tapi::waveOutId(long deviceIndex) {
    return kLineWaveDeviceBase + 2 * int(deviceIndex) + 1;
}

long Tapi::GetID(long idClass) const {
    const long index = session_ ? openIndex_ : lineIndex_;
    const Location at = locate(index);
    if (!at.backend)
        return LineResult::BadDeviceId;
    switch (idClass) {
    case LineIdClass::WaveIn:
        return waveInId(index);
    case LineIdClass::WaveOut:
        return waveOutId(index);
    case LineIdClass::SerialPort:
        return at.backend->serialPort(at.device);
    default:
        return LineResult::InvalidArgument;
    }
}

long Tapi::LineAnswer() {
    return session_ ? session_->answer() : LineResult::NotOpen;
}

long Tapi::LineDrop() {
    return session_ ? session_->drop() : LineResult::NotOpen;
}

long Tapi::Dial(const QString& number) {
    return session_ ? session_->dial(number) : LineResult::NotOpen;
}

long Tapi::LineMonitorDigits(bool on) {
    return session_ ? session_->monitorDigits(on) : LineResult::NotOpen;
}

bool Tapi::IsCallConnected() const {
    return session_ && session_->isCallConnected();
}

} // namespace zolt::telephony
