/*
 * Each namespace below pairs one key path with the value names kept under it, and a caller reaches
 * a value by taking both from the same namespace, so a value name means something only together
 * with the key beside it. Nothing here reads or writes settings; the header only supplies the
 * names. Every constant is an inline constexpr QLatin1StringView over a string literal, so all
 * files that include it share one definition and no string is built at start-up. Every key and
 * name is plain ASCII, which a Latin-1 view holds unchanged.
 */
#pragma once

#include <QString>

// The keys of the settings tree that more than one place reads or writes, and
// the names of their values: the service, the web pages, the mail helper and the
// desktop meet here, so a misspelt name is a compile error instead of a value
// that one side writes and the other never reads. One namespace per key: `key`
// is its path below the product root, the rest are its value names as stored
// (a dialog whose controls are named after the values stores them by object name).

namespace zolt::settings {

// Values of the product root itself (an empty Subkey).
namespace Root {
// The empty key names the product root itself, so these values sit beside subkeys such as Language
// rather than under one of them.
inline constexpr QLatin1StringView key{""};
// The text of each constant is the stored name exactly as the other readers and writers spell it,
// letter case included; changing even one character makes this side address a different value from
// the one already stored.
inline constexpr QLatin1StringView First{"First"};
inline constexpr QLatin1StringView bRun{"bRun"};
inline constexpr QLatin1StringView TreeWidth{"TreeWidth"};
inline constexpr QLatin1StringView ServiceMSG{"ServiceMSG"};
} // namespace Root

namespace Language {
inline constexpr QLatin1StringView key{"Language"};
inline constexpr QLatin1StringView Select{"Select"};
} // namespace Language

namespace TabGeneral {
// In the source the path is written with a doubled backslash; the string itself holds one
// backslash between Properties and TabGeneral, as between every pair of components in the keys
// below.
inline constexpr QLatin1StringView key{"Properties\\TabGeneral"};
inline constexpr QLatin1StringView chkQuickToolBar{"chkQuickToolBar"};
inline constexpr QLatin1StringView chkListMessagesOnly{"chkListMessagesOnly"};
inline constexpr QLatin1StringView chkDelFromDiaryWhenDelLast{"chkDelFromDiaryWhenDelLast"};
inline constexpr QLatin1StringView chkViewDiaryDir{"chkViewDiaryDir"};
inline constexpr QLatin1StringView chkModemSoundControl{"chkModemSoundControl"};
inline constexpr QLatin1StringView chkReloadDev{"chkReloadDev"};
inline constexpr QLatin1StringView chkRunOnStart{"chkRunOnStart"};
inline constexpr QLatin1StringView chkMarkAsReadInPlay{"chkMarkAsReadInPlay"};
inline constexpr QLatin1StringView chkMoveNextMessageInPlay{"chkMoveNextMessageInPlay"};
inline constexpr QLatin1StringView txtlNumOfItemsInLast{"txtlNumOfItemsInLast"};
// This name begins with a capital C while the other check names of this key begin with a lowercase
// c; it is stored with that case, and the constant must keep it.
inline constexpr QLatin1StringView ChkRunAsProc{"ChkRunAsProc"};
inline constexpr QLatin1StringView chkDoEventsWhenGUI{"chkDoEventsWhenGUI"};
inline constexpr QLatin1StringView ClearRecycleOnExit{"ClearRecycleOnExit"};
inline constexpr QLatin1StringView bDblClickOnCallOpenCallDetails{"bDblClickOnCallOpenCallDetails"};
} // namespace TabGeneral

namespace TabDevices {
// This key is also the start of the CallerID and Sip keys, so those two are subkeys of it; a
// change to this path has to be carried into both of theirs as well.
inline constexpr QLatin1StringView key{"Properties\\TabDevices"};
inline constexpr QLatin1StringView cmbModemDev{"cmbModemDev"};
inline constexpr QLatin1StringView cmbSoundDev{"cmbSoundDev"};
inline constexpr QLatin1StringView chkDisplayRecomendedDevices{"chkDisplayRecomendedDevices"};
} // namespace TabDevices

namespace CallerID {
// Three components below the product root: Properties, TabDevices and CallerID.
inline constexpr QLatin1StringView key{"Properties\\TabDevices\\CallerID"};
inline constexpr QLatin1StringView Tapi{"Tapi"};
inline constexpr QLatin1StringView cmbATCommands{"cmbATCommands"};
} // namespace CallerID

namespace Sip {
// The last component is written in capitals, SIP, while the namespace is Sip; the stored key
// follows the string, not the namespace name.
inline constexpr QLatin1StringView key{"Properties\\TabDevices\\SIP"};
inline constexpr QLatin1StringView Enabled{"Enabled"};
inline constexpr QLatin1StringView ListenAddress{"ListenAddress"};
inline constexpr QLatin1StringView ListenPort{"ListenPort"};
inline constexpr QLatin1StringView Account{"Account"};
inline constexpr QLatin1StringView Registrar{"Registrar"};
inline constexpr QLatin1StringView Password{"Password"};
inline constexpr QLatin1StringView DisplayName{"DisplayName"};
inline constexpr QLatin1StringView RingPeriod{"RingPeriod"};
inline constexpr QLatin1StringView RtpTimeout{"RtpTimeout"};
inline constexpr QLatin1StringView DialTimeout{"DialTimeout"};
inline constexpr QLatin1StringView RegisterRetry{"RegisterRetry"};
} // namespace Sip

namespace TabLineStat {
// Like TabGeneral, TabDevices, TabLog and TabTTS, this key is a second component under Properties,
// so all five share that first component.
inline constexpr QLatin1StringView key{"Properties\\TabLineStat"};
inline constexpr QLatin1StringView txtTimeOn{"txtTimeOn"};
inline constexpr QLatin1StringView txtTimeOff{"txtTimeOff"};
inline constexpr QLatin1StringView cmbLineStat{"cmbLineStat"};
} // namespace TabLineStat

namespace TabLog {
inline constexpr QLatin1StringView key{"Properties\\TabLog"};
inline constexpr QLatin1StringView chkLogSys{"chkLogSys"};
inline constexpr QLatin1StringView chkLogCalls{"chkLogCalls"};
inline constexpr QLatin1StringView chkLogWWW{"chkLogWWW"};
inline constexpr QLatin1StringView chkWornBeforeDelete{"chkWornBeforeDelete"};
inline constexpr QLatin1StringView cmbLogFor{"cmbLogFor"};
} // namespace TabLog

namespace TabTTS {
inline constexpr QLatin1StringView key{"Properties\\TabTTS"};
inline constexpr QLatin1StringView TTSVoices{"TTSVoices"};
inline constexpr QLatin1StringView sldrTTS{"sldrTTS"};
} // namespace TabTTS

namespace TabAnsweringMachine {
// This key and TabDisconnectMode's share the first component Answer and differ only in the second.
inline constexpr QLatin1StringView key{"Answer\\TabAnsweringMachine"};
inline constexpr QLatin1StringView chkRunAnsIfNotAnswered{"chkRunAnsIfNotAnswered"};
inline constexpr QLatin1StringView txtNumOfRing{"txtNumOfRing"};
inline constexpr QLatin1StringView CmbGreetsMessages{"CmbGreetsMessages"};
inline constexpr QLatin1StringView cmdRecordMessage{"cmdRecordMessage"};
inline constexpr QLatin1StringView cmbAnsweringFormatRec{"cmbAnsweringFormatRec"};
inline constexpr QLatin1StringView chkPreScreen{"chkPreScreen"};
inline constexpr QLatin1StringView chkMaxRec{"chkMaxRec"};
inline constexpr QLatin1StringView txtRecLong{"txtRecLong"};
} // namespace TabAnsweringMachine

namespace TabDisconnectMode {
inline constexpr QLatin1StringView key{"Answer\\TabDisconnectMode"};
inline constexpr QLatin1StringView chkDropIfSilnce{"chkDropIfSilnce"};
inline constexpr QLatin1StringView txtSilenceSec{"txtSilenceSec"};
inline constexpr QLatin1StringView cSliderSilence{"cSliderSilence"};
inline constexpr QLatin1StringView chkCutTheSilense{"chkCutTheSilense"};
inline constexpr QLatin1StringView chkDropIfDigit{"chkDropIfDigit"};
inline constexpr QLatin1StringView txtDropIfDigit{"txtDropIfDigit"};
// The names ending in Rec here are values of their own, stored apart from the same names without
// the ending, not other spellings of them.
inline constexpr QLatin1StringView chkDropIfSilnceRec{"chkDropIfSilnceRec"};
inline constexpr QLatin1StringView txtSilenceSecRec{"txtSilenceSecRec"};
inline constexpr QLatin1StringView cSliderSilenceRec{"cSliderSilenceRec"};
inline constexpr QLatin1StringView txtListRecMoreThen{"txtListRecMoreThen"};
// Here Rec follows chk instead of ending the name, so this value and chkCutTheSilense form a pair
// that does not follow the ending pattern of the three above.
inline constexpr QLatin1StringView chkRecCutTheSilense{"chkRecCutTheSilense"};
} // namespace TabDisconnectMode

namespace PhoneMessages {
// PhoneMessages and PhoneDigits are sibling keys under Access\Phone, each with its own values.
inline constexpr QLatin1StringView key{"Access\\Phone\\Messages"};
inline constexpr QLatin1StringView txtRCTTSWllcome{"txtRCTTSWllcome"};
inline constexpr QLatin1StringView txtRCTTSBefore{"txtRCTTSBefore"};
inline constexpr QLatin1StringView txtRCTTSAfter{"txtRCTTSAfter"};
} // namespace PhoneMessages

namespace PhoneDigits {
inline constexpr QLatin1StringView key{"Access\\Phone\\Digits"};
inline constexpr QLatin1StringView cmbFirstMessageDigit{"cmbFirstMessageDigit"};
inline constexpr QLatin1StringView cmbNextMessageDigit{"cmbNextMessageDigit"};
inline constexpr QLatin1StringView cmbPrevMessageDigit{"cmbPrevMessageDigit"};
inline constexpr QLatin1StringView cmbPlayMessageDigit{"cmbPlayMessageDigit"};
inline constexpr QLatin1StringView cmbCloseRCDigit{"cmbCloseRCDigit"};
inline constexpr QLatin1StringView cmbDelRCDigit{"cmbDelRCDigit"};
} // namespace PhoneDigits

namespace TabInCommingCall {
// TabInCommingCall, TabDisconnectCall and Advanced are sibling keys under Events.
inline constexpr QLatin1StringView key{"Events\\TabInCommingCall"};
inline constexpr QLatin1StringView chkViewLineControl_IC{"chkViewLineControl_IC"};
inline constexpr QLatin1StringView chkICViewCD{"chkICViewCD"};
inline constexpr QLatin1StringView cmbCallDisplayStyleIncomming{"cmbCallDisplayStyleIncomming"};
inline constexpr QLatin1StringView chkPlayInCall{"chkPlayInCall"};
inline constexpr QLatin1StringView CmbPlayWhenCall{"CmbPlayWhenCall"};
inline constexpr QLatin1StringView chkSayInCommingCall{"chkSayInCommingCall"};
inline constexpr QLatin1StringView IC_txtTTS{"IC_txtTTS"};
inline constexpr QLatin1StringView chkWhenCallerID{"chkWhenCallerID"};
} // namespace TabInCommingCall

namespace TabDisconnectCall {
inline constexpr QLatin1StringView key{"Events\\TabDisconnectCall"};
inline constexpr QLatin1StringView chkDCViewCD{"chkDCViewCD"};
// This value and cmbCallDisplayStyleIncomming under TabInCommingCall are two distinct values in
// two keys, each stored with its own spelling.
inline constexpr QLatin1StringView cmbCallDisplayStyleDiconnect{"cmbCallDisplayStyleDiconnect"};
inline constexpr QLatin1StringView chkPlayInDis{"chkPlayInDis"};
inline constexpr QLatin1StringView CmbPlayWhenDis{"CmbPlayWhenDis"};
inline constexpr QLatin1StringView chkSayInDisCall{"chkSayInDisCall"};
inline constexpr QLatin1StringView DC_txtTTS{"DC_txtTTS"};
inline constexpr QLatin1StringView chkOnlyIfGotMessage{"chkOnlyIfGotMessage"};
inline constexpr QLatin1StringView chkOpenApplication_DC{"chkOpenApplication_DC"};
} // namespace TabDisconnectCall

namespace EventsAdvanced {
inline constexpr QLatin1StringView key{"Events\\Advanced"};
inline constexpr QLatin1StringView chkAnimate{"chkAnimate"};
inline constexpr QLatin1StringView sldAnimateVal{"sldAnimateVal"};
inline constexpr QLatin1StringView chkClosePersonalAfrter{"chkClosePersonalAfrter"};
inline constexpr QLatin1StringView txtCLosePersonalAfter{"txtCLosePersonalAfter"};
inline constexpr QLatin1StringView txtCLoseBallonAfter{"txtCLoseBallonAfter"};
// A bare word, unlike the prefixed names around it; it is still looked up under this key, so a
// value of the same name under another key does not collide with it.
inline constexpr QLatin1StringView Style{"Style"};
inline constexpr QLatin1StringView picTitle{"picTitle"};
inline constexpr QLatin1StringView picBG{"picBG"};
inline constexpr QLatin1StringView picFont{"picFont"};
} // namespace EventsAdvanced

namespace ForwardMail {
// Forward, the first component here, and MailForward, the first component of MailDetails and
// MailSmtp, are different top-level keys, so these two groups never share a subkey.
inline constexpr QLatin1StringView key{"Forward\\Mail"};
inline constexpr QLatin1StringView chkSendToMail{"chkSendToMail"};
inline constexpr QLatin1StringView cmbActMail{"cmbActMail"};
inline constexpr QLatin1StringView txtMailTo{"txtMailTo"};
} // namespace ForwardMail

namespace ForwardApp {
inline constexpr QLatin1StringView key{"Forward\\App"};
inline constexpr QLatin1StringView chkApp{"chkApp"};
inline constexpr QLatin1StringView cmbActApp{"cmbActApp"};
inline constexpr QLatin1StringView txtAppTo{"txtAppTo"};
inline constexpr QLatin1StringView chkBGAPP{"chkBGAPP"};
} // namespace ForwardApp

namespace MailDetails {
inline constexpr QLatin1StringView key{"MailForward\\Details"};
inline constexpr QLatin1StringView txtFromMail{"txtFromMail"};
inline constexpr QLatin1StringView txtSubject{"txtSubject"};
inline constexpr QLatin1StringView txtMessage{"txtMessage"};
} // namespace MailDetails

namespace MailSmtp {
// Shares the first component MailForward with MailDetails; the second component, SMTP, is written
// in capitals.
inline constexpr QLatin1StringView key{"MailForward\\SMTP"};
inline constexpr QLatin1StringView MAPI{"MAPI"};
inline constexpr QLatin1StringView txtSMTP{"txtSMTP"};
inline constexpr QLatin1StringView txtSMTPUserName{"txtSMTPUserName"};
inline constexpr QLatin1StringView txtSMTPPass{"txtSMTPPass"};
} // namespace MailSmtp

namespace TabInternetAccess {
// This key and TabPhoneAccess share the first component RemoteAccess and are siblings under it.
inline constexpr QLatin1StringView key{"RemoteAccess\\TabInternetAccess"};
inline constexpr QLatin1StringView chkAllowWWWRemoteAccess{"chkAllowWWWRemoteAccess"};
inline constexpr QLatin1StringView txtWWWPort{"txtWWWPort"};
inline constexpr QLatin1StringView chkWWWProtect{"chkWWWProtect"};
inline constexpr QLatin1StringView txtWWWUserName{"txtWWWUserName"};
inline constexpr QLatin1StringView txtWWWPass{"txtWWWPass"};
} // namespace TabInternetAccess

namespace TabPhoneAccess {
inline constexpr QLatin1StringView key{"RemoteAccess\\TabPhoneAccess"};
inline constexpr QLatin1StringView chkAllowRemoteAccess{"chkAllowRemoteAccess"};
inline constexpr QLatin1StringView txtAccessCallerName{"txtAccessCallerName"};
inline constexpr QLatin1StringView txtAccessCallerNumber{"txtAccessCallerNumber"};
inline constexpr QLatin1StringView txtDigitsToEnter{"txtDigitsToEnter"};
inline constexpr QLatin1StringView chkAllowCallerNameNumAccess{"chkAllowCallerNameNumAccess"};
inline constexpr QLatin1StringView cmbConfirmDigit{"cmbConfirmDigit"};
} // namespace TabPhoneAccess

} // namespace zolt::settings
