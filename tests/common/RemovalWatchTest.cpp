// The removal watch wakes its owner through the kernel: for the one name it
// watches, or for every name of a folder.

#include "common/RemovalWatch.h"
#include "tests/support/Programs.h"

#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <gtest/gtest.h>

namespace zolt {
namespace {

bool make(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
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

} // namespace
} // namespace zolt
