// The recent calls of the whole desktop (its start, its service link and a
// real answering service) while calls from the simulated line end: the
// owner's choice in the list is what its commands act on.

#include "calldata/mdlCalls.h"
#include "common/CallRecord.h"
#include "desktop/calls/mdlCallsList.h"
#include "desktop/foundation/controlpack/TrellisGrid.h"
#include "tests/desktop/mainwindow/ProgramFixture.h"
#include "tests/platform/telephony/LineTestSupport.h"
#include "tests/support/Programs.h"

#include <QApplication>
#include <QFile>
#include <QTableView>
#include <QTest>

namespace zolt::desktop::test {
namespace {

using namespace std::chrono_literals;

class RecentCallsProgramTest : public ProgramFixture {
protected:
    // The callers the recent-calls list names, in the list's order.
    QStringList listedCallers() const {
        QStringList callers;
        QFile list(file(QStringLiteral("Data/Last")));
        if (!list.open(QIODevice::ReadOnly))
            return callers;
        for (const QByteArray& line : list.readAll().split('\n')) {
            const QString entry = QString::fromLatin1(line).trimmed();
            const qsizetype colon = entry.indexOf(QLatin1Char(':'));
            if (colon <= 0)
                continue;
            CallRecord rec;
            callers << (mdlCallsList::ReadCallRecord(rec, entry.mid(colon + 1), entry.left(colon).toInt())
                            ? rec.CallerName.text().trimmed()
                            : QStringLiteral("?") + entry);
        }
        return callers;
    }
    // A call from the simulated line, answered and hung up; returns once the
    // calls list shows it.
    void call(WholeProgram& program, const char* name, const char* number, int listed) {
        zolt::test::LinesimRun caller(
            {"call", "--from", number, "--name", name, "--ring-ms", "300", "--hangup-ms", "500"},
            install_.path());
        EXPECT_EQ(caller.waitExit(60s), 0) << qPrintable(caller.errors());
        TrellisGrid* grid = program.window.trlGrid1();
        ASSERT_TRUE(zolt::test::waitUntil([&] { return grid->Rows() == listed; }, 30s))
            << grid->Rows() << " rows";
    }
    // The caller a row of the calls list shows.
    static QString caller(WholeProgram& program, int row) {
        return program.window.trlGrid1()->CellText(row, mdlCallsList::kColCallerName);
    }
};

TEST_F(RecentCallsProgramTest, DeleteRemovesTheCallTheOwnerChoseThoughANewCallEndedMeanwhile) {
    WholeProgram program;
    start(program, QString());
    ASSERT_TRUE(program.routine.hasFinished());
    ASSERT_TRUE(program.window.isVisible());
    ASSERT_TRUE(zolt::test::waitForLineEngine(30s));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&program.window));

    ASSERT_NO_FATAL_FAILURE(call(program, "Ann Example", "5551001", 1));
    ASSERT_NO_FATAL_FAILURE(call(program, "Bob Example", "5551002", 2));
    ASSERT_EQ(caller(program, 1), QStringLiteral("Bob Example"));
    ASSERT_EQ(caller(program, 2), QStringLiteral("Ann Example"));

    // The owner clicks Ann's call.
    TrellisGrid* grid = program.window.trlGrid1();
    QTableView* table = grid->table();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                      table->visualRect(table->model()->index(1, mdlCallsList::kColCaller - 1)).center());
    ASSERT_EQ(grid->SelectedRows(), QList<int>{2});

    // A new call ends: it comes at the top, and Ann's call stays chosen.
    ASSERT_NO_FATAL_FAILURE(call(program, "Carol Example", "5551003", 3));
    EXPECT_EQ(caller(program, 1), QStringLiteral("Carol Example"));
    ASSERT_EQ(grid->SelectedRows(), QList<int>{3});
    EXPECT_EQ(caller(program, grid->SelectedRow()), QStringLiteral("Ann Example"));

    // Delete takes Ann's call off the list; the new call stays listed.
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Delete);
    EXPECT_EQ(listedCallers(), (QStringList{"Carol Example", "Bob Example"}));
    EXPECT_EQ(grid->Rows(), 2);
    program.window.ExitApp();
    EXPECT_TRUE(zolt::test::waitUntil([] { return !zolt::test::serviceRuns(); }));
}

// With no call chosen by the owner, each listing selects the newest call:
// the program's own selection is no choice to keep.
TEST_F(RecentCallsProgramTest, WithoutTheOwnersChoiceTheNewestCallIsSelected) {
    WholeProgram program;
    start(program, QString());
    ASSERT_TRUE(program.routine.hasFinished());
    ASSERT_TRUE(zolt::test::waitForLineEngine(30s));
    TrellisGrid* grid = program.window.trlGrid1();
    int listed = 0;
    for (const char* name : {"Ann Example", "Bob Example", "Carol Example"}) {
        SCOPED_TRACE(name);
        ASSERT_NO_FATAL_FAILURE(call(program, name, "5551001", ++listed));
        EXPECT_EQ(grid->SelectedRows(), QList<int>{1});
        EXPECT_EQ(caller(program, grid->SelectedRow()), QLatin1String(name));
        EXPECT_EQ(grid->TopRow(), 1);
    }
    program.window.ExitApp();
    EXPECT_TRUE(zolt::test::waitUntil([] { return !zolt::test::serviceRuns(); }));
}

// A call another program takes off the recent calls (as the web pages'
// delete does) goes from the list at once, not at the next call's end.
TEST_F(RecentCallsProgramTest, ACallAnotherProgramTookOffTheListGoesFromTheList) {
    WholeProgram program;
    start(program, QString());
    ASSERT_TRUE(program.routine.hasFinished());
    ASSERT_TRUE(zolt::test::waitForLineEngine(30s));
    ASSERT_NO_FATAL_FAILURE(call(program, "Ann Example", "5551001", 1));
    ASSERT_NO_FATAL_FAILURE(call(program, "Bob Example", "5551002", 2));

    QFile list(file(QStringLiteral("Data/Last")));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    const QString bob = QString::fromLatin1(list.readLine()).trimmed();
    list.close();
    ASSERT_TRUE(mdlCalls::DeleteLastEntry(1, bob));
    TrellisGrid* grid = program.window.trlGrid1();
    EXPECT_TRUE(zolt::test::waitUntil([&] { return grid->Rows() == 1; })) << grid->Rows() << " rows";
    EXPECT_EQ(caller(program, 1), QStringLiteral("Ann Example"));
    program.window.ExitApp();
    EXPECT_TRUE(zolt::test::waitUntil([] { return !zolt::test::serviceRuns(); }));
}

} // namespace
} // namespace zolt::desktop::test
