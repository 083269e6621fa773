/*
 * Plays a sound from the contact card's greeting list and from its incoming-sound list, then
 * checks how Play and Stop behave. Pressing Play twice and then Stop must end with the player idle
 * and exactly one PlayEnded signal. The fixture skips every case when contactsSoundServer gives no
 * server. It also waits until the card's Wave1 reports an output device before any case runs.
 */
#include "tests/desktop/contacts/ContactsFixture.h"
#include "tests/desktop/support/Controls.h"

#include "platform/wave/Wave.h"
#include "tests/support/Programs.h"

#include <QComboBox>
#include <QFile>
#include <QSignalSpy>

namespace zolt::desktop::test {
namespace {

using namespace std::chrono_literals;

class ContactPlayTest : public ContactsFixture {
protected:
    void SetUp() override {
        ContactsFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        if (!contactsSoundServer())
            GTEST_SKIP() << "no sound server here";
        // Without a device to play on, IsPlaying could never turn true. The wait gives the sound
        // server up to ten seconds to show its sink before the first case can fail.
        ASSERT_TRUE(zolt::test::waitUntil([&] { return card().Wave1()->DeviceCount() > 0; }, 10s));
    }
};

TEST_F(ContactPlayTest, PlayTwicePlaysOnceAndStopEndsIt) {
    struct Case {
        const char* name;
        std::function<void(frmContact&, int)> press;
    };
    const std::vector<Case> cases = {
        {"greeting", [](frmContact& c, int b) { c.tlbrCmbPlayerGRTN_ButtonClick(b); }},
        {"sound", [](frmContact& c, int b) { c.tlbrCmbPlayerINC_ButtonClick(b); }},
    };
    // A sound whose name differs in letter case from what the list matches.
    ASSERT_TRUE(QFile::copy(file(QStringLiteral("Beep.wav")), file(QStringLiteral("Sound/Ring.WAV"))));
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        frmContact& c = card();
        c.ClearForm();
        // ClearForm must preselect the file copied above. The name is expected exactly as stored,
        // "Ring.WAV", with its upper-case extension kept.
        ASSERT_EQ(control<QComboBox>(c, "CmbPlayWhen")->currentText(), QStringLiteral("Ring.WAV"));
        wave::Wave& wave = *c.Wave1();
        QSignalSpy ended(&wave, &wave::Wave::PlayEnded);
        k.press(c, frmContact::Play);
        EXPECT_TRUE(wave.IsPlaying());
        // This second Play arrives while the first sound is still playing. If it started a second
        // playback, the count of ended signals checked below would be 2.
        k.press(c, frmContact::Play);
        k.press(c, frmContact::Stop);
        ASSERT_TRUE(zolt::test::waitUntil([&] { return !wave.IsPlaying(); }, 10s));
        // Spins a further 100 ms after playback stops, so that a late second PlayEnded would still
        // be counted.
        zolt::test::spin(100ms);
        EXPECT_EQ(ended.count(), 1);
    }
}

} // namespace
} // namespace zolt::desktop::test
