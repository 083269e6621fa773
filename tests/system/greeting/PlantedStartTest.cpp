// What the start reads of calls kept on a full disk may come from a restored
// backup, or from anyone who could write there: the real zoltsvc starts on
// such files, touches nothing outside the installation, enters a call once
// whatever repeats it, and never waits on a pipe in a file's place.
#include "GreetingSystem.h"

#include "platform/channel/ChannelFolder.h"
#include "service/CallSlots.h"
#include "tests/support/CallStoreCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace zolt::test {
namespace {

using service::CallSlots::kSlotSize;

class PlantedStartTest : public GreetingSystemTest {
protected:
    QString slotsFile() const { return home.file(QStringLiteral("Data/.Reserve/calls")); }
    // The runtime folder's calls, where the service looks for them.
    QString runtimeCalls() const {
        QString error;
        return channel::prepareInstallationFolder(&error) + QStringLiteral("/Calls");
    }
    void plantInSlot(const QString& messageFile, const CallRecord& call) {
        ASSERT_TRUE(QDir().mkpath(home.file(QStringLiteral("Data/.Reserve"))));
        ASSERT_TRUE(service::CallSlots::makeFile(home.path()));
        ASSERT_TRUE(service::CallSlots::keepInSlot(home.path(), messageFile, call.encode()));
    }
    QByteArray slotBytes() const { return home.read(QStringLiteral("Data/.Reserve/calls")); }
    void makeFifo(const QString& relative) {
        QFile::remove(home.file(relative));
        ASSERT_EQ(::mkfifo(QFile::encodeName(home.file(relative)).constData(), 0600), 0);
    }
};

// A slot naming a file outside the installation: the file is neither
// removed nor repaired nor renamed, and no call is entered for it.
TEST_F(PlantedStartTest, ASlotNamingAFileOutsideTheInstallationLeavesItAlone) {
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QString victim = outside.filePath(QStringLiteral("victim.wav"));
    ASSERT_TRUE(QDir().mkpath(home.file(kDayFolder)));
    for (const QString& name : {QString(), QStringLiteral("/")}) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray content = "not a wave, so a start would drop it as a message too short to keep";
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        // From the day folder up past the root, then down to the file.
        plantInSlot(name + QStringLiteral("../").repeated(40) + victim.mid(1),
                    sampleCall(QStringLiteral("Ann")));
        ASSERT_TRUE(QFile::exists(victim));
        startCalls();
        QFile left(victim);
        ASSERT_TRUE(left.open(QIODevice::ReadOnly));
        EXPECT_EQ(left.readAll(), content);
        EXPECT_TRUE(records().empty());
        EXPECT_FALSE(sysJournal().contains("victim")) << sysJournal().constData();
        stopService();
    }
}

// Two slots naming one call, as a backup of a half-made change could hold
// them: the call is entered once, and nothing of it is left to enter again.
TEST_F(PlantedStartTest, TwoSlotsNamingOneCallEnterItOnce) {
    const CallRecord call = sampleCall(QStringLiteral("Ann"));
    plantInSlot(MessageFileName(call), call);
    QByteArray bytes = slotBytes();
    bytes.replace(kSlotSize, kSlotSize, bytes.left(kSlotSize));
    home.write(QStringLiteral("Data/.Reserve/calls"), bytes);
    ASSERT_EQ(slotBytes().count("ZCS1"), 2);
    startCalls();
    EXPECT_EQ(records().size(), 1u);
    EXPECT_EQ(lastList().size(), 1);
    EXPECT_EQ(slotBytes().count("ZCS1"), 0);
}

// A file in the runtime folder that names no call is not one: it goes, and
// no call is entered for it, at this start or the next.
TEST_F(PlantedStartTest, ARuntimeFolderFileThatNamesNoCallGoes) {
    ASSERT_TRUE(QDir().mkpath(runtimeCalls()));
    const QString planted = runtimeCalls() + QStringLiteral("/..call");
    QFile file(planted);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(sampleCall(QStringLiteral("Ann")).encode());
    file.close();
    startCalls();
    EXPECT_FALSE(QFileInfo::exists(planted));
    EXPECT_TRUE(records().empty());
}

// A pipe in place of what the start reads: it starts all the same.
TEST_F(PlantedStartTest, APipeInPlaceOfWhatTheStartReadsIsNotWaitedOn) {
    for (const char* relative : {"Data/.Reserve/calls", "Data/.Last.next-if"}) {
        SCOPED_TRACE(relative);
        ASSERT_TRUE(QDir().mkpath(home.file(QStringLiteral("Data/.Reserve"))));
        home.write(QStringLiteral("Data/.Last.next"), "1:\\Data\\Log\\2026\\12\\13\\\r\n");
        makeFifo(QString::fromLatin1(relative));
        startCalls();
        if (HasFatalFailure())
            return;
        stopService();
        QFile::remove(home.file(QString::fromLatin1(relative)));
    }
}

} // namespace
} // namespace zolt::test
