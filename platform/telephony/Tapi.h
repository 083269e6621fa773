#pragma once

#include "platform/telephony/LineBackend.h"
#include "platform/telephony/LineTypes.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

namespace zolt::telephony {

// The telephony control: line devices of every backend under one index,
// one line open at a time, and the events of its call. Members return the
// LineResult codes; ErrorText turns a code into text.
class Tapi : public QObject {
    Q_OBJECT
public:
    explicit Tapi(QObject* parent = nullptr);
    // Tests hand in their own backends.
    Tapi(std::vector<std::unique_ptr<LineBackend>> backends, QObject* parent = nullptr);
    ~Tapi() override;

    long Init();
    static QString ErrorText(long code);

    long DeviceCount() const;
    long LineIndex() const { return lineIndex_; }
    void setLineIndex(long index) { lineIndex_ = index; }
    // Capabilities of the device at LineIndex; caps is left alone on failure.
    long GetDevCaps(LineDevCaps& caps) const;

    // Opens the device at LineIndex. The arguments (privileges, media modes)
    // are accepted for every backend as the callers pass them.
    long LineOpen(long privileges, long mediaModes);
    // Closing a line that is not open succeeds.
    long LineClose();
    long LineShutdown();
    bool IsLineOpen() const { return session_ != nullptr; }

    // LineIdClass::WaveIn / WaveOut: the wave device ids of the line's audio
    // (see LineAudio.h); SerialPort: its modem's port number. Of the open line,
    // else of the device at LineIndex. A negative result is an error code.
    long GetID(long idClass) const;

    long LineAnswer();
    long LineDrop();
    long Dial(const QString& number);
    long LineMonitorDigits(bool on);
    bool IsCallConnected() const;

    // What keeps the open line from its provider, as last reported by
    // RegistrationChanged; empty when nothing does.
    QString RegistrationTrouble() const { return registrationTrouble_; }

    static int waveInId(long deviceIndex);
    static int waveOutId(long deviceIndex);

signals:
    void IncomingCall();
    void Ring(long count);
    void CallerID(const QString& name, const QString& number);
    void Connected();
    void Disconnected();
    void Idle();
    void Dialing();
    void DigitReceived(const QString& digit);
    // The open line went away (see LineSession::lineLost); close it and open
    // it again when it can be.
    void LineLost(const QString& reason);
    // See LineSession::registrationChanged.
    void RegistrationChanged(const QString& text, bool trouble);

private:
    struct Location {
        LineBackend* backend = nullptr;
        int device = -1;
    };
    Location locate(long index) const;
    void closeSession(bool deleteNow);

    std::vector<std::unique_ptr<LineBackend>> backends_;
    long lineIndex_ = 0;
    long openIndex_ = -1;
    std::unique_ptr<LineSession> session_;
    QString registrationTrouble_;
};

} // namespace zolt::telephony
