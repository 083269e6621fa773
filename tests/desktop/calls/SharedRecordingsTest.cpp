// Calls that share a message file, through the calls list's own routines and
// the record files: after every operation each record's recording is there,
// and no folder keeps a recording that none of its records names.
#include "tests/desktop/calls/CallsFixture.h"

#include "desktop/calls/CallSearch.h"
#include "desktop/calls/mdlCallsList.h"
#include "tests/support/CallStoreCheck.h"

#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace zolt::desktop::test {
namespace {

using namespace mdlCallsList;

// A subfolder of Saved that each case removes and recreates.
const QString kWork = QStringLiteral("\\Data\\Saved\\Work\\");

// Each test starts with the three morning calls, each with its wave file, in the day folder and an
// empty Work folder. results_ gets the search window's columns, so search results can be passed to
// the calls-list routines the way the window passes them.
class SharedRecordings : public CallsFixture {
protected:
    void SetUp() override {
        CallsFixture::SetUp();
        // An ASSERT in SetUp only returns from SetUp. This check stops the folder setup if the
        // base fixture already failed.
        ASSERT_FALSE(HasFatalFailure());
        makeFolder(kWork);
        SetSearchHeaders(results_);
        writeCallsWithWaves(kDay, {a_, b_, c_});
    }

    // The flagged calls from 555 below "\Data", as the search window lists them, with
    // the first result selected (the call details window shows it).
    void searchFlagged() {
        // Clears the previous case's results. The search fills results_ directly, and the spy
        // waits up to 10 s for finished.
        results_.Clear();
        CallSearch search(results_);
        QSignalSpy done(&search, &CallSearch::finished);
        search.start(QStringLiteral("\\Data"), SearchCriteria{{}, QStringLiteral("555"), {}, true, false});
        ASSERT_TRUE(done.wait(10000));
        ASSERT_GE(results_.Rows(), 1);
        // With row 1 selected, the delete below acts on the first result only.
        results_.setSelectedRow(1);
    }

    // The details window's delete on the search results: for good in the
    // Recycle folder, else into i
    void deleteFirstResult() {
        // The Folder column says where the result's record lives. In Recycle it is deleted for
        // good; anywhere else it is moved (false) from there into Recycle.
        const QString folder = results_.CellText(1, kColMsgPath);
        if (folder == kRecycle)
            DeleteSelectedCalls(results_);
        else
            MoveCopySelectedCalls(results_, folder, kRecycle, false);
    }

    // Declared before the references so that it is initialised first; a_, b_ and c_ bind to its
    // members.
    TrellisGrid results_;
    const MorningCalls calls_ = morningCalls();
    const CallRecord &a_ = calls_.a, &b_ = calls_.b, &c_ = calls_.c;
};

// Each case starts from the same files, runs its steps, and then reads the whole store back. The
// read must report no problems and find exactly the listed folders, each with these caller names
// in order and this second number, which is 1 wherever the records are all the same call.
TEST_F(SharedRecordings, EveryRecordingStaysWithTheRecordsThatNameIt) {
    struct Case {
        const char* name;
        std::function<void()> run;
        std::map<QString, zolt::test::StoredFolder> after;
    };
    using Folder = zolt::test::StoredFolder;
    // The day folder as the cases leave it when they do not touch it.
    const Folder day{{"Ann", "Bob", "Cid"}, 3};
    const std::vector<Case> cases = {
        {"copy twice, then delete the flagged copy from the search results",
         [this] {
             for (int i = 0; i < 2; ++i) {
                 listFolder(kDay);
                 select({1});
                 MoveCopySelectedCalls(main_->grid, kDay, kWork, true);
             }
             // Flags record 1 of Work so that the flagged search finds it.
             SetCallFlagMark(1, kWork, QStringLiteral("1"));
             searchFlagged();
             deleteFirstResult();
         },
         {{kDay, day}, {kRecycle, {{"Ann"}, 1}}}},
        {"two records of one call in a folder, one deleted from the search results",
         [this] {
             // Two records of the same call in Work; only record 2 is flagged.
             writeCallsWithWaves(kWork, {a_, a_});
             SetCallFlagMark(2, kWork, QStringLiteral("1"));
             searchFlagged();
             deleteFirstResult();
         },
         {{kDay, day}, {kWork, {{"Ann"}, 1}}, {kRecycle, {{"Ann"}, 1}}}},
        {"deleted for good while a second record names the file",
         [this] {
             // The other Recycle record still names the file, so deleting one record for good
             // keeps the file.
             writeCallsWithWaves(kRecycle, {a_, a_});
             SetCallFlagMark(1, kRecycle, QStringLiteral("1"));
             searchFlagged();
             deleteFirstResult();
         },
         {{kDay, day}, {kRecycle, {{"Ann"}, 1}}}},
        {"both records deleted for good, one at a time",
         [this] {
             // Deletes the first record twice, so both records go, one at a time. Recycle is then
             // absent from the expected folders.
             writeCallsWithWaves(kRecycle, {a_, a_});
             for (int i = 0; i < 2; ++i) {
                 listFolder(kRecycle);
                 select({1});
                 DeleteSelectedCalls(main_->grid);
             }
         },
         {{kDay, day}}},
        {"empty a folder whose records share a file",
         [this] {
             // A tree node keyed to Recycle is selected and emptied, taking all three records, two
             // of which share one call.
             writeCallsWithWaves(kRecycle, {a_, a_, b_});
             TrellisTreeNode* node =
                 main_->tree.Add(nullptr, TrellisTreeView::kTopLevel, kRecycle, QStringLiteral("Recycle"));
             main_->tree.setSelectedNode(node);
             EmptyFolder(node);
         },
         {{kDay, day}}},
        {"move onto an earlier copy",
         [this] {
             // Ann is already in Work. Moving Ann there adds a second record of the same call, and
             // both share one file.
             writeCallsWithWaves(kWork, {a_});
             listFolder(kDay);
             select({1});
             MoveCopySelectedCalls(main_->grid, kDay, kWork, false);
         },
         {{kDay, {{"Bob", "Cid"}, 2}}, {kWork, {{"Ann", "Ann"}, 1}}}},
        {"move into the own folder",
         [this] {
             // Moving into its own folder puts Ann at the end; there are still three records.
             listFolder(kDay);
             select({1});
             MoveCopySelectedCalls(main_->grid, kDay, kDay, false);
         },
         {{kDay, {{"Bob", "Cid", "Ann"}, 3}}}},
        {"move one of two records naming one file",
         [this] {
             // Moves record 2 of Work into Saved, leaving one Ann in each folder.
             writeCallsWithWaves(kWork, {a_, a_});
             listFolder(kWork);
             select({2});
             MoveCopySelectedCalls(main_->grid, kWork, kSaved, false);
         },
         {{kDay, day}, {kWork, {{"Ann"}, 1}}, {kSaved, {{"Ann"}, 1}}}},
    };
    // Work, Recycle and Saved are removed and recreated and the day records are rewritten, so no
    // case sees another case's files.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folderPath(kWork)).removeRecursively();
        QDir(folderPath(kRecycle)).removeRecursively();
        QDir(folderPath(kSaved)).removeRecursively();
        makeFolder(kWork);
        makeFolder(kRecycle);
        writeCallsWithWaves(kDay, {a_, b_, c_});
        c.run();
        QStringList problems;
        const auto after = zolt::test::storedCalls(install_.path(), &problems);
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
        // The size check catches a folder that should have disappeared.
        EXPECT_EQ(after.size(), c.after.size());
        for (const auto& [key, folder] : c.after) {
            const auto found = after.find(key);
            ASSERT_NE(found, after.end()) << key.toStdString();
            EXPECT_EQ(found->second, folder) << key.toStdString();
        }
    }
}

} // namespace
} // namespace zolt::desktop::test
