/*
 * Handles a caller ID report for this line, from TAPI or from the modem. Both paths go through
 * CallerIdProcedure, which looks up the contact, applies its options to the live call in call_,
 * tells the desktop, plays the incoming sound and writes the logs. TakeCallerHeardByModem deals
 * with a caller the modem heard but never passed on: it records the caller and takes only the
 * contact's name.
 */
#include "service/line/frmLine.h"

#include "calldata/mdlContacts.h"
#include "common/ChannelMessage.h"
#include "common/ContactRecord.h"
#include "service/ServiceGlobals.h"
#include "service/frmMain.h"
#include "service/mdlLog.h"

#include <optional>

namespace zolt::service {

namespace {

// Error code logged when a contact field does not convert to a whole number.
constexpr long kTypeMismatch = 13;

// A text field the contact card left unset is zero bytes: nothing to send.
QString contactText(const QString& field) {
    QString text = field;
    // Removing NUL characters and trimming turns a field left at zero bytes into an empty string.
    text.remove(QChar(0));
    return text.trimmed();
}

} // namespace

void frmLine::Tapi1_CallerID(const QString& name, const QString& number) {
    // When the modem path reports callers, TAPI's own caller ID is dropped.
    if (!globals().gbTapiCallerID)
        return;
    CallerIdProcedure(name, number, false);
}

void frmLine::Comm_CallerID(const QString& CallerName, const QString& CallerNumber) {
    CallerIdProcedure(CallerName, CallerNumber, true);
}

void frmLine::TakeCallerHeardByModem() {
    const auto heard = Modem.CallerNotPassed();
    if (!heard)
        return;
    call_.CallInfo.CallerName = heard->name;
    call_.CallInfo.CallerNumber = heard->number;
    // Only the name: the contact's rules were for answering, and the call is over.
    calldata::CallOptions options = call_.CallOptions;
    ContactRecord rec;
    // FindContact returns "-1" when no contact matches.
    if (mdlContacts::FindContact(heard->name, heard->number, options, rec, hub_.Reg) !=
        QStringLiteral("-1")) {
        call_.sResponse = contactText(rec.ContactName.text());
        call_.CallInfo.Contact = call_.sResponse;
    }
}

void frmLine::CallerIdProcedure(const QString& name, const QString& number, bool fromModem) {
    const QString errSource =
        fromModem ? QStringLiteral("ErrComm_CallerID") : QStringLiteral("ErrTapi1_CallerID");
    // A contact field that does not convert skips its step only.
    const auto convert = [&](const auto& field, auto apply) {
        // An empty optional means the field did not convert: the error is logged under errSource
        // and only this step is skipped.
        if (const auto n = wholeNumberField(field.text()))
            apply(*n);
        else
            mdlLog::WriteSysLog(QStringLiteral("Type mismatch"), kTypeMismatch, errSource);
    };

    // The call counts as in progress before the lookup, so the schedule leaves the line alone from
    // this point.
    bInCall = true;
    call_.CallInfo.CallerName = name;
    call_.CallInfo.CallerNumber = number;

    ContactRecord rec;
    rec.CallerName = name;
    rec.CallerNumber = number;
    rec.ContactName = QString();
    rec.PicFileName = QString();
    const bool matched =
        mdlContacts::FindContact(name, number, call_.CallOptions, rec, hub_.Reg) != QStringLiteral("-1");

    QString contact;
    QString picture;
    if (matched) {
        contact = contactText(rec.ContactName.text());
        picture = contactText(rec.PicFileName.text());
        call_.sResponse = contact;
        call_.CallInfo.Contact = contact;
        convert(rec.Emergency, [&](long n) { call_.nEmergency = int(n); });

        const auto stopRecordTimers = [&] {
            StopRecordCallWait();
            tmrRecFreqCounter.stop();
        };
        // The order matters: the recording and answering modes come first, then the drop and
        // ignore flags override them. For example, bRecordCalls with bContactIgnore ends with
        // bRecCallMode false and bIgnoreCall true.
        call_.bRecCallMode = call_.CallOptions.bRecordCalls;
        if (!call_.bRecCallMode) {
            call_.bRecCallRequest = false;
            stopRecordTimers();
        }
        call_.bAnswerMode = call_.CallOptions.chkRunAnsIfNotAnswered;
        // With neither answering nor recording wanted, the call is ignored.
        if (!call_.bAnswerMode && !call_.bRecCallMode)
            call_.bIgnoreCall = true;
        if (call_.CallOptions.bContactDrop) {
            stopRecordTimers();
            call_.bRecCallMode = call_.bRecCallRequest = call_.bAnswerMode = false;
            call_.bDropRequest = true;
        }
        if (call_.CallOptions.bContactIgnore) {
            stopRecordTimers();
            call_.bRecCallMode = call_.bRecCallRequest = call_.bAnswerMode = false;
            call_.bIgnoreCall = true;
        }

        const QString actions = rec.ActionsMode.text();
        // Nothing turns both notices off and Specific copies each one from the contact. Any other
        // mode leaves the options as they were.
        if (actions == ContactActionMode::Nothing) {
            call_.CallOptions.chkApp = false;
            call_.CallOptions.chkSendToMail = false;
        } else if (actions == ContactActionMode::Specific) {
            // Any nonzero value switches the notice on, for example 2 becomes true.
            convert(rec.NoticeApp, [&](long n) { call_.CallOptions.chkApp = n != 0; });
            convert(rec.AppAction, [&](long n) { call_.CallOptions.cmbActApp = int(n); });
            call_.CallOptions.txtAppTo = rec.AppPath.text();
            convert(rec.SendToMail, [&](long n) { call_.CallOptions.chkSendToMail = n != 0; });
            convert(rec.MailAction, [&](long n) { call_.CallOptions.cmbActMail = int(n); });
            call_.CallOptions.txtMailTo = rec.MailTo.text();
        }
    }

    Mailbox.OpenIfOwnersNumber(number);
    // The desktop hears of every caller.

    send(udiCallerID, kChannelCallerId, fromModem ? channel::callerId::kCommCid : channel::callerId::kTapiCid,
         {line(), name, number, contact, picture, boolText(call_.CallOptions.chkICViewCD),
          QString::number(call_.CallOptions.cmbCallDisplayStyleIncomming),
          boolText(call_.CallOptions.chkViewLineControl_IC)});

    // The incoming sound plays only when chkWhenCallerID is set.
    if (chkWhenCallerID)
        PlayIncomingSound();

    mdlLog::WriteSysLog((fromModem ? QStringLiteral("Comm_CallerID:") : QStringLiteral("Tapi_CallerID:")) +
                            QStringLiteral("(Index:") + line() + QStringLiteral("):") + name +
                            QLatin1Char(':') + number + QStringLiteral(",Contact(") + contact +
                            QLatin1Char(')'),
                        0, QString());
    mdlLog::WriteCallsLog(QStringLiteral("Caller Name : ") + name + QStringLiteral("     Caller Number : ") +
                          number);

    if (fromModem)
        Modem.GetTapiFromComm(false);
}

} // namespace zolt::service
