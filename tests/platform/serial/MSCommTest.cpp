/*
 * Tests MSComm against pseudo-terminals linked into a temporary installation as Ports/COMn, with
 * TestPort playing the device on the master side. The tests check text validation of settings and
 * its rejection codes, reading one character per Input through OnComm, and writing. They also
 * cover refusal of a port held in this process or in the port_holder helper process, port paths
 * for missing links and devices, and the port closing itself when the device goes away.
 */
#include "LineTestSupport.h"

#include "platform/serial/MSComm.h"
#include "tests/support/Programs.h"
#include "tests/support/TempInstall.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

using namespace zolt::serial;
using zolt::test::TempInstall;
using zolt::test::waitUntil;

namespace {

// A pseudo-terminal linked as serial port N of the installation: the test
// plays the device on its master side.
class TestPort {
public:
    TestPort(const TempInstall& install, int port) {
        // O_NONBLOCK makes read return at once when nothing is waiting, so receive's polling loop
        // never blocks the event loop.
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        ::grantpt(master_);
        ::unlockpt(master_);
        char name[128];
        ::ptsname_r(master_, name, sizeof(name));
        QDir().mkpath(install.file(QStringLiteral("Ports")));
        // Port 3 gives Ports/COM3 under the installation, the path devicePath is later expected to
        // report.
        link_ = install.file(QStringLiteral("Ports/COM%1").arg(port));
        QFile::link(QString::fromLatin1(name), link_);
    }
    ~TestPort() { closeMaster(); }

    void send(const QByteArray& bytes) const { ::write(master_, bytes.constData(), size_t(bytes.size())); }
    // What the port's holder wrote, gathered until expected bytes came.
    QByteArray receive(qsizetype expected) const {
        QByteArray got;
        // Each poll reads up to 256 bytes. The result of waitUntil is ignored, so on time-out
        // fewer bytes come back and the caller's comparison fails.
        waitUntil([&] {
            char buffer[256];
            const ssize_t n = ::read(master_, buffer, sizeof(buffer));
            if (n > 0)
                got.append(buffer, n);
            return got.size() >= expected;
        });
        return got;
    }
    void closeMaster() {
        // Resetting to -1 makes a second call a no-op, so the destructor after an explicit
        // closeMaster closes nothing twice.
        if (master_ >= 0)
            ::close(master_);
        master_ = -1;
    }

private:
    int master_ = -1;
    QString link_;
};

TEST(MSComm, SettingsAreCheckedAsText) {
    MSComm comm;
    EXPECT_EQ(comm.Settings(), QStringLiteral("9600,n,8,1"));
    struct Case {
        const char* text;
        long expected;
    };
    const Case cases[] = {
        {"9600,n,8,1", CommError::Success},
        {"19200,E,7,2", CommError::Success},
        {"115200,o,8,1.5", CommError::Success},
        {"", CommError::InvalidPropertyValue},
        {"9600", CommError::InvalidPropertyValue},
        {"fast,n,8,1", CommError::InvalidPropertyValue},
        {"9600,x,8,1", CommError::InvalidPropertyValue},
        {"9600,n,9,1", CommError::InvalidPropertyValue},
        {"9600,n,8,3", CommError::InvalidPropertyValue},
        {"-1,n,8,1", CommError::InvalidPropertyValue},
    };
    for (const Case& c : cases) {
        // Resetting to a known value first shows that a rejected text leaves the previous
        // settings: "9600,n,9,1" returns InvalidPropertyValue and Settings still reads
        // "2400,n,8,1".
        comm.setSettings(QStringLiteral("2400,n,8,1"));
        EXPECT_EQ(comm.setSettings(QString::fromLatin1(c.text)), c.expected) << c.text;
        EXPECT_EQ(comm.Settings(), c.expected == CommError::Success ? QString::fromLatin1(c.text)
                                                                    : QStringLiteral("2400,n,8,1"))
            << c.text;
    }
    // Negative thresholds and lengths are rejected, and port 0 counts as no port at all.
    EXPECT_EQ(comm.setRThreshold(-1), CommError::InvalidPropertyValue);
    EXPECT_EQ(comm.setInputLen(-1), CommError::InvalidPropertyValue);
    EXPECT_EQ(comm.setCommPort(0), CommError::InvalidPortNumber);
}

TEST(MSComm, ReadsCharacterByCharacterAndWrites) {
    TempInstall install;
    TestPort port(install, 3);
    MSComm comm;
    ASSERT_EQ(comm.setCommPort(3), CommError::Success);
    ASSERT_EQ(comm.setSettings(QStringLiteral("9600,n,8,1")), CommError::Success);
    ASSERT_EQ(comm.setPortOpen(true), CommError::Success) << comm.lastErrorDetail().toStdString();
    EXPECT_TRUE(comm.PortOpen());
    EXPECT_EQ(comm.devicePath(), install.file(QStringLiteral("Ports/COM3")));
    // With RThreshold 1 every arrival can raise OnComm, and with InputLen 1 each Input takes one
    // character.
    comm.setRThreshold(1);
    comm.setInputLen(1);

    QString received;
    int events = 0;
    QObject::connect(&comm, &MSComm::OnComm, &comm, [&] {
        ++events;
        EXPECT_EQ(comm.CommEvent(), CommEvent::Receive);
        // One OnComm may cover several bytes, so the handler drains the buffer; this is also why
        // only events >= 1 is asserted.
        while (comm.InBufferCount() != 0) {
            const QString one = comm.Input();
            EXPECT_EQ(one.size(), 1);
            received += one;
        }
    });
    // The 11 bytes include a control byte and a high byte. 0xe9 is expected to come back as the
    // character U+00E9, one character per byte.
    port.send(QByteArray("\r\nRING\r\n\x10X\xe9", 11));
    ASSERT_TRUE(waitUntil([&] { return received.size() == 11; })) << received.toStdString();
    EXPECT_EQ(received, QStringLiteral("\r\nRING\r\n\x10X") + QChar(0xe9));
    EXPECT_GE(events, 1);

    EXPECT_EQ(comm.Output(QStringLiteral("ATZ\r")), CommError::Success);
    EXPECT_EQ(port.receive(4), QByteArray("ATZ\r"));

    // InputLen 0 makes Input take the whole buffer, and RThreshold 0 stops OnComm, so the handler
    // no longer drains and the four bytes stay buffered for one Input.
    comm.setInputLen(0);
    comm.setRThreshold(0);
    port.send("OK\r\n");
    ASSERT_TRUE(waitUntil([&] { return comm.InBufferCount() == 4; }));
    EXPECT_EQ(comm.Input(), QStringLiteral("OK\r\n")) << "InputLen 0 takes everything";
    EXPECT_EQ(comm.InBufferCount(), 0);

    EXPECT_EQ(comm.setCommPort(4), CommError::OperationNotValidWhileOpen);
    EXPECT_EQ(comm.CommPort(), 3);
    EXPECT_EQ(comm.setPortOpen(true), CommError::PortAlreadyOpen);
    EXPECT_EQ(comm.setPortOpen(false), CommError::Success);
    EXPECT_FALSE(comm.PortOpen());
    // After closing, Output reports PortNotOpen and Input gives an empty string rather than stale
    // data.
    EXPECT_EQ(comm.Output(QStringLiteral("AT\r")), CommError::PortNotOpen);
    EXPECT_EQ(comm.Input(), QString());
}

TEST(MSComm, ATakenPortIsRefusedClearly) {
    TempInstall install;
    TestPort port(install, 2);
    MSComm first;
    first.setCommPort(2);
    ASSERT_EQ(first.setPortOpen(true), CommError::Success);

    MSComm second;
    second.setCommPort(2);
    // A second MSComm in the same process is refused while the first holds COM2, and stays closed.
    EXPECT_EQ(second.setPortOpen(true), CommError::PortAlreadyOpen);
    EXPECT_TRUE(MSComm::ErrorText(CommError::PortAlreadyOpen).contains(QLatin1String("in use")));
    EXPECT_FALSE(second.PortOpen());

    // Another process, the way the desktop and the service meet.
    QProcess holder;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // ZOLT_HOME points the helper at this installation, so its COM2 resolves to the same link.
    env.insert(QStringLiteral("ZOLT_HOME"), install.path());
    holder.setProcessEnvironment(env);
    holder.start(zolt::test::helperPath(QStringLiteral("port_holder")), {QStringLiteral("2")});
    ASSERT_TRUE(waitUntil([&] { return holder.canReadLine(); }));
    // The helper prints its open result while first still holds the port, and the test expects
    // exactly this code.
    EXPECT_EQ(holder.readLine().trimmed(), QByteArray("OPEN 8005"));
    // Closing stdin makes the helper quit, which releases whatever it opened.
    holder.closeWriteChannel();
    holder.waitForFinished(5000);

    first.setPortOpen(false);
    holder.start(zolt::test::helperPath(QStringLiteral("port_holder")), {QStringLiteral("2")});
    ASSERT_TRUE(waitUntil([&] { return holder.canReadLine(); }));
    // With first closed the helper opens the port, and second is refused, so the hold is seen
    // across processes.
    EXPECT_EQ(holder.readLine().trimmed(), QByteArray("OPEN 0"));
    EXPECT_EQ(second.setPortOpen(true), CommError::PortAlreadyOpen) << "now the other process has it";
    holder.closeWriteChannel();
    holder.waitForFinished(5000);
    // Only after the helper has exited can second take the port.
    EXPECT_EQ(second.setPortOpen(true), CommError::Success) << second.lastErrorDetail().toStdString();
}

TEST(MSComm, MissingPortsAndDevices) {
    TempInstall install;
    QDir().mkpath(install.file(QStringLiteral("Ports")));
    // The link's target does not exist, so COM4 is a dangling link.
    QFile::link(QStringLiteral("/dev/pts/nowhere-at-all"), install.file(QStringLiteral("Ports/COM4")));

    // A link under Ports is preferred even when it dangles; otherwise port n maps to
    // /dev/ttyS(n-1), so port 5 gives /dev/ttyS4 and port 0 gives an empty path.
    EXPECT_EQ(portDevicePath(install.path(), 4), install.file(QStringLiteral("Ports/COM4")));
    EXPECT_EQ(portDevicePath(install.path(), 5), QStringLiteral("/dev/ttyS4"));
    EXPECT_EQ(portDevicePath(install.path(), 0), QString());

    MSComm comm;
    comm.setCommPort(4);
    // A link to nothing gives DeviceNotOpen with detail text, unlike a port with no device path,
    // which gives InvalidPortNumber.
    EXPECT_EQ(comm.setPortOpen(true), CommError::DeviceNotOpen) << "the link leads nowhere now";
    EXPECT_FALSE(comm.lastErrorDetail().isEmpty());
    // Port 99 maps to /dev/ttyS98, so this case runs only on hosts where that device is absent.
    if (!QFile::exists(QStringLiteral("/dev/ttyS98"))) {
        comm.setCommPort(99);
        EXPECT_EQ(comm.setPortOpen(true), CommError::InvalidPortNumber);
        EXPECT_TRUE(
            MSComm::ErrorText(CommError::InvalidPortNumber).contains(QLatin1String("no such serial port")));
    }
    EXPECT_FALSE(comm.PortOpen());
}

TEST(MSComm, ADeviceThatGoesAwayClosesThePort) {
    TempInstall install;
    TestPort port(install, 6);
    MSComm comm;
    comm.setCommPort(6);
    comm.setRThreshold(1);
    ASSERT_EQ(comm.setPortOpen(true), CommError::Success);
    QList<short> events;
    QObject::connect(&comm, &MSComm::OnComm, &comm, [&] { events << comm.CommEvent(); });
    // Closing the master hangs up the slave side, and the port is expected to close itself after
    // raising exactly one DeviceLost.
    port.closeMaster();
    ASSERT_TRUE(waitUntil([&] { return !comm.PortOpen(); }, std::chrono::seconds(5)));
    EXPECT_EQ(events, QList<short>{CommEvent::DeviceLost});
}

} // namespace
