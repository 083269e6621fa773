// Changes of calls and what the disk lets them write: a move or delete whose
// recent-calls list cannot be rewritten (a full disk) changes nothing at all
// and says so; a list naming calls that are not there is mended; temporaries
// of killed record rewrites go. The small disk is a tmpfs mounted over the
// call store (root only).
#include "calldata/CallMoves.h"
#include "calldata/mdlCalls.h"
#include "common/CallRecord.h"
#include "tests/support/CallStoreCheck.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TempInstall.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace zolt;
using namespace zolt::test;

namespace {

const QString kDay = QStringLiteral("\\Data\\Log\\2026\\12\\13\\");
const QString kSaved = QStringLiteral("\\Data\\Saved\\");

const CallRecord kAnn = sampleCall(QStringLiteral("Ann"), QStringLiteral("9:00:00 AM"));
const CallRecord kBob = sampleCall(QStringLiteral("Bob"), QStringLiteral("10:00:00 AM"));
const CallRecord kCid = sampleCall(QStringLiteral("Cid"), QStringLiteral("11:00:00 AM"));
const CallRecord kOld = sampleCall(QStringLiteral("Old"), QStringLiteral("8:00:00 AM"));

QString line(int number, const QString& key) {
    return QString::number(number) + QLatin1Char(':') + key;
}

// Every system journal line of the installation.
QByteArray journal(const TempInstall& home) {
    QByteArray all;
    const QDir dir(home.file(QStringLiteral("Journal")));
    for (const QString& name : dir.entryList({QStringLiteral("*_Sys.txt")}, QDir::Files)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            all += f.readAll();
    }
    return all;
}

// Files below the call store whose names start with ".Data." and that are
// neither the records' lock nor an intent set aside.
QStringList leftTemporaries(const TempInstall& home) {
    QStringList left;
    QStringList folders{home.file(QStringLiteral("Data"))};
    for (int i = 0; i < folders.size(); ++i) {
        const QDir dir(folders[i]);
        for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            folders << dir.filePath(sub);
        for (const QString& name : dir.entryList({QStringLiteral(".Data.*"), QStringLiteral(".Last.*")},
                                                 QDir::Files | QDir::Hidden)) {
            if (name != QLatin1String(".Data.lock") && name != QLatin1String(".Last.lock") &&
                name != QLatin1String(".Data.refused-intent"))
                left << QDir(home.path()).relativeFilePath(dir.filePath(name));
        }
    }
    return left;
}

struct FullDiskChange {
    const char* name;
    // Pages of room: for the intent, if any, and the new record file.
    int pages;
    std::function<bool()> change; // true when it reports the change done
    std::map<QString, StoredFolder> after;
    QStringList lastAfter;
};

// The day folder Ann, Bob, Cid and Saved nine old calls, listed newest
// first; then the disk keeps room for what a change writes before its list
// (8 KB: the intent, if any, and the new record file), not for the new list
// as well. Saved's records take two pages: the calls a refused move
// appended there leave again without a page to rewrite them in.
TEST(CallChangeOnAFullDisk, IsRefusedWholeAndGoesThroughOnceTheDiskHasRoom) {
    std::vector<CallRecord> saved;
    QStringList old;
    for (int i = 0; i < 9; ++i) {
        saved.push_back(sampleCall(QStringLiteral("Old"), QStringLiteral("8:0%1:00 AM").arg(i)));
        old << QStringLiteral("Old");
    }
    const QStringList lastBefore = {line(3, kDay), line(1, kSaved), line(2, kDay), line(1, kDay)};
    const std::map<QString, StoredFolder> before = {{kDay, {{"Ann", "Bob", "Cid"}, 3}}, {kSaved, {old, 9}}};
    const FullDiskChange cases[] = {
        {"a move of Ann and Cid into Saved",
         2,
         [] {
             const auto moved = mdlCalls::MoveCalls(kDay, {1, 3}, kSaved, false);
             return moved.placed > 0 || !moved.removed.isEmpty();
         },
         {{kDay, {{"Bob"}, 1}}, {kSaved, {old + QStringList{"Ann", "Cid"}, 11}}},
         {line(1, kSaved), line(1, kDay)}},
        {"a delete of Bob",
         2,
         [] { return !mdlCalls::DeleteCalls(kDay, {2}).isEmpty(); },
         {{kDay, {{"Ann", "Cid"}, 2}}, {kSaved, {old, 9}}},
         {line(2, kDay), line(1, kSaved), line(1, kDay)}},
        {"a move of Ann to the end of her own folder",
         1,
         [] { return mdlCalls::MoveCalls(kDay, {1}, kDay, false).placed > 0; },
         {{kDay, {{"Bob", "Cid", "Ann"}, 3}}, {kSaved, {old, 9}}},
         {line(2, kDay), line(1, kSaved), line(1, kDay)}},
    };
    for (const FullDiskChange& c : cases) {
        SCOPED_TRACE(c.name);
        TempInstall home;
        putCalls(home.path(), kDay, {kAnn, kBob, kCid});
        putCalls(home.path(), kSaved, saved);
        home.write(QStringLiteral("Data/Last"), joinLastLines(lastBefore));
        SmallDisk disk(home.file(QStringLiteral("Data")), 1024 * 1024);
        if (!disk.ok())
            GTEST_SKIP() << disk.reason().toStdString();
        ASSERT_TRUE(disk.reason().isEmpty()) << disk.reason().toStdString();

        QStringList spares;
        for (int i = 0; i < c.pages; ++i) {
            spares << disk.path() + QStringLiteral("/spare%1").arg(i);
            home.write(QDir(home.path()).relativeFilePath(spares.last()), QByteArray(4096, 's'));
        }
        disk.fill();
        for (const QString& spare : spares)
            ASSERT_TRUE(QFile::remove(spare));
        ASSERT_EQ(disk.available(), c.pages * 4096);

        EXPECT_FALSE(c.change());
        QStringList problems;
        EXPECT_EQ(storedCalls(home.path(), &problems), before);
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(splitLastLines(home.read(QStringLiteral("Data/Last"))), lastBefore);
        EXPECT_EQ(leftTemporaries(home), QStringList());
        EXPECT_TRUE(journal(home).contains(" keeps its calls")) << journal(home).constData();

        disk.free();
        EXPECT_TRUE(c.change());
        problems.clear();
        EXPECT_EQ(storedCalls(home.path(), &problems), c.after);
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(splitLastLines(home.read(QStringLiteral("Data/Last"))), c.lastAfter);
    }
}

// A folder renamed while the disk has no room for the re-keyed list keeps
// its name, and the list its lines; with room again the rename goes through
// and the list follows it.
TEST(FolderRenameOnAFullDisk, KeepsTheFolderAndItsListedCallsTogether) {
    const QString work = QStringLiteral("\\Data\\Saved\\Work\\");
    const QString office = QStringLiteral("\\Data\\Saved\\Office\\");
    TempInstall home;
    putCalls(home.path(), kDay, {kAnn});
    putCalls(home.path(), work, {kBob, kCid});
    const QStringList lastBefore = {line(2, work), line(1, kDay), line(1, work)};
    home.write(QStringLiteral("Data/Last"), joinLastLines(lastBefore));
    SmallDisk disk(home.file(QStringLiteral("Data")), 1024 * 1024);
    if (!disk.ok())
        GTEST_SKIP() << disk.reason().toStdString();
    ASSERT_TRUE(disk.reason().isEmpty()) << disk.reason().toStdString();
    disk.fill();

    EXPECT_FALSE(mdlCalls::RenameFolder(work, office));
    EXPECT_TRUE(QFileInfo(home.file(QStringLiteral("Data/Saved/Work"))).isDir());
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("Data/Saved/Office"))));
    EXPECT_EQ(splitLastLines(home.read(QStringLiteral("Data/Last"))), lastBefore);
    EXPECT_EQ(leftTemporaries(home), QStringList());
    EXPECT_TRUE(
        journal(home).contains("\\Data\\Saved\\Work\\ keeps its name: the recent-calls list cannot be"))
        << journal(home).constData();
    EXPECT_EQ(mdlCalls::MendLastList(), 0);

    disk.free();
    EXPECT_TRUE(mdlCalls::RenameFolder(work, office));
    EXPECT_EQ(splitLastLines(home.read(QStringLiteral("Data/Last"))),
              (QStringList{line(2, office), line(1, kDay), line(1, office)}));
    QStringList problems;
    EXPECT_EQ(storedCalls(home.path(), &problems),
              (std::map<QString, StoredFolder>{{kDay, {{"Ann"}, 1}}, {office, {{"Bob", "Cid"}, 2}}}));
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

TEST(LastListMend, DropsTheLinesThatNameNoRecordAndKeepsTheOthersInOrder) {
    TempInstall home;
    putCalls(home.path(), kDay, {kAnn, kBob});
    putCalls(home.path(), kSaved, {kOld});
    home.write(QStringLiteral("Data/Last"),
               joinLastLines({line(2, kDay), line(3, kDay), line(1, kSaved),
                              line(1, QStringLiteral("\\Data\\Saved\\Gone\\")), QStringLiteral("no number"),
                              line(0, kDay), line(1, QStringLiteral("\\..\\..\\")), line(1, kDay)}));
    EXPECT_EQ(mdlCalls::MendLastList(), 5);
    EXPECT_EQ(splitLastLines(home.read(QStringLiteral("Data/Last"))),
              (QStringList{line(2, kDay), line(1, kSaved), line(1, kDay)}));
    EXPECT_EQ(mdlCalls::MendLastList(), 0);
}

// Temporaries that rewrites of record files left when they were killed: the
// start of either program removes them in every folder of the call store,
// and the next rewrite of a folder removes its own; locks and intents stay.
TEST(LeftRecordTemporaries, GoAtTheStartAndAtTheNextRewriteOfTheirFolder) {
    TempInstall home;
    const QString work = QStringLiteral("\\Data\\Saved\\Work\\");
    putCalls(home.path(), kDay, {kAnn, kBob});
    putCalls(home.path(), work, {kOld});
    const QStringList kept = {QStringLiteral("Data/Log/2026/12/13/.Data.refused-intent"),
                              QStringLiteral("Data/Saved/Work/.Data.0badc0de1")};
    for (const QString& file : kept)
        home.write(file, "");
    home.write(QStringLiteral("Data/Log/2026/12/13/.Data.0badc0de"), kAnn.encode() + kBob.encode());
    home.write(QStringLiteral("Data/Saved/Work/.Data.1234abcd"), kOld.encode());

    home.write(QStringLiteral("Data/Log/2026/12/13/.Data.lock"), "");
    EXPECT_EQ(mdlCalls::RecoverCallChanges(), 0);
    QStringList all;
    for (const QString& folder : {QStringLiteral("Data/Log/2026/12/13/"), QStringLiteral("Data/Saved/Work/")})
        for (const QString& name :
             QDir(home.file(folder))
                 .entryList({QStringLiteral(".Data.*")}, QDir::Files | QDir::Hidden, QDir::Name))
            if (name != QLatin1String(".Data.lock")) // the rewriters' lock, made when missing
                all << folder + name;
    EXPECT_EQ(all.join(QLatin1Char(' ')).toStdString(), kept.join(QLatin1Char(' ')).toStdString());
    EXPECT_TRUE(QFile::exists(home.file(QStringLiteral("Data/Log/2026/12/13/.Data.lock"))));
    EXPECT_TRUE(journal(home).contains("2 unfinished rewrites of call records were removed"))
        << journal(home).constData();

    // One more killed rewrite (which leaves its lock one byte long); the next
    // delete in the folder takes it away.
    home.write(QStringLiteral("Data/Log/2026/12/13/.Data.00c0ffee"), kAnn.encode());
    home.write(QStringLiteral("Data/Log/2026/12/13/.Data.lock"), QByteArray(1, '\0'));
    EXPECT_EQ(mdlCalls::DeleteCalls(kDay, {2}), QList<int>{2});
    EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("Data/Log/2026/12/13/.Data.00c0ffee"))));
    EXPECT_TRUE(QFile::exists(home.file(QStringLiteral("Data/Log/2026/12/13/.Data.refused-intent"))));
}

} // namespace
