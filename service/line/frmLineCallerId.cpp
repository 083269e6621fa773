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

constexpr long kTypeMismatch = 13;

// A text field the contact card left unset is zero bytes: nothing to send.
QString contactText(const QString& field) {
    QString text = field;
    text.remove(QChar(0));
    return text.trimmed();
}

} // namespace

void frmLine::Tapi1_CallerID(const QString& name, const QString& number) {
    if (!globals().gbTapiCallerID)
        return;
    CallerIdProcedure(name, number, false);
}

void frmLine::Comm_CallerID(const QString& CallerName, const QString& CallerNumber) {
    CallerIdProcedure(CallerName, CallerNumber, true);
}

void frmLine::CallerIdProcedure(const QString& name, const QString& number, bool fromModem) {
    const QString errSource =
        fromModem ? QStringLiteral("ErrComm_CallerID") : QStringLiteral("ErrTapi1_CallerID");
    // A contact field that does not convert skips its step only.
    const auto convert = [&](const auto& field, auto apply) {
        if (const auto n = wholeNumberField(field.text()))
            apply(*n);
        else
            mdlLog::WriteSysLog(QStringLiteral("Type mismatch"), kTypeMismatch, errSource);
    };

    bInCall = true;
    CallInfo.CallerName = name;
    CallInfo.CallerNumber = number;

    ContactRecord rec;
    rec.CallerName = name;
    rec.CallerNumber = number;
    rec.ContactName = QString();
    rec.PicFileName = QString();
    const bool matched =
        mdlContacts::FindContact(name, number, CallOptions, rec, hub_.Reg) != QStringLiteral("-1");

    QString contact;
    QString picture;
    if (matched) {
        contact = contactText(rec.ContactName.text());
        picture = contactText(rec.PicFileName.text());
        sResponse = contact;
        CallInfo.Contact = contact;
        convert(rec.Emergency, [&](long n) { nEmergency = int(n); });

        const auto stopRecordTimers = [&] {
            StopRecordCallWait();
            tmrRecFreqCounter.stop();
        };
        bRecCallMode = CallOptions.bRecordCalls;
        if (!bRecCallMode) {
            bRecCallRequest = false;
            stopRecordTimers();
        }
        bAnswerMode = CallOptions.chkRunAnsIfNotAnswered;
        if (!bAnswerMode && !bRecCallMode)
            bIgnoreCall = true;
        if (CallOptions.bContactDrop) {
            stopRecordTimers();
            bRecCallMode = bRecCallRequest = bAnswerMode = false;
            bDropRequest = true;
        }
        if (CallOptions.bContactIgnore) {
            stopRecordTimers();
            bRecCallMode = bRecCallRequest = bAnswerMode = false;
            bIgnoreCall = true;
        }

        const QString actions = rec.ActionsMode.text();
        if (actions == ContactActionMode::Nothing) {
            CallOptions.chkApp = false;
            CallOptions.chkSendToMail = false;
        } else if (actions == ContactActionMode::Specific) {
            convert(rec.NoticeApp, [&](long n) { CallOptions.chkApp = n != 0; });
            convert(rec.AppAction, [&](long n) { CallOptions.cmbActApp = int(n); });
            CallOptions.txtAppTo = rec.AppPath.text();
            convert(rec.SendToMail, [&](long n) { CallOptions.chkSendToMail = n != 0; });
            convert(rec.MailAction, [&](long n) { CallOptions.cmbActMail = int(n); });
            CallOptions.txtMailTo = rec.MailTo.text();
        }
    }

    Mailbox.OpenIfOwnersNumber(number);
    // The desktop hears of every caller.

    send(udiCallerID, kChannelCallerId, fromModem ? channel::callerId::kCommCid : channel::callerId::kTapiCid,
         {line(), name, number, contact, picture, boolText(CallOptions.chkICViewCD),
          QString::number(CallOptions.cmbCallDisplayStyleIncomming),
          boolText(CallOptions.chkViewLineControl_IC)});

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
