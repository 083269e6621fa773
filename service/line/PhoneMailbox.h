#pragma once

#include "calldata/CallOptionDefaults.h"
#include "calldata/CallOptions.h"
#include "calldata/CallTemplates.h"
#include "platform/speech/SpeechEngine.h"
#include "service/line/AccessCodeGuard.h"
#include "service/line/LineServices.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

namespace zolt::service {

// The mailbox's part of the call on the line, made anew for every call
// (PhoneMailbox::Reset): nothing of one mailbox call reaches the next.
struct MailboxCall {
    // The mailbox is open in this call.
    bool bRemoteAccess = false;
    // The keys typed since the last confirm key.
    QString sPassDigits;
    long nPassTries = 0;
    long nPassTimerTicks = 0;
    long nAfterCallRepeats = 0;
    bool bRCSpeaking = false;
    // NumOfCalls, NumOfMessages, NumOfNewCalls and NumOfNewMessages.
    calldata::MailboxCounts RCCounts;
    long lCurCallRC = 0;
    QString sRCStep;
    ::zolt::calldata::CallInfo RCCallInfo;
    // The "\Data\Last" line of the entry presented, so a delete removes that
    // entry even when the list changed meanwhile.
    QString sRCEntry;
    // The opening of the mailbox in this call is in the calls journal.
    bool bRCOpenJournalled = false;
    // A key stopped a message: its prompt starts when the playback has ended.
    bool bRCKeyPending = false;
    // A stored message to play once the playback being stopped has ended.
    QString sPendingAdminPlay;
};

// The voice mailbox by telephone: the access code typed on the keypad (or the
// caller's number), then the recent calls spoken into the line in the line
// voice and played on the keys the owner chose. Owned by the line engine; its
// part of the call (MailboxCall) is made anew with the call's (Reset).
class PhoneMailbox : public QObject {
public:
    explicit PhoneMailbox(LineServices& line);

    // Reads the telephone access settings and prompts; failed hears of each
    // value that did not convert.
    void ReadOptions(calldata::StoredOptions& stored,
                     const std::function<void(const calldata::OptionError&)>& failed);
    // Starts the mailbox's part of the call anew; the wrong-code guard stays.
    void Reset();
    // Opens the mailbox when the caller's number is the owner's access number.
    void OpenIfOwnersNumber(const QString& number);
    // The mailbox's first prompt, in the line voice.
    void WelcomeToMailbox();
    // A playback into the line ended while a key or a stored message waited
    // for it: what waited goes on. False when nothing of the mailbox waited.
    bool ResumeAfterPlayback();
    // A stored message has played to its end: the after-prompt follows.
    void MessagePlayed();
    // A key the caller pressed on the line.
    void DigitReceived(const QString& digit);

    // Routes the line voice to a wave-out device (the line's: Tapi.GetID(2)).
    void SetTTSLineOutput(long deviceIndex);
    // Speaks the prompt named by sRCStep for entry lCurCallRC.
    void SpeakRCMessage();
    // Plays a stored message into the line; 0 when it started or nothing was started.
    long PlayToAdminWave(const QString& sFileName);
    void SayToLine(const QString& text);

    // Telephone access as read with the call options.
    bool AccessAllowed() const { return chkAllowRemoteAccess; }
    bool CallerNumberAccess() const { return chkAllowCallerNameNumAccess; }
    const QString& AccessCallerNumber() const { return txtAccessCallerNumber; }
    // The keys the owner chose for the mailbox.
    const calldata::MailboxKeys& Keys() const { return RCKeys; }
    // The mailbox is open in this call.
    bool RemoteAccess() const { return call_.bRemoteAccess; }
    // The mailbox's part of the call on the line.
    const MailboxCall& Call() const { return call_; }
    MailboxCall& Call() { return call_; }

    // The line voice's voice and rate.
    void SetVoice(long n);
    void SetRate(int n);
    // Silences the line voice.
    void SilenceVoice();

private:
    // Telephone access, read with the call options.
    QString txtDigitsToEnter;
    QString cmbConfirmDigit;
    bool chkAllowRemoteAccess = false;
    bool chkAllowCallerNameNumAccess = false;
    QString txtAccessCallerNumber;
    QString RCMSGWellcome;
    QString RCMSGBeforeCall;
    QString RCMSGAfterCall;
    calldata::MailboxKeys RCKeys;

    // The line's speech voice.
    speech::SpeechEngine Voice;

public:
    // Ends a call after a wrong access code; stopped by Reset.
    QTimer tmrPassRC;

private:
    void tmrPassRC_Timer();
    void Voice_EndStream(long StreamNumber, speech::EndReason reason);
    void MailboxKey(const QString& key);
    void PasswordKey(const QString& key);
    // A wrong code started a refusal of codes: journalled, and the owner told.
    void AccessCodesRefused(const AccessCodeGuard::Refusal& refusal);
    void DeletePresentedEntry();

    LineServices& line_;
    MailboxCall call_;
    // The line voice's latest text; the end of an older one moves nothing.
    // The voice's, not the call's: a text of the last call may still end.
    long nRCStream = 0;
    // Wrong access codes across calls; outlives every call, not the service.
    AccessCodeGuard accessGuard_{AccessCodeGuard::baseWaitFromEnvironment()};
};

} // namespace zolt::service
