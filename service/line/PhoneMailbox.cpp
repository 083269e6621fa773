#include "service/line/PhoneMailbox.h"

#include "calldata/mdlCalls.h"
#include "common/CallRecord.h"
#include "common/ChannelMessage.h"
#include "common/SettingNames.h"
#include "service/ServiceGlobals.h"
#include "service/mdlGlobal.h"
#include "service/mdlLog.h"

#include <chrono>
#include <utility>

namespace zolt::service {

namespace {

// Wrong access codes a caller may type in one call; the next one ends it.
constexpr long kPassTries = 3;
// Password timer ticks counted after a wrong code before the call ends.
constexpr long kPassTimerTicks = 15;

qint64 steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

PhoneMailbox::PhoneMailbox(LineServices& line) : line_(line) {
    tmrPassRC.setInterval(1000);
    connect(&tmrPassRC, &QTimer::timeout, this, &PhoneMailbox::tmrPassRC_Timer);
    // From the event loop: a text ends while the line is sending its audio,
    // and the dialogue may drop the call.
    connect(&Voice, &speech::SpeechEngine::EndStream, this, &PhoneMailbox::Voice_EndStream,
            Qt::QueuedConnection);
}

void PhoneMailbox::ReadOptions(calldata::StoredOptions& stored,
                               const std::function<void(const calldata::OptionError&)>& failed) {
    namespace s = settings;
    static const calldata::OptionSetting<PhoneMailbox> table[] = {
        {s::TabPhoneAccess::key, s::TabPhoneAccess::txtDigitsToEnter, &PhoneMailbox::txtDigitsToEnter},
        {s::TabPhoneAccess::key, s::TabPhoneAccess::cmbConfirmDigit, &PhoneMailbox::cmbConfirmDigit},
        {s::TabPhoneAccess::key, s::TabPhoneAccess::chkAllowRemoteAccess,
         &PhoneMailbox::chkAllowRemoteAccess},
        {s::TabPhoneAccess::key, s::TabPhoneAccess::chkAllowCallerNameNumAccess,
         &PhoneMailbox::chkAllowCallerNameNumAccess},
        {s::TabPhoneAccess::key, s::TabPhoneAccess::txtAccessCallerNumber,
         &PhoneMailbox::txtAccessCallerNumber},
        {s::PhoneMessages::key, s::PhoneMessages::txtRCTTSWllcome, &PhoneMailbox::RCMSGWellcome},
        {s::PhoneMessages::key, s::PhoneMessages::txtRCTTSBefore, &PhoneMailbox::RCMSGBeforeCall},
        {s::PhoneMessages::key, s::PhoneMessages::txtRCTTSAfter, &PhoneMailbox::RCMSGAfterCall},
    };
    calldata::readOptions(stored, table, *this, failed);
    calldata::readOptions(stored, calldata::mailboxKeySettings(), RCKeys, failed);
    RCKeys.RCMarkUsUnRead.clear();
}

void PhoneMailbox::Reset() {
    // Nothing of the last mailbox call reaches this one: an entry number or
    // counts left from it would end the next mailbox call before its welcome,
    // and each call's opening is journalled afresh.
    call_ = MailboxCall{};
    tmrPassRC.stop();
}

void PhoneMailbox::OpenIfOwnersNumber(const QString& number) {
    // Access by telephone off closes the mailbox to every caller; an empty
    // access number lets nobody in.
    if (chkAllowRemoteAccess && chkAllowCallerNameNumAccess && !txtAccessCallerNumber.isEmpty() &&
        txtAccessCallerNumber == number)
        call_.bRemoteAccess = true;
}

void PhoneMailbox::DigitReceived(const QString& digit) {
    // While the mailbox is closed and the code may be typed, keys stay private.
    if (call_.bRemoteAccess || !chkAllowRemoteAccess) {
        mdlLog::WriteSysLog(QStringLiteral("Tapi_MonitorDigit(%1):").arg(line_.openDevice()) + digit, 0,
                            QString());
        line_.sendToChannel(kChannelCallProgress, channel::progress::kMonitorDigit,
                            {line_.lineNumber(), digit});
    }
    if (call_.bRemoteAccess) {
        MailboxKey(digit);
        line_.sendToChannel(kChannelCallProgress, channel::progress::kMonitorDigit,
                            {line_.lineNumber(), channel::progress::kDoRefresh});
        return;
    }
    PasswordKey(digit);
}

void PhoneMailbox::MailboxKey(const QString& key) {
    const auto is = [&](const QString& setting) { return !setting.isEmpty() && key == setting; };
    // A message playing into the line is stopped; what the key asks for then
    // starts from the playback's end (Wave1_PlayEnded), never over it.
    bool stoppedPlayback = false;
    const auto interrupt = [&] {
        call_.bRCSpeaking = false;
        stoppedPlayback = line_.playing();
        line_.stopSpeaking();
    };
    const auto present = [&] {
        if (stoppedPlayback)
            call_.bRCKeyPending = true;
        else
            SpeakRCMessage();
    };

    if (is(RCKeys.RCCloseRC)) {
        interrupt();
        call_.bRCKeyPending = false;
        line_.dropCall();
    } else if (is(RCKeys.RCDelete)) {
        // A second delete before the next entry is presented finds none and
        // does nothing: one entry gone lowers the count once.
        if (call_.sRCEntry.isEmpty())
            return;
        interrupt();
        DeletePresentedEntry();
        --call_.RCCounts.NumOfCalls;
        if (call_.RCCounts.NumOfCalls == 0) {
            call_.lCurCallRC = 0;
            call_.sRCStep = QStringLiteral("Wellcome");
        } else {
            if (call_.RCCounts.NumOfCalls < call_.lCurCallRC)
                --call_.lCurCallRC;
            call_.sRCStep = QStringLiteral("BeforeCall");
        }
        present();
    } else if (is(RCKeys.RCFirstDigit)) {
        interrupt();
        call_.lCurCallRC = 1;
        call_.sRCStep = QStringLiteral("BeforeCall");
        present();
    } else if (is(RCKeys.RCNextDigit)) {
        // On the last entry the key does nothing and the prompt goes on.
        if (call_.lCurCallRC < call_.RCCounts.NumOfCalls) {
            interrupt();
            ++call_.lCurCallRC;
            call_.sRCStep = QStringLiteral("BeforeCall");
            present();
        }
    } else if (is(RCKeys.RCPrevDigit)) {
        if (call_.lCurCallRC > 1) {
            interrupt();
            --call_.lCurCallRC;
            call_.sRCStep = QStringLiteral("BeforeCall");
            present();
        }
    } else if (is(RCKeys.RCPlay)) {
        interrupt();
        call_.sRCStep = QStringLiteral("BeforeCall");
        present();
    }
}

void PhoneMailbox::PasswordKey(const QString& key) {
    if (key == line_.dropDigit() && line_.recording() && line_.answering() && line_.dropsOnDigit())
        line_.dropCall();
    if (!chkAllowRemoteAccess)
        return;
    if (key != cmbConfirmDigit) {
        call_.sPassDigits += key;
        return;
    }

    const QString caller = line_.callerNumber();
    const qint64 nowMs = steadyMs();
    if (accessGuard_.refusedFor(caller, nowMs) > 0) {
        // Not taken, right or wrong alike, and nothing tells the caller:
        // the call goes on as any caller's.
        call_.sPassDigits.clear();
        return;
    }

    // An empty access code opens nothing.
    if (txtDigitsToEnter.isEmpty() || call_.sPassDigits != txtDigitsToEnter) {
        if (const auto refusal = accessGuard_.wrong(caller, nowMs); refusal.waitMs > 0)
            AccessCodesRefused(refusal);
        tmrPassRC.start();
        call_.nPassTimerTicks = 0;
        ++call_.nPassTries;
        if (call_.nPassTries > kPassTries) {
            call_.bRCSpeaking = false;
            line_.stopSpeaking();
            line_.dropCall();
            return;
        }
        call_.sPassDigits.clear();
        line_.stopAnsweringSequence();
        mdlGlobal::WaitTenths(10);
        SetTTSLineOutput(line_.waveOutDevice());
        SayToLine(QStringLiteral("Error password, please try again."));
        return;
    }

    accessGuard_.right(caller);
    call_.bRemoteAccess = true;
    line_.stopAnsweringSequence();
    tmrPassRC.stop();
    line_.sendToChannel(kChannelCallProgress, channel::progress::kMonitorDigit,
                        {line_.lineNumber(), QStringLiteral("OpenRemotAccess")});
    // A caller ID can be made up and a code overheard: every opening is on record.
    mdlLog::WriteCallsLog(QStringLiteral("Voice mailbox opened by access code     Caller Number : ") +
                          line_.callerNumber());
    call_.bRCOpenJournalled = true;
    WelcomeToMailbox();
}

void PhoneMailbox::AccessCodesRefused(const AccessCodeGuard::Refusal& refusal) {
    const qint64 minutes = (refusal.waitMs + 59'999) / 60'000;
    const QString whose = refusal.scope == AccessCodeGuard::Scope::Everyone
                              ? QStringLiteral("every caller after %1 wrong codes within an hour")
                                    .arg(AccessCodeGuard::kWrongInTotal)
                              : QStringLiteral("caller number %1 after %2 wrong codes within an hour")
                                    .arg(line_.callerNumber())
                                    .arg(AccessCodeGuard::kWrongPerCaller);
    const QString text =
        QStringLiteral("The access code by telephone is refused for %1 minute(s) to ").arg(minutes) + whose +
        QLatin1Char('.');
    mdlLog::WriteSysLog(text, 0, QStringLiteral("PasswordKey"));
    line_.notifyOwner(text);
}

void PhoneMailbox::WelcomeToMailbox() {
    // The owner's mailbox call is kept pending as it will end, off the list
    // and with the mailbox's response, so that a service that ends during it
    // (a kill, UNLOAD, a stop) still has it written at its next start; a
    // message that the opening cut off is kept with it.
    line_.setResponse(globals().gsServiceTexts.value(9));
    line_.keepCallPending(line_.callType());
    mdlGlobal::WaitTenths(10);
    SetTTSLineOutput(line_.waveOutDevice());
    call_.bRCSpeaking = false;
    call_.sRCStep = QStringLiteral("Wellcome");
    SpeakRCMessage();
}

bool PhoneMailbox::ResumeAfterPlayback() {
    if (!call_.bRemoteAccess || (!call_.bRCKeyPending && call_.sPendingAdminPlay.isEmpty()))
        return false;
    const bool keyPending = std::exchange(call_.bRCKeyPending, false);
    const QString admin = std::exchange(call_.sPendingAdminPlay, QString());
    if (!line_.callConnected()) {
        line_.dropCall();
        return true;
    }
    if (keyPending)
        SpeakRCMessage();
    else if (!line_.playing())
        PlayToAdminWave(admin);
    return true;
}

void PhoneMailbox::MessagePlayed() {
    if (call_.sRCStep != QLatin1String("Wellcome") && call_.bRCSpeaking) {
        call_.sRCStep = QStringLiteral("AfterCall");
        SpeakRCMessage();
    }
}

void PhoneMailbox::tmrPassRC_Timer() {
    if (call_.nPassTimerTicks <= kPassTimerTicks) {
        ++call_.nPassTimerTicks;
        return;
    }
    tmrPassRC.stop();
    call_.bRCSpeaking = false;
    line_.stopSpeaking();
    line_.dropCall();
}

// Removes only the presented entry's own line: the desktop or the web pages
// may have changed the list since it was read.
void PhoneMailbox::DeletePresentedEntry() {
    mdlCalls::DeleteLastEntry(int(call_.lCurCallRC), call_.sRCEntry);
    call_.sRCEntry.clear();
}

} // namespace zolt::service
