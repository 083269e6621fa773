#include "service/line/frmLine.h"

#include "common/ChannelMessage.h"
#include "common/Clock.h"
#include "common/FolderKeys.h"
#include "common/WaveFormats.h"
#include "service/PendingMessages.h"
#include "service/ServiceGlobals.h"
#include "service/SpaceReserve.h"
#include "service/frmMain.h"
#include "service/frmTTS.h"
#include "service/mdlGlobal.h"
#include "service/mdlLog.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace zolt::service {

namespace {

const QString kPlayIncoming = QStringLiteral("PLAY_IC");
const QString kNoRoom =
    QStringLiteral("The disk has not the room to keep a call and its message: the answering "
                   "machine leaves calls ringing until the disk has room again.");
const QString kPlayDisconnect = QStringLiteral("PLAY_DC");

// Tenths after the last ring at which a record-call wait answers.
constexpr long kRecCallWaitTicks = 70;

} // namespace

void frmLine::Tapi1_IncomingCall() {
    if (!globals().gbTapiCallerID) {
        // The modem path started this call already.
        Modem.StopIdleWatch();
        return;
    }
    bInCall = true;
    mdlLog::WriteSysLog(telephony::Tapi::ErrorText(0), 0,
                        QStringLiteral("Tapi_InComeCall(") + line() + QLatin1Char(')'));
    SetDefaultCallOption();
    SetCallInfo();
    if (!chkWhenCallerID)
        PlayIncomingSound();
    send(udiOut, kChannelCallProgress, channel::progress::kTapiIncoming,
         {line(), boolText(call_.bRecCallRequest)});
}

void frmLine::Tapi1_Ring(long count) {
    const bool modemPath = !globals().gbTapiCallerID;
    long rings = count;
    if (!Modem.PortOpen() && modemPath)
        rings += Modem.NumOfRings();
    send(udiOut, kChannelCallProgress, channel::progress::kTapiRing,
         {line(), QString::number(rings), boolText(call_.bRecCallRequest)});
    mdlLog::WriteSysLog(QStringLiteral("Tapi_Ring(%1):%2 To: %3")
                            .arg(lOpenDevice)
                            .arg(rings)
                            .arg(call_.CallOptions.txtNumOfRing),
                        0, QString());

    if (call_.bIgnoreCall) {
        tmrSilence.stop();
        tmrRecFreqCounter.stop();
        tmrRecLong.stop();
        tmrRecRingCounter.stop();
        return;
    }
    if (Modem.PortOpen())
        return;
    if (Mailbox.RemoteAccess()) {
        AnswerCall();
        mdlLog::WriteSysLog(QStringLiteral("Tapi_Ring(%1) Admin Answering").arg(lOpenDevice), 0, QString());
        return;
    }

    call_.nRecRingTicks = 0;
    if (call_.bRecCallRequest) {
        if (!tmrRecRingCounter.isActive())
            tmrRecRingCounter.start();
    } else {
        tmrRecRingCounter.stop();
    }
    // Both are looked at on every ring: a drop request and the ring count may
    // both ask for the answer.
    if (call_.bDropRequest && rings > 3)
        Tapi1.LineAnswer();
    if (call_.CallOptions.chkRunAnsIfNotAnswered && rings >= call_.CallOptions.txtNumOfRing) {
        // A caller must not leave a message the disk cannot keep: the call
        // rings on, for the caller's provider or telephone to take.
        if (!CanKeepAnotherCall())
            return;
        mdlLog::WriteSysLog(QStringLiteral("Tapi_Ring(%1):Answering - %2 To: %3")
                                .arg(lOpenDevice)
                                .arg(rings)
                                .arg(call_.CallOptions.txtNumOfRing),
                            0, QString());
        AnswerCall();
    }
}

QString frmLine::WhyCallsRing() {
    const QString& app = globals().gsAppFolder;
    const QString logFolder = app + QStringLiteral("/Data/Log");
    // A message is recorded into today's folder: one that cannot be made
    // keeps no message. Only a disk out of room or files is a full disk.
    if (!mdlGlobal::MakeDateFolders(logFolder)) {
        const int code = errno;
        if (code == ENOSPC || code == EDQUOT)
            return kNoRoom;
        const QString why = code == EEXIST ? QStringLiteral("a file stands in its place")
                                           : QString::fromLocal8Bit(std::strerror(code));
        return QStringLiteral("The day folder below ") + logFolder + QStringLiteral(" cannot be made (") +
               why + QStringLiteral("): the answering machine leaves calls ringing until it can be made.");
    }
    // The message's file is made before the answer: a disk may count free
    // files, yet make none (xfs, full).
    const qint64 room = MessageRoomFor(call_.CallOptions, txtRecLong);
    if (!SpaceReserve::roomForACall(app) || !SpaceReserve::readyMessageFile(app, room))
        return kNoRoom;
    // It is made in the day folder under the names it is kept by: a folder
    // may take no further name on a full disk (its block full).
    const QString day = bInCall ? call_.sDayFolder : mdlGlobal::DayFolder(logFolder, now().date());
    const int held = room <= 0 ? 0 : bInCall ? HoldMessageFile() : SpaceReserve::namesTaken(app, day);
    if (held == ENOSPC || held == EDQUOT)
        return kNoRoom;
    if (held != 0)
        return QStringLiteral("The day folder ") + day + QStringLiteral(" takes no file (") +
               QString::fromLocal8Bit(std::strerror(held)) +
               QStringLiteral("): the answering machine leaves calls ringing until it does.");
    return QString();
}

QByteArray frmLine::MessagePathIn(const QString& messageFile, bool working) const {
    return QFile::encodeName(call_.sDayFolder +
                             (working ? PendingMessages::workingName(messageFile) : messageFile));
}

int frmLine::HoldMessageFile() {
    const QString name = MessageFileName(call_.CallInfo.CallerName, call_.CallInfo.CallerNumber,
                                         call_.CallInfo.CallDate, call_.CallInfo.CallTime);
    if (call_.sHeldMessage == name)
        return 0;
    const QString& app = globals().gsAppFolder;
    if (!call_.sHeldMessage.isEmpty())
        SpaceReserve::letGoOfHeldFile(app, MessagePathIn(call_.sHeldMessage, true),
                                      MessagePathIn(call_.sHeldMessage, false));
    call_.sHeldMessage.clear();
    const int code =
        SpaceReserve::holdMessageFile(app, MessagePathIn(name, true), MessagePathIn(name, false));
    if (code == 0)
        call_.sHeldMessage = name;
    return code;
}

void frmLine::TakeHeldMessageFile() {
    // Answered without holding one (no room was to be held).
    if (call_.sHeldMessage.isEmpty())
        return;
    // The caller's name came after the answer: the file is held anew under it.
    const bool held = call_.sHeldMessage == call_.sMsgFile || HoldMessageFile() == 0;
    call_.sHeldMessage.clear();
    if (!held) {
        mdlLog::WriteSysLog(QStringLiteral("The message's file cannot be made in ") + call_.sDayFolder, 0,
                            QStringLiteral("StartRecMessage"));
        return;
    }
    const QString& app = globals().gsAppFolder;
    if (!SpaceReserve::giveRoomToRecording(app))
        return;
    const QByteArray recording = MessagePathIn(call_.sMsgFile, call_.bPendingMessage);
    Wave1.setBeforeWrite([app, recording] {
        struct stat st {};
        SpaceReserve::cutRoom(app, ::stat(recording.constData(), &st) == 0 ? qint64(st.st_size) : 0);
    });
}

bool frmLine::CanKeepAnotherCall() {
    const QString cause = WhyCallsRing();
    if (cause == sRingingCause)
        return cause.isEmpty();
    const QString was = sRingingCause;
    sRingingCause = cause;
    if (cause.isEmpty())
        tmrRoomCheck.stop();
    else
        tmrRoomCheck.start();
    const bool folder = cause.isEmpty() && was != kNoRoom;
    const QString text =
        !cause.isEmpty() ? cause
        : folder
            ? QStringLiteral("The day folder can be made again: the answering machine answers calls again.")
            : QStringLiteral("The disk has room for calls again: the answering machine answers them again.");
    mdlLog::WriteSysLog(text, 0, QStringLiteral("Tapi_Ring(") + line() + QLatin1Char(')'));
    NotifyOwner(text);
    SendLineStatus();
    return cause.isEmpty();
}

bool frmLine::RingsForAFullDisk() const {
    return sRingingCause == kNoRoom;
}

void frmLine::tmrRoomCheck_Timer() {
    // A call on the line is let be: the next ring, or the next look, decides.
    if (bInCall)
        return;
    // A journal the owner removed gives its room back only once let go of.
    mdlLog::LetGoOfRemovedJournals();
    CanKeepAnotherCall();
}

qint64 frmLine::MessageRoomFor(const calldata::CallOptions& options, double recLongMinutes) {
    // A message of ordinary length: what a caller may say is kept at least
    // that far. A longer one ends where the disk runs out, kept up to there;
    // holding back its whole length would leave calls ringing on a disk that
    // can keep them.
    constexpr double kOrdinaryMessageSeconds = 180;
    if (!options.cmdRecordMessage)
        return 0;
    const auto format = mdlWaveFormats::answeringRecordingFormat(options.cmbAnsweringFormatRec);
    // The limit is looked at every second: a message runs up to a second over it.
    const double seconds = options.chkMaxRec
                               ? std::min(std::max(recLongMinutes, 0.0) * 60 + 2, kOrdinaryMessageSeconds)
                               : kOrdinaryMessageSeconds;
    // A format that cannot be written is recorded as 16-bit PCM.
    const long tag = format.record.wFormatTag();
    const qint64 rate = tag == mdlWaveFormats::kTagTrueSpeech
                            ? mdlWaveFormats::table().gwfPCM.nAvgBytesPerSec()
                            : format.record.nAvgBytesPerSec();
    return SpaceReserve::messageRoom(rate, seconds);
}

void frmLine::AnswerCall() {
    call_.bAnswerMode = true;
    call_.bRecCallMode = false;
    const long code = Tapi1.LineAnswer();
    mdlLog::WriteSysLog(QStringLiteral("Tapi.LineAnswer(%1)->").arg(lOpenDevice) +
                            telephony::Tapi::ErrorText(code),
                        0, QString());
    tmrRecRingCounter.stop();
}

void frmLine::tmrRecRingCounter_Timer() {
    ++call_.nRecRingTicks;
    if (call_.nRecRingTicks <= kRecCallWaitTicks)
        return;
    // The rings stopped: the owner took the call on the handset.
    tmrRecRingCounter.stop();
    call_.bAnswerMode = false;
    call_.bRecCallMode = true;
    Tapi1.LineAnswer();
}

void frmLine::StopRecordCallWait() {
    tmrRecRingCounter.stop();
    call_.nRecRingTicks = 0;
}

void frmLine::Tapi1_Dialing() {
    send(udiOut, kChannelCallProgress, channel::progress::kTapiDialing, {line()});
}

void frmLine::PlayIncomingSound() {
    PlayComputerSound(true);
}

void frmLine::PlayDisconnectSound() {
    PlayComputerSound(false);
}

QString frmLine::soundFile(const QString& name) const {
    const QString folder = globals().gsAppFolder + QStringLiteral("/Sound");
    if (const auto found = findFileNoCase(folder, name))
        return *found;
    const QString path = folder + QLatin1Char('/') + name;
    return staysInside(folder, path) ? path : QString();
}

void frmLine::PlayComputerSound(bool incoming) {
    if (chkDoEventsWhenGUI && !bRun)
        return;
    const auto& o = call_.CallOptions;
    const bool play = incoming ? o.chkPlayInCall : o.chkPlayInDis;
    const bool say = incoming ? o.chkSayInCommingCall : o.chkSayInDisCall;
    if (play) {
        call_.sPCPlay = incoming ? kPlayIncoming : kPlayDisconnect;
        const QString file = soundFile(incoming ? o.CmbPlayWhenCall : o.CmbPlayWhenDis);
        // A sound that cannot be played leaves no trace, and no text follows it.
        if (!file.isEmpty())
            WavePlayer.Play(file, globals().gnSoundDevice, 8000);
    } else if (say) {
        SpeakCallText(incoming ? o.IC_txtTTS : o.DC_txtTTS);
    }
}

void frmLine::SpeakCallText(const QString& text) {
    if (frmTTS* speech = hub_.speech())
        speech->SpeakIt(calldata::FillCallTemplate(text, call_.CallInfo, Mailbox.Keys()),
                        globals().gnSoundDevice);
}

void frmLine::WavePlayer_PlayEnded() {
    if (bOpenBeep) {
        bOpenBeep = false;
        return;
    }
    if (call_.sPCPlay == kPlayIncoming && call_.CallOptions.chkSayInCommingCall)
        SpeakCallText(call_.CallOptions.IC_txtTTS);
    else if (call_.sPCPlay == kPlayDisconnect && call_.CallOptions.chkSayInDisCall)
        SpeakCallText(call_.CallOptions.DC_txtTTS);
}

void frmLine::Comm_InComeCall() {
    bInCall = true;
    mdlLog::WriteSysLog(QStringLiteral("Comm_InComeCall"), 0,
                        QStringLiteral("Comm_InComeCall(") + line() + QLatin1Char(')'));
    SetDefaultCallOption();
    SetCallInfo();
    if (!chkWhenCallerID)
        PlayIncomingSound();
    send(udiOut, kChannelCallProgress, channel::progress::kCommIncoming,
         {line(), boolText(call_.bRecCallRequest)});
}

} // namespace zolt::service
