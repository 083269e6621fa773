/*
 * Tests the simulated modem reached through the serial port once the telephony line has handed it
 * over. handToThePort opens the line, learns its serial port, gives the line up and opens the
 * port. ModemReader gathers everything the port delivers through OnComm and splits it into lines
 * at each CR. LinesimRun drives calls whose own log is compared with what the modem sent. One test
 * hands a ringing call from the modem to the line and back, then checks that the port's link goes
 * away once both are given up.
 */
#include "LineEvents.h"
#include "LineTestSupport.h"

#include "platform/serial/MSComm.h"
#include "platform/telephony/Tapi.h"
#include "tests/support/Programs.h"
#include "tests/support/TempInstall.h"

#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

using namespace zolt::telephony;
namespace CommError = zolt::serial::CommError;
using zolt::serial::MSComm;
using zolt::test::LineEvents;
using zolt::test::LinesimRun;
using zolt::test::TempInstall;
using zolt::test::waitUntil;

namespace {

// The modem's output as the service's parser splits it: at every CR.
class ModemReader {
public:
    explicit ModemReader(MSComm* comm) : comm_(comm) {
        // Threshold and length 1 make the handler fire on each arrival, so text holds the raw
        // stream including CR and LF.
        comm->setRThreshold(1);
        comm->setInputLen(1);
        QObject::connect(comm, &MSComm::OnComm, comm, [this] {
            while (comm_->InBufferCount() != 0)
                text += comm_->Input();
        });
    }
    // Lines without their line ends, empty ones left out.
    QStringList lines() const {
        QStringList out;
        // "\r\nOK\r\n" splits into "", "\nOK", "\n"; removing LF and skipping empties leaves just
        // "OK".
        for (QString line : text.split(QLatin1Char('\r'))) {
            line.remove(QLatin1Char('\n'));
            if (!line.isEmpty())
                out << line;
        }
        return out;
    }
    bool command(const QString& at, const QString& reply) {
        // Success needs the line count to grow and the newest line to equal reply; the newest line
        // is read as soon as the count grows.
        const qsizetype before = lines().size();
        comm_->Output(at + QLatin1Char('\r'));
        return waitUntil([&] { return lines().size() > before; }) && lines().constLast() == reply;
    }

    QString text;

private:
    MSComm* comm_;
};

// The service's way into the modem path: open the line, learn its port,
// give the line up and, after a pause that lets no event run, open the port.
void handToThePort(Tapi& tapi, MSComm& comm) {
    ASSERT_EQ(tapi.LineOpen(6, 6), LineResult::Success);
    // GetID with SerialPort gives the COM number of the line's modem, and the simulation places it
    // on port 1.
    const long port = tapi.GetID(LineIdClass::SerialPort);
    ASSERT_EQ(port, 1);
    ASSERT_EQ(tapi.LineClose(), LineResult::Success);
    ASSERT_EQ(tapi.LineShutdown(), LineResult::Success);
    // The sleep blocks the thread, so no queued event runs between giving the line up and opening
    // the port.
    QThread::msleep(1500);
    comm.setCommPort(short(port));
    comm.setSettings(QStringLiteral("9600,n,8,1"));
    ASSERT_EQ(comm.setPortOpen(true), CommError::Success) << comm.lastErrorDetail().toStdString();
}

TEST(Modem, AnswersCommandsAndReportsCallerIdOnThePort) {
    TempInstall install;
    // This is set before LinesimRun starts so the simulation inherits it; the DATE and TIME lines
    // are taken from it.
    qputenv("ZOLT_FAKE_TIME", "2026-12-14T22:15:30");
    Tapi tapi;
    MSComm comm;
    handToThePort(tapi, comm);
    ModemReader modem(&comm);
    EXPECT_TRUE(modem.command(QStringLiteral("ATZ"), QStringLiteral("OK")));
    EXPECT_TRUE(modem.command(QStringLiteral("AT+VCID=1"), QStringLiteral("OK")));
    // An unknown command gets ERROR, not silence, so command still sees a new line.
    EXPECT_TRUE(modem.command(QStringLiteral("HELLO"), QStringLiteral("ERROR")));
    // Clearing drops the command replies, so only the call's output is compared.
    modem.text.clear();

    LinesimRun call({QStringLiteral("call"), QStringLiteral("--from"), QStringLiteral("5551234"),
                     QStringLiteral("--name"), QStringLiteral("Alice Smith"), QStringLiteral("--rings"),
                     QStringLiteral("2"), QStringLiteral("--ring-ms"), QStringLiteral("300")},
                    install.path());
    EXPECT_EQ(call.waitExit(), 0) << call.errors().toStdString();
    qunsetenv("ZOLT_FAKE_TIME");
    // The six lines are the two RINGs with the caller-id block between them, sent after the first
    // ring.
    ASSERT_TRUE(waitUntil([&] { return modem.lines().size() >= 6; }));
    EXPECT_EQ(modem.lines(), (QStringList{QStringLiteral("RING"), QStringLiteral("DATE = 1214"),
                                          QStringLiteral("TIME = 2215"), QStringLiteral("NMBR = 5551234"),
                                          QStringLiteral("NAME = Alice Smith"), QStringLiteral("RING")}));
    // Every line starts after the line feed of the one before, as the parser expects.
    EXPECT_TRUE(modem.text.contains(QLatin1String("\r\nNMBR = 5551234\r\n")));
    // The simulation's log mirrors each modem line with a MODEM prefix, beside its own ring count,
    // caller id, HANGUP and IDLE.
    EXPECT_EQ(call.lines(),
              (QStringList{QStringLiteral("RING 1"), QStringLiteral("CALLERID 5551234 Alice Smith"),
                           QStringLiteral("MODEM RING"), QStringLiteral("MODEM DATE = 1214"),
                           QStringLiteral("MODEM TIME = 2215"), QStringLiteral("MODEM NMBR = 5551234"),
                           QStringLiteral("MODEM NAME = Alice Smith"), QStringLiteral("RING 2"),
                           QStringLiteral("MODEM RING"), QStringLiteral("HANGUP"), QStringLiteral("IDLE")}));
}

TEST(Modem, CompactLinesAndNoNameOrNoCallerId) {
    TempInstall install;
    Tapi tapi;
    MSComm comm;
    handToThePort(tapi, comm);
    ModemReader modem(&comm);

    // The number carries CR LF and a RING of its own, to check the modem strips them.
    LinesimRun compact({QStringLiteral("call"), QStringLiteral("--from"), QStringLiteral("555\r\nRING"),
                        QStringLiteral("--compact-modem"), QStringLiteral("--rings"), QStringLiteral("1"),
                        QStringLiteral("--ring-ms"), QStringLiteral("100")},
                       install.path());
    EXPECT_EQ(compact.waitExit(), 0) << compact.errors().toStdString();
    ASSERT_TRUE(waitUntil([&] { return modem.lines().size() >= 4; }));
    // A number cannot smuggle a line of its own into the modem's output.
    EXPECT_EQ(modem.lines().mid(0, 4), (QStringList{QStringLiteral("RING"), modem.lines().at(1),
                                                    modem.lines().at(2), QStringLiteral("NMBR=555RING")}));
    EXPECT_TRUE(modem.lines().at(1).startsWith(QLatin1String("DATE=")));
    EXPECT_EQ(modem.lines().size(), 4) << "no name line without a name";

    modem.text.clear();
    // Without --from there is no caller id, only RINGs.
    LinesimRun anonymous({QStringLiteral("call"), QStringLiteral("--rings"), QStringLiteral("2"),
                          QStringLiteral("--ring-ms"), QStringLiteral("100")},
                         install.path());
    EXPECT_EQ(anonymous.waitExit(), 0);
    ASSERT_TRUE(waitUntil([&] { return modem.lines().size() >= 2; }));
    EXPECT_EQ(modem.lines(), (QStringList{QStringLiteral("RING"), QStringLiteral("RING")}));
}

TEST(Modem, TheLineTakesOverTheRingingCallAndGivesTheModemBack) {
    TempInstall install;
    Tapi tapi;
    LineEvents events(&tapi);
    MSComm comm;
    handToThePort(tapi, comm);
    ModemReader modem(&comm);

    LinesimRun call({QStringLiteral("call"), QStringLiteral("--from"), QStringLiteral("5551234"),
                     QStringLiteral("--name"), QStringLiteral("Bob"), QStringLiteral("--rings"),
                     QStringLiteral("6"), QStringLiteral("--ring-ms"), QStringLiteral("400"),
                     QStringLiteral("--hangup-ms"), QStringLiteral("200")},
                    install.path());
    // At the second RING the service hands the modem to the line.
    ASSERT_TRUE(waitUntil([&] { return modem.lines().count(QStringLiteral("RING")) == 2; }));
    // The line was shut down during the hand-over, so it has seen nothing while the port held the
    // modem.
    EXPECT_TRUE(events.events.isEmpty()) << "the line is closed while the port has the modem";
    comm.setPortOpen(false);
    // The port is closed and the test pauses before LineOpen, so the line can take the ringing
    // call.
    QThread::msleep(500);
    ASSERT_EQ(tapi.LineOpen(4, 8), LineResult::Success);
    // Answering on the first Ring is what yields Connected and then Disconnected.
    QObject::connect(&tapi, &Tapi::Ring, &tapi, [&](long) { tapi.LineAnswer(); });
    ASSERT_TRUE(waitUntil([&] { return events.has(QStringLiteral("Disconnected")); }));
    EXPECT_EQ(events.events, (QStringList{QStringLiteral("IncomingCall"),
                                          QStringLiteral("CallerID Bob|5551234"), QStringLiteral("Ring 1"),
                                          QStringLiteral("Connected"), QStringLiteral("Disconnected")}));
    EXPECT_EQ(call.waitExit(), 0) << call.errors().toStdString();
    EXPECT_TRUE(call.has(QStringLiteral("RING 3")));
    // The last MODEM RING must come before RING 3: once handed over, later rings reach the line
    // only.
    EXPECT_LT(call.lines().lastIndexOf(QStringLiteral("MODEM RING")),
              call.lines().indexOf(QStringLiteral("RING 3")))
        << "after the hand-over rings go to the line only";

    // The call is over: the modem goes back to the port.
    tapi.LineDrop();
    tapi.LineClose();
    tapi.LineShutdown();
    // The same pause as in handToThePort: the line is fully given up before the port reopens.
    QThread::msleep(1500);
    ASSERT_EQ(comm.setPortOpen(true), CommError::Success) << comm.lastErrorDetail().toStdString();
    EXPECT_TRUE(modem.command(QStringLiteral("ATZ"), QStringLiteral("OK")));

    // Port and line both given up: the far end and the port's link go away.
    comm.setPortOpen(false);
    // Once neither side holds the modem, the simulation removes the COM1 link, with up to 5 s
    // allowed.
    EXPECT_TRUE(waitUntil([&] { return !QFileInfo(install.file(QStringLiteral("Ports/COM1"))).isSymLink(); },
                          std::chrono::seconds(5)));
    LinesimRun late({QStringLiteral("call")}, install.path());
    // A call started after the link has gone exits with 2.
    EXPECT_EQ(late.waitExit(), 2);
}

} // namespace
