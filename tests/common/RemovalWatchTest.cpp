// The removal watch wakes its owner through the kernel: for the one name it
// watches, or for every name of a folder.

#include "common/RemovalWatch.h"
#include "tests/support/Programs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <gtest/gtest.h>

namespace zolt {
namespace {

bool make(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

// The kernel queues of file events this process holds.
int inotifyDescriptors() {
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        if (QFileInfo(fds.filePath(fd)).symLinkTarget().endsWith(QLatin1String("inotify")))
            ++count;
    }
    return count;
}

TEST(RemovalWatchTest, AFileWatchWakesForItsOwnNameOnly) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString own = dir.filePath(QStringLiteral("own.sock"));
    ASSERT_TRUE(make(own));
    RemovalWatch watch;
    int touched = 0;
    QObject::connect(&watch, &RemovalWatch::touched, [&] { ++touched; });
    ASSERT_TRUE(watch.watch(own));
    ASSERT_TRUE(make(dir.filePath(QStringLiteral("other.sock"))));
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("other.sock"))));
    ASSERT_TRUE(QFile::remove(own));
    ASSERT_TRUE(test::waitUntil([&] { return touched > 0; }));
    // The other name's events came first and woke nobody.
    EXPECT_EQ(touched, 1);
}

TEST(RemovalWatchTest, AnEntriesWatchWakesForEveryNameMadeRemovedOrRenamed) {
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    ASSERT_TRUE(dir.isValid() && elsewhere.isValid());
    const QString name = dir.filePath(QStringLiteral("peer.sock"));
    const QString outside = elsewhere.filePath(QStringLiteral("moved.sock"));
    const struct {
        const char* name;
        std::function<bool()> change;
    } cases[] = {
        {"made", [&] { return make(name); }},
        {"removed", [&] { return QFile::remove(name); }},
        {"renamed in", [&] { return make(outside) && QFile::rename(outside, name); }},
        {"renamed out", [&] { return QFile::rename(name, outside); }},
    };
    RemovalWatch watch;
    int touched = 0;
    QObject::connect(&watch, &RemovalWatch::touched, [&] { ++touched; });
    ASSERT_TRUE(watch.watchEntries(dir.path()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        touched = 0;
        ASSERT_TRUE(c.change());
        EXPECT_TRUE(test::waitUntil([&] { return touched > 0; }));
    }
}

// Every watch of a thread shares one descriptor, so an idle event loop with
// many watches waits on one; watches of one folder share its kernel watch,
// and one of them going leaves the others woken.
TEST(RemovalWatchTest, WatchesShareOneQueueAndOutliveEachOther) {
    QTemporaryDir dir;
    QTemporaryDir other;
    ASSERT_TRUE(dir.isValid() && other.isValid());
    const int before = inotifyDescriptors();
    const QString first = dir.filePath(QStringLiteral("first.sock"));
    const QString second = dir.filePath(QStringLiteral("second.sock"));
    const QString third = other.filePath(QStringLiteral("third.sock"));
    ASSERT_TRUE(make(first) && make(second) && make(third));
    RemovalWatch firstWatch;
    RemovalWatch secondWatch;
    RemovalWatch thirdWatch;
    int firstTouched = 0;
    int secondTouched = 0;
    int thirdTouched = 0;
    QObject::connect(&firstWatch, &RemovalWatch::touched, [&] { ++firstTouched; });
    QObject::connect(&secondWatch, &RemovalWatch::touched, [&] { ++secondTouched; });
    QObject::connect(&thirdWatch, &RemovalWatch::touched, [&] { ++thirdTouched; });
    ASSERT_TRUE(firstWatch.watch(first));
    ASSERT_TRUE(secondWatch.watch(second));
    ASSERT_TRUE(thirdWatch.watch(third));
    EXPECT_EQ(inotifyDescriptors(), before + 1);

    firstWatch.stop();
    ASSERT_TRUE(QFile::remove(second));
    ASSERT_TRUE(QFile::remove(third));
    ASSERT_TRUE(test::waitUntil([&] { return secondTouched > 0 && thirdTouched > 0; }));
    ASSERT_TRUE(QFile::remove(first));
    ASSERT_TRUE(make(second));
    ASSERT_TRUE(QFile::remove(second));
    ASSERT_TRUE(test::waitUntil([&] { return secondTouched > 1; }));
    EXPECT_EQ(firstTouched, 0);

    secondWatch.stop();
    thirdWatch.stop();
    EXPECT_EQ(inotifyDescriptors(), before);
}

} // namespace
} // namespace zolt
