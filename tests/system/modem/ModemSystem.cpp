/*
 * Gives system tests a service in modem caller-ID mode and the helpers to control its line. SetUp
 * writes the caller-ID setting, and the helpers switch the line OFF and ON, waiting on LineStatus
 * messages. takeOver swaps a PtyModem in at the port path while the line is off. takeLine waits
 * for the line socket to go, then holds the line lock. The two file descriptors these hold live
 * until TearDown.
 */
#include "ModemSystem.h"

#include "common/ChannelMessage.h"
#include "platform/telephony/SimProtocol.h"
#include "tests/support/Programs.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zolt::test {

using namespace std::chrono_literals;

namespace {

const QString kCallerIdKey = QStringLiteral("Properties\\TabDevices\\CallerID");

} // namespace

QString ring(int count) {
    return msg(
        {QStringLiteral("Tapi_Ring"), QStringLiteral("0"), QString::number(count), QStringLiteral("False")});
}

void ModemSystemTest::SetUp() {
    LineSystemTest::SetUp();
    // Written after the base SetUp, for every test of this fixture.
    setSetting(kCallerIdKey, QStringLiteral("Tapi"), QStringLiteral("0"));
}

void ModemSystemTest::TearDown() {
    LineSystemTest::TearDown();
    stationKeeper_.reset();
    lineLock_.reset();
}

void ModemSystemTest::reopenLine() {
    forget();
    command({QStringLiteral("OFF")});
    // "1" in LineStatus follows OFF, and "0" follows ON.
    ASSERT_TRUE(waitFor(kChannelCallProgress, msg({"LineStatus", "0", "1", "False"})));
    command({QStringLiteral("ON")});
    ASSERT_TRUE(waitUntil(
        [&] { return withKeyword(kChannelCallProgress, QStringLiteral("LineStatus")).size() >= 2; }));
}

void ModemSystemTest::takeOver(PtyModem& fake, bool keepStation) {
    ASSERT_TRUE(fake.ok());
    forget();
    command({QStringLiteral("OFF")});
    ASSERT_TRUE(waitFor(kChannelCallProgress, msg({"LineStatus", "0", "1", "False"})));
    if (keepStation) {
        // The simulated line stays while its modem terminal is open.
        stationKeeper_.reset(
            ::open(QFile::encodeName(portLink()).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
        ASSERT_TRUE(stationKeeper_.valid());
    }
    ASSERT_TRUE(fake.linkAs(portLink()));
    command({QStringLiteral("ON")});
    ASSERT_TRUE(waitFor(kChannelCallProgress, msg({"LineStatus", "0", "0", "False"})));
    ASSERT_TRUE(waitUntil([&] { return fake.portOpen(); }));
}

void ModemSystemTest::takeLine() {
    const QString socket = telephony::sim::lineSocketPath(home.path(), 1);
    // The service lets go of the line two seconds after it stopped using it.
    ASSERT_TRUE(waitUntil([&] { return !QFile::exists(socket); }, 10s));
    lineLock_.reset(::open(QFile::encodeName(telephony::sim::lineLockPath(home.path(), 1)).constData(),
                           O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_TRUE(lineLock_.valid());
    // Retried without blocking until the exclusive lock is gained, for up to ten seconds.
    ASSERT_TRUE(waitUntil([&] { return ::flock(lineLock_.get(), LOCK_EX | LOCK_NB) == 0; }, 10s));
}

QStringList ModemSystemTest::journalEntries() const {
    QStringList entries;
    for (const QString& line : QString::fromLatin1(sysJournal()).split(QStringLiteral("\r\n"))) {
        // Keeps the text after the first " : ", so "time : CommConnect->X(0)" gives
        // "CommConnect->X(0)". Lines without one, such as the empty piece after the last CRLF, are
        // dropped.
        const qsizetype at = line.indexOf(QStringLiteral(" : "));
        if (at >= 0)
            entries << line.mid(at + 3);
    }
    return entries;
}

bool ModemSystemTest::waitForEntryCount(const QString& entry, qsizetype count,
                                        std::chrono::milliseconds limit) {
    // At least count, so entries that come later cannot make the wait fail.
    return waitUntil([&] { return journalCount(entry) >= count; }, limit);
}

} // namespace zolt::test
