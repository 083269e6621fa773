// The message player on a real sound device (a private PulseAudio server's
// null sink) with the real call views: the walk to the next message, the
// read marks written to the record files, stops that never advance, the
// slider's seek, the busy mark and the greeting preview. Skipped where
// PulseAudio is missing.

#include "calldata/mdlCalls.h"
#include "common/CallRecord.h"
#include "common/Clock.h"
#include "common/DateFormats.h"
#include "desktop/calls/CallViewsImpl.h"
#include "desktop/foundation/cSlider.h"
#include "desktop/foundation/controlpack/TrellisGrid.h"
#include "desktop/foundation/controlpack/TrellisTreeView.h"
#include "platform/wave/Wave.h"
#include "tests/desktop/mainwindow/MainWindowFixture.h"
#include "tests/support/SoundServer.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include <cmath>
#include <numbers>

namespace zolt::desktop::test {
namespace {

const QString kSink = QStringLiteral("zolt_player");
const QString kDescription = QStringLiteral("ZoltPlayerSink");
const QString kDay = QStringLiteral("\\Data\\Log\\2026\\12\\14\\");
constexpr int kRate = 8000;

// An 8 kHz mono 16-bit PCM tone of that many milliseconds.
QByteArray toneWave(int milliseconds) {
    const int frames = kRate * milliseconds / 1000;
    QByteArray data(frames * 2, Qt::Uninitialized);
    for (int i = 0; i < frames; ++i) {
        const auto sample = static_cast<qint16>(8000 * std::sin(2 * std::numbers::pi * 440.0 * i / kRate));
        qToLittleEndian(sample, data.data() + 2 * i);
    }
    QByteArray wave("RIFF");
    const auto u32 = [&wave](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        wave.append(b, 4);
    };
    const auto u16 = [&wave](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        wave.append(b, 2);
    };
    u32(36 + quint32(data.size()));
    wave.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    wave.append("data");
    u32(quint32(data.size()));
    return wave + data;
}

class MessagePlayerTest : public MainWindowFixture {
protected:
    static void SetUpTestSuite() {
        server_ = zolt::test::SoundServer::startForTests({{kSink, kDescription}});
    }
    static void TearDownTestSuite() { server_.reset(); }

    void SetUp() override {
        MainWindowFixture::SetUp();
        if (!server_)
            GTEST_SKIP() << "PulseAudio is not installed";
        globals().neighbours.set<CallViews>(&views_);
        setClockForTesting([] { return QDateTime(QDate(2026, 12, 14), QTime(12, 0)); });
        setSetting(QStringLiteral("Properties\\TabDevices"), QStringLiteral("cmbSoundDev"), kDescription);
        QDir().mkpath(file(QStringLiteral("Data/Log/2026/12/14")));
        // Newest first in the list: Dan, Carol, Bob, Ann.
        addCall("Ann", QTime(10, 0), 400);
        addCall("Bob", QTime(10, 1), 0);
        addCall("Carol", QTime(10, 2), 400);
        addCall("Dan", QTime(10, 3), 0);
        window().Form_Load();
        window().trlTreeView1_NodeClick(globals().goTodayNode);
        ASSERT_EQ(callers(), (QStringList{QStringLiteral("Dan"), QStringLiteral("Carol"),
                                          QStringLiteral("Bob"), QStringLiteral("Ann")}));
        ASSERT_GT(globals().gnSoundDevice, -1);
    }
    void TearDown() override {
        if (window_ && window().Wave1()) {
            window().Wave1()->StopPlay();
            (void)QTest::qWaitFor([this] { return !window().Wave1()->IsPlaying(); }, 2000);
        }
        setClockForTesting({});
        MainWindowFixture::TearDown();
    }

    // A call with a message of that length (0: no message), unread.
    void addCall(const char* name, const QTime& time, int messageMs) {
        CallRecord rec;
        rec.CallType = messageMs > 0 ? QStringLiteral("2") : QStringLiteral("1");
        rec.CallerName = QLatin1String(name);
        rec.CallerNumber = QStringLiteral("5550100");
        rec.CallDate = QStringLiteral("12/14/2026");
        rec.CallTime = systemTime(time);
        rec.MsgLength = QStringLiteral("0:00:01");
        rec.ReadMark = QStringLiteral("0");
        rec.Response = QStringLiteral("Answering machine");
        records_[QLatin1String(name)] = mdlCalls::AppendCallRecord(rec, kDay);
        ASSERT_GT(records_[QLatin1String(name)], 0);
        if (messageMs > 0)
            write(QStringLiteral("Data/Log/2026/12/14/") + MessageFileName(rec), toneWave(messageMs));
    }
    QStringList callers() {
        TrellisGrid* grid = window().trlGrid1();
        QStringList names;
        for (int row = 1; row <= grid->Rows(); ++row)
            names << grid->CellText(row, 4).section(QStringLiteral(" - "), 0, 0);
        return names;
    }
    // The read mark as the record file holds it.
    QString readMark(const char* name) {
        const auto rec = mdlCalls::ReadStoredRecord(kDay, records_.value(QLatin1String(name)));
        return rec ? rec->ReadMark.text() : QStringLiteral("?");
    }
    bool shownUnread(int row) { return window().trlGrid1()->CellFont(row, 5).bold(); }
    wave::Wave& wave1() { return *window().Wave1(); }
    bool waitUntilPlaying() {
        return QTest::qWaitFor([this] { return wave1().IsPlaying(); }, 3000);
    }
    bool waitUntilIdle() {
        return QTest::qWaitFor([this] { return !wave1().IsPlaying(); }, 5000);
    }
    void play() { window().tlbrPlayButtons_ButtonClick(0); }
    void stop() { window().tlbrPlayButtons_ButtonClick(1); }
    int selectedRow() { return window().trlGrid1()->SelectedRow(); }

    static inline std::unique_ptr<zolt::test::SoundServer> server_;
    CallViewsImpl views_;
    QHash<QString, int> records_;
};

TEST_F(MessagePlayerTest, PlayWalksToTheNextMessageMarkingEveryCallReadAndAdvancesAtTheEnd) {
    DesktopGlobals& g = globals();
    g.gbMoveNextMessageInPlay = true;
    g.gbMarkAsReadInPlay = true;
    window().trlGrid1()->setSelectedRow(1);
    zolt::test::MonitorRecorder monitor(kSink, server_->path(QStringLiteral("walk.raw")));
    // The recorder needs a moment before it hears anything.
    QTest::qWait(300);

    play();
    // Dan has no message: the walk passes it (marked read) and plays Carol's.
    EXPECT_EQ(selectedRow(), 2);
    EXPECT_TRUE(wave1().IsPlaying());
    EXPECT_TRUE(window().tmSlider->isActive());
    EXPECT_EQ(readMark("Dan"), QStringLiteral("1"));
    EXPECT_EQ(readMark("Carol"), QStringLiteral("1"));
    EXPECT_EQ(readMark("Bob"), QStringLiteral("0"));
    EXPECT_FALSE(shownUnread(1));
    EXPECT_FALSE(shownUnread(2));
    EXPECT_TRUE(shownUnread(3));
    EXPECT_FALSE(g.gbUserStopPlay);

    // Carol's message ends: Bob (no message) is passed over, Ann's plays.
    ASSERT_TRUE(QTest::qWaitFor([this] { return selectedRow() == 4; }, 5000));
    EXPECT_TRUE(wave1().IsPlaying());
    EXPECT_EQ(readMark("Bob"), QStringLiteral("1"));
    EXPECT_EQ(readMark("Ann"), QStringLiteral("1"));
    EXPECT_FALSE(shownUnread(4));

    // The last message ends: the last row stays selected, the player idle.
    ASSERT_TRUE(waitUntilIdle());
    QTest::qWait(300);
    EXPECT_FALSE(wave1().IsPlaying());
    EXPECT_EQ(selectedRow(), 4);
    EXPECT_FALSE(window().tmSlider->isActive());
    EXPECT_EQ(window().findChild<cSlider*>(QStringLiteral("cSlider1"))->value(), 0);
    EXPECT_EQ(window().findChild<QLabel*>(QStringLiteral("lblTimeRun"))->text(), QStringLiteral("0:00:00"));

    // Both messages reached the sound device.
    const QVector<qint16> heard = monitor.stop();
    qint64 loud = 0;
    for (const qint16 s : heard)
        loud += std::abs(s) > 2000 ? 1 : 0;
    EXPECT_GT(loud, 22050 / 2) << heard.size();
}

TEST_F(MessagePlayerTest, AStopNeverAdvances) {
    DesktopGlobals& g = globals();
    g.gbMoveNextMessageInPlay = true;
    g.gbMarkAsReadInPlay = false;
    window().trlGrid1()->setSelectedRow(2);
    window().trlGrid1()->setSelectedByOwner(true); // as the owner's click makes it
    play();
    ASSERT_TRUE(wave1().IsPlaying());
    stop();
    EXPECT_TRUE(g.gbUserStopPlay);
    ASSERT_TRUE(waitUntilIdle());
    QTest::qWait(200);
    EXPECT_FALSE(wave1().IsPlaying());
    EXPECT_EQ(selectedRow(), 2);
    // Without the switch nothing was marked.
    EXPECT_EQ(readMark("Carol"), QStringLiteral("0"));

    // Opening a folder stops as well; the folder listed again keeps the
    // call the owner chose.
    play();
    ASSERT_TRUE(wave1().IsPlaying());
    window().trlTreeView1_NodeClick(g.goTodayNode);
    ASSERT_TRUE(waitUntilIdle());
    QTest::qWait(200);
    EXPECT_FALSE(wave1().IsPlaying());
    EXPECT_EQ(selectedRow(), 2);
}

TEST_F(MessagePlayerTest, AnotherPlayReplacesThePlayingMessageWithoutAdvancing) {
    DesktopGlobals& g = globals();
    g.gbMoveNextMessageInPlay = true;
    g.gbMarkAsReadInPlay = true;
    window().trlGrid1()->setSelectedRow(2);
    play();
    ASSERT_TRUE(wave1().IsPlaying());
    window().trlGrid1()->setSelectedRow(4);
    play();
    // The old message's end arrives first; Ann's message starts after it.
    ASSERT_TRUE(QTest::qWaitFor([this] { return readMark("Ann") == QStringLiteral("1"); }, 3000));
    EXPECT_TRUE(wave1().IsPlaying());
    EXPECT_EQ(selectedRow(), 4);
    EXPECT_EQ(readMark("Bob"), QStringLiteral("0"));
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(selectedRow(), 4);
}

TEST_F(MessagePlayerTest, WithoutAutoAdvanceOnlyTheSelectedCallPlaysAndIsMarkedOnce) {
    DesktopGlobals& g = globals();
    g.gbMoveNextMessageInPlay = false;
    g.gbMarkAsReadInPlay = true;
    // A call without a message: nothing plays, nothing is marked.
    window().trlGrid1()->setSelectedRow(3);
    play();
    EXPECT_FALSE(wave1().IsPlaying());
    EXPECT_EQ(readMark("Bob"), QStringLiteral("0"));
    EXPECT_TRUE(shownUnread(3));

    window().trlGrid1()->setSelectedRow(2);
    play();
    EXPECT_TRUE(wave1().IsPlaying());
    EXPECT_EQ(readMark("Carol"), QStringLiteral("1"));
    EXPECT_FALSE(shownUnread(2));
    EXPECT_EQ(window().findChild<QLabel*>(QStringLiteral("lblLength"))->text(), QStringLiteral("0:00:00"));
    // Its end leads nowhere.
    ASSERT_TRUE(waitUntilIdle());
    QTest::qWait(200);
    EXPECT_FALSE(wave1().IsPlaying());
    EXPECT_EQ(selectedRow(), 2);
    EXPECT_EQ(readMark("Ann"), QStringLiteral("0"));
}

TEST_F(MessagePlayerTest, AnotherWindowsPlaybackOnTheSameControlLeadsNowhere) {
    DesktopGlobals& g = globals();
    g.gbMoveNextMessageInPlay = true;
    g.gbMarkAsReadInPlay = true;
    g.gbUserStopPlay = false;
    // The call details window plays Carol's message on the main window's control.
    window().trlGrid1()->setSelectedRow(2);
    const QString carol = file(QStringLiteral("Data/Log/2026/12/14/") + window().trlGrid1()->CellText(2, 7));
    ASSERT_EQ(wave1().Play(carol, static_cast<int>(g.gnSoundDevice)), 0);
    ASSERT_TRUE(waitUntilIdle());
    QTest::qWait(300);
    EXPECT_FALSE(wave1().IsPlaying());
    EXPECT_EQ(selectedRow(), 2);
    EXPECT_EQ(readMark("Bob"), QStringLiteral("0"));
    EXPECT_EQ(readMark("Ann"), QStringLiteral("0"));
}

TEST_F(MessagePlayerTest, TheButtonsOnlyEndTheBlinkWhileBusyOrWithoutASelection) {
    window().tmrBlink->start();
    window().trlProgressBar1()->show();
    window().trlGrid1()->setSelectedRow(2);
    play();
    EXPECT_FALSE(window().tmrBlink->isActive());
    EXPECT_FALSE(wave1().IsPlaying());
    window().trlProgressBar1()->hide();

    window().tmrBlink->start();
    window().trlGrid1()->setSelectedRow(0);
    play();
    EXPECT_FALSE(window().tmrBlink->isActive());
    EXPECT_FALSE(wave1().IsPlaying());
}

TEST_F(MessagePlayerTest, TheThumbPausesSeeksAndResumes) {
    write(QStringLiteral("Data/Log/2026/12/14/") + window().trlGrid1()->CellText(2, 7), toneWave(3000));
    globals().gbMoveNextMessageInPlay = false;
    window().trlGrid1()->setSelectedRow(2);
    play();
    ASSERT_TRUE(wave1().IsPlaying());
    EXPECT_EQ(window().findChild<QLabel*>(QStringLiteral("lblLength"))->text(), QStringLiteral("0:00:03"));
    cSlider* slider = window().findChild<cSlider*>(QStringLiteral("cSlider1"));
    window().cSlider1_MouseDown();
    EXPECT_TRUE(wave1().IsPaused());
    slider->setValue(60);
    EXPECT_GE(wave1().Position(), 59);
    window().cSlider1_MouseUp();
    EXPECT_FALSE(wave1().IsPaused());
    EXPECT_TRUE(wave1().IsPlaying());
    // The refresh follows the playing position from there.
    QTest::qWait(250);
    EXPECT_GE(slider->value(), 60);

    // A click on the track while playing is no seek.
    window().cSlider1_LineMouseUp();
    EXPECT_TRUE(wave1().IsPlaying());
    stop();
    ASSERT_TRUE(waitUntilIdle());
    // With nothing playing the thumb goes back to the start.
    slider->setValue(40);
    window().cSlider1_MouseUp();
    EXPECT_EQ(slider->value(), 0);
    slider->setValue(40);
    window().cSlider1_LineMouseUp();
    EXPECT_EQ(slider->value(), 0);
}

TEST_F(MessagePlayerTest, TheGreetingPreviewPlaysStopsAndOpensTheGreetingMaker) {
    QComboBox* greetings = window().findChild<QComboBox*>(QStringLiteral("cmbGreets"));
    ASSERT_GE(greetings->findText(QStringLiteral("Default")), 0);
    greetings->setCurrentIndex(greetings->findText(QStringLiteral("Default")));
    wave::Wave* wave2 = window().Wave2;
    window().tlbrCmbPlayerGRTN_ButtonClick(0);
    EXPECT_TRUE(wave2->IsPlaying());
    // The message player is another control.
    EXPECT_FALSE(wave1().IsPlaying());
    window().tlbrCmbPlayerGRTN_ButtonClick(1);
    EXPECT_TRUE(QTest::qWaitFor([wave2] { return !wave2->IsPlaying(); }, 2000));

    // No greeting chosen: nothing plays, nothing is said.
    greetings->setCurrentIndex(-1);
    window().tlbrCmbPlayerGRTN_ButtonClick(0);
    EXPECT_FALSE(wave2->IsPlaying());
    EXPECT_TRUE(answers_.messages().isEmpty());

    answering_.calls.clear();
    window().tlbrCmbPlayerGRTN_ButtonClick(3);
    ASSERT_EQ(answering_.calls.size(), 1);
    EXPECT_TRUE(answering_.calls.first().startsWith(QStringLiteral("ShowGreetCreator(GREET|")));
}

} // namespace
} // namespace zolt::desktop::test
