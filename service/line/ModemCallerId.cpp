#include "service/line/ModemCallerId.h"

#include "common/ChannelMessage.h"
#include "common/Cp1252.h"
#include "common/FolderKeys.h"
#include "platform/telephony/Tapi.h"
#include "service/ServiceGlobals.h"
#include "service/mdlGlobal.h"
#include "service/mdlLog.h"

#include <QFile>

#include <functional>
#include <limits>

namespace zolt::service {

namespace {

const QString kScenarioFile = QStringLiteral("AT_Commands_Scenario.txt");
const QString kUnknown = QStringLiteral("UNKNOWN");
const QString kPortSettings = QStringLiteral("9600,n,8,1");

constexpr QChar kDle = QChar(16);
constexpr QChar kCr = QChar(13);

// Arguments of Tapi.LineOpen when the modem is handed over.
constexpr long kHandOverPrivileges = 4;
constexpr long kHandOverMediaModes = 8;
constexpr long kMaxHandOverTries = 10;
constexpr long kMaxConnectTries = 4;
// A call that never reached the line ends at the idle watch's tick after these.
constexpr long kIdleTicks = 12;
// A modem that never ends its line must not fill the memory.
constexpr qsizetype kMaxModemLine = 256;
// Reading the first command of an empty queue: an invalid procedure call.
constexpr long kNoCommandCode = 5;
// Longest wait for the serial port to report itself closed.
constexpr int kPortCloseWaitTenths = 50;
// Rings of one call come every 3 to 6 seconds the world over: a longer
// quiet ends the call let go of.
constexpr qint64 kRingPeriodMs = 8000;
// A caller's exchange gives up ringing well before this.
constexpr qint64 kLongestRingingMs = 180000;

// Waits in tenths while busy() holds, at most limit tenths; true when it ended.
bool waitWhile(const std::function<bool()>& busy, int limit) {
    for (int tenths = 0; busy() && tenths < limit; ++tenths)
        mdlGlobal::WaitTenths(1);
    return !busy();
}

// The value of a caller-ID line: what follows the four-letter tag and its
// separator. Modems write "NMBR=5551234" or "NMBR = 5551234"; both give the
// number alone.
QString modemValue(const QString& line) {
    qsizetype at = 5;
    const auto skipBlanks = [&] {
        while (at < line.size() && (line[at] == QLatin1Char(' ') || line[at] == QLatin1Char('\t')))
            ++at;
    };
    skipBlanks();
    if (at < line.size() && (line[at] == QLatin1Char('=') || line[at] == QLatin1Char(':'))) {
        ++at;
        skipBlanks();
    }
    return line.mid(at);
}

// The lines of a single-byte text; CR LF, a lone CR or a lone LF ends a line.
QStringList textLines(const QByteArray& bytes) {
    QStringList lines;
    QByteArray current;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            lines << fromCp1252(current);
            current.clear();
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else {
            current.append(c);
        }
    }
    if (!current.isEmpty())
        lines << fromCp1252(current);
    return lines;
}

} // namespace

ModemCallerId::ModemCallerId(LineServices& line) : line_(line) {
    tmrIDLE.setInterval(1000);
    connect(&MSComm1, &serial::MSComm::OnComm, this, &ModemCallerId::MSComm1_OnComm);
    connect(&tmrIDLE, &QTimer::timeout, this, &ModemCallerId::tmrIDLE_Timer);
}

void ModemCallerId::InitVals() {
    call_ = CallState{};
    // The watch was the ended call's; left running it would end that call again.
    tmrIDLE.stop();
}

void ModemCallerId::FillATCommands() {
    colATCommands.clear();
    const QString folder = globals().gsAppFolder;
    QString path = findFileNoCase(folder, kScenarioFile).value_or(folder + QLatin1Char('/') + kScenarioFile);
    QFile file(path);
    if (!file.exists()) {
        // A missing scenario is created empty: nothing is sent.
        if (file.open(QIODevice::WriteOnly))
            file.close();
    }
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    file.close();
    for (const QString& line : textLines(bytes)) {
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('\'')))
            colATCommands << line;
    }
}

void ModemCallerId::CommSend(const QString& command) {
    MSComm1.Output(command + kCr);
}

void ModemCallerId::CommConnect(long lPort, const QString& sCommand) {
    Q_UNUSED(sCommand);
    const QString source = QStringLiteral("CommConnect");
    const QString port = QString::number(lPort);
    for (;;) {
        FillATCommands();
        // Refused while the port is open, as before.
        const bool inRange = lPort >= 1 && lPort <= std::numeric_limits<short>::max();
        MSComm1.setCommPort(inRange ? short(lPort) : short(0));
        MSComm1.setSettings(kPortSettings);
        long code = serial::CommError::Success;
        if (!MSComm1.PortOpen())
            code = MSComm1.setPortOpen(true);

        if (code == serial::CommError::PortAlreadyOpen) {
            mdlLog::WriteSysLog(QStringLiteral("Unable to connect to modem, port already open") + port, code,
                                source);
            return;
        }
        if (code == serial::CommError::DeviceNotOpen) {
            mdlLog::WriteSysLog(QStringLiteral("Try opening the port ") + port + QLatin1Char(' ') +
                                    QString::number(lConnectTries),
                                0, source);
            mdlGlobal::WaitTenths(10);
            if (lConnectTries < kMaxConnectTries) {
                ++lConnectTries;
                continue;
            }
            lConnectTries = 0;
            mdlLog::WriteSysLog(QStringLiteral("The device already open ") + QLatin1Char(' ') +
                                    serial::MSComm::ErrorText(code) + QStringLiteral("(Try for 4 seconds)"),
                                code, source);
            return;
        }
        if (code != serial::CommError::Success) {
            mdlLog::WriteSysLog(serial::MSComm::ErrorText(code) + port, code, source);
            return;
        }
        if (!MSComm1.PortOpen()) {
            mdlLog::WriteSysLog(QStringLiteral("Cannot open comm port ") + port, 0, source);
            return;
        }
        // The quiet of a call let go of counts from when the modem can be heard again.
        if (letGo_)
            letGo_->quiet.restart();

        MSComm1.setRThreshold(1);
        MSComm1.setInputLen(1);
        if (colATCommands.isEmpty()) {
            // The port stays open and keeps reading the modem's lines.
            mdlLog::WriteSysLog(QStringLiteral("No AT command to send to comm port ") + port, kNoCommandCode,
                                source);
            return;
        }
        const QString first = colATCommands.first();
        mdlLog::WriteSysLog(QStringLiteral("AT COMMAND:") + first, 0, source);
        if (const long sent = MSComm1.Output(first + kCr); sent != serial::CommError::Success) {
            mdlLog::WriteSysLog(serial::MSComm::ErrorText(sent) + port, sent, source);
            return;
        }
        mdlLog::WriteSysLog(QStringLiteral("Success open comm port ") + port, 0, source);
        return;
    }
}

void ModemCallerId::LetGoOfRingingCall() {
    // On a line that sent no caller ID with the call, a caller who gives up
    // and dials again rings just as the rest of the call would: missing that
    // call loses it, answering the rest only gives a second record.
    if (!call_.bCallerIdHeard) {
        letGo_.reset();
        return;
    }
    letGo_.emplace();
    letGo_->since.start();
    letGo_->quiet.start();
}

bool ModemCallerId::RingOfCallLetGo() {
    if (!letGo_)
        return false;
    if (letGo_->since.hasExpired(kLongestRingingMs) || letGo_->quiet.hasExpired(kRingPeriodMs)) {
        letGo_.reset();
        return false;
    }
    letGo_->quiet.restart();
    letGo_->ringHeld = true;
    if (!letGo_->journalled) {
        letGo_->journalled = true;
        mdlLog::WriteSysLog(
            QStringLiteral(
                "The call that rang when the line was switched off rings on; it is not a new call"),
            0, QStringLiteral("ProcessEvent"));
    }
    return true;
}

void ModemCallerId::CallerIdHeard() {
    call_.bCallerIdHeard = true;
    if (!letGo_)
        return;
    // The rest of a call brings no caller ID: the ring held back was a new call's first.
    const bool newCall = letGo_->ringHeld;
    letGo_->ringHeld = false;
    if (!newCall)
        return;
    letGo_.reset();
    ++call_.lNumOfRing;
}

std::optional<ModemCallerId::HeardCaller> ModemCallerId::CallerNotPassed() const {
    if (call_.lNumOfRing < 1 || call_.bCallerIDDone ||
        (call_.sCallerName == kUnknown && call_.sCallerNumber == kUnknown))
        return std::nullopt;
    return HeardCaller{call_.sCallerName, call_.sCallerNumber};
}

void ModemCallerId::CommDisconnect() {
    if (!MSComm1.PortOpen())
        return;
    if (const long code = MSComm1.setPortOpen(false); code != serial::CommError::Success)
        mdlLog::WriteSysLog(serial::MSComm::ErrorText(code) + QString::number(MSComm1.CommPort()), code,
                            QStringLiteral("CommDisconnect"));
}

void ModemCallerId::ClosePort() {
    if (MSComm1.PortOpen())
        MSComm1.setPortOpen(false);
}

void ModemCallerId::MSComm1_OnComm() {
    if (MSComm1.CommEvent() == serial::CommEvent::Receive) {
        while (MSComm1.InBufferCount() != 0) {
            const QString got = MSComm1.Input();
            if (got.isEmpty())
                break;
            const QChar c = got.front();
            if (bDleSeen) {
                // The character after DLE belongs to the modem's voice data.
                bDleSeen = false;
            } else if (c == kDle) {
                bDleSeen = true;
            } else if (c != kCr) {
                if (sModemLine.size() < kMaxModemLine)
                    sModemLine += c;
            } else {
                const QString line = sModemLine;
                sModemLine.clear();
                ProcessEvent(line);
            }
        }
    }
    CommRingSteps();
}

void ModemCallerId::ProcessEvent(const QString& sLine) {
    if (sLine.isEmpty())
        return;
    // Every line but the first begins with the LF of the line before.
    const QString tag = sLine.mid(1, 4);
    const bool ok = tag == QLatin1String("OK");
    if (ok || tag == QLatin1String("ERRO")) {
        if (colATCommands.isEmpty())
            return;
        colATCommands.removeFirst();
        if (colATCommands.isEmpty())
            return;
        const QString next = colATCommands.first();
        mdlLog::WriteSysLog(QStringLiteral("AT COMMAND:") + next +
                                (ok ? QStringLiteral(":OK") : QStringLiteral(":ERROR")),
                            0, QStringLiteral("ProcessEvent"));
        CommSend(next);
    } else if (tag == QLatin1String("RING")) {
        bNameReceived = false;
        bNumberReceived = false;
        if (!RingOfCallLetGo())
            ++call_.lNumOfRing;
    } else if (tag == QLatin1String("DATE") || tag == QLatin1String("TIME")) {
        // Not used: the call's time is the computer's.
        CallerIdHeard();
    } else if (tag == QLatin1String("NAME")) {
        CallerIdHeard();
        const QString value = modemValue(sLine);
        if (!value.isEmpty()) {
            call_.sCallerName = value;
            bNameReceived = true;
        }
    } else if (tag == QLatin1String("NMBR")) {
        CallerIdHeard();
        call_.sCallerNumber = modemValue(sLine);
        bNumberReceived = true;
    } else if (tag == QLatin1String("MESG")) {
        CallerIdHeard();
        // The length of the line written as LF, tag, "=", value, blanks aside.
        const qsizetype length = 6 + modemValue(sLine).size();
        if (length == 12) {
            // The reason a number or name is absent (private, unavailable).
            if (!bNumberReceived) {
                call_.sCallerNumber = kUnknown;
                bNumberReceived = true;
            } else if (!bNameReceived) {
                call_.sCallerName = kUnknown;
                bNameReceived = true;
            }
        } else if (length > 20) {
            bNumberReceived = true;
            if (!bNameReceived) {
                bNameReceived = true;
                call_.sCallerName = kUnknown;
            }
        }
    }
}

void ModemCallerId::CommRingSteps() {
    if (call_.lNumOfRing == 1 && !call_.bIncomingDone) {
        call_.lIdleSeconds = 0;
        tmrIDLE.start();
        line_.modemCallArrived();
        call_.bIncomingDone = true;
    }
    if (call_.lNumOfRing == 2 && !call_.bCallerIDDone) {
        call_.lIdleSeconds = 0;
        line_.modemCallerId(call_.sCallerName, call_.sCallerNumber);
        call_.bCallerIDDone = true;
    }
    // The caller-ID step did not run (two rings came in one batch) and so
    // did not hand the modem over.
    if (call_.lNumOfRing > 3 && !call_.bLateHandOverDone) {
        call_.bLateHandOverDone = true;
        GetTapiFromComm(false);
    }
}

void ModemCallerId::GetTapiFromComm(bool bDrop) {
    Q_UNUSED(bDrop);
    // The telephony control has the modem already.
    if (line_.lineOpen())
        return;
    const QString source = QStringLiteral("GetTapiFromComm:Tapi1.LineOpen");
    long result = 0;
    for (;;) {
        CommDisconnect();
        if (!waitWhile([this] { return MSComm1.PortOpen(); }, kPortCloseWaitTenths))
            mdlLog::WriteSysLog(QStringLiteral("The comm port did not close"), 0,
                                QStringLiteral("ErretTapiFromComm"));
        mdlGlobal::WaitTenths(5);
        result = line_.openLine(kHandOverPrivileges, kHandOverMediaModes);
        if (result == 0)
            break;
        mdlLog::WriteSysLog(telephony::Tapi::ErrorText(result), result, source);
        if (call_.lHandOverTries >= kMaxHandOverTries)
            break;
        ++call_.lHandOverTries;
    }
    mdlLog::WriteSysLog(telephony::Tapi::ErrorText(result), result, source);
    if (result != 0) {
        // Without the line the modem goes back to listening, so the next call is seen.
        CommConnect(globals().gnCommPort, gsATCommands);
    }
}

void ModemCallerId::CommCloseTapi() {
    line_.closeLine();
    waitWhile([this] { return line_.lineOpen(); }, LineServices::kLineCloseWaitTenths);
    mdlGlobal::WaitTenths(15);
    InitVals();
    CommConnect(globals().gnCommPort, gsATCommands);
}

void ModemCallerId::tmrIDLE_Timer() {
    ++call_.lIdleSeconds;
    if (call_.lIdleSeconds <= kIdleTicks)
        return;
    tmrIDLE.stop();
    // Handed over, but the telephony control never reported the call.
    if (line_.lineOpen())
        CommCloseTapi();
    line_.modemIdle();
    InitVals();
}

} // namespace zolt::service
