/*
 * Checks how the modem line behaves when its serial port cannot be opened, against the running
 * service of the ModemSystemTest fixture. Each test switches the line off with OFF and waits for
 * the closed LineStatus. It then breaks the port: another MSComm holds it, or the port's link is
 * pointed away from the terminal. After ON it compares the journal entries the failed open left,
 * then restores the port and calls reopenLine, expecting a second success entry.
 */
#include "ModemSystem.h"

#include "common/ChannelMessage.h"
#include "platform/serial/MSComm.h"
#include "tests/support/Programs.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace zolt::test {
namespace {

// Counting this entry tells a fresh open apart from the one made at start.
const QString kPortOpened = QStringLiteral("CommConnect->Success open comm port 1(0)");

using PortFailure = ModemSystemTest;

TEST_F(PortFailure, PortHeldByAnotherProgramIsJournalledOnce) {
    startReady();
    ASSERT_EQ(journalCount(kPortOpened), 1);
    command({QStringLiteral("OFF")});
    // A third field of 1 means closed, so the port is free for the second MSComm to take.
    ASSERT_TRUE(waitFor(kChannelCallProgress, msg({"LineStatus", "0", "1", "False"})));

    serial::MSComm other;
    // Opening the same port first makes the service's open fail; the error detail is streamed only
    // to explain a failed assertion.
    ASSERT_EQ(other.setPortOpen(true), serial::CommError::Success) << other.lastErrorDetail().toStdString();
    forget();
    command({QStringLiteral("ON")});
    // The line itself opened: the state reads open.
    ASSERT_TRUE(waitFor(kChannelCallProgress, msg({"LineStatus", "0", "0", "False"})));
    const QStringList entries = journalEntries();
    // A held port gives exactly one entry with code 8005, and the next check finds no "Try
    // opening" entries, so it is never retried.
    EXPECT_EQ(
        entries.count(QStringLiteral("CommConnect->Unable to connect to modem, port already open1(8005)")), 1)
        << sysJournal().constData();
    EXPECT_TRUE(entries.filter(QStringLiteral("Try opening the port")).isEmpty());
    EXPECT_EQ(entries.count(kPortOpened), 1);

    // Once the port is released, a reopen must add the second success entry.
    other.setPortOpen(false);
    reopenLine();
    EXPECT_TRUE(waitForEntryCount(kPortOpened, 2));
}

TEST_F(PortFailure, DeviceThatCannotBeOpenedIsTriedForFourSeconds) {
    startReady();
    command({QStringLiteral("OFF")});
    ASSERT_TRUE(waitFor(kChannelCallProgress, msg({"LineStatus", "0", "1", "False"})));
    // The simulated modem stays while its terminal is held; the port's entry
    // now leads nowhere.
    const QString terminal = QFile::symLinkTarget(portLink());
    // O_NONBLOCK keeps the open from waiting on the terminal, and O_NOCTTY keeps it from becoming
    // the controlling terminal.
    const int keeper =
        ::open(QFile::encodeName(terminal).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(keeper, 0);
    ASSERT_TRUE(QFile::remove(portLink()));
    ASSERT_TRUE(QFile::link(home.file(QStringLiteral("Ports/gone")), portLink()));

    // Only the CommConnect entries added after this count, taken with mid(before), are compared
    // below.
    const qsizetype before = journalEntries().filter(QStringLiteral("CommConnect->")).size();
    forget();
    command({QStringLiteral("ON")});
    // The wait is raised to 20 s because the retries alone take about four seconds.
    ASSERT_TRUE(waitFor(kChannelCallProgress, msg({"LineStatus", "0", "0", "False"}), 20s));
    const QString description = serial::MSComm::ErrorText(serial::CommError::DeviceNotOpen);
    QStringList expected;
    // Tries run from 0 to 4 inclusive, giving five entries from "...port 1 0(0)" to "...port 1
    // 4(0)" before the one 8012 entry.
    for (int tries = 0; tries <= 4; ++tries)
        expected << QStringLiteral("CommConnect->Try opening the port 1 %1(0)").arg(tries);
    expected << QStringLiteral("CommConnect->The device already open  ") + description +
                    QStringLiteral("(Try for 4 seconds)(8012)");
    EXPECT_EQ(journalEntries().filter(QStringLiteral("CommConnect->")).mid(before), expected);

    // Once the device is back, the next open succeeds.
    ASSERT_TRUE(QFile::remove(portLink()));
    // Pointing the link back at the still-held terminal brings the device back.
    ASSERT_TRUE(QFile::link(terminal, portLink()));
    reopenLine();
    EXPECT_TRUE(waitForEntryCount(kPortOpened, 2));
    ::close(keeper);
}

} // namespace
} // namespace zolt::test
