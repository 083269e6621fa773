// The call search: its criteria, the order of its walk and stopping it.
#include "desktop/calls/CallSearch.h"
#include "desktop/calls/mdlCallsList.h"

#include "common/DateFormats.h"
#include "desktop/foundation/pictures/CallImages.h"
#include "tests/desktop/calls/CallsFixture.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace zolt::desktop::test {
namespace {

using mdlCallsList::CallSearch;
using mdlCallsList::SearchCriteria;
using mdlCallsList::SearchMatches;

// Starts from call() and replaces the number it sets ("5551234") so that name hits and number hits
// can be told apart. "Garden Shop" gets "123", while Bakery keeps a number containing "555".
CallRecord caller(const QString& name, const QString& number, const QString& type = QStringLiteral("0")) {
    CallRecord rec = call(name, type);
    rec.CallerNumber = number;
    return rec;
}

// One row of the criteria table; its name is streamed into the failure message so that a failing
// row names itself.
struct MatchCase {
    const char* name;
    CallRecord rec;
    SearchCriteria criteria;
    bool matches;
};

// Takes the record by value, so the shared table records stay as they were built.
CallRecord flagged(CallRecord rec, const char* flag = "1") {
    rec.Flag = QString::fromLatin1(flag);
    return rec;
}

CallRecord noted(CallRecord rec, const QString& notes) {
    rec.Notes = notes;
    return rec;
}

// Each row pairs one record with one criteria and expects a yes or no. Read together, the rows
// expect the following: text matches are case-sensitive substrings; the name text is tried against
// both the name and the number; and the flag and message boxes narrow a text match without ever
// standing alone.
TEST(SearchMatchesTest, CriteriaTable) {
    const CallRecord shop = caller(QStringLiteral("Garden Shop"), QStringLiteral("123"));
    const CallRecord upper = caller(QStringLiteral("GARDEN SHOP"), QStringLiteral("123"));
    const CallRecord alone = caller(QStringLiteral("Shop"), QStringLiteral("777"));
    const CallRecord bakery = caller(QStringLiteral("Bakery"), QStringLiteral("5551234"));
    // Call types: the message rows expect "2", "3" and "4" to count as a recording, and "1"
    // (missed) and the default "0" not to.
    const CallRecord voice =
        caller(QStringLiteral("Garden Shop"), QStringLiteral("123"), QStringLiteral("2"));
    const CallRecord recIn =
        caller(QStringLiteral("Garden Shop"), QStringLiteral("123"), QStringLiteral("3"));
    const CallRecord recOut =
        caller(QStringLiteral("Garden Shop"), QStringLiteral("123"), QStringLiteral("4"));
    const CallRecord missed =
        caller(QStringLiteral("Garden Shop"), QStringLiteral("123"), QStringLiteral("1"));
    // Builds criteria with only the name text set; the number and notes texts stay empty and both
    // boxes stay off.
    auto name = [](const char* text) {
        return SearchCriteria{QString::fromLatin1(text), {}, {}, false, false};
    };
    SearchCriteria either{QStringLiteral("Garden"), QStringLiteral("555"), {}, false, false};
    SearchCriteria notes{{}, {}, QStringLiteral("call back"), false, false};
    // The box criteria are copies of name("Shop"), so a flagged or recorded call still needs a
    // text hit, as the "text missing" row checks.
    SearchCriteria flagOnly = name("Shop");
    flagOnly.withFlag = true;
    SearchCriteria messageOnly = name("Shop");
    messageOnly.withMessage = true;
    SearchCriteria both = flagOnly;
    both.withMessage = true;
    // Both boxes are on but every text is empty; the row using it expects no match even for a
    // flagged voice message.
    SearchCriteria emptyWithBoxes{{}, {}, {}, true, true};

    // The blank rows show that the stored field is trimmed but the criterion is not. " Shop" is
    // found inside "Garden Shop" but not in a field that is just "Shop". "Garden " matches, and
    // "Shop " would run past the trimmed end.
    const std::vector<MatchCase> cases = {
        {"case-sensitive substring", shop, name("Sho"), true},
        {"other case is not found", upper, name("Sho"), false},
        {"leading blank kept in the criterion", shop, name(" Shop"), true},
        {"the field is trimmed, the criterion not", alone, name(" Shop"), false},
        {"name OR number: the name", shop, either, true},
        {"name OR number: the number", bakery, either, true},
        {"neither field", alone, either, false},
        {"notes", noted(alone, QStringLiteral("Please call back\r\ntomorrow")), notes, true},
        {"notes left as zero bytes", alone, notes, false},
        {"all texts empty match nothing", flagged(voice), emptyWithBoxes, false},
        {"with flag: flagged", flagged(shop), flagOnly, true},
        {"with flag: not flagged", shop, flagOnly, false},
        {"with flag: a NUL flag byte", flagged(shop, ""), flagOnly, false},
        {"with flag: flagged, text missing", flagged(bakery), flagOnly, false},
        {"with message: voice message", voice, messageOnly, true},
        {"with message: recorded incoming", recIn, messageOnly, true},
        {"with message: recorded outgoing", recOut, messageOnly, true},
        {"with message: missed call", missed, messageOnly, false},
        {"with message: answered without recording", shop, messageOnly, false},
        {"both: flagged with recording", flagged(voice), both, true},
        {"both: flagged without recording", flagged(shop), both, false},
        {"both: recording without flag", voice, both, false},
        {"trailing blank inside the field", shop, name("Garden "), true},
        {"trailing blank past the trimmed field", shop, name("Shop "), false},
        {"code-page letter, exact case", caller(QStringLiteral("Caf\u00e9 \u00d6l"), QStringLiteral("1")),
         SearchCriteria{QStringLiteral("\u00e9 \u00d6"), {}, {}, false, false}, true},
        {"code-page letter, other case", caller(QStringLiteral("Caf\u00e9"), QStringLiteral("1")),
         SearchCriteria{QStringLiteral("\u00c9"), {}, {}, false, false}, false},
        {"a character no field can hold", caller(QStringLiteral("Sh?p"), QStringLiteral("1")),
         SearchCriteria{QStringLiteral("Sh\u0100p"), {}, {}, false, false}, false},
        {"a zero byte is not a blank", caller(QStringLiteral("Shop"), QStringLiteral("1")),
         SearchCriteria{QStringLiteral("Shop\u0000"), {}, {}, false, false}, false},
        {"notes across a line break", noted(alone, QStringLiteral("Please call\r\nback")),
         SearchCriteria{{}, {}, QStringLiteral("call\r\nback"), false, false}, true},
        {"a blank call type is no message",
         caller(QStringLiteral("Shop"), QStringLiteral("1"), QStringLiteral(" ")), messageOnly, false},
        {"a type padded with a blank",
         caller(QStringLiteral("Shop"), QStringLiteral("1"), QStringLiteral(" 3")), messageOnly, true},
    };
    // EXPECT rather than ASSERT, so every row is checked and each failure is reported under its
    // own name.
    for (const MatchCase& c : cases)
        EXPECT_EQ(SearchMatches(c.rec, c.criteria), c.matches) << c.name;
}

class CallSearchTest : public CallsFixture {
protected:
    void SetUp() override {
        CallsFixture::SetUp();
        // The results grid needs its search columns before any walk writes rows into it.
        mdlCallsList::SetSearchHeaders(results);
    }

    // Runs the walk to its end on the event loop.
    int runSearch(const QString& key, const SearchCriteria& criteria, int chunk = 2) {
        // The spy is attached before start() so that a finished emission cannot be missed. Since
        // isRunning() is true right after start(), the walk continues in later event-loop turns,
        // which done.wait() spins.
        CallSearch search(results);
        search.setChunk(chunk);
        QSignalSpy done(&search, &CallSearch::finished);
        search.start(key, criteria);
        EXPECT_TRUE(search.isRunning());
        EXPECT_TRUE(done.wait(5000));
        EXPECT_FALSE(search.isRunning());
        // Returns finished's first argument, the match count; -1 means it never fired, which keeps
        // a timeout apart from an empty result.
        return done.isEmpty() ? -1 : done.first().first().toInt();
    }

    // The folder is made first because opening the Data file for writing does not create missing
    // directories.
    void put(const QString& key, const std::vector<CallRecord>& recs) const {
        makeFolder(key);
        writeRecords(key, recs);
    }

    // Grid rows count from 1 up to and including Rows().
    QStringList resultColumn(int col) const {
        QStringList out;
        for (int r = 1; r <= results.Rows(); ++r)
            out << results.CellText(r, col);
        return out;
    }

    TrellisGrid results;
    // Matches any name containing "Shop" with that case, so "Bakery" is left out by the criteria,
    // while "Hidden Shop" is left out only by the walk.
    const SearchCriteria shops{QStringLiteral("Shop"), {}, {}, false, false};
};

// The expected order is the folder's own records in file order, then each subfolder in turn with
// its own subfolders before the next: 2005, 2005\12, 2006, 2007\01.
TEST_F(CallSearchTest, WalksDepthFirstFolderBeforeItsSubfolders) {
    const QString top = QStringLiteral("\\Data\\Saved\\Shops\\");
    put(top, {call(QStringLiteral("Top Shop")), call(QStringLiteral("Bakery")),
              call(QStringLiteral("Top Shop 2"))});
    put(top + QStringLiteral("2005\\"), {call(QStringLiteral("Shop 2005"))});
    put(top + QStringLiteral("2005\\12\\"), {call(QStringLiteral("Shop 2005-12"))});
    put(top + QStringLiteral("2006\\"), {call(QStringLiteral("Shop 2006"))});
    // A folder without a "Data" file still has its subfolders searched.
    put(top + QStringLiteral("2007\\01\\"), {call(QStringLiteral("Shop 2007-01"))});
    // Hidden folders and links to folders are not part of the walk.
    put(top + QStringLiteral(".hidden\\"), {call(QStringLiteral("Hidden Shop"))});
    // "2008" is a link to 2006; if it were followed, "Shop 2006" would appear twice and the count
    // would be 7.
    ASSERT_TRUE(
        QFile::link(folderPath(top + QStringLiteral("2006\\")), folderPath(top) + QStringLiteral("/2008")));

    EXPECT_EQ(runSearch(QStringLiteral("\\Data\\Saved\\Shops"), shops), 6);
    EXPECT_EQ(
        resultColumn(mdlCallsList::kColCallerName),
        (QStringList{"Top Shop", "Top Shop 2", "Shop 2005", "Shop 2005-12", "Shop 2006", "Shop 2007-01"}));
    EXPECT_EQ(
        resultColumn(mdlCallsList::kColMsgPath),
        (QStringList{top, top, top + "2005\\", top + "2005\\12\\", top + "2006\\", top + "2007\\01\\"}));
    // The index is the record's position in its folder's Data file: "Top Shop 2" is record 3
    // because "Bakery" is record 2 and is not listed.
    EXPECT_EQ(resultColumn(mdlCallsList::kColIndex), (QStringList{"1", "3", "1", "1", "1", "1"}));
    // Item numbers are the rows' numbers in the results.
    EXPECT_EQ(results.CellItemData(4, mdlCallsList::kColEmergency), 4);
    // Row 4 ("Shop 2005-12") carries 4 in both the emergency and the response item data.
    EXPECT_EQ(results.CellItemData(4, mdlCallsList::kColResponse), 4);
}

TEST_F(CallSearchTest, RowShowsLongDateAndFileNameForEveryCall) {
    // A read missed call (type "1", read "1") with a number, so the caller column shows "name -
    // number".
    CallRecord missed = call(QStringLiteral("Garden Shop"), QStringLiteral("1"), QStringLiteral("1"));
    missed.CallerNumber = QStringLiteral("5551234");
    CallRecord voice = call(QStringLiteral("Shop"), QStringLiteral("2"), QStringLiteral("0"));
    voice.MsgLength = QStringLiteral("00:12");
    voice.Notes = QStringLiteral("  first\r\nsecond  ");
    writeRecords(kDay, {missed, voice});

    // With or without its trailing "\", the same folder and key.
    EXPECT_EQ(runSearch(QStringLiteral("\\Data\\Log\\2026\\12\\13"), shops), 2);
    EXPECT_EQ(results.CellText(1, mdlCallsList::kColMsgPath), kDay);
    EXPECT_EQ(results.CellText(1, mdlCallsList::kColCaller), QStringLiteral("Garden Shop - 5551234"));
    // The date column is built from call()'s default date, 12/13/2026, in long form, followed by
    // its time.
    EXPECT_EQ(results.CellText(1, mdlCallsList::kColDate),
              longDate(QDate(2026, 12, 13)) + QStringLiteral(" 10:15:30 PM"));
    EXPECT_EQ(results.CellText(1, mdlCallsList::kColMsgFile), waveName(missed));
    EXPECT_TRUE(results.CellText(1, mdlCallsList::kColLength).isEmpty());
    EXPECT_EQ(results.CellImage(1, mdlCallsList::kColLength), -1);
    // The read missed call is not bold, while the unread message in row 2 is.
    EXPECT_FALSE(results.CellFont(1, mdlCallsList::kColCaller).bold());
    EXPECT_TRUE(results.CellText(1, mdlCallsList::kColNotes).isEmpty());

    EXPECT_EQ(results.CellText(2, mdlCallsList::kColLength), QStringLiteral("00:12"));
    EXPECT_EQ(results.CellImage(2, mdlCallsList::kColLength), CallTypeImage::MessageUnread);
    EXPECT_TRUE(results.CellFont(2, mdlCallsList::kColCaller).bold());
    // Notes are trimmed at both ends, but the inner CRLF stays, and the two-line note makes the
    // row taller than the default.
    EXPECT_EQ(results.CellText(2, mdlCallsList::kColNotes), QStringLiteral("first\r\nsecond"));
    EXPECT_GT(results.RowHeight(2), results.DefaultRowHeight());
    // The results are not cleared between runs, so the second run's rows follow the first two and
    // start at row 3.
    EXPECT_EQ(runSearch(QStringLiteral("\\Data\\Log\\2026\\12\\13\\"), shops), 2);
    EXPECT_EQ(results.CellText(3, mdlCallsList::kColMsgPath), kDay);
}

TEST_F(CallSearchTest, MissingScopeFindsNothingButFinishes) {
    // Both a folder that does not exist and a key that climbs above the installation still emit
    // finished, with 0 rather than -1.
    EXPECT_EQ(runSearch(QStringLiteral("\\Data\\Log\\1999\\01\\01"), shops), 0);
    EXPECT_EQ(runSearch(QStringLiteral("\\..\\..\\etc"), shops), 0);
    EXPECT_EQ(results.Rows(), 0);
}

TEST_F(CallSearchTest, StopInTheMiddleKeepsRowsAndWritesNoMore) {
    std::vector<CallRecord> many;
    for (int i = 0; i < 50; ++i)
        many.push_back(call(QStringLiteral("Shop %1").arg(i)));
    // Both folders hold the same 50 names, so more than 50 rows would mean the walk wrote past the
    // stop.
    writeRecords(kDay, many);
    writeRecords(kSaved, many);

    CallSearch search(results);
    search.setChunk(10);
    QSignalSpy progress(&search, &CallSearch::progress);
    QSignalSpy done(&search, &CallSearch::finished);
    // Stop once the first folder is done.
    QObject::connect(&search, &CallSearch::progress, &search, [&search](int count) {
        if (count > 0)
            search.stop();
    });
    search.start(QStringLiteral("\\Data"), shops);
    // Each wait spins the event loop; the loop gives up after 20 seconds or as soon as the walk
    // reports it is no longer running.
    for (int turn = 0; turn < 20 && search.isRunning(); ++turn)
        progress.wait(1000);
    const int rows = results.Rows();
    EXPECT_FALSE(search.isRunning());
    EXPECT_EQ(search.count(), rows);
    EXPECT_EQ(rows, 50);
    // Lets any already queued turn run; an unchanged row count shows that stop() leaves nothing
    // pending.
    QTest::qWait(50);
    EXPECT_EQ(results.Rows(), rows);
    // A stopped walk is expected never to emit finished.
    EXPECT_TRUE(done.isEmpty());
    EXPECT_TRUE(results.Redraw());
}

TEST_F(CallSearchTest, RestartedWalkNeverWritesIntoNewResults) {
    std::vector<CallRecord> many;
    // 2000 records at chunk 5 keep the first walk busy well past the 1 ms wait.
    for (int i = 0; i < 2000; ++i)
        many.push_back(call(QStringLiteral("Shop %1").arg(i)));
    writeRecords(kDay, many);
    writeRecords(kSaved, {call(QStringLiteral("Bakery"))});

    CallSearch search(results);
    search.setChunk(5);
    QSignalSpy done(&search, &CallSearch::finished);
    search.start(QStringLiteral("\\Data"), shops);
    QTest::qWait(1); // a few turns of the first walk
    // If the first walk had already finished, the restart below would prove nothing.
    ASSERT_TRUE(done.isEmpty());
    results.Clear();
    // The new scope excludes kDay, which is under \Data\Log, so only "Bakery" may appear.
    search.start(QStringLiteral("\\Data\\Saved"),
                 SearchCriteria{QStringLiteral("Bakery"), {}, {}, false, false});
    ASSERT_TRUE(done.wait(5000));
    // Gives any stray turn of the first walk a chance to write, before the rows and the single
    // finished emission are checked.
    QTest::qWait(50);
    EXPECT_EQ(done.size(), 1);
    EXPECT_EQ(resultColumn(mdlCallsList::kColCallerName), QStringList{"Bakery"});
}

TEST_F(CallSearchTest, SearchesOnlyTheRecordsThereWhenTheFolderIsReached) {
    writeRecords(kDay, {call(QStringLiteral("Shop A"))});
    CallSearch search(results);
    // Chunk 1 makes the walk take one record per turn.
    search.setChunk(1);
    QSignalSpy done(&search, &CallSearch::finished);
    search.start(kDay, shops);
    // The service appends after the walk has read the folder's file.
    writeRecords(kDay, {call(QStringLiteral("Shop A")), call(QStringLiteral("Shop B"))});
    ASSERT_TRUE(done.wait(5000));
    // The rewrite above happens before the event loop runs again, so a single row requires that
    // the starting folder's records were taken during start() itself.
    EXPECT_EQ(resultColumn(mdlCallsList::kColCallerName), QStringList{"Shop A"});
}

TEST_F(CallSearchTest, NoLinkBelowTheScopeIsFollowed) {
    const QString top = QStringLiteral("\\Data\\Saved\\Shops\\");
    put(top + QStringLiteral("b\\"), {call(QStringLiteral("Shop b"))});
    put(top + QStringLiteral("A\\"), {call(QStringLiteral("Shop A"))});
    put(QStringLiteral("\\Data\\Saved\\Other\\"), {call(QStringLiteral("Linked Shop"))});
    // Folder c has no records of its own, only the linked Data file made below.
    makeFolder(top + QStringLiteral("c\\"));
    // A record file that is a link to another folder's records.
    ASSERT_TRUE(QFile::link(folderPath(QStringLiteral("\\Data\\Saved\\Other\\")) + QStringLiteral("/Data"),
                            folderPath(top + QStringLiteral("c\\")) + QStringLiteral("/Data")));

    // The count of 2 leaves out "Linked Shop", so the linked Data file is not read.
    EXPECT_EQ(runSearch(top, shops), 2);
    // Subfolders in name order without regard to case.
    EXPECT_EQ(resultColumn(mdlCallsList::kColCallerName), (QStringList{"Shop A", "Shop b"}));
}

TEST_F(CallSearchTest, AHeldWalkWritesNothingUntilReleased) {
    std::vector<CallRecord> many;
    for (int i = 0; i < 40; ++i)
        many.push_back(call(QStringLiteral("Shop %1").arg(i)));
    writeRecords(kDay, many);
    CallSearch search(results);
    search.setChunk(5);
    QSignalSpy done(&search, &CallSearch::finished);
    search.start(kDay, shops);
    // Waits for the first rows so that the hold lands in the middle of the walk; 40 records at
    // chunk 5 need several turns.
    ASSERT_TRUE(QTest::qWaitFor([&] { return results.Rows() > 0; }, 5000));
    // Held twice and released twice; the checks below come only after both releases.
    search.hold();
    search.hold();
    const int rows = results.Rows();
    QTest::qWait(50);
    EXPECT_EQ(results.Rows(), rows);
    EXPECT_TRUE(search.isRunning());
    // Rows taken out meanwhile leave no gap: the walk goes on after the last.
    results.RemoveRow(1);
    search.release();
    search.release();
    ASSERT_TRUE(done.wait(5000));
    EXPECT_EQ(done.size(), 1);
    EXPECT_EQ(results.Rows(), 39);
    // The count covers every match written, including the row removed while the walk was held.
    EXPECT_EQ(search.count(), 40);
    EXPECT_EQ(results.CellText(39, mdlCallsList::kColCallerName), QStringLiteral("Shop 39"));
}

} // namespace
} // namespace zolt::desktop::test
