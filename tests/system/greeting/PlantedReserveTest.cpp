// What stands in the reserve's place of a file may come from a restored
// backup, or from anyone who could write there: the real zoltsvc, on small
// real disks (root only), takes only a plain file of its own for each of the
// reserve's files, sets anything else aside and makes the file anew, names
// what it found, and touches nothing outside the installation.
#include "FullDiskSystem.h"

#include "tests/support/Programs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <ostream>

#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace zolt::test {
namespace {

// What is planted in place of a reserve file.
enum class Planted { Folder, LinkOutside, SecondName };

struct PlantedCase {
    const char* name;
    const char* file; // below Data/.Reserve
    Planted planted;
    const char* what; // as the journal names it
    const char* meant;
    SmallDisk::Kind kind;
};

void PrintTo(const PlantedCase& c, std::ostream* os) {
    *os << c.name;
}

class PlantedReserveTest : public FullDiskSystemTest, public testing::WithParamInterface<PlantedCase> {
protected:
    QString reserve(const QString& name) const { return home.file(QStringLiteral("Data/.Reserve/") + name); }
};

TEST_P(PlantedReserveTest, IsSetAsideAndTheFileMadeAnew) {
    const PlantedCase& c = GetParam();
    mountDisk(QStringLiteral("Data"), 0, c.kind);
    if (IsSkipped() || HasFatalFailure())
        return;
    quickAnswering();
    toneFile(3.5);
    // A file outside the installation, which nothing may read or change.
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QString victim = outside.filePath(QStringLiteral("victim"));
    const QByteArray content = "the owner's own file, not the reserve's";
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    const QString file = QString::fromLatin1(c.file);
    const QString path = reserve(file);
    ASSERT_TRUE(QDir().mkpath(home.file(QStringLiteral("Data/.Reserve"))));
    switch (c.planted) {
    case Planted::Folder:
        ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/inside")));
        break;
    case Planted::LinkOutside:
        ASSERT_TRUE(QFile::link(victim, path));
        break;
    case Planted::SecondName: {
        // A second name within the disk, of a file beside the reserve.
        const QString beside = home.file(QStringLiteral("Data/beside"));
        ASSERT_TRUE(QFile::copy(victim, beside));
        ASSERT_EQ(::link(QFile::encodeName(beside).constData(), QFile::encodeName(path).constData()), 0);
        break;
    }
    }
    startCalls();

    const QByteArray said = "\\Data\\.Reserve\\" + file.toLatin1() + " is " + c.what + ", not " + c.meant +
                            ": it was set aside as " + file.toLatin1() +
                            ".set-aside, for the file to be made anew";
    EXPECT_TRUE(waitForJournal(said, 10s)) << sysJournal().constData();
    EXPECT_FALSE(sysJournal().contains("cannot be made whole")) << sysJournal().constData();
    // Made anew: a plain file of the service's own.
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_nlink, 1u);
    // What was there is kept as it was, beside it.
    const QFileInfo aside(path + QStringLiteral(".set-aside"));
    switch (c.planted) {
    case Planted::Folder:
        EXPECT_TRUE(QFileInfo(aside.filePath() + QStringLiteral("/inside")).isDir());
        break;
    case Planted::LinkOutside:
        EXPECT_EQ(aside.symLinkTarget(), victim);
        break;
    case Planted::SecondName:
        EXPECT_TRUE(aside.isFile());
        break;
    }

    // A caller is answered, on a disk with room, and the message kept.
    auto caller = linesim({"call", "--ring-ms", "300", "--rings", "4", "--from", "5550301", "--name",
                           "Ann Lee", "--say-at-answer", "--say", toneFile(3.5), "--hangup-ms", "3500"});
    ASSERT_EQ(caller->waitExit(30s), 0) << caller->errors().toStdString();
    EXPECT_EQ(answeredAtRing(*caller), 1) << sysJournal().constData();
    ASSERT_TRUE(waitIdle(1, 30s));
    const std::vector<CallRecord> recs = records();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].CallType.text(), QStringLiteral("2"));
    EXPECT_GE(QFileInfo(messagePath(recs[0])).size(), 44 + 2 * 16000);
    EXPECT_FALSE(sysJournal().contains("leaves calls ringing")) << sysJournal().constData();

    QFile left(victim);
    ASSERT_TRUE(left.open(QIODevice::ReadOnly));
    EXPECT_EQ(left.readAll(), content);
    if (c.planted == Planted::SecondName) {
        QFile beside(home.file(QStringLiteral("Data/beside")));
        ASSERT_TRUE(beside.open(QIODevice::ReadOnly));
        EXPECT_EQ(beside.readAll(), content);
    }
}

const char* const kMessage = "the reserve's file for a caller's message";
const char* const kChoices = "the reserve's file of the owner's kept choices";

INSTANTIATE_TEST_SUITE_P(
    Disk, PlantedReserveTest,
    testing::Values(PlantedCase{"MessageFolderTmpfs", "message", Planted::Folder, "a folder", kMessage,
                                SmallDisk::Kind::Tmpfs},
                    PlantedCase{"MessageFolderExt4", "message", Planted::Folder, "a folder", kMessage,
                                SmallDisk::Kind::Ext4},
                    PlantedCase{"MessageLinkTmpfs", "message", Planted::LinkOutside, "a symbolic link",
                                kMessage, SmallDisk::Kind::Tmpfs},
                    PlantedCase{"MessageSecondNameExt4", "message", Planted::SecondName,
                                "a second name of another file", kMessage, SmallDisk::Kind::Ext4},
                    PlantedCase{"CallFileFolderTmpfs", "7", Planted::Folder, "a folder",
                                "a file of the reserve's", SmallDisk::Kind::Tmpfs},
                    PlantedCase{"SlotsFileLinkExt4", "calls", Planted::LinkOutside, "a symbolic link",
                                "the reserve's file of calls kept in slots", SmallDisk::Kind::Ext4},
                    PlantedCase{"ChoicesLinkTmpfs", "settings", Planted::LinkOutside, "a symbolic link",
                                kChoices, SmallDisk::Kind::Tmpfs},
                    PlantedCase{"ChoicesLinkExt4", "settings", Planted::LinkOutside, "a symbolic link",
                                kChoices, SmallDisk::Kind::Ext4},
                    PlantedCase{"ChoicesFolderXfs", "settings", Planted::Folder, "a folder", kChoices,
                                SmallDisk::Kind::Xfs}),
    [](const testing::TestParamInfo<PlantedCase>& param) { return std::string(param.param.name); });

} // namespace
} // namespace zolt::test
