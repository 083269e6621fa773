#pragma once

#include <QString>

// The keywords of the message channels, one namespace per channel (numbers in
// common/ChannelMessage.h). Sender and receiver both use these names, so a
// word is spelt in one place; their letter case is part of the wire format.
namespace zolt::channel {

// Process control (205): a bare word, no fields.
namespace process {
inline const QString kUnload = QStringLiteral("UNLOAD");
inline const QString kSoundIndex = QStringLiteral("GETSOUNDINDEX");
inline const QString kOpenWeb = QStringLiteral("OPEN_WEB");
inline const QString kCloseWeb = QStringLiteral("CLOSE_WEB");
inline const QString kUpdateWww = QStringLiteral("UPDATE_WWW");
} // namespace process

// Speech (206): the desktop program asks the service to speak.
namespace speech {
inline const QString kTestSay = QStringLiteral("TestTTSSay");
inline const QString kSay = QStringLiteral("Say");
inline const QString kStopSay = QStringLiteral("StopSay");
inline const QString kMakeWave = QStringLiteral("MakeWave");
} // namespace speech

// Call progress (207): the service tells the desktop program of each line's
// state and calls; the desktop programs ask one another to quit or show.
namespace progress {
inline const QString kTapiIncoming = QStringLiteral("Tapi_Incomming");
inline const QString kCommIncoming = QStringLiteral("Comm_Incomming");
inline const QString kTapiRing = QStringLiteral("Tapi_Ring");
inline const QString kTapiConnected = QStringLiteral("Tapi_Connected");
inline const QString kTapiDisconnected = QStringLiteral("Tapi_Disconnected");
inline const QString kTapiDialing = QStringLiteral("Tapi_Dialing");
inline const QString kPlayGreet = QStringLiteral("PlayGreet");
inline const QString kPlayLegalGreet = QStringLiteral("PlayLegalGreet");
inline const QString kRecMessage = QStringLiteral("RecMessage");
inline const QString kRecCall = QStringLiteral("RecCall");
inline const QString kLineStatus = QStringLiteral("LineStatus");
// A fifth field of "LineStatus": the line closes because the service ends,
// not because the owner closed it; the owner's mode stays for the next one.
inline const QString kServiceEnds = QStringLiteral("ServiceEnds");
// A fifth field of "LineStatus": the owner chose the line open, but it was
// lost or could not be opened; the service opens it again when it can.
inline const QString kLineUnavailable = QStringLiteral("LineUnavailable");
// A fifth field of "LineStatus": the line is open, but the answering machine
// leaves calls ringing until the disk has room to keep them again.
inline const QString kLeftRinging = QStringLiteral("LeftRinging");
inline const QString kLineNote = QStringLiteral("LineNote");
inline const QString kMonitorDigit = QStringLiteral("Tapi_MonitorDigit");
// In place of a digit: the mailbox changed the calls, the list is read again.
inline const QString kDoRefresh = QStringLiteral("DoRefresh");
// The call ended; also on the end-of-call channel (210).
inline const QString kTapiIdle = QStringLiteral("Tapi_Idle");
inline const QString kCommIdle = QStringLiteral("Comm_Idle");
inline const QString kMail = QStringLiteral("MAIL");
// Something the owner must hear of that no call notice carries, such as a
// greeting that cannot be played. Fields: line, the text to show; for a
// greeting, its file and what callers hear instead (one of the words below).
inline const QString kServiceNotice = QStringLiteral("ServiceNotice");
inline const QString kHeardDefaultGreeting = QStringLiteral("DefaultGreeting");
inline const QString kHeardShippedGreeting = QStringLiteral("ShippedGreeting");
inline const QString kHeardBeep = QStringLiteral("Beep");
inline const QString kHeardNothing = QStringLiteral("Nothing");
inline const QString kQuitRequest = QStringLiteral("UnLoad_Me");
inline const QString kShowRequest = QStringLiteral("Show_Me");
} // namespace progress

// Line commands (208): the desktop program drives the line.
namespace command {
inline const QString kOn = QStringLiteral("ON");
inline const QString kOff = QStringLiteral("OFF");
inline const QString kAuto = QStringLiteral("AUTO");
inline const QString kRecCall = QStringLiteral("RecCall");
inline const QString kAnswerMachine = QStringLiteral("AnswerMachine");
inline const QString kDropTheCall = QStringLiteral("DropTheCall");
inline const QString kDoNothing = QStringLiteral("DoNothing");
inline const QString kStopProc = QStringLiteral("StopProc");
inline const QString kCallOut = QStringLiteral("CallOut");
inline const QString kCallOutRec = QStringLiteral("CallOutRec");
inline const QString kDropCall = QStringLiteral("DropCall");
inline const QString kHello = QStringLiteral("HELLO");
inline const QString kGetTtsProp = QStringLiteral("GetTTSProp");
// The line's settings changed: the service lists its devices again and
// opens an open line again with them. No fields.
inline const QString kReopenLine = QStringLiteral("ReopenLine");
} // namespace command

// Caller id (209).
namespace callerId {
inline const QString kTapiCid = QStringLiteral("Tapi_CID");
inline const QString kCommCid = QStringLiteral("Comm_CID");
} // namespace callerId

// Mail relay (211): the service hands a mail to the desktop program.
namespace mailRelay {
inline const QString kSendMail = QStringLiteral("SendMail");
} // namespace mailRelay

// Mail helper (112).
namespace mailHelper {
inline const QString kSendMail = QStringLiteral("SENDMAIL");
inline const QString kDone = QStringLiteral("DONE_SEND_MAIL");
inline const QString kUnload = QStringLiteral("UNLOAD");
} // namespace mailHelper

// Speech helper (7): the keyword ends in ':' and its argument follows at once.
namespace speechHelper {
inline const QString kSay = QStringLiteral("Say:");
inline const QString kVoices = QStringLiteral("GVCS:");
} // namespace speechHelper

} // namespace zolt::channel
