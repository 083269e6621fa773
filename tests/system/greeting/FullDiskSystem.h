#pragma once

#include "tests/support/SmallDisk.h"
#include "tests/system/greeting/GreetingSystem.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

namespace zolt::test {

// Whole calls with the installation, or one folder of it, on a small disk
// of its own: a tmpfs, ext4, xfs or btrfs disk the test mounts (root only).
class FullDiskSystemTest : public GreetingSystemTest {
protected:
    // The channels attach once the disk is in place (they may live in the installation).
    void SetUp() override {}
    // files, when given, is how many files and folders the disk holds at most.
    // A tmpfs has its 4 MiB free, an ext4 disk 3.3 of its 8 (its journal
    // takes 4): the room of a message and the reserve, and to spare. An xfs
    // or btrfs disk is as small as it can be, hundreds of MiB.
    void mountDisk(const QString& relative, qint64 files = 0, SmallDisk::Kind kind = SmallDisk::Kind::Tmpfs);
    SmallDisk& disk() { return *disk_; }
    // As the greeting tests answer, with messages of at most nine seconds:
    // the room a message needs stays well within the small disk.
    void quickAnswering();

    // The recent-calls lines, as a set.
    QSet<QString> listed() const;
    // The lines that name the day's first n records.
    QSet<QString> firstRecords(int n) const;
    // Files left pending anywhere in the call store.
    QStringList pendingFiles() const;

    std::unique_ptr<SmallDisk> disk_;
};

// A test run on each kind of disk.
using DiskKinds = testing::WithParamInterface<SmallDisk::Kind>;
inline const auto kDiskKinds = testing::Values(SmallDisk::Kind::Tmpfs, SmallDisk::Kind::Ext4);
inline std::string diskKindName(const testing::TestParamInfo<SmallDisk::Kind>& info) {
    return SmallDisk::name(info.param);
}

} // namespace zolt::test
