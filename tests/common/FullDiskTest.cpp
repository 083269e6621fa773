// Writers of the call store and the journals on a small real file system
// filled to its last block: what they write is whole or not there at all.
#include "common/Clock.h"
#include "common/JournalAppender.h"
#include "common/RecordFile.h"
#include "tests/support/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace zolt;
using records::LockedFile;

namespace {

constexpr int kSize = 467;

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray records(int count) {
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += QByteArray(kSize, char('a' + i));
    return bytes;
}

// A record file whose next record crosses into a block the full disk has not
// got: the append fails and leaves the file cut back to its last whole record.
TEST(FullDisk, AFailedAppendIsCutBackToTheLastWholeRecord) {
    const struct {
        const char* name;
        QByteArray before;
    } cases[] = {
        // Eight records end at 3,736 bytes; the ninth crosses 4,096.
        {"eight whole records", records(8)},
        {"a torn tail left by an earlier crash", records(8) + QByteArray(100, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::SmallDisk disk(256 * 1024);
        if (!disk.ok())
            GTEST_SKIP() << disk.reason().toStdString();
        const QString path = disk.path() + QStringLiteral("/Data");
        writeFile(path, c.before);
        disk.fill();
        {
            const auto file = LockedFile::open(path, LockedFile::Open::Existing, LockedFile::Lock::Exclusive);
            ASSERT_TRUE(file);
            EXPECT_EQ(records::appendRecord(*file, kSize, QByteArray(kSize, 'n')), 0);
        }
        EXPECT_EQ(readFile(path), records(8));

        // Space returns: the next append is record 9, whole.
        disk.free();
        const auto file = LockedFile::open(path, LockedFile::Open::Existing, LockedFile::Lock::Exclusive);
        ASSERT_TRUE(file);
        EXPECT_EQ(records::appendRecord(*file, kSize, QByteArray(kSize, 'n')), 9);
        EXPECT_EQ(readFile(path), records(8) + QByteArray(kSize, 'n'));
    }
}

// The journal on a full disk: a line that does not fit is not written in
// part; the lines lost are counted in the first line written once the disk
// has room again, and every line stays a line of its own.
TEST(FullDisk, JournalLinesStayWholeAndTheLostOnesAreCounted) {
    test::SmallDisk disk(256 * 1024);
    if (!disk.ok())
        GTEST_SKIP() << disk.reason().toStdString();
    setClockForTesting([] { return QDateTime(QDate(2026, 12, 13), QTime(22, 15, 30)); });
    ASSERT_TRUE(QDir().mkpath(disk.path() + QStringLiteral("/Journal")));
    const QString file = disk.path() + QStringLiteral("/Journal/12-13-2026_Sys.txt");
    journal::Appender a(disk.path());
    // Up to 4,050 bytes: the next lines cross into a block the disk has not got.
    writeFile(file, QByteArray(4048, 'j') + "\r\n");
    disk.fill();
    const QString text(60, QLatin1Char('t'));
    for (int i = 0; i < 5; ++i)
        a.writeSys(text + QString::number(i), 0, QStringLiteral("Full"));
    EXPECT_EQ(readFile(file).size(), 4050);
    EXPECT_EQ(a.linesLost(journal::Kind::Sys), 5);

    disk.free();
    a.writeSys(QStringLiteral("Space again"), 0, QStringLiteral("Free"));
    setClockForTesting({});
    const QByteArray after = readFile(file).mid(4050);
    EXPECT_EQ(after, QByteArray("10:15:30 PM : Journal->5 journal lines could not be written(0)\r\n"
                                "10:15:30 PM : Free->Space again(0)\r\n"));
    EXPECT_EQ(a.linesLost(journal::Kind::Sys), 0);
}

// The owner removes a journal that filled the disk: its space comes back
// without waiting for another line of it, whether the last line written to
// it found room or not.
TEST(FullDisk, ARemovedJournalsSpaceComesBackAtOnce) {
    const struct {
        const char* name;
        bool lastLineFailed;
    } cases[] = {
        {"its last line found room", false},
        {"its last line found the disk full", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::SmallDisk disk(1024 * 1024);
        if (!disk.ok())
            GTEST_SKIP() << disk.reason().toStdString();
        ASSERT_TRUE(QDir().mkpath(disk.path() + QStringLiteral("/Journal")));
        journal::Appender a(disk.path());
        constexpr qint64 kBig = 512 * 1024;
        a.writeSys(QString(kBig, QLatin1Char('t')), 0, QStringLiteral("Big"));
        const QStringList written = QDir(disk.path() + QStringLiteral("/Journal")).entryList(QDir::Files);
        ASSERT_EQ(written.size(), 1);
        if (c.lastLineFailed) {
            disk.fill();
            a.writeSys(QString(8192, QLatin1Char('u')), 0, QStringLiteral("Full"));
            ASSERT_EQ(a.linesLost(journal::Kind::Sys), 1);
        }
        const qint64 before = disk.available();
        ASSERT_TRUE(QFile::remove(disk.path() + QStringLiteral("/Journal/") + written[0]));
        if (!c.lastLineFailed)
            a.letGoOfRemoved();
        EXPECT_GE(disk.available(), before + kBig);
    }
}

// A rewrite of the list killed before its rename leaves its temporary; the
// next clean-up removes it, and nothing else of the folder.
TEST(LeftTemporaries, AKilledRewritesTemporaryIsRemoved) {
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    writeFile(folder + QStringLiteral("Last"), "1:\\Data\\Log\\2026\\12\\13\\\r\n");
    writeFile(folder + QStringLiteral(".Last.0badc0de"), "2:\\Data\\Log\\2026\\12\\13\\\r\n");
    writeFile(folder + QStringLiteral(".Last.lock"), "");
    writeFile(folder + QStringLiteral(".Last.notahex!"), "");
    writeFile(folder + QStringLiteral(".Data.0badc0de"), "");
    EXPECT_EQ(records::removeLeftTemporaries(folder + QStringLiteral("Last")), 1);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{QStringLiteral(".Data.0badc0de"), QStringLiteral(".Last.lock"),
                           QStringLiteral(".Last.notahex!"), QStringLiteral("Last")}));
}

} // namespace
