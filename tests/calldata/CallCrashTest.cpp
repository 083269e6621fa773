// Moves, copies and deletes of calls cut short by a crash at each of their
// steps: the next start of either program completes them, so every call is
// in one place, once, with its message file beside it.
#include "calldata/CallChange.h"
#include "calldata/CallMoves.h"
#include "common/CallRecord.h"
#include "tests/support/CallStoreCheck.h"
#include "tests/support/TempInstall.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace zolt;
using namespace zolt::test;

namespace {

const QString kDay = QStringLiteral("\\Data\\Log\\2026\\12\\13\\");
const QString kSaved = QStringLiteral("\\Data\\Saved\\");
const QString kRecycle = QStringLiteral("\\Data\\Recycle\\");

const CallRecord kAnn = sampleCall(QStringLiteral("Ann"), QStringLiteral("9:00:00 AM"));
const CallRecord kBob = sampleCall(QStringLiteral("Bob"), QStringLiteral("10:00:00 AM"));
const CallRecord kCid = sampleCall(QStringLiteral("Cid"), QStringLiteral("11:00:00 AM"));
const CallRecord kOld = sampleCall(QStringLiteral("Old"), QStringLiteral("8:00:00 AM"));

QString folderOf(const QString& key) {
    QString relative = key;
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return relative.mid(1, relative.size() - 2);
}

// Records with their message files: the day folder Ann, Bob, Cid; Saved an
// old call and an earlier copy of Cid; Recycle Ann twice (one file) and Bob.
void writeStore(const TempInstall& home) {
    putCalls(home.path(), kDay, {kAnn, kBob, kCid});
    putCalls(home.path(), kSaved, {kOld, kCid});
    putCalls(home.path(), kRecycle, {kAnn, kAnn, kBob});
    home.write(QStringLiteral("Data/Last"),
               joinLastLines({QStringLiteral("3:") + kDay, QStringLiteral("1:") + kSaved,
                              QStringLiteral("2:") + kDay, QStringLiteral("1:") + kDay}));
}

struct Operation {
    const char* name;
    QStringList args;
    QStringList steps;
    std::map<QString, StoredFolder> after;
    QStringList last;
};

const std::map<QString, StoredFolder> kStore = {{kDay, {{"Ann", "Bob", "Cid"}, 3}},
                                                {kSaved, {{"Old", "Cid"}, 2}},
                                                {kRecycle, {{"Ann", "Ann", "Bob"}, 2}}};

std::vector<Operation> operations() {
    const QStringList lastBefore = {QStringLiteral("3:") + kDay, QStringLiteral("1:") + kSaved,
                                    QStringLiteral("2:") + kDay, QStringLiteral("1:") + kDay};
    return {
        {"move Ann and Cid onto Saved, which holds a copy of Cid",
         {QStringLiteral("move"), kDay, QStringLiteral("1,3"), kSaved},
         {"intent-written", "dest-appended", "source-rewritten", "recording-moved", "recordings-settled"},
         {{kDay, {{"Bob"}, 1}}, {kSaved, {{"Old", "Cid", "Ann", "Cid"}, 3}}, *kStore.find(kRecycle)},
         {QStringLiteral("1:") + kSaved, QStringLiteral("1:") + kDay}},
        {"copy Ann and Bob into Saved",
         {QStringLiteral("copy"), kDay, QStringLiteral("1,2"), kSaved},
         {"intent-written", "dest-appended", "recording-moved", "recordings-settled"},
         {*kStore.find(kDay), {kSaved, {{"Old", "Cid", "Ann", "Bob"}, 4}}, *kStore.find(kRecycle)},
         lastBefore},
        {"delete for good an Ann whose file the other Ann names, and Bob",
         {QStringLiteral("delete"), kRecycle, QStringLiteral("1,3")},
         {"intent-written", "source-rewritten", "recording-moved", "recordings-settled"},
         {*kStore.find(kDay), *kStore.find(kSaved), {kRecycle, {{"Ann"}, 1}}},
         lastBefore},
    };
}

class CallCrashTest : public testing::Test {
protected:
    void expectStore(const Operation& op) {
        QStringList problems;
        const auto after = storedCalls(home_->path(), &problems);
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(after.size(), op.after.size());
        for (const auto& [key, folder] : op.after) {
            const auto found = after.find(key);
            ASSERT_NE(found, after.end()) << key.toStdString();
            EXPECT_EQ(found->second.callers, folder.callers) << key.toStdString();
            EXPECT_EQ(found->second.recordings, folder.recordings) << key.toStdString();
        }
        EXPECT_EQ(splitLastLines(home_->read(QStringLiteral("Data/Last"))), op.last);
    }

    std::unique_ptr<TempInstall> home_;
};

TEST_F(CallCrashTest, ACrashAtAnyStepIsCompletedByTheNextStart) {
    for (const Operation& op : operations()) {
        for (const QString& step : QStringList{QString()} + op.steps) {
            SCOPED_TRACE(std::string(op.name) + " / " + (step.isEmpty() ? "no crash" : step.toStdString()));
            home_.reset(); // the next one's ZOLT_HOME must outlive this one's end
            home_ = std::make_unique<TempInstall>();
            writeStore(*home_);
            ASSERT_TRUE(runCallMover(home_->path(), op.args, step));
            if (!step.isEmpty()) {
                // Killed on the way: an intent is left, or the change had not begun.
                EXPECT_EQ(mdlCalls::RecoverCallChanges(), 1);
            }
            expectStore(op);
            EXPECT_EQ(mdlCalls::RecoverCallChanges(), 0);
        }
    }
}

// The next operation on the folder finishes what a crash left there first.
TEST_F(CallCrashTest, TheNextChangeOfTheFolderCompletesALeftIntentFirst) {
    home_ = std::make_unique<TempInstall>();
    writeStore(*home_);
    ASSERT_TRUE(runCallMover(home_->path(), {QStringLiteral("move"), kDay, QStringLiteral("1,3"), kSaved},
                             QStringLiteral("dest-appended")));
    // Bob is record 2 only until the cut-short move is done.
    EXPECT_EQ(mdlCalls::DeleteCalls(kDay, {1}), QList<int>{1});
    QStringList problems;
    const auto after = storedCalls(home_->path(), &problems);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(after.count(kDay), 0u);
    EXPECT_EQ(after.at(kSaved).callers, (QStringList{"Old", "Cid", "Ann", "Cid"}));
}

// An intent its program still holds is that program's: another program's
// start leaves it alone.
TEST_F(CallCrashTest, AnIntentALiveProgramHoldsIsLeftAlone) {
    home_ = std::make_unique<TempInstall>();
    writeStore(*home_);
    mdlCalls::CallChange change;
    change.kind = mdlCalls::CallChange::Kind::Delete;
    change.source = kDay;
    change.numbers = {2};
    change.calls = {kBob};
    auto intent = mdlCalls::CallIntent::write(change);
    ASSERT_TRUE(intent.has_value());
    const QString path = home_->file(folderOf(kDay) + QStringLiteral("/.Data.intent"));
    ASSERT_TRUE(QFile::exists(path));

    ASSERT_TRUE(runCallMover(home_->path(), {QStringLiteral("recover")}));
    EXPECT_TRUE(QFile::exists(path));
    QStringList problems;
    EXPECT_EQ(storedCalls(home_->path(), &problems).at(kDay).callers, (QStringList{"Ann", "Bob", "Cid"}));

    intent->remove();
    EXPECT_FALSE(QFile::exists(path));
}

TEST(CallIntentText, ReadsBackWholeAndRefusesAnythingElse) {
    mdlCalls::CallChange change;
    change.kind = mdlCalls::CallChange::Kind::Move;
    change.source = QStringLiteral("\\Data\\Saved\\Spaces and\nbreaks\\");
    change.dest = kSaved;
    change.numbers = {2, 5};
    change.calls = {kAnn, kBob};
    change.sourceDevice = 2049;
    change.sourceInode = 1234567;
    change.destBefore = 7;
    const QByteArray text = mdlCalls::encodeCallChange(change);
    const auto back = mdlCalls::decodeCallChange(text);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->source, change.source);
    EXPECT_EQ(back->dest, change.dest);
    EXPECT_EQ(back->numbers, change.numbers);
    EXPECT_EQ(back->calls, change.calls);
    EXPECT_EQ(back->sourceInode, change.sourceInode);
    EXPECT_EQ(back->destBefore, 7);
    const struct {
        const char* name;
        QByteArray text;
    } damaged[] = {
        {"empty", QByteArray()},
        {"cut short", text.left(text.size() - 5)},
        {"without its end", text.left(text.lastIndexOf("end\n"))},
        {"a record cut", QByteArray(text).replace(kBob.encode().toHex(), kBob.encode().toHex().left(20))},
        {"numbers out of order", QByteArray(text).replace("call 5 ", "call 1 ")},
        {"another kind", QByteArray(text).replace("kind move", "kind swap")},
    };
    for (const auto& d : damaged)
        EXPECT_FALSE(mdlCalls::decodeCallChange(d.text).has_value()) << d.name;
}

} // namespace
