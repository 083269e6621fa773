#pragma once

#include "calldata/CallOptions.h"
#include "calldata/CallTemplates.h"
#include "common/CallRecord.h"
#include "platform/channel/uDi.h"
#include "platform/mail/Mail.h"
#include "platform/settings/RegistryRoutines.h"
#include "platform/speech/SpeechEngine.h"
#include "platform/telephony/Tapi.h"
#include "platform/wave/Wave.h"
#include "service/ForwardMarks.h"
#include "service/PendingMessages.h"
#include "service/line/LineServices.h"
#include "service/line/LiveCall.h"
#include "service/line/ModemCallerId.h"
#include "service/line/PhoneMailbox.h"
#include "service/mdlGlobal.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <optional>

namespace zolt::service {

class frmMain;

// The service's line engine: the telephone line, its daily schedule, the
// options and state of the call on it, and the desktop's channels 207 to 211.
// Its members are split over files in service/line/ by call stage:
// frmLineControl.cpp (load, open, close), frmLineSchedule.cpp,
// frmLineCallOptions.cpp, frmLineIncoming.cpp, frmLineCallerId.cpp,
// frmLineGreeting.cpp (greeting and recording), frmLineCommands.cpp and
// frmLineCallEnd.cpp. The call on the line is one object, LiveCall
// (LiveCall.h), made anew by every reset (SetDefaultCallOption: when a call
// rings and when one ends) and copied before a dial, so that a refused dial
// gives the call on the line back. The engine itself keeps the line, its
// settings, controls and timers, and what outlives calls (greeting faults,
// mails under way). Two stages are classes of their own, owned by it, each
// with its part of the call in an object of its own made anew with the call:
// the mailbox by telephone, PhoneMailbox (PhoneMailbox.cpp,
// PhoneMailboxSpeech.cpp, guarded by AccessCodeGuard), and caller ID from a
// modem, ModemCallerId (ModemCallerId.cpp); they reach it only through
// LineServices (frmLineServices.cpp).
class frmLine : public QObject, private LineServices {
    Q_OBJECT
public:
    explicit frmLine(frmMain& hub, QObject* parent = nullptr);
    ~frmLine() override;

    void Form_Load();
    void Form_Unload();

    // The room a caller's message takes with these options: recorded at
    // their format for at most txtRecLong minutes, or for a few minutes
    // where no length is set; none when no message is taken.
    static qint64 MessageRoomFor(const calldata::CallOptions& options, double recLongMinutes);

    // Line control.
    void OpenLine();
    void OpenTheLine(long& lineIndex);
    void CloseTheLine();
    void CloseLine();
    void SetLine(long LineNum);
    // The line's settings changed: the devices are listed again, and an open
    // line is closed and opened again with them, once no call is in progress.
    void ReopenLine();
    // The line as the schedule sees it: the telephony line, or the modem's
    // serial port while the modem path holds the line.
    bool IsLineOpenNow() const;
    // serviceEnds: the report of the unload, which the desktop shows
    // without taking it for the owner's choice; so is a line closed while
    // the owner wants it open.
    void SendLineStatus(bool serviceEnds = false);

    // Call options and the live call.
    // Makes the call anew (LiveCall) and reads its options and the line's
    // settings again.
    void SetDefaultCallOption();
    // Forgets what the owner asked of a call (record it, answer and drop it,
    // leave it ringing): a request belongs to the call it was made for.
    void ResetCallRequests();
    // Starts the call's record: an unknown caller, the date and time, and
    // the day folder.
    void SetCallInfo();
    void GetOptions();
    void GetTTSProp();
    void SetLineTTSVoice(long n);
    void SetLineTTSRate(int n);

    // Incoming call and answering.
    void AnswerCall();
    void PlayIncomingSound();
    void PlayDisconnectSound();

    // Caller ID from the modem path.
    void Comm_CallerID(const QString& CallerName, const QString& CallerNumber);

    // Ending a call.
    void DropCall();
    void StopRecMessage();

    // Hand-over points to the later stages.
    void StartAnsweringSequence();
    void EndOfCall();

    // Controls.
    telephony::Tapi Tapi1;
    wave::Wave Wave1;
    wave::Wave WavePlayer;
    uDi udiOut;
    uDi udiIn;
    uDi udiCallerID;
    uDi udiIdle;
    uDi udiMail;
    QTimer tmrAutoMode;
    QTimer tmrRecLong;
    QTimer tmrSilence;
    QTimer tmrRecFreqCounter;
    QTimer tmrRecRingCounter;
    // Opens a lost line again.
    QTimer tmrReopen;
    // While calls are left ringing: answers them again once the disk has room.
    QTimer tmrRoomCheck;

    RegistryRoutines Reg;

    // Line.
    long lOpenDevice = 0;
    // Why calls are left ringing (the disk could keep no more of them, or
    // the day folder cannot be made); empty while they are answered.
    QString sRingingCause;
    // The line went away by itself and is to be opened again.
    bool bLineLost = false;
    // The owner (or the schedule) asked for the line open and has not closed
    // it since: a closed line then is lost or could not be opened.
    bool bWantOpen = false;
    // Reopened once the call in progress ends.
    bool bReopenLine = false;
    // The line was held by another program when it was to be opened: the
    // reopen timer takes it once that program lets go.
    bool bLineHeld = false;
    bool bOpenBeep = false;
    // A call is on the line: the schedule and a reopening wait for its end.
    // The line's, not the call's: it is set before the call is made anew.
    bool bInCall = false;

    // The call on the line, made anew by every reset.
    LiveCall& Call() { return call_; }
    const LiveCall& Call() const { return call_; }

    // The line's settings, read again at every reset.
    bool bRun = false;
    bool chkDoEventsWhenGUI = false;
    long txtlNumOfItemsInLast = 0;
    double txtRecLong = 0;
    bool chkDropIfSilnce = false;
    long txtSilenceSec = 0;
    int cSliderSilence = 0;
    bool chkDropIfSilnceRec = false;
    long txtSilenceSecRec = 0;
    int cSliderSilenceRec = 0;
    bool chkCutTheSilense = false;
    bool chkRecCutTheSilense = false;
    bool chkDropIfDigit = false;
    QString txtDropIfDigit;
    bool chkWhenCallerID = false;
    QString txtFromMail;
    QString txtSubject;
    QString txtMessage;
    QString txtSMTP;
    QString txtSMTPUserName;
    QString txtSMTPPass;
    bool MAPI = false;
    bool chkBGAPP = false;
    bool chkListMessagesOnly = false;
    double dRecCallLimit = 0;

private:
    LiveCall call_;

    void Tapi1_IncomingCall();
    void Tapi1_Ring(long count);
    void Tapi1_CallerID(const QString& name, const QString& number);
    void Tapi1_Connected();
    void Tapi1_Disconnected();
    void Tapi1_Idle();
    // The end of a call as the idle line ends it: record, notices, the modem
    // given back, the options read again.
    void EndCallAsIdle();
    // Ends the call in progress as a hang-up does, for a line that goes.
    void EndCallWithLine();
    void Tapi1_Dialing();
    void Tapi1_LineLost(const QString& reason);
    // Journals the line's new standing with its provider and tells the desktop.
    void Tapi1_RegistrationChanged(const QString& text, bool trouble);
    void tmrReopen_Timer();
    // Opening or closing the line on purpose ends a reopening.
    void StopReopening();
    void WavePlayer_PlayEnded();
    void tmrAutoMode_Timer();
    void tmrRecRingCounter_Timer();
    void udiIn_MessageArrived(const QString& text);

    void CallerIdProcedure(const QString& name, const QString& number, bool fromModem);
    // A modem call that ends before its caller-ID step is entered with the
    // caller the modem heard after its first ring.
    void TakeCallerHeardByModem();
    void CallOut(const QString& number, bool record);
    void PlayComputerSound(bool incoming);
    void SpeakCallText(const QString& text);
    void StopRecordCallWait();
    // Whether the answering machine may answer: only while the disk can keep
    // one more call and a message of ordinary length (at most the call's
    // limit), in a day folder it has or can make. The owner and the journal
    // hear once, with the cause, when calls are left ringing, and once when
    // they are answered again; the line's status says so meanwhile, and the
    // disk is looked at every few seconds.
    bool CanKeepAnotherCall();
    // Why a call would be left ringing now; empty when it can be answered.
    QString WhyCallsRing();
    bool RingsForAFullDisk() const;
    void tmrRoomCheck_Timer();
    // Makes the file of the message of the call on the line before it is
    // answered, under the names it will have (SpaceReserve::holdMessageFile):
    // 0, or the errno of why it cannot be.
    int HoldMessageFile();
    // The recording takes the file held for it.
    void TakeHeldMessageFile();
    // The day folder's path and the message's working and final paths in it.
    QByteArray MessagePathIn(const QString& messageFile, bool working) const;
    QString soundFile(const QString& name) const;

    QString line() const { return QString::number(Tapi1.LineIndex()); }
    // Attaches the control to its channel again and sends; a failed attach
    // drops the message.
    void send(uDi& control, long channel, const QString& keyword, const QStringList& fields = {});
    // Tells the owner text on the desktop; false when no desktop heard it.
    // greeting names the greeting file the notice is about, if any.
    bool NotifyOwner(const QString& text, const QString& greeting = QString(),
                     const QString& heard = QString());

    frmMain& hub_;

    // --- greeting and recording, end of call ---
public:
    // Plays a wave file into the line; 0 when it started (or waits for a
    // playback being stopped), else the wave control's code.
    int PlayToLine(const QString& sFile);
    void RecordCall();
    void StartRecMessage();
    // Stops what plays into the line and silences the line voice.
    void StopSpeaking();
    // An ended call as its mail and program see it.
    struct EndedCall {
        calldata::CallInfo info; // its final type and length
        calldata::CallOptions options;
        QString dayFolder; // native, ends in "/"
        QString messageFile;
        // The message file name its pending file is kept under until its
        // mail and program have gone; empty when none is kept.
        QString pendingName;
        // Its record waits for the disk: its pending file stays for that.
        bool waitsForDisk = false;
        // Finished by a start: what its end marked as done is not done again.
        bool recovered = false;
    };
    // The mail and the program of the ended call, each when its options ask
    // for it and it has not gone yet; what went is marked beside the pending
    // call, so that a start that finishes the call does not do it twice. The
    // pending call goes once both are marked: the mail is built and kept by
    // the mail's worker, so the line never waits for it.
    void ForwardCall(const EndedCall& call);
    void SendMail(const EndedCall& call, const std::shared_ptr<PendingMessages::HandOff>& handOff);
    // With mark, the program's process makes it before it becomes the
    // program. False when the program could not be started.
    bool SendToApp(const EndedCall& call, const std::optional<ForwardMarks::Prepared>& mark = std::nullopt);
    // The mail and program of calls a start finished, as their end would
    // have sent them; their pending files go once they have.
    void ForwardRecoveredCalls(const std::vector<PendingMessages::RecoveredCall>& calls);
    // The ended call's options as the settings and the caller's contact give them now.
    calldata::CallOptions OptionsForCaller(const QString& name, const QString& number, QString* contact);
    // The end-of-call sequence between its journal line and the options
    // reload: final type and length, record, recent-calls list, computer
    // sound, the modem given back, idle notices on 210 then 207 under
    // idleKeyword, mail, program. Failures are journalled under errSource.
    void FinishCall(const QString& idleKeyword, const QString& errSource, bool giveModemBack);
    // The call's record as the end of the call writes it, with type as its type.
    CallRecord MakeCallRecord(const QString& type) const;

    mail::Mail Mail1;

private:
    // The call's greeting into the line; the end of its playback moves the
    // call on (Wave1_PlayEnded).
    void PlayGreeting();
    // file, a greeting, could not be played (code): the default greeting
    // plays instead, else the shipped one, else the beep alone, so that no
    // message is lost for a greeting. The owner hears of it at every call it
    // fails in, with what callers hear instead.
    void GreetingFailed(const QString& file, int code);
    // Once per call: the notice to the desktop, naming the file and what
    // callers hear (a channel::progress::kHeard* word); the journal line
    // once per state of the file.
    void TellGreetingFault(const QString& file, int code, const QString& heard);
    void GreetingStarted();
    // The beep, and the message recorded after it; without a beep the
    // recording starts at once. False when the beep cannot be played.
    bool BeepThenRecord();
    void RecordAnsweredMessage();
    // Keeps the call pending as type under its message file name, replacing
    // what was kept under another name.
    void KeepCallPending(const QString& type);
    void ForgetPendingCall();
    // The ended call as rec could not be entered in folderKey (error says
    // why): kept pending as it ended, tried again until the disk takes it.
    void KeepUnwrittenCall(const CallRecord& rec, const QString& folderKey, const QString& error,
                           const QString& errSource);
    // The journal line of a recording that could not be written, when it fails.
    void Wave1_RecordFailed(const QString& file, int code, const QString& cause);
    // The wave control's options of the recording about to start.
    void SetRecordOptions(bool tones, bool silence, bool cut);
    void Wave1_PlayEnded();
    void Wave1_Level(int level);
    void tmrSilence_Timer();
    void tmrRecLong_Timer();
    void tmrRecFreqCounter_Timer();
    void Mail1_Progress(qint64 total, qint64 sent);
    void Mail1_Done(bool success, const QString& error, const QString& recipient);
    void Mail1_Deferred(const QString& error, const QString& recipient, int tries, qint64 waitMs);
    // The owner hears once when call mails start to wait, once when they
    // went, and of every mail given up (frmLineMail.cpp).
    void Mail1_Waiting(int mails, const QString& reason, qint64 waitMs);
    void Mail1_StillWaiting(const QString& error, const QString& recipient, int tries, qint64 waitMs);
    void Mail1_Went(int sent);
    void Mail1_GivenUp(const QString& reason, const QString& recipient, const QString& about,
                       qint64 callAtMs);
    // The server and login of the settings at each try of a kept mail.
    mail::Mail::AccountNow MailAccountNow() const;
    // The notice that call mails wait, until a desktop has heard it.
    QString sMailWaitNotice_;
    int startLinePlay(const QString& sFile);

    // Greetings that failed to play and the state of the file (size and
    // times) with what callers heard instead when that was journalled; one
    // that plays again is mended and leaves.
    QHash<QString, QByteArray> greetingFaults_;
    // Connects this stage's controls; constructed after every member above.
    struct GreetingLinks {
        explicit GreetingLinks(frmLine& line);
    };
    GreetingLinks greetingLinks_{*this};
    // --- end greeting and recording, end of call ---

    // --- voice mailbox ---
public:
    // The mailbox by telephone; constructed after the controls it listens to.
    PhoneMailbox Mailbox{*this};

private:
    // Ends the greeting or the message being recorded, for the mailbox.
    void StopAnsweringSequence();
    // --- end voice mailbox ---

    // --- modem caller ID ---
public:
    // The modem's events, as the modem path reports them.
    void Comm_InComeCall();
    void Comm_Idle();

    // Caller ID from a modem; constructed after the controls it hands the call to.
    ModemCallerId Modem{*this};
    // --- end modem caller ID ---

private:
    // What the line's parts ask of it (LineServices), in frmLineServices.cpp.
    QString lineNumber() const override;
    long openDevice() const override;
    bool lineOpen() const override;
    long openLine(long privileges, long mediaModes) override;
    void closeLine() override;
    bool callConnected() const override;
    long waveOutDevice() const override;
    void monitorDigits(bool on) override;
    bool playing() const override;
    bool recording() const override;
    void stopPlay() override;
    int fileInfo(const QString& file, wave::WaveFileInfo& info) const override;
    int play(const QString& file, const WaveFormatRecord& format, int device, int bufferSize) override;
    void stopSpeaking() override;
    void dropCall() override;
    void stopAnsweringSequence() override;
    void sendToChannel(long channel, const QString& keyword, const QStringList& fields) override;
    bool notifyOwner(const QString& text) override;
    void modemCallArrived() override;
    void modemCallerId(const QString& name, const QString& number) override;
    void modemIdle() override;
    QString callerNumber() const override;
    QString callType() const override;
    bool answering() const override;
    bool dropsOnDigit() const override;
    QString dropDigit() const override;
    void setResponse(const QString& response) override;
    void keepCallPending(const QString& type) override;
};

QString boolText(bool value);

} // namespace zolt::service
