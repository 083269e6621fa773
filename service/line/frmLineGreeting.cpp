#include "service/line/frmLine.h"

#include "common/CallRecord.h"
#include "common/CallTypes.h"
#include "common/ChannelMessage.h"
#include "common/FolderKeys.h"
#include "service/PendingMessages.h"
#include "service/ServiceGlobals.h"
#include "service/SpaceReserve.h"
#include "service/frmMain.h"
#include "service/frmTTS.h"
#include "service/mdlLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>

namespace zolt::service {

namespace {

const QString kStepMessage = QStringLiteral("MESSAGE");
const QString kStepBeep = QStringLiteral("BEEP");
// The owner's default greeting, and the copy the installation shipped, kept
// apart from the owner's files so that it survives a damaged Greets folder.
const QString kDefaultGreeting = QStringLiteral("Default.wav");
const QString kShippedGreeting = QStringLiteral("/Shipped/Greets/Default.wav");

// Tenths of a second in which a whole-call recording listens for touch tones.
constexpr long kToneWindowTicks = 30;
// A greeting (or beep) that would play longer keeps callers from the beep
// for good: it counts as one that cannot be played.
constexpr long kLongestGreetingSeconds = 10 * 60;

// The greeting named in the settings or by a contact. Letter case does not
// matter, and a name that would leave the Greets folder names nothing there,
// so its playback fails like that of a missing file.
QString greetingFile(const QString& name) {
    const QString folder = globals().gsAppFolder + QStringLiteral("/Greets");
    if (const auto found = findFileNoCase(folder, name); found && staysInside(folder, *found))
        return *found;
    const QString path = folder + QLatin1Char('/') + name;
    return staysInside(folder, path) ? path : folder + QLatin1Char('/');
}

} // namespace

frmLine::GreetingLinks::GreetingLinks(frmLine& line) {
    connect(&line.Wave1, &wave::Wave::PlayEnded, &line, &frmLine::Wave1_PlayEnded);
    connect(&line.Wave1, &wave::Wave::Level, &line, &frmLine::Wave1_Level);
    connect(&line.tmrSilence, &QTimer::timeout, &line, &frmLine::tmrSilence_Timer);
    connect(&line.tmrRecLong, &QTimer::timeout, &line, &frmLine::tmrRecLong_Timer);
    connect(&line.tmrRecFreqCounter, &QTimer::timeout, &line, &frmLine::tmrRecFreqCounter_Timer);
    connect(&line.Mail1, &mail::Mail::Progress, &line, &frmLine::Mail1_Progress);
    connect(&line.Mail1, &mail::Mail::Done, &line, &frmLine::Mail1_Done);
    connect(&line.Mail1, &mail::Mail::Deferred, &line, &frmLine::Mail1_Deferred);
    connect(&line.Mail1, &mail::Mail::Deferred, &line, &frmLine::Mail1_StillWaiting);
    connect(&line.Mail1, &mail::Mail::Waiting, &line, &frmLine::Mail1_Waiting);
    connect(&line.Mail1, &mail::Mail::Went, &line, &frmLine::Mail1_Went);
    connect(&line.Mail1, &mail::Mail::GivenUp, &line, &frmLine::Mail1_GivenUp);
}

void frmLine::Tapi1_Connected() {
    mdlLog::WriteSysLog(telephony::Tapi::ErrorText(0), 0,
                        QStringLiteral("Tapi_Conected(") + line() + QLatin1Char(')'));
    send(udiOut, kChannelCallProgress, channel::progress::kTapiConnected, {line()});
    // From the answer on the call outlives a service that dies before its
    // end; the owner's mailbox call is kept once the mailbox has given it
    // its response (WelcomeToMailbox).
    if (!Mailbox.RemoteAccess())
        KeepCallPending(call_.CallInfo.CallType);
    // An incoming-call text still being spoken ends here.
    if (frmTTS* speech = hub_.speech())
        speech->StopSpeak();
    mdlGlobal::WaitTenths(5);
    if (call_.bDropRequest) {
        Tapi1.LineDrop();
        return;
    }
    StartAnsweringSequence();
}

void frmLine::StartAnsweringSequence() {
    if (Mailbox.RemoteAccess()) {
        call_.sLineStep.clear();
        tmrSilence.stop();
        tmrRecLong.stop();
        StopRecordCallWait();
        tmrRecFreqCounter.stop();
        Mailbox.WelcomeToMailbox();
        return;
    }
    if (call_.bRecCallMode) {
        RecordCall();
        return;
    }
    if (call_.bAnswerMode) {
        if (Mailbox.AccessAllowed()) {
            const long code = Tapi1.LineMonitorDigits(true);
            mdlLog::WriteSysLog(telephony::Tapi::ErrorText(code), code,
                                QStringLiteral("Tapi.LineMonitorDigits(") + line() + QLatin1Char(')'));
        }
        PlayGreeting();
        // Nothing could be played and no message is wanted: the call is over.
        if (!Tapi1.IsCallConnected())
            return;
    }
    if (call_.bCallOutRec)
        RecordCall();
}

void frmLine::PlayGreeting() {
    const QString chosen = greetingFile(call_.CallOptions.CmbGreetsMessages);
    if (const int code = PlayToLine(chosen); code != 0) {
        GreetingFailed(chosen, code);
        return;
    }
    greetingFaults_.remove(chosen);
    GreetingStarted();
}

void frmLine::GreetingFailed(const QString& file, int code) {
    using namespace channel::progress;
    const struct {
        QString file;
        const QString& heard;
    } standIns[] = {{greetingFile(kDefaultGreeting), kHeardDefaultGreeting},
                    {globals().gsAppFolder + kShippedGreeting, kHeardShippedGreeting}};
    for (const auto& standIn : standIns) {
        if (standIn.file != file && QFileInfo(standIn.file).isFile() && PlayToLine(standIn.file) == 0) {
            TellGreetingFault(file, code, standIn.heard);
            GreetingStarted();
            return;
        }
    }
    if (!call_.CallOptions.cmdRecordMessage) {
        // No message is wanted: nothing is lost by ending the call.
        TellGreetingFault(file, code, kHeardNothing);
        DropCall();
        return;
    }
    const bool beeped = BeepThenRecord();
    TellGreetingFault(file, code, beeped ? kHeardBeep : kHeardNothing);
}

void frmLine::TellGreetingFault(const QString& file, int code, const QString& heard) {
    using namespace channel::progress;
    if (std::exchange(call_.bGreetingFaultTold, true))
        return;
    const QString instead = heard == kHeardDefaultGreeting   ? QStringLiteral("the default greeting")
                            : heard == kHeardShippedGreeting ? QStringLiteral("the shipped greeting")
                            : heard == kHeardBeep            ? QStringLiteral("only the beep")
                                                             : QStringLiteral("nothing");
    const QString text = QStringLiteral("The greeting \"") + QDir::toNativeSeparators(file) +
                         QStringLiteral("\" cannot be played (") + wave::Wave::ErrorText(code) +
                         QStringLiteral("): callers hear ") + instead +
                         QStringLiteral(" in its place until it is replaced.");
    // The journal once per state of the file and of what callers hear in its
    // place (a stand-in may go or come back meanwhile); a desktop that was
    // not running hears of it at the next call.
    const QFileInfo info(file);
    const QByteArray state =
        (info.exists() ? QByteArray::number(info.size()) + ' ' +
                             QByteArray::number(info.lastModified().toMSecsSinceEpoch()) + ' ' +
                             QByteArray::number(info.metadataChangeTime().toMSecsSinceEpoch())
                       : QByteArrayLiteral("gone")) +
        ' ' + heard.toUtf8();
    if (const auto known = greetingFaults_.constFind(file);
        known == greetingFaults_.cend() || known.value() != state) {
        mdlLog::WriteSysLog(text, code, QStringLiteral("PlayGreeting"));
        greetingFaults_.insert(file, state);
    }
    NotifyOwner(text, file, heard);
}

void frmLine::GreetingStarted() {
    send(udiOut, kChannelCallProgress, channel::progress::kPlayGreet, {line()});
    call_.sLineStep = kStepMessage;
}

bool frmLine::BeepThenRecord() {
    call_.sLineStep = kStepBeep;
    if (PlayToLine(globals().gsAppFolder + QStringLiteral("/Beep.wav")) == 0)
        return true;
    RecordAnsweredMessage();
    return false;
}

void frmLine::RecordAnsweredMessage() {
    call_.nRecFormat = call_.CallOptions.cmbAnsweringFormatRec;
    StartRecMessage();
}

int frmLine::PlayToLine(const QString& sFile) {
    if (Wave1.IsPlaying()) {
        // The stopped playback reports its end from the event loop; the file
        // starts then.
        Wave1.StopPlay();
        call_.sPendingPlay = sFile;
        return 0;
    }
    return startLinePlay(sFile);
}

int frmLine::startLinePlay(const QString& sFile) {
    const int code = Wave1.StartPlayACM(sFile, mdlWaveFormats::table().gwfPCM,
                                        int(Tapi1.GetID(telephony::LineIdClass::WaveOut)),
                                        mdlWaveFormats::playToLineBufferSize(), kLongestGreetingSeconds);
    mdlLog::WriteSysLog(wave::Wave::ErrorText(code), code,
                        QStringLiteral("PlayToLine:Wave1.StartPlayACM:") + sFile);
    return code;
}

void frmLine::Wave1_PlayEnded() {
    // The voice mailbox goes on with what was asked while the playback ran,
    // whether it was stopped for it or had just reached its end.
    if (Mailbox.ResumeAfterPlayback())
        return;
    // A playback stopped on purpose moves nothing on: whoever stopped it
    // decided what comes next.
    if (Wave1.LastPlayError() == wave::result::kOk && Wave1.PlayProgress() < 100) {
        const QString pending = std::exchange(call_.sPendingPlay, QString());
        if (pending.isEmpty() || Wave1.IsPlaying())
            return;
        // What cannot play is passed over as at the connect.
        if (const int code = startLinePlay(pending); code != 0) {
            if (call_.sLineStep == kStepMessage)
                GreetingFailed(pending, code);
            else if (call_.sLineStep == kStepBeep)
                RecordAnsweredMessage();
        }
        return;
    }
    call_.sPendingPlay.clear();
    if (!Tapi1.IsCallConnected()) {
        DropCall();
        return;
    }
    if (Mailbox.RemoteAccess()) {
        Mailbox.MessagePlayed();
        return;
    }
    if (!call_.bAnswerMode)
        return;
    if (call_.sLineStep == kStepMessage) {
        if (call_.CallOptions.cmdRecordMessage)
            BeepThenRecord();
        else
            DropCall();
    } else if (call_.sLineStep == kStepBeep) {
        RecordAnsweredMessage();
    }
}

void frmLine::RecordCall() {
    if (!Tapi1.IsCallConnected()) {
        DropCall();
        return;
    }
    call_.nRecFormat = call_.CallOptions.nRecCallFormat;
    StartRecMessage();
}

void frmLine::StartRecMessage() {
    if (Mailbox.RemoteAccess())
        return;
    const ServiceGlobals& g = globals();
    call_.sMsgFile = MessageFileName(call_.CallInfo.CallerName, call_.CallInfo.CallerNumber,
                                     call_.CallInfo.CallDate, call_.CallInfo.CallTime);
    call_.CallInfo.MessagePath = call_.sMsgFile;

    const auto format = mdlWaveFormats::answeringRecordingFormat(call_.nRecFormat);
    WaveFormatRecord gwfRecord;
    mdlWaveFormats::CopyWaveFormat(format.record, gwfRecord);
    // Recorded into a working file with the call kept beside it, so a message
    // outlives a service that dies in the middle of it.
    const QString type = call_.bRecCallMode  ? calltype::kRecorded
                         : call_.bAnswerMode ? calltype::kMessage
                                             : call_.CallInfo.CallType;
    KeepCallPending(type);
    call_.bPendingMessage = call_.sPendingCall == call_.sMsgFile;
    call_.nRecordedSeconds = -1;
    const QString target =
        call_.sDayFolder +
        (call_.bPendingMessage ? PendingMessages::workingName(call_.sMsgFile) : call_.sMsgFile);
    // The call was answered on the file made for its message, under both
    // its names: the recording takes it, with the room it holds, which no
    // one else can take then.
    if (call_.bAnswerMode && !call_.bRecCallMode)
        TakeHeldMessageFile();
    const long device = Tapi1.GetID(telephony::LineIdClass::WaveIn);
    const int code = Wave1.StartRecord(int(device), target, mdlWaveFormats::table().gwfPCM, gwfRecord,
                                       format.bufferSize, true);
    // Without a recording the call stays pending all the same: it was answered.
    call_.bRecording = wave::recordingStarted(code);
    if (!call_.bRecording)
        call_.bPendingMessage = false;
    mdlLog::WriteSysLog(QStringLiteral("Wave.StartRecord(") + QString::number(device) +
                            QStringLiteral(")->") + wave::Wave::ErrorText(code),
                        0, QString());

    // Whole calls follow their own silence rule for the rest of the call.
    const bool watchSilence = call_.bRecCallMode ? chkDropIfSilnceRec : call_.bAnswerMode && chkDropIfSilnce;
    const bool cutSilence = watchSilence && (call_.bRecCallMode ? chkRecCutTheSilense : chkCutTheSilense);
    if (call_.bRecCallMode && watchSilence) {
        call_.nSilenceLevel = cSliderSilenceRec;
        call_.nSilenceSeconds = txtSilenceSecRec;
    }
    // Every option of the recording, on or off: the wave control keeps what
    // the last call set.
    SetRecordOptions(call_.bRecCallMode, watchSilence, cutSilence);
    if (watchSilence)
        tmrSilence.start();

    if (call_.bRecCallMode) {
        send(udiOut, kChannelCallProgress, channel::progress::kRecCall, {line()});
        call_.CallInfo.CallType = calltype::kRecorded;
        tmrRecFreqCounter.start();
        if (call_.CallOptions.bRecCallLimit) {
            call_.dRecLimit = dRecCallLimit;
            tmrRecLong.start();
        }
    } else if (call_.bAnswerMode) {
        send(udiOut, kChannelCallProgress, channel::progress::kRecMessage, {line()});
        if (call_.CallOptions.chkPreScreen)
            Wave1.StartMonitor(mdlWaveFormats::table().gwfPCM, g.gnSoundDevice);
        if (chkDropIfDigit) {
            const long monitor = Tapi1.LineMonitorDigits(true);
            mdlLog::WriteSysLog(telephony::Tapi::ErrorText(monitor), monitor,
                                QStringLiteral("Tapi.LineMonitorDigits(") + line() + QLatin1Char(')'));
        }
        call_.CallInfo.CallType = calltype::kMessage;
        if (call_.CallOptions.chkMaxRec) {
            call_.dRecLimit = txtRecLong;
            tmrRecLong.start();
        }
    }
}

void frmLine::SetRecordOptions(bool tones, bool silence, bool cut) {
    Wave1.setToneDetect(tones);
    Wave1.setSilenceDetect(silence);
    Wave1.setCutSilence(cut);
    Wave1.setSilenceLevel(call_.nSilenceLevel);
}

void frmLine::Wave1_Level(int level) {
    call_.nLastLevel = level;
}

void frmLine::tmrSilence_Timer() {
    if (!Tapi1.IsCallConnected()) {
        tmrSilence.stop();
        DropCall();
        return;
    }
    if (call_.nLastLevel >= call_.nSilenceLevel) {
        call_.nSilenceTicks = 0;
        return;
    }
    ++call_.nSilenceTicks;
    if (double(call_.nSilenceTicks) / 10.0 >= double(call_.nSilenceSeconds)) {
        tmrSilence.stop();
        DropCall();
    }
}

void frmLine::tmrRecLong_Timer() {
    ++call_.nRecSeconds;
    if (call_.dRecLimit * 60.0 < double(call_.nRecSeconds)) {
        tmrRecLong.stop();
        DropCall();
    }
}

void frmLine::tmrRecFreqCounter_Timer() {
    ++call_.nRecFreqTicks;
    if (call_.nRecFreqTicks > kToneWindowTicks) {
        tmrRecFreqCounter.stop();
        Wave1.setToneDetect(false);
    }
}

void frmLine::Tapi1_Disconnected() {
    mdlLog::WriteSysLog(telephony::Tapi::ErrorText(0), 0,
                        QStringLiteral("Tapi_Disconnected(") + line() + QLatin1Char(')'));
    StopRecMessage();
    DropCall();
}

void frmLine::StopRecMessage() {
    Wave1.setBeforeWrite({});
    if (Wave1.IsMonitoring())
        Wave1.StopMonitor();
    if (!Wave1.IsRecording() && !call_.bRecording)
        return;
    call_.bRecording = false;
    // A caller who hangs up ends the line's recording before the hang-up is
    // handled; its file is complete, and the stop is journalled all the same.
    int code = Wave1.StopRecord();
    if (code == wave::result::kNotRecording)
        code = Wave1.LastRecordError() == wave::result::kLineClosed ? wave::result::kOk
                                                                    : Wave1.LastRecordError();
    // The writer knows the message's length: the end of the call need not
    // read the file back.
    call_.nRecordedSeconds = Wave1.LastRecordSeconds();
    mdlLog::WriteSysLog(wave::Wave::ErrorText(code), code, QStringLiteral("StopRecMessage:Wave1.StopRecord"));
}

void frmLine::DropCall() {
    tmrSilence.stop();
    tmrRecLong.stop();
    StopRecordCallWait();
    tmrRecFreqCounter.stop();
    call_.sLineStep.clear();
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

void frmLine::StopSpeaking() {
    if (Wave1.IsPlaying())
        Wave1.StopPlay();
    Mailbox.SilenceVoice();
}

// The greeting or the message being recorded ends here; the call keeps the
// type its recording gave it.
void frmLine::StopAnsweringSequence() {
    call_.sLineStep.clear();
    if (Wave1.IsPlaying())
        Wave1.StopPlay();
    if (Wave1.IsRecording())
        Wave1.StopRecord();
    if (call_.bRecording)
        call_.nRecordedSeconds = Wave1.LastRecordSeconds();
    call_.bRecording = false;
    tmrSilence.stop();
    tmrRecLong.stop();
    StopRecordCallWait();
    tmrRecFreqCounter.stop();
}

} // namespace zolt::service
