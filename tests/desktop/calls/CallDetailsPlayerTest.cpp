// The call details player on a real sound device: a private sound server's
// null sink. Skipped where pulseaudio is missing.
#include "desktop/calls/frmCallDetails.h"

#include "desktop/calls/mdlCallsList.h"
#include "desktop/foundation/cSlider.h"
#include "platform/wave/Wave.h"
#include "tests/desktop/calls/CallsFixture.h"
#include "tests/desktop/support/Controls.h"
#include "tests/platform/wave/WaveTestFiles.h"
#include "tests/support/Programs.h"
#include "tests/support/SoundServer.h"

#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <sndfile.h>

namespace zolt::desktop::test {
namespace {

using namespace std::chrono_literals;
using Button = frmCallDetails::Button;
using zolt::test::SoundServer;

// The main window as the player uses it: its wave control is a real one.
class PlayerMainWindow : public CallsMainWindow {
public:
    // Returns the real wave::Wave this window owns, so the details window plays through the
    // private server's device.
    wave::Wave* Wave1() override { return &wave; }
    wave::Wave wave;
};

class CallDetailsOnSoundDevice : public CallsFixture {
protected:
    static void SetUpTestSuite() {
        // One private sound server is started for the whole suite. If it fails to start, server_
        // stays null and SetUp skips every test.
        server_ = SoundServer::startForTests({{QStringLiteral("zolt_details"), {}}});
    }
    // Releases the shared server after the last test of the suite.
    static void TearDownTestSuite() { server_.reset(); }

    void SetUp() override {
        if (!server_)
            GTEST_SKIP() << "no private sound server here";
        CallsFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        // The window connects to the main window's wave control when it loads.
        registered_.reset();
        main_ = std::make_unique<PlayerMainWindow>();
        registered_ = std::make_unique<ScopedNeighbour<MainWindow>>(*main_);
        mdlCallsList::SetCallsHeaders(main_->grid);
        // main_ is held as the fixture's base type; the cast holds because it was created as a
        // PlayerMainWindow two lines above.
        wave_ = &static_cast<PlayerMainWindow*>(main_.get())->wave;
        // Waits up to 10 seconds for the sound server's device to show up before anything can
        // play.
        ASSERT_TRUE(zolt::test::waitUntil([&] { return wave_->DeviceCount() > 0; }, 10s));

        CallRecord message = call(QStringLiteral("Ann"));
        // The listed length matches the 3-second tone written just below.
        message.MsgLength = QStringLiteral("0:00:03");
        writeRecords(kDay, {message});
        messageFile_ = folderPath(kDay) + QLatin1Char('/') + waveName(message);
        ASSERT_TRUE(writeTone(SF_FORMAT_PCM_16, 3.0));
        listFolder(kDay);
        // Row 1 is the only call, selected before SetGrid so the window shows it when bound.
        main_->grid.setSelectedRow(1);
        window = std::make_unique<frmCallDetails>();
        window->SetGrid(main_->grid);
    }
    void TearDown() override {
        // The window goes first. Then any playback still running is stopped and its end event
        // awaited for up to 2 seconds, so no sound carries over into the next test.
        if (window) {
            window->close();
            window.reset();
        }
        if (wave_ && wave_->IsPlaying()) {
            QSignalSpy ended(wave_, &wave::Wave::PlayEnded);
            wave_->StopPlay();
            ended.wait(2000);
        }
        CallsFixture::TearDown();
    }
    // Playing, and past this point of the file (0 to 100).
    bool playsPast(int position) {
        // Both conditions must hold at the same time, so a playback that has already ended never
        // counts as past the point.
        return zolt::test::waitUntil([&] { return wave_->IsPlaying() && wave_->Position() > position; }, 5s);
    }

    // The shown call's message: a 1 kHz tone at 8 kHz in a format of libsndfile.
    bool writeTone(int subtype, double seconds) const {
        // Overwrites the same message file each time, which lets a test change the format between
        // plays.
        return wave::fixtures::writeWave(messageFile_, 8000, 1, subtype,
                                         wave::fixtures::sine(8000, seconds, 1000, 0.5));
    }

    // Shared by every test of the suite and defined out of class below.
    static std::unique_ptr<SoundServer> server_;
    QString messageFile_;
    wave::Wave* wave_ = nullptr;
    std::unique_ptr<frmCallDetails> window;
};

std::unique_ptr<SoundServer> CallDetailsOnSoundDevice::server_;

TEST_F(CallDetailsOnSoundDevice, PlayMarksReadAndRunsToTheEnd) {
    QSignalSpy ended(wave_, &wave::Wave::PlayEnded);
    // Player button 0 is play and button 1 is stop, as these tests use them.
    window->tlbrCmbPlayer_ButtonClick(0);
    // Marked read through the main list's command, before the sound starts.
    EXPECT_TRUE(main_->calls.contains(QStringLiteral("tlbrCallsList_ButtonClick(8)")));
    EXPECT_TRUE(wave_->IsPlaying());
    EXPECT_TRUE(window->tmSlider->isActive());
    // The length label shows the file's 3 seconds as formatted by Wave::SecondsToText.
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("lblLength"))->text(), wave::Wave::SecondsToText(3));
    ASSERT_TRUE(
        zolt::test::waitUntil([&] { return control<cSlider>(*window, "cSlider1")->value() > 10; }, 5s));
    // Allows 8 seconds for the 3-second tone, and exactly one end event must arrive.
    ASSERT_TRUE(ended.wait(8000));
    EXPECT_EQ(ended.count(), 1);
    // At the end the slider, its timer and the elapsed-time label all return to the start.
    EXPECT_EQ(control<cSlider>(*window, "cSlider1")->value(), 0);
    EXPECT_FALSE(window->tmSlider->isActive());
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("lblTimeRun"))->text(), wave::Wave::SecondsToText(0));
}

TEST_F(CallDetailsOnSoundDevice, EveryRecordingFormatPlaysAndSeeks) {
    struct Case {
        const char* format;
        int subtype;
    } const cases[] = {{"16-bit PCM", SF_FORMAT_PCM_16},
                       {"mu-law", SF_FORMAT_ULAW},
                       {"GSM 6.10", SF_FORMAT_GSM610},
                       {"IMA ADPCM", SF_FORMAT_IMA_ADPCM}};
    for (const Case& c : cases) {
        // Each case rewrites the message as a 1-second tone in the next libsndfile subtype, then
        // plays it from the start.
        ASSERT_TRUE(writeTone(c.subtype, 1.0)) << c.format;
        QSignalSpy ended(wave_, &wave::Wave::PlayEnded);
        window->tlbrCmbPlayer_ButtonClick(0);
        ASSERT_TRUE(playsPast(2)) << c.format;
        // Pressing the thumb pauses. Moving it to 60 seeks there, give or take 3. Releasing
        // resumes, and the message then plays to its end.
        emit control<cSlider>(*window, "cSlider1")->MouseDown(1, 0, 0, 0);
        EXPECT_TRUE(wave_->IsPaused()) << c.format;
        control<cSlider>(*window, "cSlider1")->setValue(60);
        EXPECT_NEAR(wave_->Position(), 60, 3) << c.format;
        emit control<cSlider>(*window, "cSlider1")->MouseUp(1, 0, 0, 0);
        EXPECT_FALSE(wave_->IsPaused()) << c.format;
        ASSERT_TRUE(ended.wait(5000)) << c.format;
        EXPECT_EQ(control<cSlider>(*window, "cSlider1")->value(), 0) << c.format;
    }
}

TEST_F(CallDetailsOnSoundDevice, AFormatWithoutDecoderPlaysNothingAndSaysNothing) {
    QFile file(messageFile_);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // TrueSpeech: listed, but no decoder exists here.
    file.write(wave::fixtures::rawWave(34, 1, 8000, 1067, 32, 1, QByteArray(1067 * 2, '\x11')));
    file.close();
    window->tlbrCmbPlayer_ButtonClick(0);
    EXPECT_FALSE(wave_->IsPlaying());
    // No message box is shown either: the recorded answers hold no messages.
    EXPECT_TRUE(answers_.messages().isEmpty());
    // Gives the slider timer 200 ms, so the slider would have moved had playback started.
    QTest::qWait(200);
    EXPECT_EQ(control<cSlider>(*window, "cSlider1")->value(), 0);
}

TEST_F(CallDetailsOnSoundDevice, PlayWhilePlayingStartsAgainFromTheBeginning) {
    window->tlbrCmbPlayer_ButtonClick(0);
    ASSERT_TRUE(playsPast(30));
    // Captured after passing 30, so the restarted playback must report a lower position.
    const int before = wave_->Position();
    QSignalSpy ended(wave_, &wave::Wave::PlayEnded);
    window->tlbrCmbPlayer_ButtonClick(0);
    // The old playback's one end event comes, then the message starts again.
    ASSERT_TRUE(ended.wait(3000));
    EXPECT_TRUE(wave_->IsPlaying());
    EXPECT_LT(wave_->Position(), before);
    EXPECT_TRUE(window->tmSlider->isActive());
    // Nothing of the old playback stops the new one.
    QTest::qWait(300);
    // Still one end event after 300 ms, so the restart raised no second one.
    EXPECT_EQ(ended.count(), 1);
    EXPECT_TRUE(wave_->IsPlaying());
    EXPECT_TRUE(window->tmSlider->isActive());
}

TEST_F(CallDetailsOnSoundDevice, HoldingTheThumbPausesMovingSeeksReleasingResumes) {
    window->tlbrCmbPlayer_ButtonClick(0);
    ASSERT_TRUE(playsPast(5));
    emit control<cSlider>(*window, "cSlider1")->MouseDown(1, 0, 0, 0);
    EXPECT_TRUE(wave_->IsPaused());
    control<cSlider>(*window, "cSlider1")->setValue(70);
    // The seek lands within 2 of 70.
    EXPECT_GE(wave_->Position(), 68);
    EXPECT_LE(wave_->Position(), 72);
    emit control<cSlider>(*window, "cSlider1")->MouseUp(1, 0, 0, 0);
    EXPECT_FALSE(wave_->IsPaused());
    EXPECT_TRUE(wave_->IsPlaying());
    // Resumed playback moves past the seek point within 5 seconds.
    ASSERT_TRUE(zolt::test::waitUntil([&] { return wave_->Position() > 72; }, 5s));
}

TEST_F(CallDetailsOnSoundDevice, StopEndsPlaybackAndAnyCommandStopsItFirst) {
    QSignalSpy ended(wave_, &wave::Wave::PlayEnded);
    window->tlbrCmbPlayer_ButtonClick(0);
    ASSERT_TRUE(playsPast(3));
    // Stop ends playback with one end event within 3 seconds and halts the slider timer.
    window->tlbrCmbPlayer_ButtonClick(1);
    ASSERT_TRUE(ended.wait(3000));
    EXPECT_FALSE(wave_->IsPlaying());
    EXPECT_FALSE(window->tmSlider->isActive());

    window->tlbrCmbPlayer_ButtonClick(0);
    ASSERT_TRUE(playsPast(3));
    // A toolbar command issued while playing stops playback first, which produces the second end
    // event.
    window->cToolbar1_ButtonClick(Button::kAsUnread);
    ASSERT_TRUE(ended.wait(3000));
    EXPECT_EQ(ended.count(), 2);
    EXPECT_FALSE(wave_->IsPlaying());
}

} // namespace
} // namespace zolt::desktop::test
