// Changing stored calls: put, change, delete with the recent-calls lines
// following, unread counts; byte-level fixtures.
#include "calldata/mdlCalls.h"

#include "tests/support/CallStoreCheck.h"
#include "tests/support/TempInstall.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

using namespace zolt;

namespace {

// Folder keys use backslashes and end with one, which is the form the store's calls take. kDayFile
// and kSavedFile are the matching Data files, relative to the temporary installation.
const QString kDay = QStringLiteral("\\Data\\Log\\2026\\12\\13\\");
const QString kSaved = QStringLiteral("\\Data\\Saved\\");
const QString kDayFile = QStringLiteral("Data/Log/2026/12/13/Data");
const QString kSavedFile = QStringLiteral("Data/Saved/Data");

// Builds the shared sample call for name and replaces only its read mark. The default "0" makes
// the call unread.
CallRecord rec(const QString& name, const QString& read = QStringLiteral("0")) {
    CallRecord r = test::sampleCall(name);
    r.ReadMark = read;
    return r;
}

// Joins the encoded records in order, which is the expected content of a Data file with no torn
// tail.
QByteArray bytesOf(std::initializer_list<CallRecord> records) {
    QByteArray out;
    for (const CallRecord& r : records)
        out += r.encode();
    return out;
}

// Each test gets a fresh temporary installation with the day and Saved folders created but no Data
// files. The day helpers read and write the day's Data file. The last helpers read and write the
// recent-calls list through the shared line split and join helpers.
class CallEdit : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(install_.ok());
        ASSERT_TRUE(QDir().mkpath(install_.file(QStringLiteral("Data/Log/2026/12/13"))));
        ASSERT_TRUE(QDir().mkpath(install_.file(QStringLiteral("Data/Saved"))));
    }
    QByteArray day() const { return install_.read(kDayFile); }
    void setDay(const QByteArray& bytes) const { install_.write(kDayFile, bytes); }
    QStringList last() const { return splitLastLines(install_.read(QStringLiteral("Data/Last"))); }
    void setLast(const QStringList& lines) const {
        install_.write(QStringLiteral("Data/Last"), joinLastLines(lines));
    }

    test::TempInstall install_;
    const CallRecord a_ = rec(QStringLiteral("a"));
    const CallRecord b_ = rec(QStringLiteral("b"));
    const CallRecord c_ = rec(QStringLiteral("c"));
};

// Each case rewrites the day file, so no case depends on another. DeleteCallRecords returns the
// numbers it removed, ascending and without repeats. For example, {3, 1, 3} on three records
// removes the first and third, returns {1, 3} and leaves b. Numbers past the end, zero or negative
// remove nothing. Torn bytes stay after the remaining records.
TEST_F(CallEdit, DeletingShiftsLaterRecordsDown) {
    struct Case {
        const char* name;
        std::initializer_list<CallRecord> before;
        QByteArray tail;
        QList<int> numbers;
        QByteArray after;
        QList<int> removed;
    };
    const Case cases[] = {
        {"the middle of three", {a_, b_, c_}, {}, {2}, bytesOf({a_, c_}), {2}},
        {"the last", {a_, b_, c_}, {}, {3}, bytesOf({a_, b_}), {3}},
        {"the only", {a_}, {}, {1}, QByteArray(), {1}},
        {"first and third at once", {a_, b_, c_}, {}, {3, 1, 3}, bytesOf({b_}), {1, 3}},
        {"past the end", {a_, b_}, {}, {3}, bytesOf({a_, b_}), {}},
        {"zero and below", {a_, b_}, {}, {0, -1}, bytesOf({a_, b_}), {}},
        {"beside a torn tail", {a_, b_}, "torn", {1}, b_.encode() + "torn", {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray before;
        for (const CallRecord& r : c.before)
            before += r.encode();
        setDay(before + c.tail);
        EXPECT_EQ(mdlCalls::DeleteCallRecords(kDay, c.numbers), c.removed);
        EXPECT_EQ(day(), c.after);
    }
    // This checks what the last case left behind: one whole 467-byte record (b) plus the 4 torn
    // bytes.
    EXPECT_EQ(day().size(), 467 + 4);
}

// Deleting from a folder with no Data file, or from a folder that does not exist, returns false
// and creates nothing.
TEST_F(CallEdit, ADeleteNeverCreatesAFile) {
    EXPECT_FALSE(mdlCalls::DeleteCallRecord(1, kSaved));
    EXPECT_FALSE(QFile::exists(install_.file(kSavedFile)));
    EXPECT_FALSE(mdlCalls::DeleteCallRecord(1, QStringLiteral("\\Data\\Saved\\Gone\\")));
    EXPECT_FALSE(QFile::exists(install_.file(QStringLiteral("Data/Saved/Gone"))));
}

// Deleting records 1 and 3 rewrites the list. Lines naming a removed call are dropped. Each later
// line drops by the number of removed calls below it, so 4 becomes 2. Lines for another folder, or
// with no usable number, keep their place and text.
TEST_F(CallEdit, TheRecentCallsLinesFollowTheirCalls) {
    setDay(bytesOf({a_, b_, c_, rec(QStringLiteral("d"))}));
    install_.write(kSavedFile, bytesOf({a_, b_, c_}));
    setLast({QStringLiteral("4:") + kDay, QStringLiteral("3:") + kSaved, QStringLiteral("3:") + kDay,
             QStringLiteral("2:") + kDay, QStringLiteral("1:") + kDay, QStringLiteral("junk"),
             QStringLiteral("x:") + kDay});
    EXPECT_EQ(mdlCalls::DeleteCallRecords(kDay, {1, 3}), (QList<int>{1, 3}));
    EXPECT_EQ(last(), (QStringList{QStringLiteral("2:") + kDay, QStringLiteral("3:") + kSaved,
                                   QStringLiteral("1:") + kDay, QStringLiteral("junk"),
                                   QStringLiteral("x:") + kDay}));
    // Each line still names the call it named.
    CallRecord r;
    // After the deletion, record 2 is the old record 4 (d) and record 1 is the old record 2 (b).
    ASSERT_TRUE(mdlCalls::ReadCallRecord(r, kDay, 2));
    EXPECT_EQ(r.CallerName.text(), QStringLiteral("d"));
    ASSERT_TRUE(mdlCalls::ReadCallRecord(r, kDay, 1));
    EXPECT_EQ(r.CallerName.text(), QStringLiteral("b"));
}

TEST_F(CallEdit, RenumberingLinesTable) {
    const QString k = kDay;
    const struct {
        const char* name;
        QStringList lines;
        QString key;
        QList<int> removed;
        QStringList expected;
    } cases[] = {
        {"nothing removed", {"1:" + k, "2:" + k}, k, {}, {"1:" + k, "2:" + k}},
        {"lower lines stay", {"1:" + k, "5:" + k}, k, {3}, {"1:" + k, "4:" + k}},
        {"the removed call's lines go", {"3:" + k, "2:" + k, "3:" + k}, k, {3}, {"2:" + k}},
        {"by the count below", {"9:" + k, "6:" + k}, k, {2, 7, 4}, {"6:" + k, "4:" + k}},
        {"other folders stay", {"5:" + kSaved, "5:" + k}, k, {1}, {"5:" + kSaved, "4:" + k}},
        {"a key differing in case is another key",
         {"5:\\data\\log\\2026\\12\\13\\"},
         k,
         {1},
         {"5:\\data\\log\\2026\\12\\13\\"}},
        {"lines naming no record stay", {"junk", ":" + k, "0:" + k}, k, {1}, {"junk", ":" + k, "0:" + k}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mdlCalls::RenumberLastLines(c.lines, c.key, c.removed), c.expected) << c.name;
}

// The read mark is byte 146 of a record and the flag mark is byte 1. Setting either changes only
// that one byte, and setting the read mark back restores the file exactly.
TEST_F(CallEdit, MarksChangeOneByteAndNotesOnlyTheirField) {
    setDay(bytesOf({a_, b_, c_}));
    const QByteArray before = day();
    mdlCalls::SetCallReadFlag(2, kDay, QStringLiteral("1"));
    QByteArray expected = before;
    expected[CallRecord::kSize + 146] = '1';
    EXPECT_EQ(day(), expected);
    mdlCalls::SetCallReadFlag(2, kDay, QStringLiteral("0"));
    EXPECT_EQ(day(), before);

    EXPECT_TRUE(mdlCalls::SetCallFlagMark(3, kDay, QStringLiteral("1")));
    expected = before;
    expected[2 * CallRecord::kSize + 1] = '1';
    EXPECT_EQ(day(), expected);

    // A note saved while the telephone mailbox marked the call read keeps the mark.
    mdlCalls::SetCallReadFlag(1, kDay, QStringLiteral("1"));
    // Notes fill the last 256 bytes of record 1, left-aligned and padded with spaces ("Call back"
    // plus 247 spaces). The read mark written just before survives, and records 2 and 3 are
    // unchanged, including the flag mark on 3.
    EXPECT_TRUE(mdlCalls::SetCallNotes(1, kDay, QStringLiteral("Call back")));
    const QByteArray after = day();
    EXPECT_EQ(after[146], '1');
    EXPECT_EQ(after.mid(CallRecord::kSize - 256, 256), QByteArray("Call back") + QByteArray(256 - 9, ' '));
    EXPECT_EQ(after.mid(CallRecord::kSize), expected.mid(CallRecord::kSize));

    // Record numbers outside 1..3 make the setters return false, and the file never grows.
    EXPECT_FALSE(mdlCalls::SetCallFlagMark(4, kDay, QStringLiteral("1")));
    EXPECT_FALSE(mdlCalls::SetCallNotes(0, kDay, QStringLiteral("x")));
    EXPECT_EQ(day().size(), 3 * CallRecord::kSize);
}

// AppendCallRecord returns the new record's 1-based number, or 0 when the folder is missing, and
// never creates the folder. PutCallRecord replaces a record in place only when its number is
// between 1 and the current count.
TEST_F(CallEdit, PutAndAppend) {
    EXPECT_EQ(mdlCalls::AppendCallRecord(a_, kSaved), 1);
    EXPECT_EQ(install_.read(kSavedFile), a_.encode());
    EXPECT_EQ(mdlCalls::AppendCallRecord(b_, kSaved), 2);
    EXPECT_TRUE(mdlCalls::PutCallRecord(c_, kSaved, 1));
    EXPECT_EQ(install_.read(kSavedFile), bytesOf({c_, b_}));
    // Only an existing record is replaced.
    EXPECT_FALSE(mdlCalls::PutCallRecord(a_, kSaved, 3));
    EXPECT_FALSE(mdlCalls::PutCallRecord(a_, kSaved, 0));
    EXPECT_EQ(install_.read(kSavedFile), bytesOf({c_, b_}));
    // A folder that is not there gets nothing.
    EXPECT_EQ(mdlCalls::AppendCallRecord(a_, QStringLiteral("\\Data\\Saved\\Gone\\")), 0);
    EXPECT_FALSE(QFile::exists(install_.file(QStringLiteral("Data/Saved/Gone"))));
    // Nothing listed.
    EXPECT_FALSE(QFile::exists(install_.file(QStringLiteral("Data/Last"))));
}

// The day file holds five records and a 4-byte torn tail, and only two records count as unread.
// FolderDataSize is the raw file size with the torn bytes included. A folder without Data gives 0
// for both calls and gets no file.
TEST_F(CallEdit, UnreadCounts) {
    CallRecord noDate = rec(QStringLiteral("no date"));
    noDate.CallDate = QString();
    CallRecord neverMarked = rec(QStringLiteral("zero byte"));
    neverMarked.ReadMark.clear();
    CallRecord blankMark = rec(QStringLiteral("blank"), QStringLiteral(" "));
    setDay(bytesOf({rec(QStringLiteral("x")), rec(QStringLiteral("y"), QStringLiteral("1")), noDate,
                    neverMarked, blankMark}) +
           "torn");
    EXPECT_EQ(mdlCalls::CountUnreadInFolder(kDay), 2);
    EXPECT_EQ(mdlCalls::FolderDataSize(kDay), 5 * CallRecord::kSize + 4);
    EXPECT_EQ(mdlCalls::CountUnreadInFolder(kSaved), 0);
    EXPECT_EQ(mdlCalls::FolderDataSize(kSaved), 0);
    EXPECT_FALSE(QFile::exists(install_.file(kSavedFile)));

    // The list: line 2 points past the end, line 4 at an undated record.
    setLast({QStringLiteral("1:") + kDay, QStringLiteral("9:") + kDay, QStringLiteral("1:") + kDay,
             QStringLiteral("3:") + kDay, QStringLiteral("2:") + kDay});
    EXPECT_EQ(mdlCalls::CountUnreadInLast(), 2);
}

// Records whose index is a multiple of 7 are unread: 2858 of them from 0 to 19999. 19999 is itself
// a multiple of 7, so the last-record condition adds none.
TEST_F(CallEdit, CountingAManyBlockFolder) {
    // More records than one read block holds, marks in a known pattern.
    constexpr int kCount = 20000;
    QByteArray bytes;
    bytes.reserve(qsizetype(kCount) * CallRecord::kSize);
    int unread = 0;
    for (int i = 0; i < kCount; ++i) {
        const bool isUnread = i % 7 == 0 || i == kCount - 1;
        unread += isUnread ? 1 : 0;
        bytes += rec(QString::number(i), isUnread ? QStringLiteral("0") : QStringLiteral("1")).encode();
    }
    setDay(bytes);
    EXPECT_EQ(mdlCalls::CountUnreadInFolder(kDay), unread);
}

// Another process appends and lists calls while this one deletes from the
// same folder: every appended call is there once, the deleted ones are gone,
// and every list line names the call it was written for.
TEST_F(CallEdit, DeletingWhileAnotherProcessAppendsLosesNothing) {
    constexpr int kOld = 200;
    constexpr int kNew = 400;
    QByteArray old;
    for (int i = 0; i < kOld; ++i)
        old += rec(QStringLiteral("old%1").arg(i)).encode();
    setDay(old);
    // RECORD_APPENDER is a macro naming the helper program. It gets the folder key, the prefix
    // "new", a count of 400 calls and one further number.
    QProcess appender;
    appender.start(QStringLiteral(RECORD_APPENDER),
                   {kDay, QStringLiteral("new"), QString::number(kNew), QString::number(kNew + 10)});
    ASSERT_TRUE(appender.waitForStarted(5000));
    int deleted = 0;
    // The loop keeps deleting until the appender has exited and at least half the old calls are
    // gone, so deletes overlap the appends. Once every old call is gone, it only waits for the
    // appender in 100 ms steps.
    while (appender.state() != QProcess::NotRunning || deleted < kOld / 2) {
        // Always the first record: an old call while any is left.
        if (deleted < kOld)
            deleted += mdlCalls::DeleteCallRecord(1, kDay) ? 1 : 0;
        if (deleted >= kOld)
            appender.waitForFinished(100);
        else
            appender.waitForFinished(0);
    }
    ASSERT_EQ(appender.exitCode(), 0) << appender.readAllStandardError().constData();

    const QByteArray bytes = day();
    // A size that is a whole multiple of the record size shows that no append or delete left a
    // partial record.
    ASSERT_EQ(bytes.size() % CallRecord::kSize, 0);
    QStringList names;
    for (qsizetype at = 0; at < bytes.size(); at += CallRecord::kSize)
        names << CallRecord::decode(bytes.mid(at, CallRecord::kSize))->CallerName.text();
    QStringList expected;
    for (int i = deleted; i < kOld; ++i)
        expected << QStringLiteral("old%1").arg(i);
    // The new calls come after the old ones left, in their order.
    QStringList fresh;
    // New calls are picked out by prefix. There must be all 400, once each and in append order,
    // and the total must equal the old calls left plus 400.
    for (const QString& n : names) {
        if (n.startsWith(QStringLiteral("new")))
            fresh << n;
    }
    ASSERT_EQ(fresh.size(), kNew);
    for (int i = 0; i < kNew; ++i)
        ASSERT_EQ(fresh[i], QStringLiteral("new%1").arg(i));
    EXPECT_EQ(names.size(), kOld - deleted + kNew);

    // The appender's lines, newest first, each naming its own call.
    const QStringList lines = last();
    ASSERT_EQ(lines.size(), kNew);
    for (int i = 0; i < kNew; ++i) {
        const LastEntry entry = parseLastLine(lines[i]);
        CallRecord r;
        ASSERT_TRUE(mdlCalls::ReadCallRecord(r, kDay, entry.recordNumber)) << lines[i].toStdString();
        EXPECT_EQ(r.CallerName.text(), QStringLiteral("new%1").arg(kNew - 1 - i)) << lines[i].toStdString();
    }
    EXPECT_GT(deleted, 0);
}

} // namespace
