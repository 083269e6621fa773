/*
 * Tests the journals that append time-stamped lines to per-day text files in the installation's
 * Journal folder. There is a system, a calls and a web journal, each behind its own switch, plus a
 * system variant that ignores the switch. The fixture pins the clock, builds a Journals on a
 * temporary installation and turns every switch on. The mdlLog module functions reach the same
 * writers only once setJournals points them at an instance. Lines are compared byte for byte: a
 * 12-hour time with AM/PM, " : ", then source "->" text "(code)", ending in CRLF and encoded as
 * Windows-1252.
 */
#include "service/mdlLog.h"

#include "common/Clock.h"
#include "platform/settings/RegistryRoutines.h"
#include "tests/support/TempInstall.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace zolt;
using namespace zolt::service;

namespace {

class JournalTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(install_.ok());
        ASSERT_TRUE(QDir().mkpath(install_.file(QStringLiteral("Journal"))));
        // 22:15:30 is written as 10:15:30 PM.
        setTime(QDateTime(QDate(2026, 12, 13), QTime(22, 15, 30)));
        // The lambda reads clock_ on every call, so setTime changes the time that later writes
        // see.
        setClockForTesting([this] { return clock_; });
        // Every switch is on, so each test sees all three journals unless it says otherwise.
        journals_.gbLogSys = journals_.gbLogCalls = journals_.gbLogWWW = true;
    }
    void TearDown() override {
        // Clearing the instance stops module functions in later tests from reaching a destroyed
        // journals_.
        setJournals(nullptr);
        setClockForTesting({});
    }

    void setTime(const QDateTime& t) { clock_ = t; }
    QByteArray journal(const char* name) const {
        return install_.read(QStringLiteral("Journal/") + QLatin1String(name));
    }
    QStringList journalFiles() const {
        return QDir(install_.file(QStringLiteral("Journal"))).entryList(QDir::Files, QDir::Name);
    }

    test::TempInstall install_;
    // journals_ is built from install_.path(), so install_ must stay declared before it and be
    // constructed first.
    Journals journals_{install_.path()};
    QDateTime clock_;
};

TEST_F(JournalTest, SystemLineByteForByte) {
    journals_.WriteSysLog(QStringLiteral("Can't open comm without TAPI"), 0,
                          QStringLiteral("LineOpen:CommConnect"));
    // An empty source still writes the "->" with nothing before it.
    journals_.WriteSysLog(QStringLiteral("Simulated line"), 0, QString());
    setTime(QDateTime(QDate(2026, 12, 13), QTime(9, 5, 7)));
    // A negative code is written as signed decimal. The hour has no leading zero, but minutes and
    // seconds do.
    journals_.WriteSysLog(QStringLiteral("Line busy"), -2147024891L, QStringLiteral("ErrTapi1_Idle"));
    EXPECT_EQ(journal("12-13-2026_Sys.txt"),
              QByteArray("10:15:30 PM : LineOpen:CommConnect->Can't open comm without "
                         "TAPI(0)\r\n"
                         "10:15:30 PM : ->Simulated line(0)\r\n"
                         "9:05:07 AM : ErrTapi1_Idle->Line busy(-2147024891)\r\n"));
}

TEST_F(JournalTest, CallsAndWebLinesByteForByte) {
    journals_.WriteCallsLog(QStringLiteral("Caller Name : John Smith     Caller Number : 555"));
    journals_.WriteWWWLog(QStringLiteral("GET /journal 127.0.0.1"));
    EXPECT_EQ(journal("12-13-2026_Calls.txt"),
              QByteArray("10:15:30 PM : Caller Name : John Smith     Caller Number : 555\r\n"));
    EXPECT_EQ(journal("12-13-2026_WWW.txt"), QByteArray("10:15:30 PM : GET /journal 127.0.0.1\r\n"));
    // Only journals that were written get a file, so no Sys file appears here.
    EXPECT_EQ(journalFiles(),
              (QStringList{QStringLiteral("12-13-2026_Calls.txt"), QStringLiteral("12-13-2026_WWW.txt")}));
}

TEST_F(JournalTest, TextIsWrittenInWindows1252) {
    // Characters that Windows-1252 holds become one byte each: ë EB, ü FC, en dash 96, euro 80.
    // Each Cyrillic letter becomes '?'.
    journals_.WriteCallsLog(QString::fromUtf8("Caller Name : Zoë Müller – €5 Иван"));
    EXPECT_EQ(journal("12-13-2026_Calls.txt"),
              QByteArray("10:15:30 PM : Caller Name : Zo\xEB M\xFCller \x96 \x80"
                         "5 ????\r\n"));
}

TEST_F(JournalTest, LineBreaksInsideATextCannotForgeLines) {
    // Each CR and each LF becomes a space, so "\r\n" turns into two spaces and the text stays on
    // one line. The source "src\r" likewise becomes "src ".
    journals_.WriteCallsLog(QStringLiteral("Caller Name : Bob\r\n10:00:00 PM : Caller Name : Alice"));
    journals_.WriteSysLog(QStringLiteral("bad\nline"), 3, QStringLiteral("src\r"));
    EXPECT_EQ(journal("12-13-2026_Calls.txt"),
              QByteArray("10:15:30 PM : Caller Name : Bob  10:00:00 PM : Caller Name : Alice\r\n"));
    EXPECT_EQ(journal("12-13-2026_Sys.txt"), QByteArray("10:15:30 PM : src ->bad line(3)\r\n"));
}

TEST_F(JournalTest, SwitchesDecideWhatIsWritten) {
    struct Case {
        const char* name;
        bool sys, calls, www;
        QStringList files;
    } cases[] = {
        {"All off", false, false, false, {}},
        {"Web off, system on", true, false, false, {QStringLiteral("12-13-2026_Sys.txt")}},
        {"Only calls", false, true, false, {QStringLiteral("12-13-2026_Calls.txt")}},
        {"Only web", false, false, true, {QStringLiteral("12-13-2026_WWW.txt")}},
    };
    for (const auto& c : cases) {
        // The files of the previous case are removed, so only this case's writes are listed.
        for (const QString& f : journalFiles())
            QFile::remove(install_.file(QStringLiteral("Journal/") + f));
        journals_.gbLogSys = c.sys;
        journals_.gbLogCalls = c.calls;
        journals_.gbLogWWW = c.www;
        journals_.WriteSysLog(QStringLiteral("s"), 0, QString());
        journals_.WriteCallsLog(QStringLiteral("c"));
        journals_.WriteWWWLog(QStringLiteral("w"));
        EXPECT_EQ(journalFiles(), c.files) << c.name;
    }
}

TEST_F(JournalTest, AlwaysVariantIgnoresTheSwitch) {
    // With the switch off, only the Always variant still writes.
    journals_.gbLogSys = false;
    journals_.WriteSysLogAlways(QStringLiteral("Can't open the settings database"), 14,
                                QStringLiteral("Main"));
    EXPECT_EQ(journal("12-13-2026_Sys.txt"),
              QByteArray("10:15:30 PM : Main->Can't open the settings database(14)\r\n"));
}

TEST_F(JournalTest, LinesKeepTheirOrderAndAppendToWhatIsThere) {
    // Earlier content is kept and the new lines follow it in call order.
    install_.write(QStringLiteral("Journal/12-13-2026_Sys.txt"), "earlier line\r\n");
    for (int i = 1; i <= 3; ++i)
        journals_.WriteSysLog(QStringLiteral("line %1").arg(i), i, QStringLiteral("S"));
    EXPECT_EQ(journal("12-13-2026_Sys.txt"), QByteArray("earlier line\r\n"
                                                        "10:15:30 PM : S->line 1(1)\r\n"
                                                        "10:15:30 PM : S->line 2(2)\r\n"
                                                        "10:15:30 PM : S->line 3(3)\r\n"));
}

TEST_F(JournalTest, ALineJustAfterMidnightGoesToTheNewDaysFile) {
    setTime(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)));
    journals_.WriteSysLog(QStringLiteral("before"), 0, QString());
    // Each line's own date picks its file. Midnight is written as 12:00:00 AM, and the name drops
    // leading zeros, as in 1-1-2027.
    setTime(QDateTime(QDate(2027, 1, 1), QTime(0, 0, 0)));
    journals_.WriteSysLog(QStringLiteral("after"), 0, QString());
    EXPECT_EQ(journal("12-31-2026_Sys.txt"), QByteArray("11:59:59 PM : ->before(0)\r\n"));
    EXPECT_EQ(journal("1-1-2027_Sys.txt"), QByteArray("12:00:00 AM : ->after(0)\r\n"));
}

TEST_F(JournalTest, MissingJournalFolderLosesTheLineQuietly) {
    // With the folder gone, neither writer makes it again, and the lines are dropped without
    // error.
    ASSERT_TRUE(QDir(install_.file(QStringLiteral("Journal"))).removeRecursively());
    journals_.WriteSysLog(QStringLiteral("lost"), 0, QString());
    journals_.WriteSysLogAlways(QStringLiteral("lost too"), 0, QString());
    EXPECT_FALSE(QFileInfo::exists(install_.file(QStringLiteral("Journal"))));
}

TEST_F(JournalTest, ModuleFunctionsWriteThroughTheInstance) {
    // Nothing set: the switches are unknown, nothing is written.
    mdlLog::WriteSysLog(QStringLiteral("nobody"), 0, QString());
    EXPECT_TRUE(journalFiles().isEmpty());

    setJournals(&journals_);
    mdlLog::WriteSysLog(QStringLiteral("Simulated line"), 0, QStringLiteral("Init Tapi"));
    mdlLog::WriteCallsLog(QStringLiteral("c"));
    mdlLog::WriteWWWLog(QStringLiteral("w"));
    // The module reads the switch from the instance at each call, so turning it off here stops the
    // next WriteSysLog.
    journals_.gbLogSys = false;
    mdlLog::WriteSysLog(QStringLiteral("switched off"), 0, QString());
    mdlLog::WriteSysLogAlways(QStringLiteral("fatal"), 1, QStringLiteral("Start"));
    EXPECT_EQ(journal("12-13-2026_Sys.txt"), QByteArray("10:15:30 PM : Init Tapi->Simulated line(0)\r\n"
                                                        "10:15:30 PM : Start->fatal(1)\r\n"));
    EXPECT_EQ(journal("12-13-2026_Calls.txt"), QByteArray("10:15:30 PM : c\r\n"));
    EXPECT_EQ(journal("12-13-2026_WWW.txt"), QByteArray("10:15:30 PM : w\r\n"));
}

TEST_F(JournalTest, AlwaysVariantWithoutAnInstanceWritesBelowTheInstallationFolder) {
    // ZOLT_HOME points at the temporary installation.
    mdlLog::WriteSysLogAlways(QStringLiteral("no settings"), 5, QStringLiteral("Main"));
    EXPECT_EQ(journal("12-13-2026_Sys.txt"), QByteArray("10:15:30 PM : Main->no settings(5)\r\n"));
}

TEST_F(JournalTest, SwitchesAreReadFromTheSettings) {
    settings::SettingsStore store;
    ASSERT_TRUE(store.open(install_.file(QStringLiteral("Settings.db")),
                           install_.file(QStringLiteral("InitialSettings.json"))));
    RegistryRoutines reg(&store);
    reg.KeyRoot = kSettingsRoot;
    reg.Subkey = QStringLiteral("Properties\\TabLog");
    // Switches are stored as the strings "1" and "0" under Properties\TabLog.
    ASSERT_TRUE(reg.SetRegistryValue(QStringLiteral("chkLogSys"), QStringLiteral("1")));
    ASSERT_TRUE(reg.SetRegistryValue(QStringLiteral("chkLogWWW"), QStringLiteral("0")));
    // With chkLogCalls deleted, the missing value reads as off, even though gbLogCalls was true
    // before.
    reg.DeleteValue(QStringLiteral("chkLogCalls"));
    // Subkey is set to another value, so the check after readSwitches proves that it puts Subkey
    // back as it found it.
    reg.Subkey = QStringLiteral("Other");

    Journals j(install_.path());
    j.gbLogCalls = j.gbLogWWW = true;
    j.readSwitches(reg);
    EXPECT_TRUE(j.gbLogSys);
    EXPECT_FALSE(j.gbLogCalls);
    EXPECT_FALSE(j.gbLogWWW);
    EXPECT_EQ(reg.Subkey, QStringLiteral("Other"));

    j.WriteSysLog(QStringLiteral("s"), 0, QString());
    j.WriteCallsLog(QStringLiteral("c"));
    j.WriteWWWLog(QStringLiteral("w"));
    EXPECT_EQ(journalFiles(), QStringList{QStringLiteral("12-13-2026_Sys.txt")});
}

TEST(JournalFiles, NamesAndTheirReading) {
    using journal::Kind;
    // Month and day have no zero padding, and the year has four digits.
    EXPECT_EQ(journal::fileName(Kind::Sys, QDate(2005, 6, 4)), QStringLiteral("6-4-2005_Sys.txt"));
    EXPECT_EQ(journal::fileName(Kind::Calls, QDate(2026, 12, 13)), QStringLiteral("12-13-2026_Calls.txt"));
    EXPECT_EQ(journal::fileName(Kind::WWW, QDate(2026, 1, 1)), QStringLiteral("1-1-2026_WWW.txt"));
    EXPECT_EQ(journal::filePattern(Kind::Calls), QStringLiteral("*_Calls.txt"));
    EXPECT_EQ(journal::filePath(QStringLiteral("/opt/zolt"), Kind::Sys, QDate(2005, 6, 4)),
              QStringLiteral("/opt/zolt/Journal/6-4-2005_Sys.txt"));

    struct Case {
        const char* name;
        const char* file;
        std::optional<QDate> day;
        Kind kind;
    } cases[] = {
        {"System", "6-4-2005_Sys.txt", QDate(2005, 6, 4), Kind::Sys},
        {"Calls", "12-13-2026_Calls.txt", QDate(2026, 12, 13), Kind::Calls},
        {"Web", "1-1-2027_WWW.txt", QDate(2027, 1, 1), Kind::WWW},
        {"Not a date", "LogDir_Sys.txt", std::nullopt, Kind::Sys},
        {"Other ending", "6-4-2005_Sys.log", std::nullopt, Kind::Sys},
        {"Case of the ending counts", "6-4-2005_sys.txt", std::nullopt, Kind::Sys},
        {"Blank inside", "6-4- 2005_Sys.txt", std::nullopt, Kind::Sys},
    };
    for (const auto& c : cases) {
        // parseFileName gives nullopt for a name that is not a date, for another ending, for a
        // lower-case kind and for a blank inside the date.
        const auto id = journal::parseFileName(QString::fromLatin1(c.file));
        ASSERT_EQ(id.has_value(), c.day.has_value()) << c.name;
        if (id) {
            EXPECT_EQ(id->day, *c.day) << c.name;
            EXPECT_EQ(id->kind, c.kind) << c.name;
        }
    }
}

} // namespace
