#pragma once

#include "platform/serial/MSComm.h"
#include "service/line/LineServices.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <optional>

namespace zolt::service {

// Caller ID from a modem on a serial port: the installation's AT command
// scenario sent to it, its RING, NAME and NMBR lines read, the line engine
// told of the call and the caller, and the modem handed over to the
// telephony line to answer. Owned by the line engine; its part of the call
// (CallState) is made anew with the call's (InitVals).
class ModemCallerId : public QObject {
public:
    explicit ModemCallerId(LineServices& line);

    // Starts the modem's part of the call anew: caller, rings and hand-over.
    void InitVals();
    // Refills colATCommands from the installation's scenario file.
    void FillATCommands();
    // Opens the port and sends the scenario's first command.
    void CommConnect(long lPort, const QString& sCommand);
    void CommDisconnect();
    // Gives the modem to the telephony line; without it the modem listens again.
    void GetTapiFromComm(bool bDrop);
    // Takes the modem back from the telephony line.
    void CommCloseTapi();
    // One line the modem wrote (without its CR).
    void ProcessEvent(const QString& sLine);

    // The modem's serial port is open: the modem, not the telephony line, holds the call.
    bool PortOpen() const { return MSComm1.PortOpen(); }
    // Closes the port without a word in the journal.
    void ClosePort();
    // Ends the watch for a call the telephony line never reported.
    void StopIdleWatch() { tmrIDLE.stop(); }
    // The AT commands setting, read with the line's options.
    const QString& ATCommands() const { return gsATCommands; }
    void SetATCommands(const QString& commands) { gsATCommands = commands; }
    // Rings counted by the modem before it handed the call over.
    long NumOfRings() const { return call_.lNumOfRing; }
    // The caller the modem heard with the call's first ring, when the call
    // ends before the line was told (at the second ring).
    struct HeardCaller {
        QString name;
        QString number;
    };
    std::optional<HeardCaller> CallerNotPassed() const;
    // The line lets go of a call that still rings (switched off): once the
    // port is open again the modem goes on reporting that call's rings. A
    // call that brought caller ID is told by it from a new one, so its rings
    // are held back; without, nothing tells them from a new call's, and a
    // call that rings on is taken as a new one.
    void LetGoOfRingingCall();

private:
    // The modem's part of the call on the line.
    struct CallState {
        QString sCallerName = QStringLiteral("UNKNOWN");
        QString sCallerNumber = QStringLiteral("UNKNOWN");
        long lNumOfRing = 0;
        bool bIncomingDone = false;
        bool bCallerIDDone = false;
        // The modem sent caller ID (a date, time, name, number or reason) for this call.
        bool bCallerIdHeard = false;
        // The fourth-ring hand-over ran for this call.
        bool bLateHandOverDone = false;
        long lIdleSeconds = 0;
        // Every call gets its own hand-over tries.
        long lHandOverTries = 0;
    };

    serial::MSComm MSComm1;
    // Ends a call the telephony line never reported.
    QTimer tmrIDLE;
    QString gsATCommands;
    // Scenario commands not yet answered; the first waits for the modem's reply.
    QStringList colATCommands;
    CallState call_;

    void MSComm1_OnComm();
    void tmrIDLE_Timer();
    void CommRingSteps();
    void CommSend(const QString& command);
    // A RING of the call let go of, rather than the first of a new call.
    bool RingOfCallLetGo();
    // Caller ID follows only a new call's first ring.
    void CallerIdHeard();

    LineServices& line_;
    // Characters received since the last CR.
    QString sModemLine;
    bool bDleSeen = false;
    // What the modem sent since its last RING.
    bool bNameReceived = false;
    bool bNumberReceived = false;
    long lConnectTries = 0;

    // The call let go of while it rang; its rings are known by their rhythm.
    struct CallLetGo {
        QElapsedTimer since;
        // Since its last ring heard, or since the port opened again.
        QElapsedTimer quiet;
        bool journalled = false;
        // A ring was just held back: caller ID after it makes it a new call's.
        bool ringHeld = false;
    };
    std::optional<CallLetGo> letGo_;
};

} // namespace zolt::service
