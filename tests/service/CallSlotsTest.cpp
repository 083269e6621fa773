#include "service/CallSlots.h"

#include "common/Durable.h"
#include "tests/support/SmallDisk.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace zolt::service;

namespace {

QString name(int n) {
    return QStringLiteral("Ann Lee_555010%1_12-14-2026_9-05-07 PM.wav").arg(n);
}
QByteArray call(int n) {
    return QByteArray(467, char('a' + n));
}

// The installation and its runtime folder live in temporary folders.
class CallSlotsTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.isValid() && runtime_.isValid());
        ASSERT_TRUE(QDir().mkpath(home_.filePath(QStringLiteral("Data/.Reserve"))));
        qputenv("ZOLT_HOME", QFile::encodeName(home_.path()));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
    }
    void TearDown() override {
        qunsetenv("ZOLT_HOME");
        qunsetenv("XDG_RUNTIME_DIR");
    }
    QString app() const { return home_.path(); }
    QString slotFile() const { return home_.filePath(QStringLiteral("Data/.Reserve/calls")); }

    QStringList kept() const {
        QStringList names;
        for (const CallSlots::KeptCall& k : CallSlots::all(app())) {
            EXPECT_EQ(k.bytes, call(k.messageFile.mid(14, 1).toInt())) << k.messageFile.toStdString();
            names << k.messageFile;
        }
        names.sort();
        return names;
    }

    QTemporaryDir home_;
    QTemporaryDir runtime_;
};

// A slot the power cut halfway through is passed over; the reserve made
// again (as every start does) leaves the slots in use as they are.
TEST_F(CallSlotsTest, AHalfWrittenSlotIsPassedOverAndTheOthersSurviveTheReserveMadeAgain) {
    ASSERT_TRUE(CallSlots::makeFile(app()));
    EXPECT_EQ(QFileInfo(slotFile()).size(), qint64(CallSlots::kSlots) * CallSlots::kSlotSize);
    for (int n = 1; n <= 3; ++n)
        ASSERT_TRUE(CallSlots::keepInSlot(app(), name(n), call(n)));
    {
        QFile file(slotFile());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // The second slot's call half written: its last bytes still the ones before.
        ASSERT_TRUE(file.seek(CallSlots::kSlotSize + 400));
        file.write(QByteArray(100, '\0'));
    }
    ASSERT_TRUE(CallSlots::makeFile(app()));
    EXPECT_EQ(kept(), (QStringList{name(1), name(3)}));

    // A call kept again takes its own slot, not another.
    ASSERT_TRUE(CallSlots::keepInSlot(app(), name(3), call(3)));
    EXPECT_EQ(kept(), (QStringList{name(1), name(3)}));
    CallSlots::forget(app(), name(1));
    EXPECT_EQ(kept(), QStringList{name(3)});
}

// Every slot taken: the call goes to the runtime folder, which the next
// reading finds; forgetting it removes its file.
TEST_F(CallSlotsTest, WhenNoSlotIsFreeTheRuntimeFolderKeepsTheCall) {
    ASSERT_TRUE(CallSlots::makeFile(app()));
    for (int n = 0; n < CallSlots::kSlots; ++n)
        ASSERT_TRUE(CallSlots::keepInSlot(app(), QStringLiteral("call %1.wav").arg(n), call(0)));
    EXPECT_FALSE(CallSlots::keepInSlot(app(), name(5), call(5)));
    ASSERT_TRUE(CallSlots::keepInRuntimeFolder(app(), name(5), call(5)));
    for (int n = 0; n < CallSlots::kSlots; ++n)
        CallSlots::forget(app(), QStringLiteral("call %1.wav").arg(n));
    EXPECT_EQ(kept(), QStringList{name(5)});

    CallSlots::forget(app(), name(5));
    EXPECT_EQ(kept(), QStringList());
    QDirIterator left(runtime_.path(), {QStringLiteral(".*.call")}, QDir::Files | QDir::Hidden,
                      QDirIterator::Subdirectories);
    EXPECT_FALSE(left.hasNext()) << left.next().toStdString();
}

// The slots on a full disk of each kind the installation may sit on: every
// one of them takes a call, written in place, and gives it back; on a
// copy-on-write disk too, where a write in place would take new blocks.
class CallSlotsOnDiskTest : public CallSlotsTest,
                            public testing::WithParamInterface<zolt::test::SmallDisk::Kind> {};

TEST_P(CallSlotsOnDiskTest, EverySlotTakesACallOnAFullDisk) {
    zolt::test::SmallDisk disk(home_.filePath(QStringLiteral("Data")), 4 * 1024 * 1024, 0, GetParam());
    if (!disk.ok())
        GTEST_SKIP() << disk.reason().toStdString();
    ASSERT_TRUE(CallSlots::makeFile(app()));
    disk.fill();
    ASSERT_LT(disk.available(), 64 * 1024);
    for (int n = 0; n < CallSlots::kSlots; ++n)
        ASSERT_TRUE(CallSlots::keepInSlot(app(), QStringLiteral("call %1.wav").arg(n), call(0))) << n;
    // Forgotten and taken again, still on the full disk.
    for (int n = 0; n < CallSlots::kSlots; n += 2)
        CallSlots::forget(app(), QStringLiteral("call %1.wav").arg(n));
    for (int n = 0; n < CallSlots::kSlots; n += 2)
        ASSERT_TRUE(CallSlots::keepInSlot(app(), QStringLiteral("again %1.wav").arg(n), call(0))) << n;
    EXPECT_EQ(CallSlots::all(app()).size(), size_t(CallSlots::kSlots));
    for (const QString& name : QDir(home_.filePath(QStringLiteral("Data/.Reserve"))).entryList(QDir::Files))
        CallSlots::forget(app(), name);
}

INSTANTIATE_TEST_SUITE_P(Disk, CallSlotsOnDiskTest,
                         testing::Values(zolt::test::SmallDisk::Kind::Tmpfs,
                                         zolt::test::SmallDisk::Kind::Ext4, zolt::test::SmallDisk::Kind::Xfs,
                                         zolt::test::SmallDisk::Kind::Btrfs),
                         [](const testing::TestParamInfo<zolt::test::SmallDisk::Kind>& kind) {
                             return zolt::test::SmallDisk::name(kind.param);
                         });

// A call kept in the runtime folder is there, content and name, before it
// counts as kept: that folder may be on a disk too.
TEST_F(CallSlotsTest, TheRuntimeFolderKeepsACallOnDisk) {
    QStringList syncs;
    zolt::durable::setSyncHookForTesting([&](int fd, zolt::durable::Sync what) {
        const QString path = QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(fd));
        syncs << (what == zolt::durable::Sync::Folder ? QStringLiteral("folder ") : QString()) +
                     QFileInfo(path).fileName();
        return 0;
    });
    const bool kept = CallSlots::keepInRuntimeFolder(app(), name(1), call(1));
    zolt::durable::setSyncHookForTesting({});
    ASSERT_TRUE(kept);
    EXPECT_EQ(syncs, (QStringList{QLatin1Char('.') + name(1) + QStringLiteral(".call.new"),
                                  QStringLiteral("folder Calls")}));
    CallSlots::forget(app(), name(1));
}

} // namespace
