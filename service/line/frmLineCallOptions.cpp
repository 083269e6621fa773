#include "service/line/frmLine.h"

#include "calldata/CallOptionDefaults.h"
#include "calldata/mdlContacts.h"
#include "common/CallTypes.h"
#include "common/Clock.h"
#include "common/ContactRecord.h"
#include "common/DateFormats.h"
#include "common/SettingNames.h"
#include "service/ServiceGlobals.h"
#include "service/SpaceReserve.h"
#include "service/frmMain.h"
#include "service/frmTTS.h"
#include "service/mdlGlobal.h"
#include "service/mdlLog.h"

#include <QDir>

#include <cerrno>
#include <functional>
#include <utility>

namespace zolt::service {

namespace {

// The settings of the call that are the line engine's own, in the order they
// are read after the call options.
const calldata::OptionSetting<frmLine> kLineSettings[] = {
    {settings::Root::key, settings::Root::bRun, &frmLine::bRun},
    {settings::TabGeneral::key, settings::TabGeneral::chkDoEventsWhenGUI, &frmLine::chkDoEventsWhenGUI},
    {settings::TabAnsweringMachine::key, settings::TabAnsweringMachine::txtRecLong, &frmLine::txtRecLong},
    {settings::TabDisconnectMode::key, settings::TabDisconnectMode::chkDropIfSilnce,
     &frmLine::chkDropIfSilnce},
    {settings::TabDisconnectMode::key, settings::TabDisconnectMode::txtSilenceSec, &frmLine::txtSilenceSec},
    {settings::TabDisconnectMode::key, settings::TabDisconnectMode::cSliderSilence, &frmLine::cSliderSilence},
    {settings::TabDisconnectMode::key, settings::TabDisconnectMode::chkDropIfSilnceRec,
     &frmLine::chkDropIfSilnceRec},
    {settings::TabDisconnectMode::key, settings::TabDisconnectMode::txtSilenceSecRec,
     &frmLine::txtSilenceSecRec},
    {settings::TabDisconnectMode::key, settings::TabDisconnectMode::cSliderSilenceRec,
     &frmLine::cSliderSilenceRec},
    {settings::TabDisconnectMode::key, settings::TabDisconnectMode::chkCutTheSilense,
     &frmLine::chkCutTheSilense},
    {settings::TabDisconnectMode::key, settings::TabDisconnectMode::chkRecCutTheSilense,
     &frmLine::chkRecCutTheSilense},
    {settings::TabDisconnectMode::key, settings::TabDisconnectMode::chkDropIfDigit, &frmLine::chkDropIfDigit},
    {settings::TabDisconnectMode::key, settings::TabDisconnectMode::txtDropIfDigit, &frmLine::txtDropIfDigit},
    {settings::TabInCommingCall::key, settings::TabInCommingCall::chkWhenCallerID, &frmLine::chkWhenCallerID},
    {settings::MailDetails::key, settings::MailDetails::txtFromMail, &frmLine::txtFromMail},
    {settings::MailDetails::key, settings::MailDetails::txtSubject, &frmLine::txtSubject},
    {settings::MailDetails::key, settings::MailDetails::txtMessage, &frmLine::txtMessage},
    {settings::MailSmtp::key, settings::MailSmtp::txtSMTP, &frmLine::txtSMTP},
    {settings::MailSmtp::key, settings::MailSmtp::txtSMTPUserName, &frmLine::txtSMTPUserName},
    {settings::MailSmtp::key, settings::MailSmtp::txtSMTPPass, &frmLine::txtSMTPPass},
    {settings::ForwardApp::key, settings::ForwardApp::chkBGAPP, &frmLine::chkBGAPP},
    {settings::TabGeneral::key, settings::TabGeneral::txtlNumOfItemsInLast, &frmLine::txtlNumOfItemsInLast},
    {settings::TabGeneral::key, settings::TabGeneral::chkListMessagesOnly, &frmLine::chkListMessagesOnly},
};

// Journals a value that did not convert under source.
std::function<void(const calldata::OptionError&)> journalUnder(const QString& source) {
    return [source](const calldata::OptionError& error) {
        mdlLog::WriteSysLog(error.description, error.code, source);
    };
}

// Makes today's folders below logFolder. On a file system where a folder
// takes a block and a file, a full disk, or one out of files, makes none:
// the reserve gives back a block and a file at a time, one for each folder,
// so that the call and its message have their folder.
bool makeDayFolders(const QString& logFolder) {
    bool made = mdlGlobal::MakeDateFolders(logFolder);
    for (int given = 0; !made && (errno == ENOSPC || errno == EDQUOT) && given < 3 &&
                        SpaceReserve::release(globals().gsAppFolder);
         ++given)
        made = mdlGlobal::MakeDateFolders(logFolder);
    return made;
}

} // namespace

void frmLine::SetDefaultCallOption() {
    // A hundred and more values, read as one snapshot.
    const settings::SettingsStore::ReadBatch batch(Reg.store());
    GetOptions();

    // The call made anew: what the owner asked of the last one, its modes,
    // counts and options end here. It leaves what LastingCallState holds.
    LiveCall next;
    static_cast<LastingCallState&>(next) = call_;
    next.sResponse = globals().gsServiceTexts.value(1);
    // A value that fails to convert keeps the previous call's value for these.
    next.CallOptions.txtListRecMoreThen = call_.CallOptions.txtListRecMoreThen;
    next.CallOptions.chkViewLineControl_IC = call_.CallOptions.chkViewLineControl_IC;
    next.CallOptions.chkSendToMail = call_.CallOptions.chkSendToMail;
    call_ = std::move(next);
    Mailbox.Reset();

    txtSilenceSec = 0;
    cSliderSilence = 0;
    chkDropIfSilnce = false;
    chkDropIfSilnceRec = false;
    txtSilenceSecRec = 0;
    cSliderSilenceRec = 0;
    txtDropIfDigit.clear();
    txtFromMail.clear();
    txtSubject.clear();
    txtMessage.clear();
    txtSMTP.clear();
    txtSMTPUserName.clear();
    txtSMTPPass.clear();
    MAPI = false;

    // The wave control keeps its options from call to call.
    SetRecordOptions(false, false, false);
    tmrSilence.stop();
    tmrRecFreqCounter.stop();
    tmrRecLong.stop();
    // A record-call wait belongs to the call that asked for it.
    StopRecordCallWait();

    // A missing value makes an option off, 0 or empty; a value that does
    // not convert is journalled and leaves the option as it was.
    calldata::StoredOptions stored(Reg);
    const auto failed = journalUnder(QStringLiteral("ErrSetDefaultCallOption"));
    calldata::readOptions(stored, calldata::callOptionSettings(), call_.CallOptions, failed);
    calldata::readOptions(stored, kLineSettings, *this, failed);
    call_.nSilenceLevel = cSliderSilence;
    call_.nSilenceSeconds = txtSilenceSec;
    call_.CallOptions.CmbGreetsMessages += QStringLiteral(".wav");

    call_.CallOptions.bRecordCalls = false;
    call_.CallOptions.nRecCallFormat = 1;
    call_.CallOptions.bRecCallLimit = true;
    dRecCallLimit = 10;

    Reg.Subkey = settings::MailSmtp::key;
    MAPI = Reg.text(settings::MailSmtp::MAPI) == QStringLiteral("1");

    // The reserve holds the room of the longest message the settings allow.
    SpaceReserve::setMessageBytes(MessageRoomFor(call_.CallOptions, txtRecLong));
    if (SpaceReserve::isShort())
        hub_.Unwritten.watch();
}

calldata::CallOptions frmLine::OptionsForCaller(const QString& name, const QString& number,
                                                QString* contact) {
    calldata::CallOptions options;
    calldata::StoredOptions stored(Reg);
    calldata::readOptions(stored, calldata::callOptionSettings(), options,
                          journalUnder(QStringLiteral("ErrRecoverMessages")));
    ContactRecord rec;
    if (mdlContacts::FindContact(name, number, options, rec, hub_.Reg) == QStringLiteral("-1"))
        return options;
    // As the caller ID of the call applied them.
    if (rec.ActionsMode.text() == ContactActionMode::Nothing) {
        options.chkApp = false;
        options.chkSendToMail = false;
    }
    QString text = rec.ContactName.text();
    text.remove(QChar(0));
    *contact = text.trimmed();
    return options;
}

void frmLine::ResetCallRequests() {
    call_.bRecCallRequest = false;
    call_.bDropRequest = false;
    call_.bIgnoreCall = false;
    call_.bCallOutRec = false;
}

void frmLine::SetCallInfo() {
    const QString logFolder = globals().gsAppFolder + QStringLiteral("/Data/Log");
    if (!makeDayFolders(logFolder))
        mdlLog::WriteSysLog(QStringLiteral("Cannot create the day folder below ") + logFolder, 0,
                            QStringLiteral("ErrSetCallInfo"));
    const QDateTime at = now();
    call_.CallInfo.CallerName = QStringLiteral("UNKNOWN");
    call_.CallInfo.CallerNumber = QStringLiteral("UNKNOWN");
    call_.CallInfo.CallDate = shortDate(at.date());
    call_.CallInfo.CallTime = systemTime(at.time());
    call_.CallInfo.Contact.clear();
    call_.nEmergency = 0;
    call_.CallInfo.Length = QStringLiteral("0:00:00");
    call_.CallInfo.MessagePath.clear();
    call_.CallInfo.CallType = calltype::kNoMessage;
    const QDate day = parseShortDate(call_.CallInfo.CallDate).value_or(at.date());
    call_.sDayFolder = mdlGlobal::DayFolder(logFolder, day);
    // Midnight fell between making the folders and reading the date.
    if (!QDir(call_.sDayFolder).exists() && !makeDayFolders(logFolder))
        mdlLog::WriteSysLog(QStringLiteral("Cannot create the day folder ") + call_.sDayFolder, 0,
                            QStringLiteral("ErrSetCallInfo"));
}

void frmLine::GetOptions() {
    const settings::SettingsStore::ReadBatch batch(Reg.store());
    calldata::StoredOptions stored(Reg);
    const auto failed = journalUnder(QStringLiteral("ErrGetOptions"));
    Mailbox.ReadOptions(stored, failed);

    GetTTSProp();
}

void frmLine::GetTTSProp() {
    Reg.Subkey = settings::TabTTS::key;
    const long voice = Reg.number(settings::TabTTS::TTSVoices);
    const long rate = Reg.number(settings::TabTTS::sldrTTS);
    SetLineTTSVoice(voice);
    SetLineTTSRate(int(rate));
    if (frmTTS* speech = hub_.speech()) {
        speech->TTSSetVoice(voice);
        speech->SetRate(int(rate));
    }
}

void frmLine::SetLineTTSVoice(long n) {
    Mailbox.SetVoice(n);
}

void frmLine::SetLineTTSRate(int n) {
    Mailbox.SetRate(n);
}

} // namespace zolt::service
