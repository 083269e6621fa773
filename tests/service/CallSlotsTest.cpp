#include "service/CallSlots.h"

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

} // namespace
