// The owner's line switch while the disk holding the settings is full, with
// the whole desktop and a real answering service in an installation on a
// small real file system (tmpfs, root only): the line closes at once, the
// desktop says the choice is not stored yet (and nothing of the kind before
// the owner chose), the choice is written once the disk has room, and the
// next start of the service leaves the line closed.

#include "common/AppFolder.h"
#include "common/ChannelMessage.h"
#include "common/ChannelWords.h"
#include "desktop/foundation/controlpack/TrellisPopupMenu.h"
#include "desktop/foundation/controlpack/TrellisStatusBar.h"
#include "desktop/foundation/controlpack/TrellisToolBar.h"
#include "platform/channel/uDi.h"
#include "platform/settings/KeptChoicesFile.h"
#include "tests/desktop/mainwindow/ProgramFixture.h"
#include "tests/platform/telephony/LineTestSupport.h"
#include "tests/support/Programs.h"
#include "tests/support/SmallDisk.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <sqlite3.h>

#include <algorithm>

namespace zolt::desktop::test {
namespace {

using namespace std::chrono_literals;
using zolt::test::waitUntil;

using channel::progress::kLineStatus;

// The line open, the machine answering or leaving calls ringing while the disk has no room.
bool isOpen(const QStringList& status) {
    return status.mid(0, 4) == QStringList{kLineStatus, "0", "0", "False"};
}
// The line closed as the service ends.
bool isServiceEnd(const QStringList& status) {
    return status.value(4) == channel::progress::kServiceEnds;
}
// The line closed by the owner.
bool isClosed(const QStringList& status) {
    return status == QStringList{kLineStatus, "0", "1", "False"};
}
const QString kNotStored =
    QStringLiteral("Your choice is not stored yet: the disk holding the settings is full.");
// Exit code of linesim when no service holds the line.
constexpr int kNoService = 2;

struct FullCase {
    const char* name;
    // Full before the programs start, the settings' shared-memory file
    // lost: they read the settings as they stand. Otherwise the disk fills
    // under the running programs and the write finds no room.
    bool fullAtStart;
};

void PrintTo(const FullCase& c, std::ostream* os) {
    *os << c.name;
}

class LineSwitchFullDiskProgramTest : public ProgramFixture, public testing::WithParamInterface<FullCase> {
protected:
    void SetUp() override {
        // The whole installation on the small disk, settings and all.
        disk_ = std::make_unique<zolt::test::SmallDisk>(install_.path(), 4 * 1024 * 1024);
        if (!disk_->ok())
            GTEST_SKIP() << disk_->reason().toStdString();
        ASSERT_TRUE(disk_->reason().isEmpty()) << disk_->reason().toStdString();
        ProgramFixture::SetUp();
        if (HasFatalFailure())
            return;
        appSettings(QStringLiteral("Properties\\TabLineStat"))
            .SetRegistryValue(QStringLiteral("cmbLineStat"), QStringLiteral("0"));
        // The program opens the settings itself, as desktop/main.cpp has it:
        // it keeps what the full disk does not take.
        store_.close();
        settings::SettingsStore::setInstance(nullptr);
        ASSERT_TRUE(lineStatus_.Connect(kChannelCallProgress));
        QObject::connect(&lineStatus_, &uDi::MessageArrived, [this](const QString& text) {
            const QStringList parts = splitMessage(kChannelCallProgress, text);
            if (!parts.isEmpty() && parts.first() == kLineStatus)
                statuses_ << parts;
        });
    }

    static QString statusLine(WholeProgram& program) {
        return program.window.trlStatusBar1()->currentMessage();
    }

    QString database() const { return settingsDatabasePath(install_.path()); }

    // cmbLineStat as Settings.db holds it, read by a connection of the
    // test's own. mainFileOnly: while the disk is full and the shared-memory
    // file lost nothing can be written, and the main file is what it holds
    // (a connection that reads the log needs that file).
    QString storedLineStat(bool mainFileOnly) const {
        const QByteArray uri =
            "file:" + QUrl::toPercentEncoding(database(), "/") + (mainFileOnly ? "?immutable=1" : "?mode=ro");
        sqlite3* db = nullptr;
        QString found = QStringLiteral("<none>");
        if (sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) ==
            SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db,
                               "SELECT CAST(v.data AS TEXT) FROM vals v JOIN keys k ON k.id = v.key_id "
                               "WHERE k.path LIKE '%\\Properties\\TabLineStat' AND v.name = 'cmbLineStat'",
                               -1, &st, nullptr);
            if (!st)
                found = QStringLiteral("<unreadable: %1>").arg(QString::fromUtf8(sqlite3_errmsg(db)));
            else if (sqlite3_step(st) == SQLITE_ROW)
                found = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return found;
    }

    // The notice beside the line's state, "" while it is hidden.
    static QString settingsNotice(WholeProgram& program) {
        TrellisStatusBar* bar = program.window.trlStatusBar1();
        return bar->PanelVisible(frmMain::kSettingsNoticePanel)
                   ? bar->PanelText(frmMain::kSettingsNoticePanel)
                   : QString();
    }

    std::unique_ptr<zolt::test::SmallDisk> disk_;
    // The line status the service sends on its progress channel.
    uDi lineStatus_;
    QList<QStringList> statuses_;
    bool heard(bool (*status)(const QStringList&)) const {
        return std::any_of(statuses_.cbegin(), statuses_.cend(), status);
    }
    QString heardText() const {
        QStringList texts;
        for (const QStringList& status : statuses_)
            texts << status.join(QLatin1Char(' '));
        return texts.join(QStringLiteral(" | "));
    }
};

TEST_P(LineSwitchFullDiskProgramTest, TheLineClosesAndStaysClosedOnceTheDiskHasRoom) {
    const FullCase& c = GetParam();
    if (c.fullAtStart) {
        ASSERT_TRUE(QFile::remove(database() + QStringLiteral("-shm")));
        disk_->fill();
    }
    {
        WholeProgram program;
        start(program, QString());
        ASSERT_TRUE(program.routine.hasFinished());
        ASSERT_TRUE(program.window.isVisible());
        // The line opens as the owner left it, and the desktop shows it open.
        ASSERT_TRUE(waitUntil([&] { return heard(isOpen); }, 60s)) << qPrintable(heardText());
        TrellisPopupMenu* menu = program.window.m_cMenu();
        ASSERT_TRUE(
            waitUntil([&] { return menu->Checked(menu->IndexForKey(QStringLiteral("stOpenLine"))); }));
        if (!c.fullAtStart)
            disk_->fill();
        // The line's reports are no choice of the owner's: nothing waits for room.
        ASSERT_TRUE(waitUntil([&] { return heard(isOpen); }));
        EXPECT_EQ(settingsNotice(program), QString());
        EXPECT_EQ(statusLine(program), QString());

        // The owner clicks the line button.
        TrellisToolBar* toolbar = program.window.cToolbar1();
        QTest::mouseClick(toolbar->widgetForAction(toolbar->buttonAction(0)), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return heard(isClosed); }, 30s)) << qPrintable(heardText());
        EXPECT_TRUE(waitUntil([&] { return settingsNotice(program).startsWith(kNotStored); }))
            << qPrintable(settingsNotice(program));
        // Beside the line's state, which stays in sight.
        EXPECT_EQ(statusLine(program), QString());
        EXPECT_TRUE(waitUntil([&] { return program.window.trlStatusBar1()->PanelText(6) == "Line Closed"; }))
            << qPrintable(program.window.trlStatusBar1()->PanelText(6));
        EXPECT_EQ(storedLineStat(c.fullAtStart), QStringLiteral("0"));

        disk_->free();
        EXPECT_TRUE(waitUntil([&] { return storedLineStat(false) == QStringLiteral("1"); }, 30s))
            << qPrintable(storedLineStat(false));
        EXPECT_TRUE(waitUntil([&] { return settingsNotice(program).isEmpty(); }))
            << qPrintable(settingsNotice(program));

        program.window.ExitApp();
        ASSERT_TRUE(waitUntil([] { return !zolt::test::serviceRuns(); }, 30s));
        // Its last word, before the next one's first.
        ASSERT_TRUE(waitUntil([&] { return heard(isServiceEnd); })) << qPrintable(heardText());
    }

    // The service alone starts again: the line stays closed, and a call
    // finds no service holding it.
    statuses_.clear();
    const auto service = zolt::test::startService(install_.path());
    ASSERT_TRUE(waitUntil([&] { return !statuses_.isEmpty(); }, 30s)) << install_.journal().constData();
    EXPECT_TRUE(isClosed(statuses_.first())) << qPrintable(heardText());
    zolt::test::LinesimRun caller({"call", "--from", "5551234", "--rings", "2", "--ring-ms", "300"},
                                  install_.path());
    EXPECT_EQ(caller.waitExit(60s), kNoService) << qPrintable(caller.lines().join('|'));
    zolt::test::stopService(*service);
}

// The owner's switch kept on the full disk outlives a quit: the service
// started again on the still full disk leaves the line closed, and the
// next start once the disk has room stores it.
TEST_P(LineSwitchFullDiskProgramTest, TheChoiceKeptOutlivesAQuitAndIsStoredOnceTheDiskHasRoom) {
    const FullCase& c = GetParam();
    if (c.fullAtStart) {
        // Made by the earlier starts that had room.
        ASSERT_TRUE(settings::KeptChoicesFile(keptChoicesPath(install_.path())).prepare());
        ASSERT_TRUE(QFile::remove(database() + QStringLiteral("-shm")));
        disk_->fill();
    }
    {
        WholeProgram program;
        start(program, QString());
        ASSERT_TRUE(program.routine.hasFinished());
        ASSERT_TRUE(waitUntil([&] { return heard(isOpen); }, 60s)) << qPrintable(heardText());
        if (!c.fullAtStart)
            disk_->fill();
        TrellisToolBar* toolbar = program.window.cToolbar1();
        QTest::mouseClick(toolbar->widgetForAction(toolbar->buttonAction(0)), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return heard(isClosed); }, 30s)) << qPrintable(heardText());
        ASSERT_TRUE(waitUntil([&] { return settingsNotice(program).startsWith(kNotStored); }));
        program.window.ExitApp();
        ASSERT_TRUE(waitUntil([] { return !zolt::test::serviceRuns(); }, 30s));
        ASSERT_TRUE(waitUntil([&] { return heard(isServiceEnd); })) << qPrintable(heardText());
    }
    EXPECT_EQ(storedLineStat(c.fullAtStart), QStringLiteral("0"));
    // Said at the quit, where the journal has the room (a disk full before
    // the start had none for its first line).
    if (!c.fullAtStart) {
        EXPECT_TRUE(install_.journal().contains("choice(s) of the owner are kept in the reserve"))
            << install_.journal().constData();
    }

    // Still full: the service runs by the owner's choice all the same.
    statuses_.clear();
    {
        const auto service = zolt::test::startService(install_.path());
        ASSERT_TRUE(waitUntil([&] { return !statuses_.isEmpty(); }, 30s)) << install_.journal().constData();
        EXPECT_TRUE(isClosed(statuses_.first())) << qPrintable(heardText());
        zolt::test::LinesimRun caller({"call", "--from", "5551234", "--rings", "2", "--ring-ms", "300"},
                                      install_.path());
        EXPECT_EQ(caller.waitExit(60s), kNoService) << qPrintable(caller.lines().join('|'));
        zolt::test::stopService(*service);
        ASSERT_TRUE(waitUntil([&] { return heard(isServiceEnd); })) << qPrintable(heardText());
    }

    // With room, the next start stores it.
    disk_->free();
    statuses_.clear();
    const auto service = zolt::test::startService(install_.path());
    ASSERT_TRUE(waitUntil([&] { return !statuses_.isEmpty(); }, 30s)) << install_.journal().constData();
    EXPECT_TRUE(isClosed(statuses_.first())) << qPrintable(heardText());
    EXPECT_TRUE(waitUntil([&] { return storedLineStat(false) == QStringLiteral("1"); }, 30s))
        << qPrintable(storedLineStat(false));
    zolt::test::stopService(*service);
}

// A link to a file outside the installation in place of the file of the
// owner's kept choices (a restored backup, say): the desktop's start, and the
// service's it makes, neither follow nor write through it: it is set aside,
// named in the journal, and the file made anew.
TEST_F(LineSwitchFullDiskProgramTest, ALinkInPlaceOfTheKeptChoicesIsSetAsideNotFollowed) {
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QString victim = outside.filePath(QStringLiteral("victim"));
    const QByteArray content = "the owner's own file, not the reserve's";
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    const QString kept = keptChoicesPath(install_.path());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(kept).path()));
    ASSERT_TRUE(QFile::link(victim, kept));
    {
        WholeProgram program;
        start(program, QString());
        ASSERT_TRUE(program.routine.hasFinished());
        ASSERT_TRUE(waitUntil([&] { return heard(isOpen); }, 60s)) << qPrintable(heardText());
        program.window.ExitApp();
        ASSERT_TRUE(waitUntil([] { return !zolt::test::serviceRuns(); }, 30s));
    }
    QFile left(victim);
    ASSERT_TRUE(left.open(QIODevice::ReadOnly));
    EXPECT_EQ(left.readAll(), content);
    EXPECT_EQ(QFileInfo(kept + QStringLiteral(".set-aside")).symLinkTarget(), victim);
    EXPECT_TRUE(QFileInfo(kept).isFile() && !QFileInfo(kept).isSymLink());
    EXPECT_EQ(
        install_.journal().count("\\Data\\.Reserve\\settings is a symbolic link, not the reserve's file of "
                                 "the owner's kept choices: it was set aside as settings.set-aside"),
        1)
        << install_.journal().constData();
}

INSTANTIATE_TEST_SUITE_P(Disks, LineSwitchFullDiskProgramTest,
                         testing::Values(FullCase{"no_room_for_the_write", false},
                                         FullCase{"settings_read_as_they_stand", true}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace
} // namespace zolt::desktop::test
