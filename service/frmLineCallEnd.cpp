#include "service/frmLine.h"

#include "common/ChannelMessage.h"
#include "service/frmMain.h"
#include "service/frmTTS.h"
#include "service/mdlLog.h"

namespace zolt::service {

void frmLine::Tapi1_Connected() {
    mdlLog::WriteSysLog(telephony::Tapi::ErrorText(0), 0,
                        QStringLiteral("Tapi_Conected(") + line() + QLatin1Char(')'));
    send(udiOut, kChannelCallProgress, QStringLiteral("Tapi_Connected"), {line()});
    // An incoming-call text still being spoken ends here.
    if (frmTTS* speech = hub_.speech())
        speech->StopSpeak();
    mdlGlobal::WaitTenths(5);
    if (bDropRequest) {
        Tapi1.LineDrop();
        return;
    }
    StartAnsweringSequence();
}

// Voice mailbox, whole-call recording, greeting and message, recorded
// outgoing call: the greeting and recording stage.
void frmLine::StartAnsweringSequence() {}

void frmLine::Tapi1_Disconnected() {
    mdlLog::WriteSysLog(telephony::Tapi::ErrorText(0), 0,
                        QStringLiteral("Tapi_Disconnected(") + line() + QLatin1Char(')'));
    StopRecMessage();
    DropCall();
}

void frmLine::StopRecMessage() {
    if (Wave1.IsMonitoring())
        Wave1.StopMonitor();
    if (!Wave1.IsRecording())
        return;
    const int code = Wave1.StopRecord();
    mdlLog::WriteSysLog(wave::Wave::ErrorText(code), code, QStringLiteral("StopRecMessage:Wave1.StopRecord"));
}

void frmLine::DropCall() {
    tmrSilence.stop();
    tmrRecLong.stop();
    StopRecordCallWait();
    tmrRecFreqCounter.stop();
    sLineStep.clear();
    if (Wave1.IsPlaying())
        Wave1.StopPlay();
    StopRecMessage();
    const long code = Tapi1.LineDrop();
    mdlLog::WriteSysLog(telephony::Tapi::ErrorText(code), code,
                        QStringLiteral("Tapi.LineDrop(") + line() + QLatin1Char(')'));
    tmrSilence.stop();
    tmrRecFreqCounter.stop();
    tmrRecLong.stop();
}

void frmLine::Tapi1_Idle() {
    bInCall = false;
    EndOfCall();
    // The next call starts from the settings again; this also ends a
    // record-call wait that outlived its call.
    SetDefaultCallOption();
}

// Call record, recent-calls list, end-of-call sound, "Tapi_Idle" notices,
// mail and program: the end-of-call stage.
void frmLine::EndOfCall() {}

} // namespace zolt::service
