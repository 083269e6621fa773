/*
 * Tests PendingMessages::keepCall, which writes a call record into a folder, in a file whose name
 * is derived from the message file name. The checks are owner-only permissions, rewriting in place
 * on the same inode, cutting a longer leftover down to one record, and the order in which file and
 * folder are synced, seen through durable's test hook.
 */
#include "service/PendingMessages.h"

#include "common/Durable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace zolt;
using namespace zolt::service;

namespace {

const QString kMessage = QStringLiteral("Ann Lee_5550100_12-14-2026_9-05-07 PM.wav");

// Only the call type changes: "0" before the recording and "2" once it has begun.
CallRecord call(const char* type) {
    CallRecord r;
    r.Emergency = QStringLiteral("0");
    r.CallType = QString::fromLatin1(type);
    r.CallerName = QStringLiteral("Ann Lee");
    r.CallerNumber = QStringLiteral("5550100");
    r.CallDate = QStringLiteral("12/14/2026");
    r.CallTime = QStringLiteral("9:05:07 PM");
    return r;
}

class PendingCallTest : public testing::Test {
protected:
    QString folder() const { return dir_.path() + QLatin1Char('/'); }
    QString file() const { return folder() + PendingMessages::pendingCallName(kMessage); }
    struct stat look() const {
        struct stat st {};
        // The EXPECT makes a missing file fail the test instead of quietly returning a zero-filled
        // stat.
        EXPECT_EQ(::stat(QFile::encodeName(file()).constData(), &st), 0);
        return st;
    }
    QByteArray bytes() const {
        QFile f(file());
        // The "<missing>" marker keeps a missing file from comparing equal to empty content.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir dir_;
};

TEST_F(PendingCallTest, TheCallIsKeptOwnerOnly) {
    ASSERT_TRUE(PendingMessages::keepCall(folder(), kMessage, call("0")));
    EXPECT_EQ(bytes(), call("0").encode());
    // The mask keeps the permission, setuid, setgid and sticky bits, and drops the file-type bits.
    EXPECT_EQ(look().st_mode & 07777, 0600u);
}

TEST_F(PendingCallTest, KeepingItAgainWritesOverTheSameFile) {
    ASSERT_TRUE(PendingMessages::keepCall(folder(), kMessage, call("0")));
    const ino_t first = look().st_ino;
    // The recording begins: the call is kept as a message from now on.
    ASSERT_TRUE(PendingMessages::keepCall(folder(), kMessage, call("2")));
    EXPECT_EQ(bytes(), call("2").encode());
    // The same inode shows that the file was written over in place, not replaced by a new file
    // renamed onto it.
    EXPECT_EQ(look().st_ino, first);
}

TEST_F(PendingCallTest, ALongerFileLeftThereIsCutToTheCall) {
    QFile f(file());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A leftover twice the record size must come out as exactly one record.
    f.write(QByteArray(2 * CallRecord::kSize, 'x'));
    f.close();
    ASSERT_TRUE(PendingMessages::keepCall(folder(), kMessage, call("3")));
    EXPECT_EQ(bytes(), call("3").encode());
}

// A kept call is on disk, content and name, before it counts as kept: a
// power cut after it loses nothing. Kept again, its name is there already.
TEST_F(PendingCallTest, TheCallIsOnDiskWithItsNameBeforeItCountsAsKept) {
    QStringList syncs;
    durable::setSyncHookForTesting([&](int fd, durable::Sync what) {
        // The hook gets only a descriptor, and the /proc/self/fd link turns it into the synced
        // path.
        const QString path = QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(fd));
        syncs << (what == durable::Sync::Folder ? QStringLiteral("folder ") + QDir(path).path() + '/'
                                                : QFileInfo(path).fileName());
        return 0;
    });
    const bool first = PendingMessages::keepCall(folder(), kMessage, call("0"));
    // std::exchange takes the first call's syncs and empties the list for the second call.
    const QStringList firstSyncs = std::exchange(syncs, {});
    const bool again = PendingMessages::keepCall(folder(), kMessage, call("2"));
    durable::setSyncHookForTesting({});
    ASSERT_TRUE(first && again);
    // The first keep syncs the file and then its folder, so the new name is on disk too. The
    // second keep syncs only the file, since the name already exists.
    EXPECT_EQ(firstSyncs, (QStringList{PendingMessages::pendingCallName(kMessage),
                                       QStringLiteral("folder ") + QDir(folder()).path() + '/'}));
    EXPECT_EQ(syncs, QStringList{PendingMessages::pendingCallName(kMessage)});
}

} // namespace
