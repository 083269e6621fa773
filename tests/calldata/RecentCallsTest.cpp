#include "calldata/RecentCalls.h"
#include "calldata/mdlCalls.h"

#include "common/Cp1252.h"
#include "tests/support/TempInstall.h"

#include <QDir>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace zolt;

namespace {

const QString kDay = QStringLiteral("\\Data\\Log\\2026\\12\\13\\");
const QString kSaved = QStringLiteral("\\Data\\Saved\\");

CallRecord call(int i, const QString& date = QStringLiteral("12/13/2026")) {
    CallRecord r;
    r.CallType = QString::number(i % 5);
    r.CallerName = QStringLiteral("Caller %1").arg(i);
    r.CallerNumber = QStringLiteral("555%1").arg(i);
    r.CallDate = date;
    r.CallTime = QStringLiteral("10:15:30 PM");
    r.ReadMark = i % 3 == 0 ? QStringLiteral("0") : QStringLiteral("1");
    return r;
}

class RecentCallsTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(install_.ok()); }

    void setFolder(const QString& key, const std::vector<CallRecord>& records, const QByteArray& tail = {}) {
        QByteArray bytes;
        for (const CallRecord& r : records)
            bytes += r.encode();
        QString relative = key.mid(1);
        relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
        install_.write(relative + QStringLiteral("Data"), bytes + tail);
    }
    void setLast(const QByteArray& bytes) { install_.write(QStringLiteral("Data/Last"), bytes); }

    test::TempInstall install_;
};

// Every line resolves as reading its record on its own does: the line's
// number and folder as the shared line parser reads them, a record exactly
// when ReadCallRecord finds a call there, and that record.
void expectSameAsOneByOne(const mdlCalls::RecentCalls& calls, const QStringList& lines) {
    ASSERT_EQ(calls.size(), lines.size());
    for (qsizetype i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(lines[i].toStdString());
        EXPECT_EQ(calls.line(i), lines[i]);
        const LastEntry parsed = parseLastLine(lines[i]);
        const mdlCalls::RecentCalls::Entry& e = calls.entry(i);
        EXPECT_EQ(e.recordNumber, parsed.recordNumber);
        if (e.recordNumber != 0) {
            EXPECT_EQ(calls.folderKey(e.folder), parsed.folderKey);
        }
        CallRecord alone;
        const bool reads = parsed.recordNumber >= 1 &&
                           mdlCalls::ReadCallRecord(alone, parsed.folderKey, parsed.recordNumber);
        EXPECT_EQ(e.isCall(), reads);
        if (reads) {
            EXPECT_EQ(calls.record(i), alone);
        }
    }
}

TEST_F(RecentCallsTest, EachLineResolvesAsItsRecordReadsAlone) {
    CallRecord undated = call(3);
    undated.CallDate = QString();
    // Fields that end in other bytes than their padding, or are one byte throughout.
    CallRecord odd = call(2);
    const QByteArray notes = QByteArray("x \0 ") + QByteArray(252, '\0');
    odd.Notes.setBytes(notes.constData());
    odd.Response.setBytes(QByteArray(64, 'z').constData());
    setFolder(kDay, {call(1), odd, undated, call(4)}, QByteArray(100, 'x')); // a torn tail
    setFolder(kSaved, {call(7, QStringLiteral("1/2/2025"))});
    QDir().mkpath(install_.file(QStringLiteral("Data/Saved/Caf\u00e9")));
    setFolder(QStringLiteral("\\Data\\Saved\\Caf\u00e9\\"), {call(8)});
    const QList<QByteArray> lines{
        "4:" + kDay.toLatin1(),
        "1:" + kSaved.toLatin1(),
        "5:" + kDay.toLatin1(),           // the torn tail is no record
        "3:" + kDay.toLatin1(),           // undated
        "0:" + kDay.toLatin1(),           // no record 0
        "-1:" + kDay.toLatin1(),          // nor below it
        " 2:" + kDay.toLatin1(),          // read as the shared parser reads it
        "x:" + kDay.toLatin1(),           // no number
        "no colon",                       //
        "",                               // an empty line
        "1:\\Data\\Saved\\Gone\\",        // no such folder
        "1:\\Data\\Saved\\Caf\xe9\\",     // a key in the code page
        "99999999999:" + kDay.toLatin1(), // too large to be a number
        "4:" + kDay.toLatin1(),           // the same call twice
        "1:..\\..\\outside\\",            // leaves the installation folder
    };
    QByteArray list;
    QStringList expected;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Line ends as a list may hold them: CR LF, LF, none at the end.
        list += lines[i] + (i % 2 ? "\n" : "\r\n");
        expected << fromCp1252(lines[i]);
    }
    list += "2:" + kDay.toLatin1();
    expected << QStringLiteral("2:") + kDay;
    setLast(list);
    expectSameAsOneByOne(*mdlCalls::RecentCalls::read(), expected);
}

TEST_F(RecentCallsTest, ALongListOverScatteredRecordsResolvesLikeOneByOne) {
    std::vector<CallRecord> day;
    for (int i = 0; i < 3000; ++i)
        day.push_back(call(i, i % 97 == 0 ? QStringLiteral("not a date") : QStringLiteral("12/13/2026")));
    setFolder(kDay, day);
    setFolder(kSaved, {call(1), call(2)});
    // Newest first, then runs with gaps wider and narrower than one read
    // takes in, entries of another folder between them, and numbers past the end.
    QStringList lines;
    for (int n = 3000; n > 2000; --n)
        lines << QStringLiteral("%1:").arg(n) + kDay;
    QRandomGenerator random(41);
    for (int i = 0; i < 500; ++i) {
        lines << QStringLiteral("%1:").arg(random.bounded(1, 3100)) + kDay;
        if (i % 50 == 0)
            lines << QStringLiteral("%1:").arg(i % 3 + 1) + kSaved;
    }
    setLast(joinLastLines(lines));
    expectSameAsOneByOne(*mdlCalls::RecentCalls::read(), lines);
    // A few records far apart.
    lines = {QStringLiteral("3000:") + kDay, QStringLiteral("1:") + kDay, QStringLiteral("1500:") + kDay,
             QStringLiteral("2999:") + kDay};
    setLast(joinLastLines(lines));
    expectSameAsOneByOne(*mdlCalls::RecentCalls::read(), lines);
}

TEST_F(RecentCallsTest, AMissingOrEmptyListHasNoLines) {
    EXPECT_EQ(mdlCalls::RecentCalls::read()->size(), 0);
    setLast("");
    EXPECT_EQ(mdlCalls::RecentCalls::read()->size(), 0);
    EXPECT_EQ(mdlCalls::RecentCalls::read()->counts().NumOfCalls, 0);
}

TEST_F(RecentCallsTest, ALimitReadsOnlyTheLinesTheListKeeps) {
    setFolder(kDay, {call(0), call(1), call(3)}); // unread, read, unread
    const QStringList lines{QStringLiteral("1:") + kDay, QStringLiteral("2:") + kDay,
                            QStringLiteral("3:") + kDay, QStringLiteral("junk")};
    setLast(joinLastLines(lines));
    for (const long limit : {-1L, 0L, 1L, 2L, 4L, 30L}) {
        SCOPED_TRACE(limit);
        const auto calls = mdlCalls::RecentCalls::read(limit);
        const qsizetype kept = limit < 0 ? lines.size() : std::min<qsizetype>(limit, lines.size());
        ASSERT_EQ(calls->size(), kept);
        for (qsizetype i = 0; i < kept; ++i)
            EXPECT_EQ(calls->line(i), lines[i]);
        EXPECT_EQ(calls->counts().NumOfNewCalls, kept >= 3 ? 2 : kept >= 1 ? 1 : 0);
    }
    // A refresh shares a read only with readers of the same lines.
    const mdlCalls::SharedRecentCalls refresh;
    const auto two = mdlCalls::RecentCalls::read(2);
    EXPECT_EQ(mdlCalls::RecentCalls::read(2), two);
    EXPECT_EQ(mdlCalls::RecentCalls::read(3)->size(), 3);
}

TEST_F(RecentCallsTest, OneRefreshSharesOneReadUntilThisProcessWrites) {
    setFolder(kDay, {call(0), call(1)}); // unread, read
    setLast(joinLastLines({QStringLiteral("1:") + kDay, QStringLiteral("2:") + kDay}));
    const auto unreadNow = [] { return mdlCalls::RecentCalls::read()->counts().NumOfNewCalls; };
    {
        const mdlCalls::SharedRecentCalls refresh;
        const auto first = mdlCalls::RecentCalls::read();
        EXPECT_EQ(mdlCalls::RecentCalls::read(), first);
        EXPECT_EQ(first->counts().NumOfNewCalls, 1);
        // Another writer's change waits for the next refresh.
        setFolder(kDay, {call(0), call(3)});
        EXPECT_EQ(unreadNow(), 1);
        {
            // A refresh inside this one reads anew.
            const mdlCalls::SharedRecentCalls inner;
            EXPECT_EQ(unreadNow(), 2);
        }
        // This process's own change is read at once.
        mdlCalls::SetCallReadFlag(1, kDay, QStringLiteral("1"));
        EXPECT_EQ(unreadNow(), 1);
        EXPECT_NE(mdlCalls::RecentCalls::read(), first);
    }
    // Outside a refresh every read is a new one.
    setFolder(kDay, {call(0), call(3)});
    EXPECT_EQ(unreadNow(), 2);
    EXPECT_NE(mdlCalls::RecentCalls::read(), mdlCalls::RecentCalls::read());
}

TEST_F(RecentCallsTest, AFolderTheListNamesWholeIsCountedFromTheSameRead) {
    CallRecord undated = call(0); // unread, not a call: still counted by its mark
    undated.CallDate = QString();
    setFolder(kDay, {call(0), call(1), undated});
    setFolder(kSaved, {call(0), call(3)});
    setLast(joinLastLines({QStringLiteral("3:") + kDay, QStringLiteral("2:") + kDay,
                           QStringLiteral("1:") + kDay, QStringLiteral("1:") + kSaved}));
    {
        const mdlCalls::SharedRecentCalls refresh;
        EXPECT_EQ(mdlCalls::RecentCalls::read()->counts().NumOfNewCalls, 2);
        EXPECT_EQ(mdlCalls::CountUnreadInFolder(kDay), 2);
        EXPECT_EQ(mdlCalls::CountUnreadInFolder(kSaved), 2);
        // Another writer's change waits for the next refresh where the
        // list named the whole folder; the folder named in part is read.
        setFolder(kDay, {call(1), call(1), undated});
        setFolder(kSaved, {call(1), call(1)});
        EXPECT_EQ(mdlCalls::CountUnreadInFolder(kDay), 2);
        EXPECT_EQ(mdlCalls::CountUnreadInFolder(kSaved), 0);
        // Once this process writes, the folder is read again.
        mdlCalls::SetCallReadFlag(3, kDay, QStringLiteral("1"));
        EXPECT_EQ(mdlCalls::CountUnreadInFolder(kDay), 0);
    }
    setFolder(kDay, {call(0), call(0), call(0)});
    EXPECT_EQ(mdlCalls::CountUnreadInFolder(kDay), 3);
}

TEST_F(RecentCallsTest, AReadAheadIsTakenOnlyWhileThisProcessHasNotWritten) {
    setFolder(kDay, {call(0), call(1)}); // unread, read
    setLast(joinLastLines({QStringLiteral("1:") + kDay, QStringLiteral("2:") + kDay}));
    const auto unreadNow = [] { return mdlCalls::RecentCalls::read(2)->counts().NumOfNewCalls; };
    {
        mdlCalls::SharedRecentCalls refresh;
        refresh.readAhead(2);
        // The read ahead is the refresh's one read.
        const auto first = mdlCalls::RecentCalls::read(2);
        EXPECT_EQ(first->counts().NumOfNewCalls, 1);
        EXPECT_EQ(mdlCalls::RecentCalls::read(2), first);
    }
    {
        mdlCalls::SharedRecentCalls refresh;
        refresh.readAhead(2);
        // This process marks the call read after the read ahead ended:
        // what the refresh lists is the call as it is now.
        refresh.waitForReadAhead();
        mdlCalls::SetCallReadFlag(1, kDay, QStringLiteral("1"));
        EXPECT_EQ(unreadNow(), 0);
    }
    {
        mdlCalls::SharedRecentCalls refresh;
        refresh.readAhead(2);
        // A read of other lines is not the one ahead, and a scope ended
        // without taking its read ahead waits for it.
        EXPECT_EQ(mdlCalls::RecentCalls::read(1)->size(), 1);
    }
}

} // namespace
