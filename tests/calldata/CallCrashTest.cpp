// Moves, copies and deletes of calls cut short by a crash at each of their
// steps: the next start of either program completes them, so every call is
// in one place, once, with its message file beside it.
#include "calldata/CallChange.h"
#include "calldata/CallMoves.h"
#include "calldata/mdlCalls.h"
#include "common/CallRecord.h"
#include "tests/support/CallStoreCheck.h"
#include "tests/support/TempInstall.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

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
         {"intent-written", "dest-appended", "list-held-aside", "records-renamed", "source-rewritten",
          "recording-moved", "recordings-settled"},
         {{kDay, {{"Bob"}, 1}}, {kSaved, {{"Old", "Cid", "Ann", "Cid"}, 3}}, *kStore.find(kRecycle)},
         {QStringLiteral("1:") + kSaved, QStringLiteral("1:") + kDay}},
        {"copy Ann and Bob into Saved",
         {QStringLiteral("copy"), kDay, QStringLiteral("1,2"), kSaved},
         {"intent-written", "dest-appended", "recording-moved", "recordings-settled"},
         {*kStore.find(kDay), {kSaved, {{"Old", "Cid", "Ann", "Bob"}, 4}}, *kStore.find(kRecycle)},
         lastBefore},
        {"delete for good an Ann whose file the other Ann names, and Bob",
         {QStringLiteral("delete"), kRecycle, QStringLiteral("1,3")},
         {"intent-written", "records-renamed", "source-rewritten", "recording-moved", "recordings-settled"},
         {*kStore.find(kDay), *kStore.find(kSaved), {kRecycle, {{"Ann"}, 1}}},
         lastBefore},
        // The list is renumbered with the records: a kill between the two
        // leaves it as before the delete (which the start then makes) or
        // as after it, never naming Cid's old number.
        {"delete Ann of the day folder, whose later calls the list names",
         {QStringLiteral("delete"), kDay, QStringLiteral("1")},
         {"intent-written", "list-held-aside", "records-renamed", "source-rewritten", "recording-moved",
          "recordings-settled"},
         {{kDay, {{"Bob", "Cid"}, 2}}, *kStore.find(kSaved), *kStore.find(kRecycle)},
         {QStringLiteral("2:") + kDay, QStringLiteral("1:") + kSaved, QStringLiteral("1:") + kDay}},
    };
}

struct Planted;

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

    void expectRecovered(const Planted& c);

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

// A folder rename killed between the folder's rename and the list's: the
// next start leaves the list naming the folder where it is.
TEST_F(CallCrashTest, AFolderRenameCutShortKeepsTheFoldersListLines) {
    const QString work = QStringLiteral("\\Data\\Saved\\Work\\");
    const QString jobs = QStringLiteral("\\Data\\Saved\\Jobs\\");
    struct Case {
        const char* step;
        QString folder; // where the calls are afterwards
    };
    for (const Case& c : {Case{"", jobs}, Case{"list-held-aside", work}, Case{"folder-renamed", jobs}}) {
        SCOPED_TRACE(c.step);
        home_.reset();
        home_ = std::make_unique<TempInstall>();
        putCalls(home_->path(), work, {kAnn, kBob});
        putCalls(home_->path(), kDay, {kCid});
        home_->write(QStringLiteral("Data/Last"),
                     joinLastLines({QStringLiteral("1:") + kDay, QStringLiteral("2:") + work,
                                    QStringLiteral("1:") + work}));
        ASSERT_TRUE(
            runCallMover(home_->path(), {QStringLiteral("rename"), work, jobs}, QLatin1String(c.step)));
        EXPECT_EQ(mdlCalls::RecoverCallChanges(), 0);
        EXPECT_EQ(mdlCalls::MendLastList(), 0);
        EXPECT_EQ(splitLastLines(home_->read(QStringLiteral("Data/Last"))),
                  (QStringList{QStringLiteral("1:") + kDay, QStringLiteral("2:") + c.folder,
                               QStringLiteral("1:") + c.folder}));
        QStringList problems;
        EXPECT_EQ(storedCalls(home_->path(), &problems).at(c.folder).callers, (QStringList{"Ann", "Bob"}));
        // Nothing of the change is left beside the list.
        EXPECT_EQ(QDir(home_->file(QStringLiteral("Data")))
                      .entryList({QStringLiteral(".Last.*")}, QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral(".Last.lock")});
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

QString intentFile(const TempInstall& home, const QString& key) {
    return home.file(folderOf(key) + QStringLiteral("/.Data.intent"));
}

void plantIntent(const TempInstall& home, const QString& key, const mdlCalls::CallChange& change) {
    home.write(folderOf(key) + QStringLiteral("/.Data.intent"), mdlCalls::encodeCallChange(change));
}

// A change of calls of the store as the program would write it down.
mdlCalls::CallChange changeOf(const TempInstall& home, mdlCalls::CallChange::Kind kind, const QString& source,
                              const QList<int>& numbers, const QList<CallRecord>& calls,
                              const QString& dest) {
    mdlCalls::CallChange change;
    change.kind = kind;
    change.source = source;
    change.dest = dest;
    change.numbers = numbers;
    change.calls = calls;
    struct stat st {};
    ::stat(QFile::encodeName(home.file(folderOf(source) + QStringLiteral("/Data"))).constData(), &st);
    change.sourceDevice = st.st_dev;
    change.sourceInode = st.st_ino;
    change.sourceCount = int(st.st_size / CallRecord::kSize);
    change.destBefore = 0;
    return change;
}

struct Planted {
    const char* name;
    std::function<void(const TempInstall&)> plant; // into the store writeStore wrote
    std::map<QString, StoredFolder> after;
    QStringList last;
    const char* refused;  // in the one journal line of a refused intent; nullptr: none
    QString setAsideFrom; // the folder whose intent's place was taken: set aside
};

std::vector<Planted> planted() {
    using Kind = mdlCalls::CallChange::Kind;
    const QStringList lastBefore = {QStringLiteral("3:") + kDay, QStringLiteral("1:") + kSaved,
                                    QStringLiteral("2:") + kDay, QStringLiteral("1:") + kDay};
    const QStringList lastMoved = {QStringLiteral("1:") + kSaved, QStringLiteral("1:") + kDay};
    const std::map<QString, StoredFolder> moved = {
        {kDay, {{"Bob"}, 1}}, {kSaved, {{"Old", "Cid", "Ann", "Cid"}, 3}}, *kStore.find(kRecycle)};
    const auto moveCutShort = [](const char* step) {
        return [step](const TempInstall& home) {
            ASSERT_TRUE(runCallMover(home.path(),
                                     {QStringLiteral("move"), kDay, QStringLiteral("1,3"), kSaved},
                                     QString::fromLatin1(step)));
            ASSERT_TRUE(copyCallStore(home.path()));
        };
    };
    return {
        {"a move into the folder the calls are in",
         [](const TempInstall& home) {
             plantIntent(home, kSaved, changeOf(home, Kind::Move, kSaved, {1}, {kOld}, kSaved));
         },
         kStore, lastBefore, "moves calls into the folder they are in", kSaved},
        {"the same, the destination spelt without its closing backslash",
         [](const TempInstall& home) {
             plantIntent(
                 home, kSaved,
                 changeOf(home, Kind::Move, kSaved, {1, 2}, {kOld, kCid}, QStringLiteral("\\Data\\Saved")));
         },
         kStore, lastBefore, "moves calls into the folder they are in", kSaved},
        {"an intent of another folder's calls",
         [](const TempInstall& home) {
             plantIntent(home, kSaved, changeOf(home, Kind::Delete, kDay, {2}, {kBob}, QString()));
         },
         kStore, lastBefore, "not of its own folder", kSaved},
        {"a copied installation, the move cut short after its intent", moveCutShort("intent-written"), moved,
         lastMoved, nullptr, QString()},
        {"a copied installation, the calls in both folders", moveCutShort("dest-appended"), moved, lastMoved,
         nullptr, QString()},
        {"a copied installation, the calls gone from the source", moveCutShort("source-rewritten"), moved,
         lastMoved, nullptr, QString()},
        {"the same, the copy's source file given the inode number its first one had",
         [moveCutShort](const TempInstall& home) {
             moveCutShort("source-rewritten")(home);
             // What the file system does with a freed inode number now and then.
             auto change =
                 mdlCalls::decodeCallChange(home.read(folderOf(kDay) + QStringLiteral("/.Data.intent")));
             ASSERT_TRUE(change.has_value());
             struct stat st {};
             ASSERT_EQ(
                 ::stat(QFile::encodeName(home.file(folderOf(kDay) + QStringLiteral("/Data"))).constData(),
                        &st),
                 0);
             change->sourceDevice = st.st_dev;
             change->sourceInode = st.st_ino;
             plantIntent(home, kDay, *change);
         },
         moved, lastMoved, nullptr, QString()},
        {"a FIFO",
         [](const TempInstall& home) {
             ASSERT_EQ(::mkfifo(QFile::encodeName(intentFile(home, kDay)).constData(), 0600), 0);
         },
         kStore, lastBefore, "is a FIFO, not an intent", kDay},
        {"a symbolic link to an intent",
         [](const TempInstall& home) {
             home.write(QStringLiteral("elsewhere"), mdlCalls::encodeCallChange(changeOf(
                                                         home, Kind::Delete, kDay, {2}, {kBob}, QString())));
             ASSERT_EQ(::symlink(QFile::encodeName(home.file(QStringLiteral("elsewhere"))).constData(),
                                 QFile::encodeName(intentFile(home, kDay)).constData()),
                       0);
         },
         kStore, lastBefore, "is a symbolic link, not an intent", kDay},
        {"a folder",
         [](const TempInstall& home) {
             ASSERT_TRUE(QDir().mkpath(intentFile(home, kDay)));
             home.write(folderOf(kDay) + QStringLiteral("/.Data.intent/inside"), "x");
         },
         kStore, lastBefore, "is a folder, not an intent", kDay},
        {"a move into a folder removed since",
         [](const TempInstall& home) {
             plantIntent(home, kDay,
                         changeOf(home, Kind::Move, kDay, {2}, {kBob}, QStringLiteral("\\Data\\Gone\\")));
         },
         kStore, lastBefore, "names a destination folder that does not exist: \\Data\\Gone\\", kDay},
    };
}

// The program as it runs when the intent belongs to another user: root
// loses what lets it open any file (this thread only, until the end of
// the scope).
class WithoutFileOverride {
public:
    WithoutFileOverride() {
        if (::geteuid() != 0)
            return;
        if (::syscall(SYS_capget, &header_, saved_) != 0)
            return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        dropped_ = ::syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~WithoutFileOverride() {
        if (dropped_)
            ::syscall(SYS_capset, &header_, saved_);
    }
    WithoutFileOverride(const WithoutFileOverride&) = delete;
    WithoutFileOverride& operator=(const WithoutFileOverride&) = delete;

    // Whether a file's mode now keeps this program out of it.
    static bool modesHold(const QString& folder) {
        const QByteArray probe = QFile::encodeName(folder + QStringLiteral("/mode-probe"));
        const int made = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL, 0);
        if (made < 0)
            return false;
        ::close(made);
        const int opened = ::open(probe.constData(), O_RDONLY);
        if (opened >= 0)
            ::close(opened);
        ::unlink(probe.constData());
        return opened < 0;
    }

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool dropped_ = false;
};

struct ForeignIntent {
    Planted planted;
    mode_t mode; // of the intent the plant leaves
};

void CallCrashTest::expectRecovered(const Planted& c) {
    EXPECT_EQ(mdlCalls::RecoverCallChanges(), c.refused ? 0 : 1);
    expectStore({c.name, {}, {}, c.after, c.last});
    EXPECT_EQ(mdlCalls::RecoverCallChanges(), 0);
    const QByteArray journal = home_->journal();
    EXPECT_EQ(journal.count(".Data.intent "), c.refused ? 1 : 0) << journal.constData();
    if (!c.refused)
        return;
    EXPECT_TRUE(journal.contains(c.refused)) << journal.constData();
    const QString setAside = home_->file(folderOf(c.setAsideFrom) + QStringLiteral("/.Data.refused-intent"));
    EXPECT_TRUE(QFileInfo(setAside).exists() || QFileInfo(setAside).isSymLink());

    // Killed just after writing down a move of the folder's first call: it
    // is on disk, and the next start completes it.
    ASSERT_TRUE(runCallMover(home_->path(),
                             {QStringLiteral("move"), c.setAsideFrom, QStringLiteral("1"), kRecycle},
                             QStringLiteral("intent-written")));
    const QFileInfo written(intentFile(*home_, c.setAsideFrom));
    ASSERT_TRUE(written.isFile() && !written.isSymLink());
    const auto change =
        mdlCalls::decodeCallChange(home_->read(folderOf(c.setAsideFrom) + QStringLiteral("/.Data.intent")));
    ASSERT_TRUE(change.has_value());
    EXPECT_EQ(change->dest, kRecycle);
    EXPECT_EQ(mdlCalls::RecoverCallChanges(), 1);
    QStringList problems;
    auto after = storedCalls(home_->path(), &problems);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(after[kRecycle].callers.size(), 4);
    EXPECT_EQ(after[c.setAsideFrom].callers, c.after.at(c.setAsideFrom).callers.mid(1));
}

// What a start finds at an intent's place: an intent the program could
// never have written changes no call and is set aside with one journal
// line; one of an installation copied since is completed from what the
// records say. Afterwards each call is in one place, once, beside its
// recording, and a move from a folder whose intent's place was taken is
// written down again.
TEST_F(CallCrashTest, AnIntentTheProgramCouldNeverHaveWrittenIsRefusedOnce) {
    for (const Planted& c : planted()) {
        SCOPED_TRACE(c.name);
        home_.reset();
        home_ = std::make_unique<TempInstall>();
        writeStore(*home_);
        c.plant(*home_);
        expectRecovered(c);
    }
}

// An intent the program may read but not write (a restore made by another
// user) is completed; one it may not even read is refused once and set
// aside, so that later changes of its folder are written down again.
TEST_F(CallCrashTest, AnIntentTheProgramMayNotWriteIsCompletedOrSetAside) {
    using Kind = mdlCalls::CallChange::Kind;
    const ForeignIntent cases[] = {
        {{"read-only, the move cut short after the calls reached the destination",
          [](const TempInstall& home) {
              ASSERT_TRUE(runCallMover(home.path(),
                                       {QStringLiteral("move"), kDay, QStringLiteral("1,3"), kSaved},
                                       QStringLiteral("dest-appended")));
          },
          {{kDay, {{"Bob"}, 1}}, {kSaved, {{"Old", "Cid", "Ann", "Cid"}, 3}}, *kStore.find(kRecycle)},
          {QStringLiteral("1:") + kSaved, QStringLiteral("1:") + kDay},
          nullptr,
          QString()},
         0444},
        {{"unreadable",
          [](const TempInstall& home) {
              plantIntent(home, kDay, changeOf(home, Kind::Delete, kDay, {2}, {kBob}, QString()));
          },
          kStore,
          {QStringLiteral("3:") + kDay, QStringLiteral("1:") + kSaved, QStringLiteral("2:") + kDay,
           QStringLiteral("1:") + kDay},
          "cannot be read (Permission denied): refused",
          kDay},
         0000},
    };
    for (const ForeignIntent& c : cases) {
        SCOPED_TRACE(c.planted.name);
        home_.reset();
        home_ = std::make_unique<TempInstall>();
        writeStore(*home_);
        c.planted.plant(*home_);
        ASSERT_EQ(::chmod(QFile::encodeName(intentFile(*home_, kDay)).constData(), c.mode), 0);
        const WithoutFileOverride asAnotherUser;
        if (!WithoutFileOverride::modesHold(home_->path()))
            GTEST_SKIP() << "file modes do not keep this program out here";
        expectRecovered(c.planted);
    }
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
    change.sourceBorn = 1797381655824933244;
    change.sourceCount = 9;
    change.destBefore = 7;
    const QByteArray text = mdlCalls::encodeCallChange(change);
    const auto back = mdlCalls::decodeCallChange(text);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->source, change.source);
    EXPECT_EQ(back->dest, change.dest);
    EXPECT_EQ(back->numbers, change.numbers);
    EXPECT_EQ(back->calls, change.calls);
    EXPECT_EQ(back->sourceInode, change.sourceInode);
    EXPECT_EQ(back->sourceBorn, change.sourceBorn);
    EXPECT_EQ(back->destBefore, 7);
    EXPECT_EQ(back->sourceCount, 9);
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

    // An intent that names no birth time is read with none.
    const auto older = mdlCalls::decodeCallChange(QByteArray(text).replace(" 1797381655824933244\n", "\n"));
    ASSERT_TRUE(older.has_value());
    EXPECT_EQ(older->sourceInode, change.sourceInode);
    EXPECT_EQ(older->sourceBorn, 0);
}

} // namespace
