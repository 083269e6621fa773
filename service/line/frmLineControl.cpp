#include "service/line/frmLine.h"

#include "common/ChannelMessage.h"
#include "common/SettingNames.h"
#include "service/ServiceGlobals.h"
#include "service/frmMain.h"
#include "service/mdlLog.h"

namespace zolt::service {

namespace {

// Arguments of Tapi.LineOpen as the line has always been opened.
constexpr long kOpenPrivileges = 6;
constexpr long kOpenMediaModes = 6;
// How often a lost line is tried again.
constexpr int kReopenMs = 1000;

QString deviceDetails(long index, const telephony::LineDevCaps& caps) {
    const QString indent(26, QLatin1Char(' '));
    const QString crlf = QStringLiteral("\r\n");
    return QStringLiteral("Device Details -") + crlf + indent + QStringLiteral("Line Index: ") +
           QString::number(index) + crlf + indent + QStringLiteral("Device Name: ") + caps.DeviceName + crlf +
           indent + QStringLiteral("Tapi Capability: ") + mdlGlobal::YesNo(caps.TapiCapable) + crlf + indent +
           QStringLiteral("Voice Capability: ") + mdlGlobal::YesNo(caps.VoiceCapable) + crlf + indent +
           QStringLiteral("Monitor Digits: ") + mdlGlobal::YesNo(caps.MonitorDigits);
}

} // namespace

QString boolText(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

frmLine::frmLine(frmMain& hub, QObject* parent) : QObject(parent), hub_(hub) {
    setObjectName(QStringLiteral("Line Control"));
    tmrAutoMode.setInterval(1000);
    tmrRecLong.setInterval(1000);
    tmrSilence.setInterval(100);
    tmrRecFreqCounter.setInterval(100);
    tmrRecRingCounter.setInterval(100);
    tmrReopen.setInterval(kReopenMs);
    tmrRoomCheck.setInterval(UnwrittenCalls::kRetryMs);

    connect(&Tapi1, &telephony::Tapi::IncomingCall, this, &frmLine::Tapi1_IncomingCall);
    connect(&Tapi1, &telephony::Tapi::Ring, this, &frmLine::Tapi1_Ring);
    connect(&Tapi1, &telephony::Tapi::CallerID, this, &frmLine::Tapi1_CallerID);
    connect(&Tapi1, &telephony::Tapi::Connected, this, &frmLine::Tapi1_Connected);
    connect(&Tapi1, &telephony::Tapi::Disconnected, this, &frmLine::Tapi1_Disconnected);
    connect(&Tapi1, &telephony::Tapi::Idle, this, &frmLine::Tapi1_Idle);
    connect(&Tapi1, &telephony::Tapi::Dialing, this, &frmLine::Tapi1_Dialing);
    connect(&Tapi1, &telephony::Tapi::LineLost, this, &frmLine::Tapi1_LineLost);
    connect(&Tapi1, &telephony::Tapi::RegistrationChanged, this, &frmLine::Tapi1_RegistrationChanged);
    connect(&tmrReopen, &QTimer::timeout, this, &frmLine::tmrReopen_Timer);
    connect(&tmrRoomCheck, &QTimer::timeout, this, &frmLine::tmrRoomCheck_Timer);
    connect(&WavePlayer, &wave::Wave::PlayEnded, this, &frmLine::WavePlayer_PlayEnded);
    connect(&tmrAutoMode, &QTimer::timeout, this, &frmLine::tmrAutoMode_Timer);
    connect(&tmrRecRingCounter, &QTimer::timeout, this, &frmLine::tmrRecRingCounter_Timer);
    connect(&udiIn, &uDi::MessageArrived, this, &frmLine::udiIn_MessageArrived);
    connect(&Wave1, &wave::Wave::RecordFailed, this, &frmLine::Wave1_RecordFailed);
    connect(&Tapi1, &telephony::Tapi::DigitReceived, &Mailbox, &PhoneMailbox::DigitReceived);
    // A call entered late: the desktop reads its list of recent calls again.
    connect(&hub_.Unwritten, &UnwrittenCalls::entered, this, [this] {
        send(udiOut, kChannelCallProgress, channel::progress::kMonitorDigit,
             {line(), channel::progress::kDoRefresh});
    });
}

frmLine::~frmLine() = default;

namespace {

// How long a mail that could not be delivered waits before it is tried
// again: a minute, or ZOLT_MAIL_RETRY_MS where that is set (tests), doubling
// to sixty times that; it is given up after five days, or ZOLT_MAIL_KEEP_MS.
mail::RetryPolicy mailRetryPolicy() {
    bool ok = false;
    const int first = qEnvironmentVariableIntValue("ZOLT_MAIL_RETRY_MS", &ok);
    mail::RetryPolicy policy = ok && first > 0
                                   ? mail::RetryPolicy::startingWith(std::chrono::milliseconds(first))
                                   : mail::RetryPolicy{};
    const int keep = qEnvironmentVariableIntValue("ZOLT_MAIL_KEEP_MS", &ok);
    if (ok && keep > 0)
        policy.keepFor = std::chrono::milliseconds(keep);
    return policy;
}

} // namespace

void frmLine::Form_Load() {
    const auto failed = [](long code, const QString& text) {
        mdlLog::WriteSysLog(text, code, QStringLiteral("errForm_Load"));
    };
    Tapi1.Init();
    if (const int code = Wave1.Open(); code != 0)
        failed(code, wave::Wave::ErrorText(code));
    if (const int code = WavePlayer.Open(); code != 0)
        failed(code, wave::Wave::ErrorText(code));
    Reg = appSettings();
    SetDefaultCallOption();
    // The line voice exists from construction; it takes the speech settings
    // through GetOptions.
    GetOptions();
    // Mails wait in the outbox until their server has them, over restarts;
    // what an earlier run left there goes now.
    QString outboxError;
    QStringList unreadable;
    if (!Mail1.keepIn(globals().gsAppFolder + QStringLiteral("/Data/Outbox"), mailRetryPolicy(), &outboxError,
                      &unreadable, MailAccountNow()))
        failed(0, QStringLiteral("Mails cannot be kept in \\Data\\Outbox\\ (") + outboxError +
                      QStringLiteral("): each is tried once only"));
    for (const QString& file : unreadable)
        failed(0,
               QStringLiteral("The kept mail ") + file + QStringLiteral(" cannot be read; it was set aside"));
    udiOut.Connect(kChannelCallProgress);
    udiIn.Connect(kChannelLineCommand);
    udiCallerID.Connect(kChannelCallerId);
    udiIdle.Connect(kChannelEndOfCall);
    udiMail.Connect(kChannelMailRelay);
}

void frmLine::Form_Unload() {
    // A mail being sent stays kept too: its server did not confirm it.
    if (const int kept = Mail1.kept(); kept > 0)
        mdlLog::WriteSysLog(kept == 1
                                ? QStringLiteral("1 call mail waits in \\Data\\Outbox\\ and is sent at the "
                                                 "next start")
                                : QStringLiteral("%1 call mails wait in \\Data\\Outbox\\ and are sent at "
                                                 "the next start")
                                      .arg(kept),
                            0, QStringLiteral("Form_Unload"));
    tmrAutoMode.stop();
    StopReopening();
    // Closed for the end only: the service that takes over (the switch
    // between process and service mode, the next start) opens it again as
    // the owner left it.
    CloseTheLine();
    SendLineStatus(true);
    Wave1.Close();
    WavePlayer.Close();
    Modem.ClosePort();
}

void frmLine::send(uDi& control, long channel, const QString& keyword, const QStringList& fields) {
    if (!control.Connect(channel))
        return;
    control.Send(buildMessage(channel, keyword, fields));
}

bool frmLine::NotifyOwner(const QString& text, const QString& greeting, const QString& heard) {
    if (!udiOut.Connect(kChannelCallProgress))
        return false;
    QStringList fields{line(), text};
    if (!greeting.isEmpty())
        fields << greeting << heard;
    return udiOut.Send(buildMessage(kChannelCallProgress, kServiceNotice, fields)) &&
           udiOut.lastReceivers() > 0;
}

void frmLine::SendLineStatus(bool serviceEnds) {
    const ServiceGlobals& g = globals();
    QStringList fields{line(), QString::number(g.gnLineState), boolText(g.gbAutoMode)};
    if (serviceEnds) {
        send(udiOut, kChannelCallProgress, channel::progress::kLineStatus,
             fields << channel::progress::kServiceEnds);
        return;
    }
    if (g.gnLineState != 0 && bWantOpen && !g.gbAutoMode)
        fields << channel::progress::kLineUnavailable;
    else if (g.gnLineState == 0 && !sRingingCause.isEmpty()) {
        fields << channel::progress::kLeftRinging;
        // The desktop says the disk is full in its own words; another cause in the service's.
        if (!RingsForAFullDisk())
            fields << sRingingCause;
    }
    send(udiOut, kChannelCallProgress, channel::progress::kLineStatus, fields);
    // What keeps the open line from its provider follows its state.
    if (const QString trouble = Tapi1.RegistrationTrouble(); !trouble.isEmpty() && Tapi1.IsLineOpen())
        send(udiOut, kChannelCallProgress, channel::progress::kLineNote, {line(), trouble});
}

void frmLine::OpenLine() {
    ServiceGlobals& g = globals();
    bWantOpen = true;
    const auto failed = [](long code, const QString& text) {
        mdlLog::WriteSysLog(text, code, QStringLiteral("LineOpen:ErrOpenLine"));
    };
    Reg.Subkey = settings::TabDevices::key;
    const QString wanted = Reg.text(settings::TabDevices::cmbModemDev);

    long chosen = 0;
    telephony::LineDevCaps caps;
    if (!wanted.isEmpty()) {
        const long count = Tapi1.DeviceCount();
        for (long i = 0; i < count; ++i) {
            Tapi1.setLineIndex(i);
            caps = {};
            if (const long code = Tapi1.GetDevCaps(caps); code != 0) {
                failed(code, telephony::Tapi::ErrorText(code));
                continue;
            }
            // Every device of that name is looked at; the last one wins.
            if (caps.DeviceName == wanted) {
                chosen = i;
                mdlLog::WriteSysLog(deviceDetails(i, caps), 0, QString());
            }
        }
    }

    Tapi1.setLineIndex(chosen);
    caps = {};
    if (const long code = Tapi1.GetDevCaps(caps); code != 0)
        failed(code, telephony::Tapi::ErrorText(code));
    else if (!Reg.SetRegistryValue(settings::TabDevices::cmbModemDev, caps.DeviceName))
        failed(0, QStringLiteral("Cannot write cmbModemDev"));

    Reg.Subkey = settings::CallerID::key;
    const QString tapi = Reg.text(settings::CallerID::Tapi);
    g.gbTapiCallerID = tapi == QStringLiteral("1") || tapi.isEmpty();
    Modem.SetATCommands(Reg.text(settings::CallerID::cmbATCommands));

    StopReopening();
    // An open modem port is an open line: opening it again would restart
    // the modem, and a call ringing on it, as a new call.
    if (!Tapi1.IsLineOpen() && !Modem.PortOpen())
        OpenTheLine(chosen);
    if (g.gbAutoMode)
        tmrAutoMode.start();
    SendLineStatus();
}

void frmLine::OpenTheLine(long& lineIndex) {
    ServiceGlobals& g = globals();
    const QString errSource = QStringLiteral("LineOpen:errOpenTheLine");
    Tapi1.setLineIndex(lineIndex);
    telephony::LineDevCaps caps;
    if (const long code = Tapi1.GetDevCaps(caps); code != 0)
        mdlLog::WriteSysLog(telephony::Tapi::ErrorText(code), code, errSource);
    lOpenDevice = lineIndex;

    long result = Tapi1.LineOpen(kOpenPrivileges, kOpenMediaModes);
    mdlLog::WriteSysLog(telephony::Tapi::ErrorText(result), result,
                        QStringLiteral("OpenLine:Tapi1.LineOpen(") + QString::number(lineIndex) +
                            QLatin1Char(')'));

    if (!g.gbTapiCallerID) {
        if (result == 0) {
            if (g.gnCommPort == 0) {
                const long port = Tapi1.GetID(telephony::LineIdClass::SerialPort);
                if (port < 0)
                    mdlLog::WriteSysLog(telephony::Tapi::ErrorText(port), port, errSource);
                else
                    g.gnCommPort = int(port);
            }
            Tapi1.LineClose();
            result = Tapi1.LineShutdown();
            // Bounded: a line that never reports itself closed must not hang the service.
            int tenths = 0;
            while (Tapi1.IsLineOpen() && tenths < kLineCloseWaitTenths) {
                mdlGlobal::WaitTenths(1);
                ++tenths;
            }
            if (Tapi1.IsLineOpen())
                mdlLog::WriteSysLog(QStringLiteral("Timed out waiting for the line to close"), 0, errSource);
            mdlGlobal::WaitTenths(15);
            Modem.InitVals();
            Modem.CommConnect(g.gnCommPort, Modem.ATCommands());
        } else {
            mdlLog::WriteSysLog(QStringLiteral("Can't open comm without TAPI"), 0,
                                QStringLiteral("LineOpen:CommConnect"));
        }
    }

    if (result != 0) {
        g.gnLineState = 1;
        // Held by another process (a service of this installation that is
        // still ending): taken as soon as it lets go, said once.
        if (result == telephony::LineResult::Allocated && g.gbTapiCallerID) {
            mdlLog::WriteSysLog(QStringLiteral("The line is held by another program; it is opened as soon as "
                                               "that program lets go of it"),
                                1, QStringLiteral("OpenLine(") + line() + QLatin1Char(')'));
            bLineLost = true;
            bLineHeld = true;
            tmrReopen.start();
        }
        return;
    }
    g.gnLineState = 0;
    Reg.Subkey = settings::TabGeneral::key;
    if (Reg.text(settings::TabGeneral::chkModemSoundControl) == QStringLiteral("1")) {
        // Only a beep that plays may swallow the next end of playback.
        bOpenBeep = WavePlayer.Play(g.gsAppFolder + QStringLiteral("/Beep.wav"), g.gnSoundDevice) == 0;
    }
}

void frmLine::CloseTheLine() {
    ServiceGlobals& g = globals();
    if (!g.gbTapiCallerID) {
        Modem.CommDisconnect();
        g.gnLineState = 1;
        mdlLog::WriteSysLog(QStringLiteral("CommDisconnect"), 0, QStringLiteral("CloseLine"));
    }
    if (const long code = Tapi1.LineClose(); code != 0)
        mdlLog::WriteSysLog(telephony::Tapi::ErrorText(code), code,
                            QStringLiteral("CloseLine:Tapi1.LineClose"));
    const long shutdown = Tapi1.LineShutdown();
    if (shutdown != 0)
        mdlLog::WriteSysLog(telephony::Tapi::ErrorText(shutdown), shutdown,
                            QStringLiteral("CloseLine:Tapi1.LineShutdown"));
    g.gnLineState = 1;
    mdlLog::WriteSysLog(telephony::Tapi::ErrorText(shutdown), shutdown, QStringLiteral("CloseLine"));
}

void frmLine::CloseLine() {
    bWantOpen = false;
    StopReopening();
    CloseTheLine();
    SendLineStatus();
}

void frmLine::EndCallWithLine() {
    // No line event follows once the line is gone: the call ends here, and
    // what it recorded is kept.
    tmrSilence.stop();
    tmrRecLong.stop();
    tmrRecFreqCounter.stop();
    StopRecordCallWait();
    call_.sLineStep.clear();
    if (Wave1.IsPlaying())
        Wave1.StopPlay();
    StopRecMessage();
    Tapi1_Idle();
}

void frmLine::Tapi1_LineLost(const QString& reason) {
    ServiceGlobals& g = globals();
    const QString source = QStringLiteral("LineLost(") + line() + QLatin1Char(')');
    mdlLog::WriteSysLog(QStringLiteral("The line was lost (") + reason +
                            QStringLiteral("); it is opened again as soon as it can be"),
                        1, source);
    if (bInCall)
        EndCallWithLine();
    Tapi1.LineClose();
    g.gnLineState = 1;
    SendLineStatus();
    // With the modem path the line is only borrowed; the modem reopens nothing.
    if (!g.gbTapiCallerID)
        return;
    bLineLost = true;
    tmrReopen.start();
}

void frmLine::Tapi1_RegistrationChanged(const QString& text, bool trouble) {
    mdlLog::WriteSysLog(text, trouble ? 1 : 0, QStringLiteral("Registration(") + line() + QLatin1Char(')'));
    SendLineStatus();
}

void frmLine::tmrReopen_Timer() {
    if (!bLineLost || Tapi1.IsLineOpen()) {
        StopReopening();
        return;
    }
    Tapi1.setLineIndex(lOpenDevice);
    const long code = Tapi1.LineOpen(kOpenPrivileges, kOpenMediaModes);
    if (code != 0)
        return; // tried again at the next tick, without a journal line each second
    const bool held = bLineHeld;
    StopReopening();
    globals().gnLineState = 0;
    if (held)
        mdlLog::WriteSysLog(QStringLiteral("The line is free and open now"), 0,
                            QStringLiteral("OpenLine(") + line() + QLatin1Char(')'));
    else
        mdlLog::WriteSysLog(QStringLiteral("The line is open again"), 0,
                            QStringLiteral("LineLost(") + line() + QLatin1Char(')'));
    SendLineStatus();
}

void frmLine::StopReopening() {
    bLineLost = false;
    bLineHeld = false;
    tmrReopen.stop();
}

void frmLine::ReopenLine() {
    if (bInCall) {
        bReopenLine = true;
        return;
    }
    bReopenLine = false;
    // A closed line, or a lost one being opened again, reads the settings
    // when it opens.
    const bool open = globals().gnLineState == 0;
    if (open)
        CloseTheLine();
    // The devices as the settings now list them: a SIP line switched on or off.
    Tapi1.Init();
    if (open)
        OpenLine();
}

void frmLine::SetLine(long LineNum) {
    Q_UNUSED(LineNum);
}

bool frmLine::IsLineOpenNow() const {
    return globals().gbTapiCallerID ? Tapi1.IsLineOpen() : Modem.PortOpen();
}

} // namespace zolt::service
