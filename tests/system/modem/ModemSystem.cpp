#include "ModemSystem.h"

#include "common/ChannelMessage.h"
#include "platform/telephony/SimProtocol.h"
#include "tests/support/Programs.h"

#include <QDirIterator>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <termios.h>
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

FakeModem::FakeModem() {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master < 0)
        return;
    char name[128];
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, name, sizeof(name)) != 0) {
        ::close(master);
        return;
    }
    // Raw, so CR and LF pass unchanged.
    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave >= 0) {
        termios tio;
        if (::tcgetattr(slave, &tio) == 0) {
            ::cfmakeraw(&tio);
            ::tcsetattr(slave, TCSANOW, &tio);
        }
        ::close(slave);
    }
    terminal_ = QFile::decodeName(name);
    master_ = master;
}

FakeModem::~FakeModem() {
    if (master_ >= 0)
        ::close(master_);
}

bool FakeModem::linkAs(const QString& linkPath) const {
    const QByteArray temporary = QFile::encodeName(linkPath + QStringLiteral(".fake"));
    ::unlink(temporary.constData());
    return ::symlink(QFile::encodeName(terminal_).constData(), temporary.constData()) == 0 &&
           ::rename(temporary.constData(), QFile::encodeName(linkPath).constData()) == 0;
}

bool FakeModem::portOpen() const {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, 0) < 0)
        return false;
    return (p.revents & POLLHUP) == 0;
}

void FakeModem::write(const QByteArray& text) const {
    qsizetype done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(master_, text.constData() + done, size_t(text.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += n;
    }
}

QByteArray FakeModem::received() {
    char buffer[512];
    for (;;) {
        const ssize_t n = ::read(master_, buffer, sizeof(buffer));
        if (n > 0) {
            received_.append(buffer, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // Nothing more now, or nobody holds the port.
        break;
    }
    return received_;
}

void FakeModem::forget() {
    received();
    received_.clear();
}

bool FakeModem::waitReceived(const QByteArray& part, std::chrono::milliseconds limit) {
    return waitUntil([&] { return received().contains(part); }, limit);
}

void ModemSystemTest::SetUp() {
    LineSystemTest::SetUp();
    setSetting(kCallerIdKey, QStringLiteral("Tapi"), QStringLiteral("0"));
}

void ModemSystemTest::TearDown() {
    LineSystemTest::TearDown();
    if (stationKeeper_ >= 0)
        ::close(stationKeeper_);
    if (lineLock_ >= 0)
        ::close(lineLock_);
}

void ModemSystemTest::reopenLine() {
    forget();
    command({QStringLiteral("OFF")});
    ASSERT_TRUE(waitFor(kChannelCallProgress, msg({"LineStatus", "0", "1", "False"})));
    command({QStringLiteral("ON")});
    ASSERT_TRUE(waitUntil(
        [&] { return withKeyword(kChannelCallProgress, QStringLiteral("LineStatus")).size() >= 2; }));
}

void ModemSystemTest::takeOver(FakeModem& fake, bool keepStation) {
    ASSERT_TRUE(fake.ok());
    forget();
    command({QStringLiteral("OFF")});
    ASSERT_TRUE(waitFor(kChannelCallProgress, msg({"LineStatus", "0", "1", "False"})));
    if (keepStation) {
        // The simulated line stays while its modem terminal is open.
        stationKeeper_ =
            ::open(QFile::encodeName(portLink()).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(stationKeeper_, 0);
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
    lineLock_ = ::open(QFile::encodeName(telephony::sim::lineLockPath(home.path(), 1)).constData(),
                       O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lineLock_, 0);
    ASSERT_TRUE(waitUntil([&] { return ::flock(lineLock_, LOCK_EX | LOCK_NB) == 0; }, 10s));
}

QStringList ModemSystemTest::journalEntries() const {
    QStringList entries;
    for (const QString& line : QString::fromLatin1(sysJournal()).split(QStringLiteral("\r\n"))) {
        const qsizetype at = line.indexOf(QStringLiteral(" : "));
        if (at >= 0)
            entries << line.mid(at + 3);
    }
    return entries;
}

bool ModemSystemTest::waitForEntryCount(const QString& entry, qsizetype count,
                                        std::chrono::milliseconds limit) {
    return waitUntil([&] { return journalCount(entry) >= count; }, limit);
}

std::vector<CallRecord> ModemSystemTest::loggedRecords() const {
    QStringList files;
    QDirIterator it(home.file(QStringLiteral("Data/Log")), {QStringLiteral("Data")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    std::sort(files.begin(), files.end());
    std::vector<CallRecord> records;
    for (const QString& path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        for (qsizetype at = 0; at + CallRecord::kSize <= bytes.size(); at += CallRecord::kSize) {
            if (const auto rec = CallRecord::decode(bytes.mid(at, CallRecord::kSize)))
                records.push_back(*rec);
        }
    }
    return records;
}

} // namespace zolt::test
