// The owner's word on a full disk, taken by the desktop and by the web
// options page of a real service: the latest choice of a value wins,
// whichever program took it, when the disk has room again and across a quit
// and a start; a page that cannot keep its change past a stop says so.

#include "tests/web/WebFixture.h"

#include "common/AppFolder.h"
#include "platform/settings/RegistryRoutines.h"
#include "platform/settings/SettingsStore.h"
#include "tests/platform/telephony/LineTestSupport.h"
#include "tests/support/Programs.h"
#include "tests/support/SmallDisk.h"

#include <QFile>

#include <gtest/gtest.h>

#include <memory>

using namespace zolt::test;
using namespace std::chrono_literals;

namespace {

const QString kAnswer = QStringLiteral("Answer\\TabAnsweringMachine");
const QString kRings = QStringLiteral("txtNumOfRing");
const char kPromise[] = "Your change is not stored yet: the disk holding the settings is full";

// The desktop's settings, opened as the desktop opens them: a choice the
// full disk does not take is kept, in the file of kept choices too.
struct DesktopSettings {
    explicit DesktopSettings(const QString& home) {
        opened = store.open(zolt::settingsDatabasePath(home), zolt::initialSettingsPath(home));
        store.keepWritesWhileFull();
        store.keepChoicesIn(zolt::keptChoicesPath(home), true);
    }
    zolt::RegistryRoutines reg() {
        zolt::RegistryRoutines r(&store);
        r.KeyRoot = zolt::kSettingsRoot;
        r.Subkey = kAnswer;
        return r;
    }
    zolt::settings::SettingsStore store;
    bool opened = false;
};

// The service is up with its line open, and has stored what it stores as it opens.
bool lineOpened(WebService& svc) {
    return waitUntil(
        [&] {
            return svc.journal(QStringLiteral("_Sys.txt")).contains("OpenLine:Tapi1.LineOpen(0)->Success");
        },
        60s);
}

TEST(WebLatestChoice, ThePagesLaterChangeWinsOverTheDesktopsChoiceKeptOnTheFullDisk) {
    const struct {
        const char* name;
        // Both programs quit while the disk is still full; the service starts
        // again once it has room.
        bool restart;
    } cases[] = {{"the disk has room again", false}, {"a quit and a start", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WebService svc;
        SmallDisk disk(svc.home().path(), 8 * 1024 * 1024);
        if (!disk.ok())
            GTEST_SKIP() << disk.reason().toStdString();
        ASSERT_TRUE(svc.start());
        ASSERT_TRUE(lineOpened(svc)) << svc.state();
        const QString home = svc.home().path();
        auto desktop = std::make_unique<DesktopSettings>(home);
        ASSERT_TRUE(desktop->opened);
        disk.fill();

        // Two rings on the desktop, five on the page after it.
        ASSERT_TRUE(desktop->reg().SetRegistryValue(kRings, QStringLiteral("2")));
        ASSERT_EQ(desktop->store.choicesInFile(), 1);
        const HttpResult r =
            post(svc, "/Options", "RunAnsweringMachine=On&NumOfRings=5&GetMessages=Yes", ownOrigin(svc));
        EXPECT_EQ(r.status, 202) << r.statusLine.constData();
        EXPECT_TRUE(r.body.contains(kPromise)) << r.body.constData();
        EXPECT_TRUE(r.body.contains("<option selected>5</option>")) << r.body.constData();
        // The desktop shows the page's word, as the service answers by it.
        EXPECT_EQ(desktop->reg().text(kRings), QStringLiteral("5"));
        if (!c.restart) {
            LinesimRun caller(
                {"call", "--from", "5550123", "--rings", "8", "--ring-ms", "700", "--hangup-ms", "300"},
                home);
            ASSERT_TRUE(caller.waitFor(QStringLiteral("ANSWERED"), 60s))
                << qPrintable(caller.lines().join('|'));
            EXPECT_TRUE(caller.has(QStringLiteral("RING 5"))) << qPrintable(caller.lines().join('|'));
            EXPECT_EQ(caller.waitExit(60s), 0) << qPrintable(caller.errors());
        }
        EXPECT_EQ(svc.setting(kAnswer, kRings), QStringLiteral("3"));

        if (c.restart) {
            desktop.reset();
            svc.stop();
            disk.free();
            ASSERT_TRUE(svc.start());
        } else {
            disk.free();
        }
        // Stored once there is room, by whichever program gets there first,
        // and the other writes nothing of its own over it.
        ASSERT_TRUE(waitUntil([&] { return svc.setting(kAnswer, kRings) == QStringLiteral("5"); }, 30s))
            << qPrintable(svc.setting(kAnswer, kRings)) << svc.state();
        EXPECT_TRUE(waitUntil(
            [&] {
                return !desktop ||
                       (desktop->store.keptWriteCount() == 0 && desktop->reg().text(kRings) == "5");
            },
            30s));
        EXPECT_TRUE(waitUntil([&] {
            return zolt::settings::KeptChoicesFile::parse(
                       zolt::settings::KeptChoicesFile(zolt::keptChoicesPath(home)).current())
                .empty();
        }));
        EXPECT_EQ(svc.setting(kAnswer, kRings), QStringLiteral("5"));
        // The next start of the desktop finds the page's word.
        desktop = std::make_unique<DesktopSettings>(home);
        EXPECT_EQ(desktop->reg().text(kRings), QStringLiteral("5"));
        EXPECT_EQ(svc.setting(kAnswer, kRings), QStringLiteral("5"));
        desktop.reset();
        svc.stop();
    }
}

// Without the file of kept choices (the disk filled before it could be
// made) the page keeps no promise it cannot hold: it says the change holds
// only while the service runs.
TEST(WebLatestChoice, APageChangeNothingCanKeepPastAStopSaysSo) {
    WebService svc;
    SmallDisk disk(svc.home().path(), 8 * 1024 * 1024);
    if (!disk.ok())
        GTEST_SKIP() << disk.reason().toStdString();
    ASSERT_TRUE(svc.start());
    ASSERT_TRUE(lineOpened(svc)) << svc.state();
    ASSERT_TRUE(QFile::remove(zolt::keptChoicesPath(svc.home().path())));
    disk.fill();
    const HttpResult r =
        post(svc, "/Options", "RunAnsweringMachine=On&NumOfRings=5&GetMessages=Yes", ownOrigin(svc));
    EXPECT_EQ(r.status, 202) << r.statusLine.constData();
    EXPECT_FALSE(r.body.contains(kPromise)) << r.body.constData();
    EXPECT_FALSE(r.body.contains("as soon as the disk has room")) << r.body.constData();
    EXPECT_TRUE(r.body.contains("Your change is not stored: the disk holding the settings is full and has no "
                                "room set aside to keep it"))
        << r.body.constData();
    EXPECT_TRUE(r.body.contains("<option selected>5</option>")) << r.body.constData();
    disk.free();
    EXPECT_TRUE(waitUntil([&] { return svc.setting(kAnswer, kRings) == QStringLiteral("5"); }, 30s))
        << svc.state();
}

} // namespace
