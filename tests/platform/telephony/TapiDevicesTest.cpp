/*
 * Tests Tapi against simulated lines in a temporary installation. They cover device listing,
 * device IDs, error codes on a bad index or closed line, and the text for each result. They also
 * cover what opening does: it creates Ports/Line1.sock and a Ports/COM1 symlink to a pseudo
 * terminal. A line is exclusive between Tapi objects and between processes. The helper class
 * Holder runs the line_holder program so a second process can hold the line. Later tests show
 * recovery after the holder is killed or the socket file is removed, and opening under an
 * installation path too long for a socket address.
 */
#include "LineEvents.h"
#include "LineTestSupport.h"

#include "platform/telephony/LineAudio.h"
#include "platform/telephony/Tapi.h"
#include "tests/support/Programs.h"
#include "tests/support/TempInstall.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QSet>

#include <gtest/gtest.h>

using namespace zolt::telephony;
using zolt::test::TempInstall;
using zolt::test::waitUntil;

namespace {

// line_holder: the line held by another process, as the service holds it.
class Holder {
public:
    // ZOLT_HOME is set so the helper uses the same installation as the test. Output is gathered on
    // each poll because readAllStandardOutput empties the buffer. If "OPEN" never arrives,
    // waitUntil gives up, and the tests then check output() themselves.
    explicit Holder(const QString& home, const QStringList& args = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZOLT_HOME"), home);
        process_.setProcessEnvironment(env);
        process_.start(zolt::test::helperPath(QStringLiteral("line_holder")), args);
        process_.waitForStarted(5000);
        waitUntil([&] {
            output_ += QString::fromUtf8(process_.readAllStandardOutput());
            return output_.contains(QLatin1String("OPEN"));
        });
    }
    ~Holder() { stop(); }
    QString output() const { return output_; }
    // Closing the helper's stdin lets it exit on its own, and it is killed only if that takes more
    // than 5 s. The NotRunning check lets both the tests and the destructor call stop().
    void stop() {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.closeWriteChannel();
        if (!process_.waitForFinished(5000))
            process_.kill();
        process_.waitForFinished(5000);
    }
    // Kills the helper at once, giving it no chance to close the line or remove its socket file.
    void kill() {
        process_.kill();
        process_.waitForFinished(5000);
    }

private:
    QProcess process_;
    QString output_;
};

// The default installation has exactly one simulated line. Reading its capabilities must not open
// it.
TEST(TapiDevices, TheSimulatedLineIsListedWithoutOpeningIt) {
    TempInstall install;
    Tapi tapi;
    EXPECT_EQ(tapi.Init(), LineResult::Success);
    ASSERT_EQ(tapi.DeviceCount(), 1);

    tapi.setLineIndex(0);
    LineDevCaps caps;
    ASSERT_EQ(tapi.GetDevCaps(caps), LineResult::Success);
    EXPECT_EQ(caps.DeviceName, QStringLiteral("Simulated Line 1"));
    EXPECT_TRUE(caps.TapiCapable);
    EXPECT_TRUE(caps.VoiceCapable);
    EXPECT_TRUE(caps.AnswerCapable);
    EXPECT_TRUE(caps.MonitorDigits);

    // Nothing in the installation folder changes by listing.
    EXPECT_FALSE(QFileInfo::exists(install.file(QStringLiteral("Ports/Line1.sock"))));
    EXPECT_FALSE(QFileInfo(install.file(QStringLiteral("Ports/COM1"))).isSymLink());
}

TEST(TapiDevices, MoreSimulatedLinesWhenAsked) {
    TempInstall install;
    qputenv("ZOLT_SIM_LINES", "3");
    Tapi tapi;
    qunsetenv("ZOLT_SIM_LINES");
    ASSERT_EQ(tapi.DeviceCount(), 3);
    tapi.setLineIndex(2);
    LineDevCaps caps;
    ASSERT_EQ(tapi.GetDevCaps(caps), LineResult::Success);
    EXPECT_EQ(caps.DeviceName, QStringLiteral("Simulated Line 3"));
    EXPECT_EQ(tapi.GetID(LineIdClass::SerialPort), 3);
}

// GetID returns either an ID or a LineResult error code in the same long value. The wave out ID is
// the wave in ID plus one. With a single line, index 1 is already past the end.
TEST(TapiDevices, DeviceIdsOfTheSelectedLine) {
    TempInstall install;
    Tapi tapi;
    struct Case {
        const char* name;
        long index;
        long idClass;
        long expected;
    };
    const Case cases[] = {
        {"wave in", 0, LineIdClass::WaveIn, kLineWaveDeviceBase},
        {"wave out", 0, LineIdClass::WaveOut, kLineWaveDeviceBase + 1},
        {"serial port", 0, LineIdClass::SerialPort, 1},
        {"unknown class", 0, 7, LineResult::InvalidArgument},
        {"index past the devices", 1, LineIdClass::SerialPort, LineResult::BadDeviceId},
        {"negative index", -1, LineIdClass::WaveIn, LineResult::BadDeviceId},
    };
    for (const Case& c : cases) {
        tapi.setLineIndex(c.index);
        EXPECT_EQ(tapi.GetID(c.idClass), c.expected) << c.name;
    }
}

TEST(TapiDevices, BadIndexAndClosedLineGiveClearCodes) {
    TempInstall install;
    Tapi tapi;
    tapi.setLineIndex(5);
    LineDevCaps caps;
    caps.DeviceName = QStringLiteral("kept");
    EXPECT_EQ(tapi.GetDevCaps(caps), LineResult::BadDeviceId);
    EXPECT_EQ(caps.DeviceName, QStringLiteral("kept")) << "a failed query leaves the record alone";
    EXPECT_EQ(tapi.LineOpen(6, 6), LineResult::BadDeviceId);
    EXPECT_FALSE(tapi.IsLineOpen());

    tapi.setLineIndex(0);
    EXPECT_EQ(tapi.LineAnswer(), LineResult::NotOpen);
    EXPECT_EQ(tapi.LineDrop(), LineResult::NotOpen);
    EXPECT_EQ(tapi.Dial(QStringLiteral("555")), LineResult::NotOpen);
    EXPECT_EQ(tapi.LineMonitorDigits(true), LineResult::NotOpen);
    EXPECT_FALSE(tapi.IsCallConnected());
    EXPECT_EQ(tapi.LineClose(), LineResult::Success);
}

// Every code must map to a non-empty text, and the set's size shows that no two texts are the
// same. An unknown code is expected to have its number in the text.
TEST(TapiDevices, EveryResultHasItsOwnText) {
    const long codes[] = {LineResult::Success,          LineResult::BadDeviceId,
                          LineResult::Allocated,        LineResult::AlreadyOpen,
                          LineResult::NotOpen,          LineResult::NoCall,
                          LineResult::InvalidCallState, LineResult::InvalidArgument,
                          LineResult::NoSerialPort,     LineResult::ResourceUnavailable,
                          LineResult::InitFailed,       LineResult::OperationFailed};
    QSet<QString> texts;
    for (long code : codes) {
        const QString text = Tapi::ErrorText(code);
        EXPECT_FALSE(text.isEmpty()) << code;
        texts.insert(text);
    }
    EXPECT_EQ(texts.size(), qsizetype(std::size(codes)));
    EXPECT_TRUE(Tapi::ErrorText(-999).contains(QLatin1String("-999")));
    EXPECT_TRUE(Tapi::ErrorText(LineResult::Allocated).contains(QLatin1String("in use")));
}

// A second open of the same object gives AlreadyOpen, and another object gives Allocated. The
// object that opened the line can close and reopen it. Only after LineShutdown does the far end go
// away, and then the other object can take the line.
TEST(TapiDevices, OpeningMakesTheFarEndAndTheModemPort) {
    TempInstall install;
    Tapi tapi;
    ASSERT_EQ(tapi.LineOpen(6, 6), LineResult::Success);
    EXPECT_TRUE(tapi.IsLineOpen());
    EXPECT_TRUE(QFileInfo::exists(install.file(QStringLiteral("Ports/Line1.sock"))));
    const QFileInfo link(install.file(QStringLiteral("Ports/COM1")));
    EXPECT_TRUE(link.isSymLink());
    EXPECT_TRUE(link.symLinkTarget().startsWith(QLatin1String("/dev/pts/")))
        << link.symLinkTarget().toStdString();

    EXPECT_EQ(tapi.LineOpen(6, 6), LineResult::AlreadyOpen);
    // Another control of the same process does not get it either.
    Tapi other;
    EXPECT_EQ(other.LineOpen(6, 6), LineResult::Allocated);
    LineDevCaps caps;
    EXPECT_EQ(other.GetDevCaps(caps), LineResult::Success) << "listing still works";
    EXPECT_EQ(other.GetID(LineIdClass::SerialPort), 1);

    EXPECT_EQ(tapi.LineClose(), LineResult::Success);
    EXPECT_FALSE(tapi.IsLineOpen());
    EXPECT_EQ(tapi.LineOpen(6, 6), LineResult::Success) << "the same control opens it again";
    EXPECT_EQ(tapi.LineShutdown(), LineResult::Success);
    EXPECT_FALSE(tapi.IsLineOpen());
    // Once given up, the line and its far end go away after a short grace.
    EXPECT_TRUE(
        waitUntil([&] { return !QFileInfo::exists(install.file(QStringLiteral("Ports/Line1.sock"))); },
                  std::chrono::seconds(5)));
    EXPECT_FALSE(QFileInfo(install.file(QStringLiteral("Ports/COM1"))).isSymLink());
    EXPECT_EQ(other.LineOpen(6, 6), LineResult::Success);
}

TEST(TapiDevices, ASecondProcessNeverTakesTheLine) {
    TempInstall install;
    Holder holder(install.path(), {QStringLiteral("answer")});
    ASSERT_TRUE(holder.output().contains(QLatin1String("OPEN 0"))) << holder.output().toStdString();

    Tapi tapi;
    LineDevCaps caps;
    EXPECT_EQ(tapi.GetDevCaps(caps), LineResult::Success);
    EXPECT_EQ(tapi.LineOpen(2, 16), LineResult::Allocated);
    EXPECT_EQ(Tapi::ErrorText(LineResult::Allocated),
              QStringLiteral("The line is in use by another program"));
    EXPECT_EQ(tapi.GetID(LineIdClass::SerialPort), 1) << "the desktop still learns the modem's port";
    EXPECT_FALSE(tapi.IsLineOpen());

    // The holder still owns its far end: a call reaches it and it answers.
    zolt::test::LinesimRun call({QStringLiteral("call"), QStringLiteral("--ring-ms"), QStringLiteral("200"),
                                 QStringLiteral("--rings"), QStringLiteral("3")},
                                install.path());
    EXPECT_TRUE(call.waitFor(QStringLiteral("ANSWERED")));
    call.kill();

    holder.stop();
    EXPECT_TRUE(
        waitUntil([&] { return tapi.LineOpen(6, 6) == LineResult::Success; }, std::chrono::seconds(5)));
}

// The holder is killed rather than stopped, so its socket file is left behind. An open must still
// succeed, and a one-ring call through it must end with exit code 0.
TEST(TapiDevices, ALineLeftBehindByAKilledProcessCanBeOpened) {
    TempInstall install;
    Holder holder(install.path());
    ASSERT_TRUE(holder.output().contains(QLatin1String("OPEN 0")));
    holder.kill();
    // The socket file stays behind; its lock went with the process.
    EXPECT_TRUE(QFileInfo::exists(install.file(QStringLiteral("Ports/Line1.sock"))));
    Tapi tapi;
    EXPECT_EQ(tapi.LineOpen(6, 6), LineResult::Success);

    zolt::test::LinesimRun call({QStringLiteral("call"), QStringLiteral("--ring-ms"), QStringLiteral("200"),
                                 QStringLiteral("--rings"), QStringLiteral("1")},
                                install.path());
    EXPECT_EQ(call.waitExit(), 0) << call.errors().toStdString();
}

// Removing the socket file must raise exactly one LineLost event naming the file. The object still
// reports the line open until it is closed. Reopening creates the socket again. The later call
// must not raise a second LineLost.
TEST(TapiDevices, ALineWhoseFarEndCannotReachItAnyMoreIsLostAndOpensAgain) {
    TempInstall install;
    Tapi tapi;
    zolt::test::LineEvents events(&tapi);
    ASSERT_EQ(tapi.LineOpen(6, 6), LineResult::Success);
    const QString socket = install.file(QStringLiteral("Ports/Line1.sock"));
    ASSERT_TRUE(QFile::remove(socket));
    ASSERT_TRUE(waitUntil([&] { return events.count(QStringLiteral("LineLost ")) > 0; }));
    EXPECT_EQ(events.events, QStringList{QStringLiteral("LineLost the line's socket ") + socket +
                                         QStringLiteral(" was removed")});
    EXPECT_TRUE(tapi.IsLineOpen()) << "its holder closes it";

    EXPECT_EQ(tapi.LineClose(), LineResult::Success);
    ASSERT_EQ(tapi.LineOpen(6, 6), LineResult::Success);
    EXPECT_TRUE(QFileInfo::exists(socket));
    zolt::test::LinesimRun call({QStringLiteral("call"), QStringLiteral("--rings"), QStringLiteral("1"),
                                 QStringLiteral("--ring-ms"), QStringLiteral("100")},
                                install.path());
    EXPECT_EQ(call.waitExit(), 0) << call.errors().toStdString();
    EXPECT_TRUE(events.has(QStringLiteral("IncomingCall")));
    EXPECT_EQ(events.count(QStringLiteral("LineLost ")), 1);
}

// ZOLT_HOME points at the long path only around LineOpen. It is reset before any ASSERT, so a
// failure cannot leave it pointing there for later tests. The call is run with the long path as
// its home, and the listener is attached only after the open.
TEST(TapiDevices, AnInstallationFolderWithAVeryLongPath) {
    TempInstall install;
    // Longer than a socket address can hold: the far end is still reached there.
    const QString home = install.path() + QLatin1Char('/') + QString(90, QLatin1Char('d')) +
                         QLatin1Char('/') + QString(60, QLatin1Char('e'));
    ASSERT_TRUE(QDir().mkpath(home));
    qputenv("ZOLT_HOME", QFile::encodeName(home));
    Tapi tapi;
    const long opened = tapi.LineOpen(6, 6);
    qputenv("ZOLT_HOME", QFile::encodeName(install.path()));
    ASSERT_EQ(opened, LineResult::Success);
    EXPECT_TRUE(QFileInfo::exists(home + QStringLiteral("/Ports/Line1.sock")));
    zolt::test::LineEvents events(&tapi);
    zolt::test::LinesimRun call({QStringLiteral("call"), QStringLiteral("--rings"), QStringLiteral("1"),
                                 QStringLiteral("--ring-ms"), QStringLiteral("100")},
                                home);
    EXPECT_EQ(call.waitExit(), 0) << call.errors().toStdString();
    EXPECT_TRUE(waitUntil([&] { return events.has(QStringLiteral("Ring 1")); }));
}

} // namespace
