#include "service/frmLine.h"

#include "calldata/mdlCalls.h"
#include "common/CallRecord.h"
#include "common/ChannelMessage.h"
#include "service/ServiceGlobals.h"
#include "service/mdlLog.h"

#include <chrono>

namespace zolt::service {

namespace {

// Wrong access codes a caller may type in one call; the next one ends it.
constexpr long kPassTries = 3;
// Password timer ticks counted after a wrong code before the call ends.
constexpr long kPassTimerTicks = 15;

const QString kMonitorDigit = QStringLiteral("Tapi_MonitorDigit");

qint64 steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

frmLine::MailboxLinks::MailboxLinks(frmLine& line) {
    connect(&line.Tapi1, &telephony::Tapi::DigitReceived, &line, &frmLine::Tapi1_DigitReceived);
    connect(&line.tmrPassRC, &QTimer::timeout, &line, &frmLine::tmrPassRC_Timer);
    // From the event loop: a text ends while the line is sending its audio,
    // and the dialogue may drop the call.
    connect(&line.Voice, &speech::SpeechEngine::EndStream, &line, &frmLine::Voice_EndStream,
            Qt::QueuedConnection);
}

void frmLine::Tapi1_DigitReceived(const QString& digit) {
    // While the mailbox is closed and the code may be typed, keys stay private.
    if (bRemoteAccess || !chkAllowRemoteAccess) {
        mdlLog::WriteSysLog(QStringLiteral("Tapi_MonitorDigit(%1):").arg(lOpenDevice) + digit, 0, QString());
        send(udiOut, kChannelCallProgress, kMonitorDigit, {line(), digit});
    }
    if (bRemoteAccess) {
        MailboxKey(digit);
        send(udiOut, kChannelCallProgress, kMonitorDigit, {line(), QStringLiteral("DoRefresh")});
        return;
    }
    PasswordKey(digit);
}

void frmLine::MailboxKey(const QString& key) {
    const auto is = [&](const QString& setting) { return !setting.isEmpty() && key == setting; };
    // A message playing into the line is stopped; what the key asks for then
    // starts from the playback's end (Wave1_PlayEnded), never over it.
    bool stoppedPlayback = false;
    const auto interrupt = [&] {
        bRCSpeaking = false;
        stoppedPlayback = Wave1.IsPlaying();
        StopSpeaking();
    };
    const auto present = [&] {
        if (stoppedPlayback)
            bRCKeyPending = true;
        else
            SpeakRCMessage();
    };

    if (is(RCKeys.RCCloseRC)) {
        interrupt();
        bRCKeyPending = false;
        DropCall();
    } else if (is(RCKeys.RCDelete)) {
        // A second delete before the next entry is presented finds none and
        // does nothing: one entry gone lowers the count once.
        if (sRCEntry.isEmpty())
            return;
        interrupt();
        DeletePresentedEntry();
        --RCCounts.NumOfCalls;
        if (RCCounts.NumOfCalls == 0) {
            lCurCallRC = 0;
            sRCStep = QStringLiteral("Wellcome");
        } else {
            if (RCCounts.NumOfCalls < lCurCallRC)
                --lCurCallRC;
            sRCStep = QStringLiteral("BeforeCall");
        }
        present();
    } else if (is(RCKeys.RCFirstDigit)) {
        interrupt();
        lCurCallRC = 1;
        sRCStep = QStringLiteral("BeforeCall");
        present();
    } else if (is(RCKeys.RCNextDigit)) {
        // On the last entry the key does nothing and the prompt goes on.
        if (lCurCallRC < RCCounts.NumOfCalls) {
            interrupt();
            ++lCurCallRC;
            sRCStep = QStringLiteral("BeforeCall");
            present();
        }
    } else if (is(RCKeys.RCPrevDigit)) {
        if (lCurCallRC > 1) {
            interrupt();
            --lCurCallRC;
            sRCStep = QStringLiteral("BeforeCall");
            present();
        }
    } else if (is(RCKeys.RCPlay)) {
        interrupt();
        sRCStep = QStringLiteral("BeforeCall");
        present();
    }
}

void frmLine::PasswordKey(const QString& key) {
    if (key == txtDropIfDigit && Wave1.IsRecording() && bAnswerMode && chkDropIfDigit)
        DropCall();
    if (!chkAllowRemoteAccess)
        return;
    if (key != cmbConfirmDigit) {
        sPassDigits += key;
        return;
    }

    const QString caller = CallInfo.CallerNumber;
    const qint64 nowMs = steadyMs();
    if (accessGuard_.refusedFor(caller, nowMs) > 0) {
        // Not taken, right or wrong alike, and nothing tells the caller:
        // the call goes on as any caller's.
        sPassDigits.clear();
        return;
    }

    // An empty access code opens nothing.
    if (txtDigitsToEnter.isEmpty() || sPassDigits != txtDigitsToEnter) {
        if (const auto refusal = accessGuard_.wrong(caller, nowMs); refusal.waitMs > 0)
            AccessCodesRefused(refusal);
        tmrPassRC.start();
        nPassTimerTicks = 0;
        ++nPassTries;
        if (nPassTries > kPassTries) {
            bRCSpeaking = false;
            StopSpeaking();
            DropCall();
            return;
        }
        sPassDigits.clear();
        StopAnsweringSequence();
        mdlGlobal::WaitTenths(10);
        SetTTSLineOutput(Tapi1.GetID(telephony::LineIdClass::WaveOut));
        SayToLine(QStringLiteral("Error password, please try again."));
        return;
    }

    accessGuard_.right(caller);
    bRemoteAccess = true;
    StopAnsweringSequence();
    tmrPassRC.stop();
    send(udiOut, kChannelCallProgress, kMonitorDigit, {line(), QStringLiteral("OpenRemotAccess")});
    // A caller ID can be made up and a code overheard: every opening is on record.
    mdlLog::WriteCallsLog(QStringLiteral("Voice mailbox opened by access code     Caller Number : ") +
                          CallInfo.CallerNumber);
    bRCOpenJournalled = true;
    WelcomeToMailbox();
}

void frmLine::AccessCodesRefused(const AccessCodeGuard::Refusal& refusal) {
    const qint64 minutes = (refusal.waitMs + 59'999) / 60'000;
    const QString whose = refusal.scope == AccessCodeGuard::Scope::Everyone
                              ? QStringLiteral("every caller after %1 wrong codes within an hour")
                                    .arg(AccessCodeGuard::kWrongInTotal)
                              : QStringLiteral("caller number %1 after %2 wrong codes within an hour")
                                    .arg(CallInfo.CallerNumber)
                                    .arg(AccessCodeGuard::kWrongPerCaller);
    const QString text =
        QStringLiteral("The access code by telephone is refused for %1 minute(s) to ").arg(minutes) + whose +
        QLatin1Char('.');
    mdlLog::WriteSysLog(text, 0, QStringLiteral("PasswordKey"));
    NotifyOwner(text);
}

void frmLine::WelcomeToMailbox() {
    // The owner's mailbox call is written at its end and never listed, so it
    // is not kept pending; a message that the opening cut off is.
    if (!bPendingMessage)
        ForgetPendingCall();
    mdlGlobal::WaitTenths(10);
    sResponse = globals().gsServiceTexts.value(9);
    SetTTSLineOutput(Tapi1.GetID(telephony::LineIdClass::WaveOut));
    bRCSpeaking = false;
    sRCStep = QStringLiteral("Wellcome");
    SpeakRCMessage();
}

// The greeting or the message being recorded ends here; the call keeps the
// type its recording gave it.
void frmLine::StopAnsweringSequence() {
    sLineStep.clear();
    if (Wave1.IsPlaying())
        Wave1.StopPlay();
    if (Wave1.IsRecording())
        Wave1.StopRecord();
    if (bRecording)
        nRecordedSeconds = Wave1.LastRecordSeconds();
    bRecording = false;
    tmrSilence.stop();
    tmrRecLong.stop();
    StopRecordCallWait();
    tmrRecFreqCounter.stop();
}

void frmLine::tmrPassRC_Timer() {
    if (nPassTimerTicks <= kPassTimerTicks) {
        ++nPassTimerTicks;
        return;
    }
    tmrPassRC.stop();
    bRCSpeaking = false;
    StopSpeaking();
    DropCall();
}

// Removes only the presented entry's own line: the desktop or the web pages
// may have changed the list since it was read.
void frmLine::DeletePresentedEntry() {
    mdlCalls::DeleteLastEntry(int(lCurCallRC), sRCEntry);
    sRCEntry.clear();
}

} // namespace zolt::service
