#pragma once

#include "common/WaveFormats.h"
#include "platform/wave/WaveFileInfo.h"

#include <QString>
#include <QStringList>

namespace zolt::service {

// What the line's parts (the mailbox by telephone, caller ID from a modem)
// may ask of the line engine: its line and wave control, the few things it
// does for them, and the values of the call they read or set. The engine
// implements it; the parts see nothing else of it.
class LineServices {
public:
    // Longest wait for the telephony line to report itself closed.
    static constexpr int kLineCloseWaitTenths = 50;

    // The telephony line.
    virtual QString lineNumber() const = 0;
    virtual long openDevice() const = 0;
    virtual bool lineOpen() const = 0;
    // Opens the line with these privileges and media modes; 0 when it opened.
    virtual long openLine(long privileges, long mediaModes) = 0;
    // Closes and shuts down the line.
    virtual void closeLine() = 0;
    virtual bool callConnected() const = 0;
    // The wave-out device of the line.
    virtual long waveOutDevice() const = 0;
    virtual void monitorDigits(bool on) = 0;

    // The wave control playing into the line and recording from it.
    virtual bool playing() const = 0;
    virtual bool recording() const = 0;
    virtual void stopPlay() = 0;
    virtual int fileInfo(const QString& file, wave::WaveFileInfo& info) const = 0;
    // Starts file into device converted to format; 0 when it started.
    virtual int play(const QString& file, const WaveFormatRecord& format, int device, int bufferSize) = 0;

    // What the line does for its parts.
    // Stops what plays into the line and silences the line voice.
    virtual void stopSpeaking() = 0;
    virtual void dropCall() = 0;
    // Ends the greeting or the message being recorded.
    virtual void stopAnsweringSequence() = 0;
    virtual void sendToChannel(long channel, const QString& keyword, const QStringList& fields) = 0;
    // Tells the owner text on the desktop; false when no desktop heard it.
    virtual bool notifyOwner(const QString& text) = 0;
    // The modem's events: a call rang, its caller came, it ended unseen.
    virtual void modemCallArrived() = 0;
    virtual void modemCallerId(const QString& name, const QString& number) = 0;
    virtual void modemIdle() = 0;

    // The call on the line.
    virtual QString callerNumber() const = 0;
    virtual QString callType() const = 0;
    // The call was answered by the answering sequence.
    virtual bool answering() const = 0;
    // The key that ends an answered call's message, when the option is on.
    virtual bool dropsOnDigit() const = 0;
    virtual QString dropDigit() const = 0;
    virtual void setResponse(const QString& response) = 0;
    // Keeps the call pending on disk as it stands, with its message being
    // recorded, if any.
    virtual void keepCallPending(const QString& type) = 0;

protected:
    ~LineServices() = default;
};

} // namespace zolt::service
