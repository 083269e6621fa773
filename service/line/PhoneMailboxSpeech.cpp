#include "service/line/PhoneMailbox.h"

#include "calldata/mdlCalls.h"
#include "common/AppFolder.h"
#include "common/CallRecord.h"
#include "common/RecordFile.h"
#include "common/WaveFormats.h"
#include "platform/speech/AudioFormatType.h"
#include "platform/speech/Markup.h"
#include "platform/wave/Wave.h"
#include "service/mdlGlobal.h"
#include "service/mdlLog.h"

namespace zolt::service {

namespace {

// The prompts are read as markup; what came from a caller or a record file
// must not be. The number is spoken digit by digit, which keeps it inert.
::zolt::calldata::CallInfo spokenFields(::zolt::calldata::CallInfo info) {
    for (QString* text :
         {&info.CallerName, &info.MessagePath, &info.Contact, &info.CallDate, &info.CallTime, &info.Length})
        *text = speech::xmlEscape(*text);
    return info;
}

// Line lineNumber (from 1) of the recent-calls list, empty when there is none.
QString lastListLine(long lineNumber) {
    const auto path = lastListPath(appFolder());
    if (!path || lineNumber < 1)
        return {};
    return splitLastLines(records::readTextFile(*path).value_or(QByteArray()))
        .value(qsizetype(lineNumber - 1));
}

} // namespace

void PhoneMailbox::SetTTSLineOutput(long deviceIndex) {
    speech::Result result = Voice.SetOutputFormat(speech::kFormat8kHz16BitMono);
    if (result.ok())
        result = Voice.SetAudioOutput(int(deviceIndex));
    if (result.ok())
        result = Voice.SetOutputFormat(speech::kFormat8kHz16BitMono);
    if (!result.ok())
        mdlLog::WriteSysLog(
            QStringLiteral("ErrSetTTSLineOutput:%1-%2").arg(result.number()).arg(result.description), 0,
            QString());
}

void PhoneMailbox::SetVoice(long n) {
    Voice.SetVoice(int(n));
}

void PhoneMailbox::SetRate(int n) {
    Voice.SetRate(n);
}

void PhoneMailbox::SilenceVoice() {
    Voice.Speak(QString());
}

void PhoneMailbox::SayToLine(const QString& text) {
    Voice.SetVolume(100);
    const auto flags =
        speech::SpeakFlag::Async | speech::SpeakFlag::PurgeBeforeSpeak | speech::SpeakFlag::IsXML;
    nRCStream = Voice.Speak(text, flags).streamNumber;
}

void PhoneMailbox::SpeakRCMessage() {
    call_.bRCSpeaking = false;
    if (call_.lCurCallRC > call_.RCCounts.NumOfCalls) {
        line_.stopSpeaking();
        line_.dropCall();
        return;
    }

    QString text;
    if (call_.sRCStep == QStringLiteral("Wellcome")) {
        if (!call_.bRCOpenJournalled) {
            // Opened by the caller's number: nothing but that number vouched for the caller.
            mdlLog::WriteCallsLog(
                QStringLiteral("Voice mailbox opened by caller number     Caller Number : ") +
                line_.callerNumber());
            call_.bRCOpenJournalled = true;
        }
        call_.RCCounts = mdlCalls::CountLastCalls();
        // Keys during the welcome are not heard.
        line_.monitorDigits(false);
        call_.lCurCallRC = 1;
        call_.sRCEntry.clear();
        text = calldata::FillCountsTemplate(RCMSGWellcome, call_.RCCounts);
    } else if (call_.sRCStep == QStringLiteral("BeforeCall") ||
               call_.sRCStep == QStringLiteral("AfterCall")) {
        const bool before = call_.sRCStep == QStringLiteral("BeforeCall");
        line_.monitorDigits(true);
        if (before) {
            call_.nAfterCallRepeats = 0;
            call_.sRCEntry = lastListLine(call_.lCurCallRC);
        }
        mdlCalls::GetLastCallDetails(int(call_.lCurCallRC), call_.RCCallInfo, true);
        text = calldata::FillCallTemplate(before ? RCMSGBeforeCall : RCMSGAfterCall,
                                          spokenFields(call_.RCCallInfo), RCKeys);
    } else {
        return;
    }
    SayToLine(text);
    call_.bRCSpeaking = true;
}

void PhoneMailbox::Voice_EndStream(long StreamNumber, speech::EndReason reason) {
    // A text cut off by a later one.
    if (StreamNumber != nRCStream)
        return;
    line_.monitorDigits(true);
    // Stopped by a key, or the line went away: whoever stopped it goes on.
    if (reason != speech::EndReason::Completed)
        return;
    if (!call_.bRemoteAccess || !call_.bRCSpeaking)
        return;

    if (call_.sRCStep == QStringLiteral("Wellcome")) {
        if (call_.RCCounts.NumOfCalls > 0) {
            line_.monitorDigits(true);
            call_.lCurCallRC = 1;
            call_.sRCStep = QStringLiteral("BeforeCall");
            SpeakRCMessage();
        } else {
            line_.stopSpeaking();
            line_.dropCall();
        }
    } else if (call_.sRCStep == QStringLiteral("BeforeCall")) {
        call_.nAfterCallRepeats = 0;
        if (!call_.RCCallInfo.MessagePath.isEmpty()) {
            // Its end leads to the after-prompt (Wave1_PlayEnded).
            PlayToAdminWave(call_.RCCallInfo.MessagePath);
            return;
        }
        call_.sRCStep = QStringLiteral("AfterCall");
        SpeakRCMessage();
    } else if (call_.sRCStep == QStringLiteral("AfterCall")) {
        ++call_.nAfterCallRepeats;
        if (call_.nAfterCallRepeats >= 3) {
            call_.bRCSpeaking = false;
            line_.stopSpeaking();
            line_.dropCall();
            return;
        }
        call_.sRCStep = QStringLiteral("AfterCall");
        SpeakRCMessage();
    }
}

long PhoneMailbox::PlayToAdminWave(const QString& sFileName) {
    if (line_.playing()) {
        // Nothing starts over a playback: the file starts from its end
        // (Wave1_PlayEnded), without a wait that lets other events in.
        call_.sPendingAdminPlay = sFileName;
        line_.stopPlay();
        return 0;
    }
    wave::WaveFileInfo info;
    if (const int code = line_.fileInfo(sFileName, info); code != 0)
        mdlLog::WriteSysLog(wave::Wave::ErrorText(code), code, QString());
    const int bufferSize = mdlWaveFormats::playToAdminWaveBufferSize(info.FormatTag);

    line_.monitorDigits(false);
    mdlGlobal::WaitTenths(20);
    line_.monitorDigits(true);

    const int code =
        line_.play(sFileName, mdlWaveFormats::table().gwfPCM, int(line_.waveOutDevice()), bufferSize);
    if (code != 0)
        mdlLog::WriteSysLog(wave::Wave::ErrorText(code), code,
                            QStringLiteral("PlayToLine:Wave1.StartPlayACM"));
    return code;
}

} // namespace zolt::service
