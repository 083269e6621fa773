/*
 * Thin forwarding methods through which other code reaches frmLine's telephony control (Tapi1),
 * its wave layer (Wave1), its current call state (call_) and its own handlers. Each method returns
 * or passes on exactly what the wrapped call does.
 */
#include "service/line/frmLine.h"

namespace zolt::service {

QString frmLine::lineNumber() const {
    return line();
}

long frmLine::openDevice() const {
    return lOpenDevice;
}

bool frmLine::lineOpen() const {
    return Tapi1.IsLineOpen();
}

long frmLine::openLine(long privileges, long mediaModes) {
    return Tapi1.LineOpen(privileges, mediaModes);
}

// Closes the line and then shuts down the telephony session, in that order. Neither call is
// guarded by a check that the line was open.
void frmLine::closeLine() {
    Tapi1.LineClose();
    Tapi1.LineShutdown();
}

bool frmLine::callConnected() const {
    return Tapi1.IsCallConnected();
}

long frmLine::waveOutDevice() const {
    return Tapi1.GetID(telephony::LineIdClass::WaveOut);
}

void frmLine::monitorDigits(bool on) {
    Tapi1.LineMonitorDigits(on);
}

bool frmLine::playing() const {
    return Wave1.IsPlaying();
}

bool frmLine::recording() const {
    return Wave1.IsRecording();
}

void frmLine::stopPlay() {
    Wave1.StopPlay();
}

int frmLine::fileInfo(const QString& file, wave::WaveFileInfo& info) const {
    return Wave1.FileInfo(file, info);
}

// Plays through StartPlayACM with the given format, device and buffer size. The result is Wave1's
// own code, unchanged.
int frmLine::play(const QString& file, const WaveFormatRecord& format, int device, int bufferSize) {
    return Wave1.StartPlayACM(file, format, device, bufferSize);
}

void frmLine::stopSpeaking() {
    StopSpeaking();
}

void frmLine::dropCall() {
    DropCall();
}

void frmLine::stopAnsweringSequence() {
    StopAnsweringSequence();
}

void frmLine::sendToChannel(long channel, const QString& keyword, const QStringList& fields) {
    // Passes everything on to send, with udiOut as the connection.
    send(udiOut, channel, keyword, fields);
}

bool frmLine::notifyOwner(const QString& text) {
    return NotifyOwner(text);
}

// The three modem methods forward events to the Comm_ handlers: an arriving call, its caller ID,
// and the return to idle.
void frmLine::modemCallArrived() {
    Comm_InComeCall();
}

void frmLine::modemCallerId(const QString& name, const QString& number) {
    Comm_CallerID(name, number);
}

void frmLine::modemIdle() {
    Comm_Idle();
}

// This and the next two methods read the state of the current call kept in call_.
QString frmLine::callerNumber() const {
    return call_.CallInfo.CallerNumber;
}

QString frmLine::callType() const {
    return call_.CallInfo.CallType;
}

bool frmLine::answering() const {
    return call_.bAnswerMode;
}

// Read straight from the form's chkDropIfDigit and txtDropIfDigit fields.
bool frmLine::dropsOnDigit() const {
    return chkDropIfDigit;
}

QString frmLine::dropDigit() const {
    return txtDropIfDigit;
}

// Only stores the response in call_; nothing is sent from here.
void frmLine::setResponse(const QString& response) {
    call_.sResponse = response;
}

void frmLine::keepCallPending(const QString& type) {
    KeepCallPending(type);
}

} // namespace zolt::service
