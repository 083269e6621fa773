#include "service/line/frmLine.h"

#include "common/Clock.h"
#include "common/DateFormats.h"
#include "common/SettingNames.h"
#include "service/ServiceGlobals.h"
#include "service/frmMain.h"
#include "service/frmTTS.h"
#include "service/mdlLog.h"

#include <QDir>

#include <cmath>
#include <limits>
#include <optional>

namespace zolt::service {

namespace {

// Error numbers of failed conversions, as the journal has always shown them.
constexpr long kOverflow = 6;
constexpr long kTypeMismatch = 13;

std::optional<double> readNumber(const QString& text) {
    bool ok = false;
    const double n = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(n))
        return std::nullopt;
    return n;
}

// Reads the values of one settings key into options. A missing value makes
// the option off, 0 or empty; a value that does not convert is journalled
// under source and leaves the option as it was.
class OptionReader {
public:
    OptionReader(RegistryRoutines& reg, QString source) : reg_(reg), source_(std::move(source)) {}

    // The key's values are read in one go; each option is then looked up.
    void key(const QString& subkey) {
        reg_.Subkey = subkey;
        values_ = reg_.GetRegistryValues();
    }

    void flag(bool& option, const QString& name) {
        const auto value = read(name);
        if (!value) {
            option = false;
            return;
        }
        const QString text = value->trimmed();
        if (text.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0) {
            option = true;
        } else if (text.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0) {
            option = false;
        } else if (const auto n = readNumber(text)) {
            option = *n != 0;
        } else {
            fail(kTypeMismatch, QStringLiteral("Type mismatch"), name);
        }
    }

    template <typename Int> void whole(Int& option, const QString& name) {
        const auto value = read(name);
        if (!value) {
            option = 0;
            return;
        }
        const auto n = readNumber(*value);
        if (!n) {
            fail(kTypeMismatch, QStringLiteral("Type mismatch"), name);
            return;
        }
        // Halves go to the even neighbour.
        const double rounded = std::nearbyint(*n);
        if (rounded < double(std::numeric_limits<Int>::min()) ||
            rounded > double(std::numeric_limits<Int>::max())) {
            fail(kOverflow, QStringLiteral("Overflow"), name);
            return;
        }
        option = Int(rounded);
    }

    void fraction(double& option, const QString& name) {
        const auto value = read(name);
        if (!value) {
            option = 0;
            return;
        }
        if (const auto n = readNumber(*value))
            option = *n;
        else
            fail(kTypeMismatch, QStringLiteral("Type mismatch"), name);
    }

    void text(QString& option, const QString& name) { option = read(name).value_or(QString()); }

private:
    std::optional<QString> read(const QString& name) {
        const QVariant value = values_.value(RegistryRoutines::valueNameKey(name));
        if (!value.isValid())
            return std::nullopt;
        return value.toString();
    }

    void fail(long code, const QString& description, const QString& name) {
        mdlLog::WriteSysLog(description + QStringLiteral(" (") + name + QLatin1Char(')'), code, source_);
    }

    RegistryRoutines& reg_;
    QString source_;
    QHash<QString, QVariant> values_;
};

} // namespace

void frmLine::SetDefaultCallOption() {
    // A hundred and more values, read as one snapshot.
    const settings::SettingsStore::ReadBatch batch(Reg.store());
    GetOptions();

    const ServiceGlobals& g = globals();
    sResponse = g.gsServiceTexts.value(1);
    Mailbox.Reset();
    nRecRingTicks = 0;
    nRecFreqTicks = 0;
    nRecSeconds = 0;
    dRecLimit = 0;
    nLastLevel = 0;
    nSilenceTicks = 0;
    bRecCallMode = false;
    bAnswerMode = false;
    nRecordedSeconds = -1;
    ResetCallRequests();

    // A value that fails to convert keeps the previous call's value for these.
    ::zolt::calldata::CallOptions cleared;
    cleared.txtListRecMoreThen = CallOptions.txtListRecMoreThen;
    cleared.chkViewLineControl_IC = CallOptions.chkViewLineControl_IC;
    cleared.chkSendToMail = CallOptions.chkSendToMail;
    CallOptions = cleared;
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
    // A greeting waiting for a stopped playback belongs to its own call.
    sPendingPlay.clear();
    tmrSilence.stop();
    tmrRecFreqCounter.stop();
    tmrRecLong.stop();
    // A record-call wait belongs to the call that asked for it.
    StopRecordCallWait();

    OptionReader r(Reg, QStringLiteral("ErrSetDefaultCallOption"));
    auto& o = CallOptions;
    r.key(QString());
    r.flag(bRun, settings::Root::bRun);
    r.key(settings::TabGeneral::key);
    r.flag(chkDoEventsWhenGUI, settings::TabGeneral::chkDoEventsWhenGUI);

    r.key(settings::TabAnsweringMachine::key);
    r.flag(o.chkRunAnsIfNotAnswered, settings::TabAnsweringMachine::chkRunAnsIfNotAnswered);
    qint16 rings = qint16(o.txtNumOfRing);
    r.whole(rings, settings::TabAnsweringMachine::txtNumOfRing);
    o.txtNumOfRing = rings;
    r.text(o.CmbGreetsMessages, settings::TabAnsweringMachine::CmbGreetsMessages);
    o.CmbGreetsMessages += QStringLiteral(".wav");
    r.flag(o.cmdRecordMessage, settings::TabAnsweringMachine::cmdRecordMessage);
    r.flag(o.chkMaxRec, settings::TabAnsweringMachine::chkMaxRec);
    qint16 format = qint16(o.cmbAnsweringFormatRec);
    r.whole(format, settings::TabAnsweringMachine::cmbAnsweringFormatRec);
    o.cmbAnsweringFormatRec = format;
    r.flag(o.chkPreScreen, settings::TabAnsweringMachine::chkPreScreen);
    r.fraction(txtRecLong, settings::TabAnsweringMachine::txtRecLong);

    o.bRecordCalls = false;
    o.nRecCallFormat = 1;
    o.bRecCallLimit = true;
    dRecCallLimit = 10;

    r.key(settings::TabDisconnectMode::key);
    r.flag(chkDropIfSilnce, settings::TabDisconnectMode::chkDropIfSilnce);
    r.whole(txtSilenceSec, settings::TabDisconnectMode::txtSilenceSec);
    qint16 level = qint16(cSliderSilence);
    r.whole(level, settings::TabDisconnectMode::cSliderSilence);
    cSliderSilence = level;
    r.flag(chkDropIfSilnceRec, settings::TabDisconnectMode::chkDropIfSilnceRec);
    r.whole(txtSilenceSecRec, settings::TabDisconnectMode::txtSilenceSecRec);
    level = qint16(cSliderSilenceRec);
    r.whole(level, settings::TabDisconnectMode::cSliderSilenceRec);
    cSliderSilenceRec = level;
    r.whole(o.txtListRecMoreThen, settings::TabDisconnectMode::txtListRecMoreThen);
    r.flag(chkCutTheSilense, settings::TabDisconnectMode::chkCutTheSilense);
    r.flag(chkRecCutTheSilense, settings::TabDisconnectMode::chkRecCutTheSilense);
    r.flag(chkDropIfDigit, settings::TabDisconnectMode::chkDropIfDigit);
    r.text(txtDropIfDigit, settings::TabDisconnectMode::txtDropIfDigit);

    r.key(settings::TabInCommingCall::key);
    r.flag(chkWhenCallerID, settings::TabInCommingCall::chkWhenCallerID);
    r.flag(o.chkViewLineControl_IC, settings::TabInCommingCall::chkViewLineControl_IC);
    qint16 style = qint16(o.cmbCallDisplayStyleIncomming);
    r.whole(style, settings::TabInCommingCall::cmbCallDisplayStyleIncomming);
    o.cmbCallDisplayStyleIncomming = style;
    r.flag(o.chkICViewCD, settings::TabInCommingCall::chkICViewCD);
    r.flag(o.chkPlayInCall, settings::TabInCommingCall::chkPlayInCall);
    r.text(o.CmbPlayWhenCall, settings::TabInCommingCall::CmbPlayWhenCall);
    r.flag(o.chkSayInCommingCall, settings::TabInCommingCall::chkSayInCommingCall);
    r.text(o.IC_txtTTS, settings::TabInCommingCall::IC_txtTTS);

    r.key(settings::TabDisconnectCall::key);
    r.flag(o.chkPlayInDis, settings::TabDisconnectCall::chkPlayInDis);
    r.text(o.CmbPlayWhenDis, settings::TabDisconnectCall::CmbPlayWhenDis);
    r.flag(o.chkSayInDisCall, settings::TabDisconnectCall::chkSayInDisCall);
    r.text(o.DC_txtTTS, settings::TabDisconnectCall::DC_txtTTS);
    r.flag(o.chkOnlyIfGotMessage, settings::TabDisconnectCall::chkOnlyIfGotMessage);

    r.key(settings::ForwardMail::key);
    r.flag(o.chkSendToMail, settings::ForwardMail::chkSendToMail);
    qint16 when = qint16(o.cmbActMail);
    r.whole(when, settings::ForwardMail::cmbActMail);
    o.cmbActMail = when;
    r.text(o.txtMailTo, settings::ForwardMail::txtMailTo);

    r.key(settings::MailDetails::key);
    r.text(txtFromMail, settings::MailDetails::txtFromMail);
    r.text(txtSubject, settings::MailDetails::txtSubject);
    r.text(txtMessage, settings::MailDetails::txtMessage);

    r.key(settings::MailSmtp::key);
    r.text(txtSMTP, settings::MailSmtp::txtSMTP);
    r.text(txtSMTPUserName, settings::MailSmtp::txtSMTPUserName);
    r.text(txtSMTPPass, settings::MailSmtp::txtSMTPPass);
    Reg.Subkey = settings::MailSmtp::key;
    MAPI = Reg.text(settings::MailSmtp::MAPI) == QStringLiteral("1");

    r.key(settings::ForwardApp::key);
    r.flag(o.chkApp, settings::ForwardApp::chkApp);
    when = qint16(o.cmbActApp);
    r.whole(when, settings::ForwardApp::cmbActApp);
    o.cmbActApp = when;
    r.text(o.txtAppTo, settings::ForwardApp::txtAppTo);
    r.flag(chkBGAPP, settings::ForwardApp::chkBGAPP);

    r.key(settings::TabGeneral::key);
    r.whole(txtlNumOfItemsInLast, settings::TabGeneral::txtlNumOfItemsInLast);
    r.flag(chkListMessagesOnly, settings::TabGeneral::chkListMessagesOnly);
}

void frmLine::ResetCallRequests() {
    bRecCallRequest = false;
    bDropRequest = false;
    bIgnoreCall = false;
    bCallOutRec = false;
}

void frmLine::SetCallInfo() {
    const QString logFolder = globals().gsAppFolder + QStringLiteral("/Data/Log");
    if (!mdlGlobal::MakeDateFolders(logFolder))
        mdlLog::WriteSysLog(QStringLiteral("Cannot create the day folder below ") + logFolder, 0,
                            QStringLiteral("ErrSetCallInfo"));
    const QDateTime at = now();
    CallInfo.CallerName = QStringLiteral("UNKNOWN");
    CallInfo.CallerNumber = QStringLiteral("UNKNOWN");
    CallInfo.CallDate = shortDate(at.date());
    CallInfo.CallTime = systemTime(at.time());
    CallInfo.Contact.clear();
    nEmergency = 0;
    CallInfo.Length = QStringLiteral("0:00:00");
    CallInfo.MessagePath.clear();
    CallInfo.CallType = QStringLiteral("0");
    const QDate day = parseShortDate(CallInfo.CallDate).value_or(at.date());
    sDayFolder = logFolder + QStringLiteral("/%1/%2/%3/")
                                 .arg(day.year(), 4, 10, QLatin1Char('0'))
                                 .arg(day.month(), 2, 10, QLatin1Char('0'))
                                 .arg(day.day(), 2, 10, QLatin1Char('0'));
    // Midnight fell between making the folders and reading the date.
    if (!QDir(sDayFolder).exists() && !mdlGlobal::MakeDateFolders(logFolder))
        mdlLog::WriteSysLog(QStringLiteral("Cannot create the day folder ") + sDayFolder, 0,
                            QStringLiteral("ErrSetCallInfo"));
}

void frmLine::GetOptions() {
    const settings::SettingsStore::ReadBatch batch(Reg.store());
    OptionReader r(Reg, QStringLiteral("ErrGetOptions"));
    r.key(settings::TabPhoneAccess::key);
    r.text(Mailbox.txtDigitsToEnter, settings::TabPhoneAccess::txtDigitsToEnter);
    r.text(Mailbox.cmbConfirmDigit, settings::TabPhoneAccess::cmbConfirmDigit);
    r.flag(Mailbox.chkAllowRemoteAccess, settings::TabPhoneAccess::chkAllowRemoteAccess);
    r.flag(Mailbox.chkAllowCallerNameNumAccess, settings::TabPhoneAccess::chkAllowCallerNameNumAccess);
    r.text(Mailbox.txtAccessCallerNumber, settings::TabPhoneAccess::txtAccessCallerNumber);

    r.key(settings::PhoneMessages::key);
    r.text(Mailbox.RCMSGWellcome, settings::PhoneMessages::txtRCTTSWllcome);
    r.text(Mailbox.RCMSGBeforeCall, settings::PhoneMessages::txtRCTTSBefore);
    r.text(Mailbox.RCMSGAfterCall, settings::PhoneMessages::txtRCTTSAfter);

    r.key(settings::PhoneDigits::key);
    r.text(Mailbox.RCKeys.RCFirstDigit, settings::PhoneDigits::cmbFirstMessageDigit);
    r.text(Mailbox.RCKeys.RCNextDigit, settings::PhoneDigits::cmbNextMessageDigit);
    r.text(Mailbox.RCKeys.RCPrevDigit, settings::PhoneDigits::cmbPrevMessageDigit);
    r.text(Mailbox.RCKeys.RCCloseRC, settings::PhoneDigits::cmbCloseRCDigit);
    r.text(Mailbox.RCKeys.RCPlay, settings::PhoneDigits::cmbPlayMessageDigit);
    r.text(Mailbox.RCKeys.RCDelete, settings::PhoneDigits::cmbDelRCDigit);
    Mailbox.RCKeys.RCMarkUsUnRead.clear();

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
    Mailbox.Voice.SetVoice(int(n));
}

void frmLine::SetLineTTSRate(int n) {
    Mailbox.Voice.SetRate(n);
}

} // namespace zolt::service
