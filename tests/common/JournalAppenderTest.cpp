#include "common/JournalAppender.h"
#include "common/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace zolt;

namespace {

class JournalAppenderTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(app_.path() + QStringLiteral("/Journal")));
        setClockForTesting([] { return QDateTime(QDate(2026, 12, 13), QTime(22, 15, 30)); });
    }
    void TearDown() override { setClockForTesting({}); }
    QByteArray journal(const char* name) const {
        QFile f(app_.path() + QStringLiteral("/Journal/") + QLatin1String(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir app_;
};

TEST_F(JournalAppenderTest, LinesInTheJournalForm) {
    journal::Appender a(app_.path());
    a.writeSys(QStringLiteral("Mail not relayed"), 7, QStringLiteral("SendByQ"));
    a.writeText(journal::Kind::Calls, QStringLiteral("ErrDiaryDirs:denied - 13"));
    a.append(journal::Kind::WWW, QDate(2026, 1, 2), "raw\r\n");
    EXPECT_EQ(journal("12-13-2026_Sys.txt"), QByteArray("10:15:30 PM : SendByQ->Mail not relayed(7)\r\n"));
    EXPECT_EQ(journal("12-13-2026_Calls.txt"), QByteArray("10:15:30 PM : ErrDiaryDirs:denied - 13\r\n"));
    EXPECT_EQ(journal("1-2-2026_WWW.txt"), QByteArray("raw\r\n"));
}

TEST_F(JournalAppenderTest, WritersSharingAFileNeverMixTheirLines) {
    // Two programs' writers: separate instances, so only the file lock keeps them apart.
    journal::Appender first(app_.path());
    journal::Appender second(app_.path());
    const QString longText(3000, QLatin1Char('a'));
    const auto writeMany = [&](journal::Appender& a, const QString& tag) {
        for (int i = 0; i < 300; ++i)
            a.writeText(journal::Kind::Calls, tag + longText);
    };
    std::thread one(writeMany, std::ref(first), QStringLiteral("1"));
    std::thread two(writeMany, std::ref(second), QStringLiteral("2"));
    one.join();
    two.join();
    const QList<QByteArray> lines = journal("12-13-2026_Calls.txt").split('\n');
    ASSERT_EQ(lines.size(), 601);
    for (qsizetype i = 0; i < 600; ++i) {
        const QByteArray& line = lines.at(i);
        ASSERT_TRUE(line == "10:15:30 PM : 1" + longText.toLatin1() + '\r' ||
                    line == "10:15:30 PM : 2" + longText.toLatin1() + '\r')
            << "line " << i;
    }
}

TEST_F(JournalAppenderTest, NoFolderNoFileNoFolderMade) {
    ASSERT_TRUE(QDir(app_.path() + QStringLiteral("/Journal")).removeRecursively());
    journal::Appender(app_.path()).writeSys(QStringLiteral("lost"), 0, QString());
    EXPECT_FALSE(QFileInfo::exists(app_.path() + QStringLiteral("/Journal")));
}

} // namespace
