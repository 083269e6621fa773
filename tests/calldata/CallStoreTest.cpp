/*
 * Exercises the call store on disk in a temporary installation with a fixed clock. It covers
 * adding records to a folder's Data file while putting a line at the top of Data/Last within a
 * limit, and reading records back singly or through one reusable reader. It also covers setting
 * read marks, deleting and counting list lines, and turning a list line into call details with a
 * contact and a message path. Keys that lead outside the installation are refused. Two helper
 * processes appending at once show that no record or list line is lost.
 */
#include "calldata/mdlCalls.h"

#include "common/Clock.h"
#include "common/ContactRecord.h"
#include "tests/support/TempInstall.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>

using namespace zolt;

namespace {

// Key of the day folder that SetUp creates. Its Data file does not exist at the start of a test.
const QString kDay = QStringLiteral("\\Data\\Log\\2026\\12\\13\\");

// Right-pads text with spaces to width, as text fields appear in the golden record.
QByteArray padded(const QByteArray& text, int width) {
    return text + QByteArray(width - text.size(), ' ');
}

// Fills every field with a fixed value except name, type, read mark and date. An empty date gives
// a record that reads back but is not valid.
CallRecord makeRecord(const QString& name, const QString& type = QStringLiteral("2"),
                      const QString& read = QStringLiteral("0"),
                      const QString& date = QStringLiteral("12/13/2026")) {
    CallRecord r;
    r.Emergency = QStringLiteral("0");
    r.CallType = type;
    r.CallerName = name;
    r.CallerNumber = QStringLiteral("555");
    r.CallDate = date;
    r.CallTime = QStringLiteral("10:15:30 PM");
    r.MsgLength = QStringLiteral("0:00:15");
    r.LineIndex = QStringLiteral("0");
    r.ReadMark = read;
    r.Response = QStringLiteral("Answering machine");
    return r;
}

// SetUp pins the clock to the records' own day and time, 10:15:30 PM on 12/13/2026. TearDown
// passes an empty function to clear that setting.
class CallStoreTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(install_.ok());
        setClockForTesting([] { return QDateTime(QDate(2026, 12, 13), QTime(22, 15, 30)); });
        ASSERT_TRUE(QDir().mkpath(install_.file(QStringLiteral("Data/Log/2026/12/13"))));
    }
    void TearDown() override { setClockForTesting({}); }

    QByteArray data(const QString& dayFolder = QStringLiteral("Data/Log/2026/12/13")) const {
        return install_.read(dayFolder + QStringLiteral("/Data"));
    }
    QByteArray last() const { return install_.read(QStringLiteral("Data/Last")); }
    bool lastExists() const { return QFile::exists(install_.file(QStringLiteral("Data/Last"))); }
    void setLast(const QByteArray& bytes) const { install_.write(QStringLiteral("Data/Last"), bytes); }
    void setData(const QByteArray& bytes) const {
        install_.write(QStringLiteral("Data/Log/2026/12/13/Data"), bytes);
    }
    // Returns count CRLF-terminated list lines, numbered 1..count, all naming the Saved folder.
    static QByteArray savedLines(int count) {
        QByteArray lines;
        for (int i = 1; i <= count; ++i)
            lines += QByteArray::number(i) + ":\\Data\\Saved\\\r\n";
        return lines;
    }

    test::TempInstall install_;
};

// The golden bytes spell out the layout: emergency (1 byte), a zero flag byte, type (2), name
// (32), number (32), date (50), time (16), length (10), line index (2), read mark (1), response
// (64) and 256 zero bytes of notes. The widths add up to 467 and put the read mark at byte 146.
// The first add also creates Last with one line.
TEST_F(CallStoreTest, FirstCallOnAFreshInstallation) {
    ASSERT_FALSE(lastExists());
    EXPECT_EQ(mdlCalls::AddCallRecord(makeRecord(QStringLiteral("John Smith")), kDay, false, 30), 1);

    const QByteArray golden = QByteArray("0") + QByteArray(1, '\0') + "2 " + padded("John Smith", 32) +
                              padded("555", 32) + padded("12/13/2026", 50) + padded("10:15:30 PM", 16) +
                              padded("0:00:15", 10) + "0 " + "0" + padded("Answering machine", 64) +
                              QByteArray(256, '\0');
    EXPECT_EQ(data(), golden);
    EXPECT_EQ(last(), QByteArray("1:\\Data\\Log\\2026\\12\\13\\\r\n"));
}

// Each case starts from two records, so the new call is number 3 and its line goes first. With
// limit 30 and 30 lines, the oldest line is dropped. Limit 1 keeps only the new line, and limit 0
// or below leaves an empty file that still exists. With noRecent the list stays byte for byte,
// even its LF-only line ends.
TEST_F(CallStoreTest, RecentCallsLimits) {
    struct Case {
        const char* name;
        long limit;
        bool noRecent;
        QByteArray before;
        QByteArray after;
    } cases[] = {
        {"Full list of 30 drops its last line", 30, false, savedLines(30),
         "3:\\Data\\Log\\2026\\12\\13\\\r\n" + savedLines(29)},
        {"Short list grows", 30, false, savedLines(5), "3:\\Data\\Log\\2026\\12\\13\\\r\n" + savedLines(5)},
        {"Limit 1 keeps the new line only", 1, false, savedLines(5), "3:\\Data\\Log\\2026\\12\\13\\\r\n"},
        {"Limit 0 empties the list", 0, false, savedLines(5), ""},
        {"Negative limit empties the list", -4, false, savedLines(5), ""},
        {"Voice-mailbox call is not listed", 30, true, "2:x\n1:y", "2:x\n1:y"},
    };
    for (const auto& c : cases) {
        setData(makeRecord(QStringLiteral("a")).encode() + makeRecord(QStringLiteral("b")).encode());
        setLast(c.before);
        EXPECT_EQ(mdlCalls::AddCallRecord(makeRecord(QStringLiteral("c")), kDay, c.noRecent, c.limit), 3)
            << c.name;
        EXPECT_EQ(data().size(), 3 * CallRecord::kSize) << c.name;
        EXPECT_EQ(last(), c.after) << c.name;
        EXPECT_TRUE(lastExists()) << c.name;
    }
}

TEST_F(CallStoreTest, LimitZeroOnAFreshInstallationLeavesAnEmptyList) {
    EXPECT_EQ(mdlCalls::AddCallRecord(makeRecord(QStringLiteral("a")), kDay, false, 0), 1);
    EXPECT_TRUE(lastExists());
    EXPECT_EQ(last(), QByteArray());
}

// The file is cut back to its whole records before the append. Worked case: 1500 bytes hold 3
// records (1401 bytes) and 99 torn bytes, so the new call becomes record 4 and the file ends at
// 1868. 1400 bytes hold 2 records plus 466, giving record 3. 200 bytes hold no record, giving
// record 1.
TEST_F(CallStoreTest, AppendAfterATornTail) {
    struct Case {
        const char* name;
        int length;
        int number;
    } cases[] = {
        {"Three records and 99 bytes", 1500, 4},
        {"Two records and 466 bytes", 1400, 3},
        {"Half a record", 200, 1},
    };
    for (const auto& c : cases) {
        setData(QByteArray(c.length, 'o'));
        setLast({});
        EXPECT_EQ(mdlCalls::AddCallRecord(makeRecord(QStringLiteral("new")), kDay, false, 30), c.number)
            << c.name;
        const QByteArray bytes = data();
        const int offset = (c.number - 1) * CallRecord::kSize;
        EXPECT_EQ(bytes.size(), offset + CallRecord::kSize) << c.name;
        EXPECT_EQ(bytes.mid(offset), makeRecord(QStringLiteral("new")).encode()) << c.name;
        EXPECT_EQ(last(), QByteArray::number(c.number) + ":\\Data\\Log\\2026\\12\\13\\\r\n") << c.name;
        CallRecord read;
        EXPECT_TRUE(mdlCalls::ReadCallRecord(read, kDay, c.number)) << c.name;
        EXPECT_EQ(read.CallerName.text(), QStringLiteral("new")) << c.name;
    }
}

// A missing day folder makes the add return 0 and creates neither the folder nor Last.
TEST_F(CallStoreTest, MissingDayFolderWritesNothing) {
    const QString key = QStringLiteral("\\Data\\Log\\2026\\12\\14\\");
    EXPECT_EQ(mdlCalls::AddCallRecord(makeRecord(QStringLiteral("a")), key, false, 30), 0);
    EXPECT_FALSE(QFileInfo::exists(install_.file(QStringLiteral("Data/Log/2026/12/14"))));
    EXPECT_FALSE(lastExists());
}

// The file holds two records and 100 bytes of a third. The call returns true only for a valid
// record. An undated record is still copied into rec but returns false. A torn record, number 0, a
// folder without Data and a key that climbs out with .. all leave rec untouched.
TEST_F(CallStoreTest, ReadCallRecordCases) {
    setData(
        makeRecord(QStringLiteral("valid")).encode() +
        makeRecord(QStringLiteral("no date"), QStringLiteral("2"), QStringLiteral("0"), QString()).encode() +
        QByteArray(100, 'x'));
    const CallRecord untouched = makeRecord(QStringLiteral("untouched"));
    struct Case {
        const char* name;
        QString key;
        int number;
        bool result;
        QString nameAfter;
    } cases[] = {
        {"Valid record", kDay, 1, true, QStringLiteral("valid")},
        {"Record without a date is read but not valid", kDay, 2, false, QStringLiteral("no date")},
        {"Torn tail", kDay, 3, false, QStringLiteral("untouched")},
        {"Record 0", kDay, 0, false, QStringLiteral("untouched")},
        {"Folder without Data", QStringLiteral("\\Data\\Saved\\"), 1, false, QStringLiteral("untouched")},
        {"Key leaving the installation", QStringLiteral("\\Data\\..\\..\\"), 1, false,
         QStringLiteral("untouched")},
    };
    for (const auto& c : cases) {
        CallRecord rec = untouched;
        EXPECT_EQ(mdlCalls::ReadCallRecord(rec, c.key, c.number), c.result) << c.name;
        EXPECT_EQ(rec.CallerName.text(), c.nameAfter) << c.name;
    }
    EXPECT_FALSE(QFile::exists(install_.file(QStringLiteral("Data/Saved/Data"))));
}

// One reader serves keys of different folders in any order and can return to a folder it has
// already read. A failed read, from a missing Data file or a number past the end, leaves rec
// untouched and does not stop later reads from succeeding.
TEST_F(CallStoreTest, OneReaderWalksEntriesOfSeveralFolders) {
    setData(makeRecord(QStringLiteral("day 1")).encode() + makeRecord(QStringLiteral("day 2")).encode());
    install_.write(QStringLiteral("Data/Saved/Data"), makeRecord(QStringLiteral("saved 1")).encode());
    const QString saved = QStringLiteral("\\Data\\Saved\\");
    const QString recycle = QStringLiteral("\\Data\\Recycle\\"); // no "Data" file there
    struct Step {
        QString key;
        int number;
        QString name; // "untouched": not readable
    } walk[] = {
        {kDay, 2, QStringLiteral("day 2")},      {saved, 1, QStringLiteral("saved 1")},
        {kDay, 1, QStringLiteral("day 1")},      {recycle, 1, QStringLiteral("untouched")},
        {kDay, 3, QStringLiteral("untouched")},  {kDay, 2, QStringLiteral("day 2")},
        {saved, 2, QStringLiteral("untouched")}, {saved, 1, QStringLiteral("saved 1")},
    };
    mdlCalls::CallRecordReader reader;
    int step = 0;
    for (const Step& s : walk) {
        CallRecord rec = makeRecord(QStringLiteral("untouched"));
        EXPECT_EQ(reader.read(rec, s.key, s.number), s.name != QStringLiteral("untouched"))
            << "step " << step;
        EXPECT_EQ(rec.CallerName.text(), s.name) << "step " << step;
        ++step;
    }
    EXPECT_FALSE(QFile::exists(install_.file(QStringLiteral("Data/Recycle/Data"))));
}

// Only byte 146 of record 2 changes. Numbers 3 and 0, and a folder without Data, change nothing
// and create nothing.
TEST_F(CallStoreTest, SetCallReadFlagChangesOneByte) {
    const QByteArray before =
        makeRecord(QStringLiteral("a")).encode() + makeRecord(QStringLiteral("b")).encode();
    setData(before);
    mdlCalls::SetCallReadFlag(2, kDay, QStringLiteral("1"));
    QByteArray expected = before;
    expected[CallRecord::kSize + 146] = '1';
    EXPECT_EQ(data(), expected);

    mdlCalls::SetCallReadFlag(3, kDay, QStringLiteral("1"));
    mdlCalls::SetCallReadFlag(0, kDay, QStringLiteral("1"));
    EXPECT_EQ(data(), expected) << "nothing added past the end";

    mdlCalls::SetCallReadFlag(1, QStringLiteral("\\Data\\Saved\\"), QStringLiteral("1"));
    EXPECT_FALSE(QFile::exists(install_.file(QStringLiteral("Data/Saved/Data"))));
}

// A symbolic link inside Saved points at an outside folder holding one valid record. Reading
// through the link fails, marking and adding both refuse, and the outside file keeps its exact
// bytes.
TEST_F(CallStoreTest, ListKeysThroughALinkOutsideAreRefused) {
    QTemporaryDir outside;
    const QByteArray record = makeRecord(QStringLiteral("outside")).encode();
    {
        QFile f(outside.path() + QStringLiteral("/Data"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(record);
    }
    ASSERT_TRUE(QFile::link(outside.path(), install_.file(QStringLiteral("Data/Saved/out"))));
    const QString key = QStringLiteral("\\Data\\Saved\\out\\");
    CallRecord rec;
    EXPECT_FALSE(mdlCalls::ReadCallRecord(rec, key, 1));
    mdlCalls::SetCallReadFlag(1, key, QStringLiteral("1"));
    EXPECT_EQ(mdlCalls::AddCallRecord(makeRecord(QStringLiteral("x")), key, false, 30), 0);
    QFile f(outside.path() + QStringLiteral("/Data"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), record);
}

TEST_F(CallStoreTest, DeleteFromLastList) {
    const QByteArray three = "1:a\r\n2:b\r\n3:c\r\n";
    struct Case {
        const char* name;
        int line;
        QByteArray after;
    } cases[] = {
        {"Line 0", 0, three},           {"Past the end", 4, three},
        {"Negative", -1, three},        {"Middle", 2, "1:a\r\n3:c\r\n"},
        {"First", 1, "2:b\r\n3:c\r\n"}, {"Last", 3, "1:a\r\n2:b\r\n"},
    };
    for (const auto& c : cases) {
        setLast(three);
        mdlCalls::DeleteFromLastList(c.line);
        EXPECT_EQ(last(), c.after) << c.name;
    }
    QFile::remove(install_.file(QStringLiteral("Data/Last")));
    mdlCalls::DeleteFromLastList(1);
    EXPECT_TRUE(lastExists());
    EXPECT_EQ(last(), QByteArray());
}

TEST_F(CallStoreTest, CountLastCalls) {
    setData(
        makeRecord(QStringLiteral("new message")).encode() +
        makeRecord(QStringLiteral("read message"), QStringLiteral("3"), QStringLiteral("1")).encode() +
        makeRecord(QStringLiteral("new call"), QStringLiteral("0"), QStringLiteral("0")).encode() +
        makeRecord(QStringLiteral("undated"), QStringLiteral("2"), QStringLiteral("0"), QString()).encode());
    setLast("1:\\Data\\Log\\2026\\12\\13\\\r\n"
            "2:\\Data\\Log\\2026\\12\\13\\\r\n"
            "3:\\Data\\Log\\2026\\12\\13\\\r\n"
            "4:\\Data\\Log\\2026\\12\\13\\\r\n"
            "9:\\Data\\Log\\2026\\12\\13\\\r\n"
            "garbage\r\n"
            "1:\\Data\\Log\\2026\\12\\13\\\r\n");
    const auto counts = mdlCalls::CountLastCalls();
    EXPECT_EQ(counts.NumOfCalls, 7);
    EXPECT_EQ(counts.NumOfMessages, 3);
    EXPECT_EQ(counts.NumOfNewCalls, 3);
    EXPECT_EQ(counts.NumOfNewMessages, 2);

    QFile::remove(install_.file(QStringLiteral("Data/Last")));
    const auto none = mdlCalls::CountLastCalls();
    EXPECT_EQ(none.NumOfCalls + none.NumOfMessages + none.NumOfNewCalls + none.NumOfNewMessages, 0);
    EXPECT_FALSE(lastExists());
}

TEST_F(CallStoreTest, GetLastCallDetails) {
    ContactRecord ann;
    ann.ContactName = QStringLiteral("Ann");
    ann.CallerName = QStringLiteral("Ann Lee");
    ann.CallerNumber = QStringLiteral("555");
    install_.write(QStringLiteral("Data/Contactes"), ann.encode());

    setData(
        makeRecord(QStringLiteral("first")).encode() + makeRecord(QStringLiteral("Ann Lee")).encode() +
        makeRecord(QStringLiteral("undated"), QStringLiteral("2"), QStringLiteral("1"), QString()).encode());
    setLast("1:\\Data\\Log\\2026\\12\\13\\\r\n2:\\Data\\Log\\2026\\12\\13\\\r\n3:"
            "\\Data\\Log\\2026\\12\\13\\\r\n");
    const QByteArray before = data();

    calldata::CallInfo info;
    EXPECT_FALSE(mdlCalls::GetLastCallDetails(2, info, false));
    EXPECT_EQ(info.CallerName, QStringLiteral("Ann Lee"));
    EXPECT_EQ(info.CallerNumber, QStringLiteral("555"));
    EXPECT_EQ(info.CallDate, QStringLiteral("12/13/2026"));
    EXPECT_EQ(info.CallTime, QStringLiteral("10:15:30 PM"));
    EXPECT_EQ(info.Length, QStringLiteral("0:00:15"));
    EXPECT_EQ(info.CallType, QStringLiteral("2"));
    EXPECT_EQ(info.ReadFlag, 0);
    EXPECT_EQ(info.Contact, QStringLiteral("Ann"));
    EXPECT_EQ(info.MessagePath,
              install_.file(QStringLiteral("Data/Log/2026/12/13/Ann Lee_555_12-13-2026_10-15-30 PM.wav")));
    EXPECT_EQ(data(), before) << "not marked without markRead";

    EXPECT_FALSE(mdlCalls::GetLastCallDetails(2, info, true));
    QByteArray marked = before;
    marked[CallRecord::kSize + 146] = '1';
    EXPECT_EQ(data(), marked);

    // An undated record still fills the fields and reports its read mark "1" as 1, but gets no
    // message path.
    EXPECT_FALSE(mdlCalls::GetLastCallDetails(3, info, false));
    EXPECT_EQ(info.CallerName, QStringLiteral("undated"));
    EXPECT_EQ(info.MessagePath, QString()) << "no date, no path";
    EXPECT_EQ(info.ReadFlag, 1);
    EXPECT_EQ(info.Contact, QString());

    // A line past the end of the list resets info to a default CallInfo.
    EXPECT_FALSE(mdlCalls::GetLastCallDetails(4, info, false));
    EXPECT_EQ(info, calldata::CallInfo());

    // With an empty list the call returns true and leaves info as it was.
    setLast({});
    info.CallerName = QStringLiteral("kept");
    EXPECT_TRUE(mdlCalls::GetLastCallDetails(1, info, true));
    EXPECT_EQ(info.CallerName, QStringLiteral("kept"));
}

// Two helpers each append 1000 records under their own prefix at the same time. The file must hold
// exactly 2000 valid records, each writer's in its own order. The list must hold 2000 day lines
// naming each of 1..2000 once. The Data folder must contain only Last and .Last.lock.
TEST_F(CallStoreTest, TwoProcessesAppendingAtOnceLoseNothing) {
    constexpr int kEach = 1000;
    QProcess a, b;
    a.start(QStringLiteral(RECORD_APPENDER),
            {kDay, QStringLiteral("a"), QString::number(kEach), QStringLiteral("5000")});
    b.start(QStringLiteral(RECORD_APPENDER),
            {kDay, QStringLiteral("b"), QString::number(kEach), QStringLiteral("5000")});
    ASSERT_TRUE(a.waitForFinished(100000));
    ASSERT_TRUE(b.waitForFinished(100000));
    ASSERT_EQ(a.exitCode(), 0) << a.readAllStandardError().constData();
    ASSERT_EQ(b.exitCode(), 0) << b.readAllStandardError().constData();

    const QByteArray bytes = data();
    ASSERT_EQ(bytes.size(), 2 * kEach * CallRecord::kSize);
    // next[who] is the index that writer a's or b's next record must carry.
    int next[2] = {0, 0};
    for (int n = 0; n < 2 * kEach; ++n) {
        const auto rec = CallRecord::decode(bytes.mid(n * CallRecord::kSize, CallRecord::kSize));
        ASSERT_TRUE(rec && rec->isValid()) << "record " << n + 1;
        const QString name = rec->CallerName.text();
        const int who = name.startsWith(QLatin1Char('a')) ? 0 : 1;
        // Each writer's records appear once each, in its own order.
        ASSERT_EQ(name, QStringLiteral("%1%2").arg(QLatin1Char(who == 0 ? 'a' : 'b')).arg(next[who]))
            << "record " << n + 1;
        ++next[who];
    }

    const QStringList lines = splitLastLines(last());
    ASSERT_EQ(lines.size(), 2 * kEach);
    QSet<int> numbers;
    for (const QString& line : lines) {
        const LastEntry entry = parseLastLine(line);
        EXPECT_EQ(entry.folderKey, kDay);
        numbers.insert(entry.recordNumber);
    }
    EXPECT_EQ(numbers.size(), 2 * kEach);
    EXPECT_EQ(*std::min_element(numbers.cbegin(), numbers.cend()), 1);
    EXPECT_EQ(*std::max_element(numbers.cbegin(), numbers.cend()), 2 * kEach);
    EXPECT_EQ(QDir(install_.file(QStringLiteral("Data"))).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{QStringLiteral(".Last.lock"), QStringLiteral("Last")}))
        << "no temporary file left behind";
}

} // namespace
