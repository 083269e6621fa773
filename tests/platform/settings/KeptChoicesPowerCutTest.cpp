// An owner's choice kept in the reserve while the disk holding the settings
// is full, and the power cut right after, the program still running: the
// settings opened on the disk as the cut left it hold the choice, and store
// it once the disk has room.
#include "common/AppFolder.h"
#include "platform/settings/RegistryRoutines.h"
#include "tests/support/Programs.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TempInstall.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

using namespace zolt;
using namespace zolt::settings;
using namespace std::chrono_literals;

namespace {

const QString kLineStat = QStringLiteral("cmbLineStat");

class KeptChoicesPowerCut : public testing::TestWithParam<test::SmallDisk::Kind> {
protected:
    void SetUp() override {
        disk_ = std::make_unique<test::SmallDisk>(2 * 1024 * 1024, GetParam());
        if (!disk_->ok())
            GTEST_SKIP() << disk_->reason().toStdString();
        // The reserve lives in the installation's data folder.
        ASSERT_TRUE(QDir().mkpath(folder() + QStringLiteral("/Data")));
    }

    QString folder() const { return disk_->path(); }
    bool open(SettingsStore& store) {
        return store.open(settingsDatabasePath(folder()), initialSettingsPath(home_.path()));
    }
    static RegistryRoutines reg(SettingsStore& store) {
        RegistryRoutines r(&store);
        r.KeyRoot = kSettingsRoot;
        r.Subkey = QStringLiteral("Properties\\TabLineStat");
        return r;
    }

    test::TempInstall home_;
    std::unique_ptr<test::SmallDisk> disk_;
};

TEST_P(KeptChoicesPowerCut, TheChoiceKeptOnAFullDiskOutlivesAPowerCut) {
    // Left by the starts that had room: the line open, the reserve's file made.
    {
        SettingsStore earlier;
        ASSERT_TRUE(open(earlier)) << qPrintable(earlier.errorText());
        ASSERT_TRUE(reg(earlier).SetRegistryValue(kLineStat, QStringLiteral("1")));
    }
    ASSERT_TRUE(KeptChoicesFile(keptChoicesPath(folder())).prepare());

    disk_->fill();
    // The owner closes the line; the disk takes no change.
    QProcess desktop;
    desktop.start(QStringLiteral(SETTINGS_WRITER),
                  {QStringLiteral("--keep-choices"), keptChoicesPath(folder()),
                   settingsDatabasePath(folder()), QStringLiteral("Properties\\TabLineStat"),
                   kLineStat + QStringLiteral("=0")});
    ASSERT_TRUE(test::waitUntil(
        [&] { return desktop.canReadLine() || desktop.state() == QProcess::NotRunning; }, 60s));
    const QByteArray said = desktop.readLine().trimmed();
    ASSERT_EQ(said, QByteArray("kept 1")) << desktop.readAllStandardError().constData();

    // Killed, nothing synced or closed by an end of its own, and the power cut.
    desktop.kill();
    ASSERT_TRUE(desktop.waitForFinished(10000));
    ASSERT_TRUE(disk_->powerCut()) << disk_->reason().toStdString();

    // The service started on the disk as the cut left it runs by the choice.
    {
        SettingsStore service;
        ASSERT_TRUE(open(service)) << qPrintable(service.errorText());
        service.keepWritesWhileFull();
        service.keepChoicesIn(keptChoicesPath(folder()), false);
        EXPECT_EQ(reg(service).text(kLineStat), QStringLiteral("0"));
    }

    // Once the disk has room, the next start stores it and empties the file.
    disk_->free();
    {
        SettingsStore service;
        ASSERT_TRUE(open(service)) << qPrintable(service.errorText());
        service.keepWritesWhileFull();
        EXPECT_EQ(service.keepChoicesIn(keptChoicesPath(folder()), false), 0);
        EXPECT_EQ(service.choicesInFile(), 0);
    }
    SettingsStore plain;
    ASSERT_TRUE(open(plain)) << qPrintable(plain.errorText());
    EXPECT_EQ(reg(plain).text(kLineStat), QStringLiteral("0"));
}

INSTANTIATE_TEST_SUITE_P(Disk, KeptChoicesPowerCut,
                         testing::Values(test::SmallDisk::Kind::Ext4, test::SmallDisk::Kind::Xfs,
                                         test::SmallDisk::Kind::Btrfs),
                         [](const testing::TestParamInfo<test::SmallDisk::Kind>& param) {
                             return test::SmallDisk::name(param.param);
                         });

} // namespace
