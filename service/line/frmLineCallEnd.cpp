#include "service/line/frmLine.h"

#include "calldata/CallChange.h"
#include "calldata/CallFinal.h"
#include "calldata/mdlCalls.h"
#include "common/CallRecord.h"
#include "common/CallTypes.h"
#include "common/ChannelMessage.h"
#include "common/DateFormats.h"
#include "platform/mail/MailMessage.h"
#include "platform/shell/CommandLine.h"
#include "platform/shell/Program.h"
#include "service/ForwardMarks.h"
#include "service/PendingMessages.h"
#include "service/ServiceGlobals.h"
#include "service/SpaceReserve.h"
#include "service/frmMain.h"
#include "service/mdlLog.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>

#include <cmath>

namespace zolt::service {

namespace {

const QString kNoFile = QStringLiteral("NOFILE");

// Forwarding settings: 0 every call, 1 messages only, 2 recorded calls only.
bool forwards(int when, const QString& callType) {
    return when == 0 || (when == 1 && callType == calltype::kMessage) ||
           (when == 2 && callType == calltype::kRecorded);
}

QString describe(const CallRecord& rec) {
    return rec.CallerName.text() + QStringLiteral(" (") + rec.CallerNumber.text() + QStringLiteral(") on ") +
           rec.CallDate.text() + QStringLiteral(" at ") + rec.CallTime.text();
}

// The outbox's name for the call's mail, the same at every start that hands
// the call on: a mail kept before the service ended is not kept twice.
// The call's own time, as its record names it (to the second); 0 when the
// record's texts do not read as a date and time.
qint64 callTimeMs(const calldata::CallInfo& info) {
    const std::optional<QDate> date = parseShortDate(info.CallDate);
    const std::optional<QTime> time = parseSystemTime(info.CallTime);
    return date && time ? QDateTime(*date, *time).toMSecsSinceEpoch() : 0;
}

QString callMailId(const QString& dayFolder, const QString& pendingName) {
    return QStringLiteral("call-") +
           QString::fromLatin1(
               QCryptographicHash::hash((dayFolder + pendingName).toUtf8(), QCryptographicHash::Sha1)
                   .toHex()
                   .left(24));
}

} // namespace

void frmLine::Tapi1_Idle() {
    mdlLog::WriteSysLog(telephony::Tapi::ErrorText(0), 0,
                        QStringLiteral("Tapi_Idle(") + line() + QLatin1Char(')'));
    EndCallAsIdle();
}

void frmLine::EndCallAsIdle() {
    bInCall = false;
    EndOfCall();
    // The next call starts from the settings again; this also ends a
    // record-call wait that outlived its call.
    SetDefaultCallOption();
    if (bReopenLine)
        ReopenLine();
}

void frmLine::EndOfCall() {
    FinishCall(channel::progress::kTapiIdle, QStringLiteral("ErrTapi1_Idle"), !globals().gbTapiCallerID);
}

void frmLine::FinishCall(const QString& idleKeyword, const QString& errSource, bool giveModemBack) {
    // A recording still open would leave its file without a length.
    StopRecMessage();
    // The length the writer counted holds for the message file only once
    // the recording is there under its name.
    long long seconds = !call_.CallInfo.MessagePath.isEmpty() && call_.CallInfo.MessagePath == call_.sMsgFile
                            ? call_.nRecordedSeconds
                            : -1;
    call_.nRecordedSeconds = -1;
    // Held for a message the call never recorded.
    if (!call_.sHeldMessage.isEmpty())
        SpaceReserve::letGoOfHeldFile(globals().gsAppFolder, MessagePathIn(call_.sHeldMessage, true),
                                      MessagePathIn(call_.sHeldMessage, false));
    call_.sHeldMessage.clear();
    if (!call_.bPendingMessage && !call_.sMsgFile.isEmpty())
        // Recorded under its own name: the working name held beside it goes.
        PendingMessages::forgetWorkingName(call_.sDayFolder, call_.sMsgFile);
    if (call_.bPendingMessage && !PendingMessages::finish(call_.sDayFolder, call_.sMsgFile)) {
        mdlLog::WriteSysLog(QStringLiteral("The recording cannot become the message file ") +
                                call_.sDayFolder + call_.sMsgFile,
                            0, errSource);
        seconds = -1;
    }
    // The message is kept: the room it was answered on and did not take goes
    // back to the disk, for the call's record first.
    SpaceReserve::endGivingUp(globals().gsAppFolder);
    if (!call_.sMsgFile.isEmpty())
        SpaceReserve::giveBackRoom(call_.sDayFolder + call_.sMsgFile);

    if (hasMessageFile(call_.CallInfo.CallType)) {
        if (seconds < 0) {
            wave::WaveFileInfo info;
            const int code = call_.CallInfo.MessagePath.isEmpty()
                                 ? wave::result::kFileNotFound
                                 : Wave1.FileInfo(call_.sDayFolder + call_.CallInfo.MessagePath, info);
            seconds = 0;
            if (code == wave::result::kOk)
                seconds = info.Length;
            else
                mdlLog::WriteSysLog(wave::Wave::ErrorText(code), code, errSource);
        }
    }
    const mdlCalls::CallFinal final = mdlCalls::finalOfCall({call_.CallInfo.CallType, seconds,
                                                             (long long)call_.CallOptions.txtListRecMoreThen,
                                                             chkListMessagesOnly, Mailbox.RemoteAccess()});
    if (final.keepsRecording)
        call_.CallInfo.Length = wave::Wave::SecondsToText(seconds);
    else
        // No message is kept: none is named to the mail or the program.
        call_.CallInfo.MessagePath.clear();
    // A recording the call does not keep (too short, or the disk took
    // nothing of it) goes: no record names it, so nothing ever would.
    if (hasMessageFile(call_.CallInfo.CallType) && !final.keepsRecording && !call_.sMsgFile.isEmpty() &&
        call_.sMsgFile == MessageFileName(call_.CallInfo.CallerName, call_.CallInfo.CallerNumber,
                                          call_.CallInfo.CallDate, call_.CallInfo.CallTime))
        QFile::remove(call_.sDayFolder + call_.sMsgFile);
    call_.CallInfo.CallType = final.type;
    const QString type = call_.CallInfo.CallType;
    const CallRecord rec = MakeCallRecord(type);

    bool waitsForDisk = false;
    if (final.kept) {
        const QString key = PendingMessages::dayFolderKey(call_.CallInfo.CallDate);
        if (key.isEmpty()) {
            mdlLog::WriteSysLog(QStringLiteral("The call's date \"") + call_.CallInfo.CallDate +
                                    QStringLiteral("\" names no day folder"),
                                0, errSource);
        } else if (const auto entry =
                       mdlCalls::EnterCallRecord(rec, key, !final.recent, txtlNumOfItemsInLast);
                   !entry.done()) {
            KeepUnwrittenCall(rec, key, entry.error, errSource);
            waitsForDisk = true;
        }
    }

    // The call is in its record file (or was not to be kept, or waits for
    // the disk under its own pending file). Its pending file stays until
    // the mail and the program have gone, so that a service that ends before
    // does not lose them; it is this call's alone from here on.
    EndedCall ended{call_.CallInfo,
                    call_.CallOptions,
                    call_.sDayFolder,
                    call_.sMsgFile,
                    waitsForDisk ? MessageFileName(rec) : call_.sPendingCall,
                    waitsForDisk,
                    false};
    call_.sPendingCall.clear();
    call_.bPendingMessage = false;
    // The next message's file is made again at once where the disk has room
    // and no call waits for it, before the disk may run out of files; the
    // rest of the reserve (and the file, failing that) once the disk has room.
    if (hub_.Unwritten.count() == 0)
        SpaceReserve::readyMessageFile(globals().gsAppFolder, SpaceReserve::messageBytes());
    if (SpaceReserve::isShort())
        hub_.Unwritten.watch();

    if (!call_.CallOptions.chkOnlyIfGotMessage || type == calltype::kMessage || type == calltype::kRecorded)
        PlayDisconnectSound();

    if (giveModemBack)
        Modem.CommCloseTapi();

    send(udiIdle, kChannelEndOfCall, idleKeyword, {line(), type});
    send(udiOut, kChannelCallProgress, idleKeyword, {line(), type});

    ForwardCall(ended);
}

void frmLine::ForwardCall(const EndedCall& call) {
    const QString& type = call.info.CallType;
    // Only a call a start finishes can have handed anything on already.
    const auto due = [&](ForwardMarks::Step step) {
        return !call.recovered || call.pendingName.isEmpty() ||
               !ForwardMarks::done(call.dayFolder, call.pendingName, step);
    };
    const bool mail = call.options.chkSendToMail && forwards(call.options.cmbActMail, type) &&
                      due(ForwardMarks::Step::Mail);
    const bool program =
        call.options.chkApp && forwards(call.options.cmbActApp, type) && due(ForwardMarks::Step::Program);
    // The line's own step holds the pending call until the program is marked
    // too, whichever ends first.
    const auto handOff = std::make_shared<PendingMessages::HandOff>(call.dayFolder, call.pendingName,
                                                                    mail ? 2 : 1, call.waitsForDisk);
    if (mail)
        SendMail(call, handOff);
    if (program) {
        // Marked by the program's own process before it becomes the program:
        // a service that ends at any moment neither loses the run nor
        // repeats it. A program that could not be started is marked here.
        const std::optional<ForwardMarks::Prepared> mark =
            call.pendingName.isEmpty() ? std::nullopt
                                       : std::optional(ForwardMarks::Prepared(
                                             call.dayFolder, call.pendingName, ForwardMarks::Step::Program));
        if (!SendToApp(call, mark) && mark)
            mark->make();
        mdlCalls::crashPoint("program-started");
    }
    handOff->done();
}

void frmLine::ForwardRecoveredCalls(const std::vector<PendingMessages::RecoveredCall>& calls) {
    for (const PendingMessages::RecoveredCall& recovered : calls) {
        const CallRecord& rec = recovered.record;
        EndedCall call;
        call.info.CallerName = rec.CallerName.text();
        call.info.CallerNumber = rec.CallerNumber.text();
        call.info.CallDate = rec.CallDate.text();
        call.info.CallTime = rec.CallTime.text();
        call.info.CallType = rec.CallType.text();
        call.info.Length = rec.MsgLength.text();
        if (hasMessageFile(call.info.CallType))
            call.info.MessagePath = recovered.messageFile;
        call.options = OptionsForCaller(call.info.CallerName, call.info.CallerNumber, &call.info.Contact);
        call.dayFolder = recovered.dayFolder;
        call.messageFile = recovered.messageFile;
        call.pendingName = recovered.messageFile;
        call.waitsForDisk = recovered.waitsForDisk;
        call.recovered = true;
        ForwardCall(call);
    }
}

void frmLine::KeepCallPending(const QString& type) {
    const QString name = MessageFileName(call_.CallInfo.CallerName, call_.CallInfo.CallerNumber,
                                         call_.CallInfo.CallDate, call_.CallInfo.CallTime);
    const bool kept =
        PendingMessages::keepCall(call_.sDayFolder, name, MakeCallRecord(type), !Mailbox.RemoteAccess());
    if (!kept)
        mdlLog::WriteSysLog(QStringLiteral("The call cannot be kept pending in ") + call_.sDayFolder, 0,
                            QStringLiteral("KeepCallPending"));
    if (!call_.sPendingCall.isEmpty() && call_.sPendingCall != name)
        PendingMessages::forget(call_.sDayFolder, call_.sPendingCall);
    // Kept again under the same name: what the last keep wrote is still
    // there and is forgotten at the end.
    call_.sPendingCall = kept || call_.sPendingCall == name ? name : QString();
}

void frmLine::KeepUnwrittenCall(const CallRecord& rec, const QString& folderKey, const QString& error,
                                const QString& errSource) {
    const bool listed = !Mailbox.RemoteAccess();
    const QString name = MessageFileName(rec);
    // The pending file now holds the call as it ended, for the next start
    // should the service end before the disk takes it.
    QString keepError;
    CallSlots::Where where = CallSlots::Where::Nowhere;
    const bool kept = PendingMessages::keepCall(call_.sDayFolder, name, rec, listed, &keepError, &where);
    if (!call_.sPendingCall.isEmpty() && call_.sPendingCall != name)
        PendingMessages::forget(call_.sDayFolder, call_.sPendingCall);
    call_.sPendingCall.clear();
    mdlLog::WriteSysLog(
        QStringLiteral("The call of ") + describe(rec) + QStringLiteral(" cannot be entered in ") +
            folderKey + QStringLiteral(" (") + error + QStringLiteral("): ") +
            (where == CallSlots::Where::RuntimeFolder
                 ? QStringLiteral("it is kept in the runtime folder, which a power cut empties, "
                                  "and entered once the disk takes it")
             : kept ? QStringLiteral("it is kept and entered once the disk takes it")
                    : QStringLiteral("it cannot be kept on disk either (") + keepError +
                          QStringLiteral(") and is entered once the disk takes it, unless the "
                                         "service ends first")),
        0, errSource);
    hub_.Unwritten.add({rec, folderKey, listed, call_.sDayFolder, name});
}

void frmLine::Wave1_RecordFailed(const QString& file, int code, const QString& cause) {
    mdlLog::WriteSysLog(QStringLiteral("The recording into ") + file + QStringLiteral(" failed: ") +
                            (cause.isEmpty() ? wave::Wave::ErrorText(code) : cause),
                        code, QStringLiteral("Wave1_Record"));
}

void frmLine::ForgetPendingCall() {
    if (call_.sPendingCall.isEmpty())
        return;
    PendingMessages::forget(call_.sDayFolder, call_.sPendingCall);
    call_.sPendingCall.clear();
}

CallRecord frmLine::MakeCallRecord(const QString& type) const {
    CallRecord rec;
    rec.Emergency = QString::number(call_.nEmergency);
    rec.CallType = type;
    rec.CallerName = call_.CallInfo.CallerName;
    rec.CallerNumber = call_.CallInfo.CallerNumber;
    rec.CallDate = call_.CallInfo.CallDate;
    rec.CallTime = call_.CallInfo.CallTime;
    rec.MsgLength = call_.CallInfo.Length;
    rec.LineIndex = line();
    rec.ReadMark = QStringLiteral("0");
    rec.Response = call_.sResponse;
    return rec;
}

void frmLine::SendMail(const EndedCall& call, const std::shared_ptr<PendingMessages::HandOff>& handOff) {
    const ServiceGlobals& g = globals();
    const QString type = call.info.CallType;
    const QString attachment = type == calltype::kMessage || type == calltype::kRecorded
                                   ? call.dayFolder + call.messageFile
                                   : QString();
    const QString to = mail::cleanHeaderText(call.options.txtMailTo);
    // Caller texts fill the subject: it must stay one header line. A mail is
    // read, not spoken: the number stays as it is.
    const auto texts = [info = call.info, keys = Mailbox.Keys(), subject = txtSubject,
                        body = txtMessage](QString& subjectOut, QString& bodyOut) {
        const auto fill = [&](const QString& text) {
            return calldata::FillCallTemplate(text, info, keys, calldata::NumberForm::Plain);
        };
        subjectOut = mail::cleanHeaderText(fill(subject));
        bodyOut = fill(body);
    };
    // Marked once it is kept: a service killed in between keeps it once more
    // under the same name, which the outbox holds once.
    const auto kept = [handOff] {
        mdlCalls::crashPoint("mail-kept");
        if (!handOff->pendingName().isEmpty())
            ForwardMarks::mark(handOff->dayFolder(), handOff->pendingName(), ForwardMarks::Step::Mail);
        handOff->done();
    };

    if (MAPI) {
        if (!bRun)
            mdlLog::WriteSysLog(QStringLiteral("The desktop program that relays the call details to ") + to +
                                    QStringLiteral(" is not running; the mail may be lost"),
                                0, QStringLiteral("SendMail"));
        if (!udiMail.Connect(kChannelMailRelay)) {
            mdlLog::WriteSysLog(QStringLiteral("The call details to ") + to +
                                    QStringLiteral(" cannot be relayed: ") + udiMail.errorText(),
                                0, QStringLiteral("SendMail"));
            kept();
            return;
        }
        QString subject;
        QString body;
        texts(subject, body);
        // The channel's field cleaning takes the character 20 out of every
        // part, so caller texts cannot shift the fields.
        udiMail.Send(buildMessage(kChannelMailRelay, channel::mailRelay::kSendMail,
                                  {to, subject, body, attachment.isEmpty() ? kNoFile : attachment}));
        kept();
        return;
    }

    Mail1.SendLater(
        {.server = txtSMTP,
         .fromAddress = txtFromMail,
         .fromName = g.gsAppTitle,
         .recipient = to,
         .attachmentPath = attachment,
         .userName = txtSMTPUserName,
         .password = txtSMTPPass,
         .mailer = g.gsAppTitle,
         .id = handOff->pendingName().isEmpty() ? QString() : callMailId(call.dayFolder, call.pendingName),
         .callAtMs = callTimeMs(call.info),
         .texts = texts,
         .kept = kept});
}

void frmLine::Mail1_Progress(qint64 total, qint64 sent) {
    if (total == 0)
        return;
    // Halves go to the even neighbour.
    const double percent = std::nearbyint(double(sent) / double(total) * 100.0);
    send(udiOut, kChannelCallProgress, channel::progress::kMail,
         {line(),
          globals().gsServiceTexts.value(7) + QString::number(qint64(percent)) + QStringLiteral(" %")});
}

void frmLine::Mail1_Done(bool success, const QString& error, const QString& recipient) {
    SendLineStatus();
    const QString to = mail::cleanHeaderText(recipient);
    if (success) {
        mdlLog::WriteSysLog(QStringLiteral("Sent the call details to ") + to + QStringLiteral(" complete"), 0,
                            QString());
        return;
    }
    QString reason = error;
    if (!txtSMTPPass.isEmpty())
        reason.replace(txtSMTPPass, QStringLiteral("****"));
    mdlLog::WriteSysLog(QStringLiteral("Sending the call details to ") + to + QStringLiteral(" failed: ") +
                            reason,
                        1, QStringLiteral("ErrMail1_Done"));
    // The owner hears of it through Mail1_GivenUp.
}

void frmLine::Mail1_Deferred(const QString& error, const QString& recipient, int tries, qint64 waitMs) {
    SendLineStatus();
    // Said once per mail; the mail's end is said again.
    if (tries != 1)
        return;
    QString reason = error;
    if (!txtSMTPPass.isEmpty())
        reason.replace(txtSMTPPass, QStringLiteral("****"));
    // A first failure since the server last took a mail is followed by
    // another try at once; the waits start should that fail too.
    const qint64 seconds = (waitMs + 999) / 1000;
    const QString next =
        waitMs <= 0 ? QStringLiteral(" The mail is kept and tried again at once; should that fail too, it is "
                                     "tried again at growing intervals.")
        : seconds < 120
            ? QStringLiteral(" The mail is kept and tried again in %1 s, then at growing intervals.")
                  .arg(seconds)
            : QStringLiteral(" The mail is kept and tried again in %1 minutes, then at growing "
                             "intervals.")
                  .arg((seconds + 59) / 60);
    mdlLog::WriteSysLog(QStringLiteral("Sending the call details to ") + mail::cleanHeaderText(recipient) +
                            QStringLiteral(" failed: ") + reason + next,
                        1, QStringLiteral("ErrMail1_Done"));
}

bool frmLine::SendToApp(const EndedCall& call, const std::optional<ForwardMarks::Prepared>& mark) {
    // Split first, then fill each word: a caller's name stays one argument
    // whatever blanks or quotes it holds, and the number is the plain number.
    const QStringList args =
        shell::fillArguments(shell::splitCommandLine(call.options.txtAppTo), [&](const QString& word) {
            return calldata::FillCallTemplate(word, call.info, Mailbox.Keys(), calldata::NumberForm::Plain);
        });
    const shell::Result result = mark ? shell::startProgram(args, chkBGAPP, [&mark] { mark->make(); })
                                      : shell::startProgram(args, chkBGAPP);
    if (!result.ok())
        mdlLog::WriteSysLog(QStringLiteral("Error Send To APP ->") + QString::number(result.number()) +
                                QLatin1Char(' ') + result.description,
                            0, QString());
    return result.ok();
}

void frmLine::Comm_Idle() {
    mdlLog::WriteSysLog(QStringLiteral("Comm_Idle(") + QString::number(lOpenDevice) + QLatin1Char(')'), 0,
                        QString());
    bInCall = false;
    TakeCallerHeardByModem();
    mdlLog::WriteSysLog(QStringLiteral("Comm_Idle"), 0,
                        QStringLiteral("Tapi_Idle(") + line() + QLatin1Char(')'));
    FinishCall(channel::progress::kCommIdle, QStringLiteral("ErrComm_Idle"), false);
    SetDefaultCallOption();
    if (bReopenLine)
        ReopenLine();
}

} // namespace zolt::service
