#include "service/line/frmLine.h"

#include "common/CallTypes.h"
#include "common/ChannelMessage.h"
#include "service/ServiceGlobals.h"
#include "service/mdlLog.h"

namespace zolt::service {

void frmLine::udiIn_MessageArrived(const QString& text) {
    ServiceGlobals& g = globals();
    const QStringList parts = splitMessage(kChannelLineCommand, text);
    const QString& keyword = parts.value(0);
    const auto is = [&](const QString& word) { return keyword == word; };
    const auto stopRecordTimers = [&] {
        StopRecordCallWait();
        tmrRecFreqCounter.stop();
    };

    if (is(channel::command::kOn)) {
        tmrAutoMode.stop();
        g.gbAutoMode = false;
        OpenLine();
    } else if (is(channel::command::kOff)) {
        tmrAutoMode.stop();
        g.gbAutoMode = false;
        // Switched off mid-call, the call is entered as if the caller hung up.
        if (bInCall) {
            if (!g.gbTapiCallerID && !Tapi1.IsCallConnected()) {
                TakeCallerHeardByModem();
                Modem.LetGoOfRingingCall();
            }
            EndCallWithLine();
        }
        CloseLine();
    } else if (is(channel::command::kAuto)) {
        if (!hasFields(parts, 2))
            return;
        g.gsTimeOn = parts[1];
        g.gsTimeOff = parts[2];
        g.gbAutoMode = true;
        tmrAutoMode.start();
        SendLineStatus();
    } else if (is(channel::command::kRecCall)) {
        if (!hasFields(parts, 1))
            return;
        if (const auto request = truthField(parts[1]))
            call_.bRecCallRequest = *request;
    } else if (is(channel::command::kAnswerMachine)) {
        if (!Modem.PortOpen())
            AnswerCall();
    } else if (is(channel::command::kDropTheCall)) {
        if (Modem.PortOpen())
            return;
        stopRecordTimers();
        call_.bDropRequest = true;
        Tapi1.LineAnswer();
    } else if (is(channel::command::kDoNothing)) {
        stopRecordTimers();
        call_.bIgnoreCall = true;
    } else if (is(channel::command::kStopProc)) {
        DropCall();
    } else if (is(channel::command::kCallOut)) {
        if (hasFields(parts, 1))
            CallOut(parts[1], false);
    } else if (is(channel::command::kCallOutRec)) {
        if (hasFields(parts, 1))
            CallOut(parts[1], true);
    } else if (is(channel::command::kDropCall)) {
        DropCall();
    } else if (is(channel::command::kHello)) {
        SendLineStatus();
    } else if (is(channel::command::kGetTtsProp)) {
        GetTTSProp();
    } else if (is(channel::command::kReopenLine)) {
        ReopenLine();
    }
}

void frmLine::CallOut(const QString& number, bool record) {
    if (!globals().gbTapiCallerID)
        Modem.GetTapiFromComm(false);
    // A call already on the line is given back as it was when the dial fails.
    const bool wasInCall = bInCall;
    const LiveCall before = call_;
    // A request made while the line was free (a drop asked for when nothing
    // rang) is not this call's; the options stay as the last call left them.
    if (!wasInCall)
        ResetCallRequests();
    SetCallInfo();
    call_.CallInfo.CallType = record ? calltype::kOutgoingRecorded : calltype::kOutgoing;
    call_.sResponse = globals().gsServiceTexts.value(13);
    call_.CallInfo.CallerNumber = number;
    // An outgoing call is a call in progress: the schedule leaves the line alone.
    bInCall = true;
    const long code = Tapi1.Dial(number);
    if (code == 0) {
        if (record)
            call_.bCallOutRec = true;
        return;
    }
    mdlLog::WriteSysLog(telephony::Tapi::ErrorText(code), code,
                        QStringLiteral("Tapi.Dial(") + line() + QLatin1Char(')'));
    if (wasInCall) {
        call_ = before;
        return;
    }
    // No line event ends a call that never started: it ends here as a
    // refused one does, the modem back on its port and the next call clean.
    EndCallAsIdle();
}

} // namespace zolt::service
