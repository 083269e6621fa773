// The folder tree operations on a real installation folder and a real tree.
#include "tests/desktop/calls/CallsFixture.h"

#include "desktop/calls/mdlCallsList.h"
#include "desktop/calls/mdlTree.h"
#include "desktop/foundation/pictures/FolderImages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zolt::desktop::test {
namespace {

const QString kWork = QStringLiteral("\\Data\\Saved\\Work\\");

// The main tree with the saved-calls node and the recent-calls node.
class FolderTree : public CallsFixture {
protected:
    // The base SetUp has to build main_ before anything here touches it. An ASSERT inside that
    // SetUp only returns from that function, so HasFatalFailure is checked to stop here as well.
    void SetUp() override {
        CallsFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        main_->trlTreeView1Answer = &main_->tree;
        main_->tree.setImageList(folderTreeImages());
        // Two top-level nodes the tests lean on. last_ carries the unread count of recent calls in
        // its caption, as DeletingTheBranchOfAFixedNodeForgetsIt shows. saved_ is keyed by kSaved,
        // the folder that Work and new folders go under.
        last_ = main_->tree.Add(nullptr, TrellisTreeView::kTopLevel, QStringLiteral("Last"),
                                QStringLiteral("Last Calls"), TreeImage::Last, TreeImage::Last);
        saved_ = main_->tree.Add(nullptr, TrellisTreeView::kTopLevel, kSaved, QStringLiteral("Saved Calls"),
                                 TreeImage::Saved, TreeImage::Saved);
    }

    // Paths are relative, with forward slashes, and go through file(); mkpath also makes missing
    // parents. A failed ASSERT here returns only from this helper, so the calling test goes on
    // with the failure recorded.
    void makeFolders(std::initializer_list<const char*> relative) const {
        for (const char* r : relative)
            ASSERT_TRUE(QDir().mkpath(file(QString::fromLatin1(r))));
    }
    // Key, caption and image of every node below a node, depth first.
    static QStringList branch(const TrellisTreeNode* node) {
        // Each entry reads key|caption|image|selected image.
        QStringList out;
        for (const TrellisTreeNode* child : node->Children()) {
            out << child->Key() + QLatin1Char('|') + child->Caption() + QLatin1Char('|') +
                       QString::number(child->Image()) + QLatin1Char('|') +
                       QString::number(child->SelectedImage());
            // The child's own branch comes before its next sibling, which gives the order A, A\B,
            // A\B\C, b expected below.
            out += branch(child);
        }
        return out;
    }
    // The folder is made on disk before its node is added. The node gets the UserFolder and
    // FolderOpen images, the same pair NewFolder gives. The folder's contents are not scanned.
    TrellisTreeNode* addWork() {
        makeFolder(kWork);
        return saved_->AddChild(kWork, QStringLiteral("Work"), TreeImage::UserFolder, TreeImage::FolderOpen);
    }
    // Holds every value the progress bar sent after followProgress. QProgressBar emits
    // valueChanged only when the value really changes, so a repeated value is not logged twice.
    QList<int> progressValues() const { return progress_; }
    // Must be called before the operation whose progress is checked, or its first values are
    // missed.
    void followProgress() {
        QObject::connect(&main_->progress, &QProgressBar::valueChanged, [this](int v) { progress_ << v; });
    }

    TrellisTreeNode* last_ = nullptr;
    TrellisTreeNode* saved_ = nullptr;
    QList<int> progress_;
};

TEST_F(FolderTree, NestedFoldersInBothKeyForms) {
    makeFolders({"Data/Saved/A/B/C", "Data/Saved/b"});
    // Keys made by AddFolderNodes end in a separator, and the walk goes down every level of A.
    mdlTree::AddFolderNodes(saved_, QStringLiteral("\\Data\\Saved"), TreeImage::UserFolder);
    EXPECT_EQ(branch(saved_), (QStringList{"\\Data\\Saved\\A\\|A|2|1", "\\Data\\Saved\\A\\B\\|B|2|1",
                                           "\\Data\\Saved\\A\\B\\C\\|C|2|1", "\\Data\\Saved\\b\\|b|2|1"}));

    // A second, separate view whose root key has no closing separator.
    TrellisTreeView picker;
    TrellisTreeNode* root = picker.Add(nullptr, TrellisTreeView::kTopLevel, QStringLiteral("\\Data\\Saved"),
                                       QStringLiteral("Saved Calls"));
    // The plain variant keys each node without the closing separator and gives every node the
    // image it is passed.
    mdlTree::AddFolderNodesPlain(root, QStringLiteral("\\Data\\Saved"), TreeImage::LogFolder);
    EXPECT_EQ(branch(root), (QStringList{"\\Data\\Saved\\A|A|8|1", "\\Data\\Saved\\A\\B|B|8|1",
                                         "\\Data\\Saved\\A\\B\\C|C|8|1", "\\Data\\Saved\\b|b|8|1"}));
}

TEST_F(FolderTree, OnlyRealVisibleFoldersAreListed) {
    // Work is the only folder that should be listed. A hidden folder, a name holding the backslash
    // that keys use as their separator, a plain file and two links are all left out.
    makeFolders({"Data/Saved/Work", "Data/Saved/.hidden", "Data/Saved/Odd\\Name"});
    write(QStringLiteral("Data/Saved/Memo"), "not a folder");
    QTemporaryDir outside;
    ASSERT_TRUE(QDir().mkpath(outside.path() + QStringLiteral("/Sub")));
    // Link points at a folder outside the installation, which has a subfolder of its own that must
    // not show up.
    ASSERT_TRUE(QFile::link(outside.path(), file(QStringLiteral("Data/Saved/Link"))));
    // A link to a folder above would make the walk endless.
    ASSERT_TRUE(QFile::link(file(QStringLiteral("Data")), file(QStringLiteral("Data/Saved/Work/Loop"))));

    mdlTree::AddFolderNodes(saved_, QStringLiteral("\\Data\\Saved"), TreeImage::UserFolder);
    EXPECT_EQ(branch(saved_), QStringList{"\\Data\\Saved\\Work\\|Work|2|1"});
    // Both outputs start at -1 so that an out-parameter left untouched would show.
    long folders = -1;
    long records = -1;
    mdlTree::CountFolderContents(saved_, folders, records);
    // Only Work is counted; the Loop link inside it is not followed.
    EXPECT_EQ(folders, 1);
}

TEST_F(FolderTree, ListedFoldersShowTheirUnreadCalls) {
    makeFolder(kWork);
    // Only one of the two records counts toward the caption's (1). Bob's extra arguments are what
    // set his record apart.
    writeRecords(kWork, {call(QStringLiteral("Ann")),
                         call(QStringLiteral("Bob"), QStringLiteral("2"), QStringLiteral("1"))});
    mdlTree::AddFolderNodes(saved_, QStringLiteral("\\Data\\Saved"), TreeImage::UserFolder);
    const TrellisTreeNode* work = main_->tree.Item(kWork);
    ASSERT_NE(work, nullptr);
    // The unread count follows the name after two spaces, and a nonzero count also turns the node
    // bold.
    EXPECT_EQ(work->Caption(), QStringLiteral("Work  (1)"));
    EXPECT_TRUE(work->Bold());
}

TEST_F(FolderTree, FreeNamesSkipFilesAndFoldersWhateverTheirCase) {
    // The search starts at the number given and checks files as well as folders, without regard to
    // case. Traced: nothing exists, so 1 is free; a file named New Folder 1 moves it to 2; a
    // folder named new folder 2 moves it to 3. Starting at 7 gives 7 because nothing holds that
    // name.
    EXPECT_EQ(mdlTree::FreeFolderName(kSaved, 1), QStringLiteral("New Folder 1"));
    write(QStringLiteral("Data/Saved/New Folder 1"), "a file");
    EXPECT_EQ(mdlTree::FreeFolderName(kSaved, 1), QStringLiteral("New Folder 2"));
    makeFolders({"Data/Saved/new folder 2"});
    EXPECT_EQ(mdlTree::FreeFolderName(kSaved, 1), QStringLiteral("New Folder 3"));
    EXPECT_EQ(mdlTree::FreeFolderName(kSaved, 7), QStringLiteral("New Folder 7"));
}

TEST_F(FolderTree, NewFolderMakesTheFolderAndASelectedNode) {
    makeFolders({"Data/Saved/New Folder 1"});
    // New Folder 1 is taken, so NewFolder picks 2. It makes the folder, adds a node keyed with a
    // closing separator, selects that node and expands the parent.
    mdlTree::NewFolder(saved_);
    EXPECT_TRUE(QFileInfo(file(QStringLiteral("Data/Saved/New Folder 2"))).isDir());
    TrellisTreeNode* added = main_->tree.Item(QStringLiteral("\\Data\\Saved\\New Folder 2\\"));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->Caption(), QStringLiteral("New Folder 2"));
    EXPECT_EQ(added->Image(), TreeImage::UserFolder);
    EXPECT_EQ(added->SelectedImage(), TreeImage::FolderOpen);
    EXPECT_EQ(main_->tree.SelectedNode(), added);
    EXPECT_TRUE(saved_->Expanded());
}

TEST_F(FolderTree, NoNodeWhenTheFolderCannotBeMade) {
    // The Gone folder is never made, so no folder can be created inside it.
    TrellisTreeNode* gone = saved_->AddChild(QStringLiteral("\\Data\\Saved\\Gone\\"), QStringLiteral("Gone"));
    mdlTree::NewFolder(gone);
    // When the folder cannot be made, no child node is added.
    EXPECT_TRUE(gone->Children().isEmpty());
}

TEST_F(FolderTree, RecordsCountWholeRecordsOnly) {
    // The folder's own file and one below it; the folder itself is not counted.
    struct Case {
        const char* name;
        qsizetype bytes;
        long records;
    };
    // Worked through: 934 bytes being two records puts one record at 467 bytes. So 700 and 701
    // each hold one whole record plus a torn part, and 466 holds none.
    const std::vector<Case> cases = {
        {"two records", 934, 2}, {"one and a half", 700, 1}, {"a byte past one and a half", 701, 1},
        {"none", 0, 0},          {"a torn record", 466, 0},
    };
    TrellisTreeNode* work = addWork();
    makeFolders({"Data/Saved/Work/Sub/Deeper"});
    // Sub's file holds exactly one whole record, which is why each case expects one record more
    // than its own count.
    write(QStringLiteral("Data/Saved/Work/Sub/Data"), QByteArray(467, ' '));
    for (const auto& c : cases) {
        write(QStringLiteral("Data/Saved/Work/Data"), QByteArray(c.bytes, ' '));
        long folders = -1;
        long records = -1;
        mdlTree::CountFolderContents(work, folders, records);
        // The two folders are Sub and Deeper, so the count reaches every level below.
        EXPECT_EQ(folders, 2) << c.name;
        EXPECT_EQ(records, c.records + 1) << c.name;
    }
    // With Work's own file gone, only Sub's record is left. A missing file counts as no records.
    QFile::remove(file(QStringLiteral("Data/Saved/Work/Data")));
    long folders = -1;
    long records = -1;
    mdlTree::CountFolderContents(work, folders, records);
    EXPECT_EQ(records, 1);
}

TEST_F(FolderTree, AnEmptyFolderGoesWithoutAQuestion) {
    TrellisTreeNode* work = addWork();
    work->setSelected(true);
    mdlTree::DeleteFolder(work);
    // No message was shown at all.
    EXPECT_TRUE(answers_.messages().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folderPath(kWork)));
    EXPECT_EQ(main_->tree.Item(kWork), nullptr);
    // The tree chose the saved-calls node, which opens again.
    EXPECT_EQ(main_->calls.last(), QStringLiteral("trlTreeView1_NodeClick(") + kSaved + QLatin1Char(')'));
}

// Files without a record (a recording left alone) are asked about as calls
// are; an emptied "Data" and the lock files are not.
TEST_F(FolderTree, AFolderThatStillHoldsFilesAsksFirst) {
    struct Case {
        const char* name;
        QString file;
        QByteArray bytes;
        bool asks;
    };
    const QList<Case> cases = {
        {"a recording no record names", QStringLiteral("Ann_555_12-13-2026_9-00-00-AM.wav"), "RIFF", true},
        {"any other file", QStringLiteral("notes.txt"), "x", true},
        {"a record file without a call", QStringLiteral("Data"), QByteArray(), false},
        {"a lock file", QStringLiteral(".Data.lock"), QByteArray(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrellisTreeNode* work = addWork();
        write(QStringLiteral("Data/Saved/Work/") + c.file, c.bytes);
        // The difference is counted because the messages of earlier cases stay in the log.
        const qsizetype asked = answers_.messages().size();
        answers_.queueMessage(7);
        mdlTree::DeleteFolder(work);
        EXPECT_EQ(answers_.messages().size() - asked, c.asks ? 1 : 0);
        EXPECT_EQ(QFileInfo::exists(folderPath(kWork)), c.asks);
        // Clears both the disk and the tree, whatever the case left behind, so that the next
        // addWork starts without either.
        QDir(folderPath(kWork)).removeRecursively();
        if (TrellisTreeNode* left = main_->tree.Item(kWork))
            main_->tree.Remove(left);
    }
}

TEST_F(FolderTree, NoKeepsEverythingAndOpensTheSelectedFolderAgain) {
    TrellisTreeNode* work = addWork();
    writeRecords(kWork, {call(QStringLiteral("Ann"))});
    work->setSelected(true);
    // The queued answer 7 leaves the folder alone, as the checks below show.
    answers_.queueMessage(7);
    mdlTree::DeleteFolder(work);
    ASSERT_EQ(answers_.messages().size(), 1);
    EXPECT_EQ(answers_.messages().first().text, gsTextTable(31));
    EXPECT_TRUE(answers_.messages().first().yesNo);
    // The folder still holds Ann's record.
    EXPECT_EQ(names(kWork), QStringList{"Ann"});
    EXPECT_EQ(main_->tree.Item(kWork), work);
    // The selected folder is shown again through its node click.
    EXPECT_EQ(main_->calls.last(), QStringLiteral("trlTreeView1_NodeClick(") + kWork + QLatin1Char(')'));
}

TEST_F(FolderTree, YesDeletesTwoLevelsWithTheProgressBar) {
    TrellisTreeNode* work = addWork();
    makeFolders({"Data/Saved/Work/A/A1", "Data/Saved/Work/B"});
    write(QStringLiteral("Data/Saved/Work/A/A1/.hidden"), "x");
    write(QStringLiteral("Data/Saved/Work/B/readonly.wav"), "x");
    QFile::setPermissions(file(QStringLiteral("Data/Saved/Work/B/readonly.wav")), QFileDevice::ReadOwner);
    // A folder its owner may not write loses its entries all the same.
    QFile::setPermissions(file(QStringLiteral("Data/Saved/Work/A/A1")),
                          QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Child nodes for A, A1 and B are added so that the check below can see them leave the tree
    // with Work.
    mdlTree::AddFolderNodes(work, QStringLiteral("\\Data\\Saved\\Work"), TreeImage::UserFolder);
    work->setSelected(true);
    answers_.queueMessage(6);
    followProgress();
    mdlTree::DeleteFolder(work);
    EXPECT_FALSE(QFileInfo::exists(folderPath(kWork)));
    // Only Work goes; the folder that held it stays.
    EXPECT_TRUE(QFileInfo(folderPath(kSaved)).isDir());
    EXPECT_EQ(main_->tree.Item(QStringLiteral("\\Data\\Saved\\Work\\A\\")), nullptr);
    // Range 0 to 3 subfolders + 1, from 0 one step per subfolder entered, 0 again when hidden.
    EXPECT_EQ(main_->progress.maximum(), 4);
    EXPECT_EQ(progressValues(), (QList<int>{0, 1, 2, 3, 0}));
    // The bar is hidden again when the deletion ends.
    EXPECT_FALSE(main_->progress.isVisible());
}

TEST_F(FolderTree, ALinkInsideGoesButNotWhatItPointsTo) {
    QTemporaryDir outside;
    ASSERT_TRUE(QDir().mkpath(outside.path() + QStringLiteral("/keep")));
    QFile keep(outside.path() + QStringLiteral("/keep/calls.wav"));
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.write("RIFF");
    keep.close();
    TrellisTreeNode* work = addWork();
    writeRecords(kWork, {call(QStringLiteral("Ann"))});
    // One link points at a folder and one at a file, both outside Work. Deleting Work must remove
    // the links themselves and leave their targets.
    ASSERT_TRUE(QFile::link(outside.path(), file(QStringLiteral("Data/Saved/Work/elsewhere"))));
    ASSERT_TRUE(QFile::link(outside.path() + QStringLiteral("/keep/calls.wav"),
                            file(QStringLiteral("Data/Saved/Work/file-link.wav"))));
    answers_.queueMessage(6);
    mdlTree::DeleteFolder(work);
    EXPECT_FALSE(QFileInfo::exists(folderPath(kWork)));
    EXPECT_TRUE(QFileInfo(keep.fileName()).isFile());
    // Nothing was added to or taken from the outside folder.
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"keep"});
}

TEST_F(FolderTree, AFolderThatIsALinkLosesTheLinkOnly) {
    QTemporaryDir outside;
    QFile keep(outside.path() + QStringLiteral("/calls.wav"));
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.close();
    // Work here is a link to the outside folder, not a real folder.
    ASSERT_TRUE(QFile::link(outside.path(), folderPath(kWork)));
    TrellisTreeNode* work =
        saved_->AddChild(kWork, QStringLiteral("Work"), TreeImage::UserFolder, TreeImage::FolderOpen);
    mdlTree::DeleteFolder(work);
    // No link is left at Work's path, while the file it led to is untouched.
    EXPECT_FALSE(QFileInfo(folderPath(kWork)).isSymLink());
    EXPECT_TRUE(QFileInfo(keep.fileName()).isFile());
}

TEST_F(FolderTree, FixedFoldersAreNeverDeleted) {
    // saved_ is a top-level node. Deleting it asks nothing and changes nothing, even though it
    // holds a call.
    writeRecords(kSaved, {call(QStringLiteral("Ann"))});
    mdlTree::DeleteFolder(saved_);
    EXPECT_TRUE(answers_.messages().isEmpty());
    EXPECT_EQ(names(kSaved), QStringList{"Ann"});
    EXPECT_EQ(main_->tree.Item(kSaved), saved_);
}

TEST_F(FolderTree, RowsOfADeletedFolderLeaveTheList) {
    // The tree then selects a node that opens no folder (here the recording
    // main window opens nothing): no row may go on naming the folder.
    TrellisTreeNode* work = addWork();
    writeRecords(kWork, {call(QStringLiteral("Ann")), call(QStringLiteral("Bob"))});
    writeRecords(kDay, {call(QStringLiteral("Cid"))});
    main_->grid.Clear();
    // The grid shows rows from both folders, so the deletion has to drop Work's two rows and keep
    // Cid.
    mdlCallsList::AddFolderRows(main_->grid, kDay);
    mdlCallsList::AddFolderRows(main_->grid, kWork);
    main_->grid.setRedraw(true);
    answers_.queueMessage(6);
    mdlTree::DeleteFolder(work);
    EXPECT_EQ(column(mdlCallsList::kColCallerName), QStringList{"Cid"});
    // The status panel counts only the row that is left.
    EXPECT_EQ(main_->status.PanelText(5), QStringLiteral("1 Calls"));
}

TEST_F(FolderTree, DeletingTheBranchOfAFixedNodeForgetsIt) {
    const QString day = QStringLiteral("\\Data\\Log\\2026\\");
    TrellisTreeNode* year = main_->tree.Add(nullptr, TrellisTreeView::kTopLevel, day, QStringLiteral("2026"),
                                            TreeImage::LogFolder);
    // The day folder lies under this year, so goTodayNode below points at a node inside the branch
    // being deleted.
    mdlTree::AddFolderNodes(year, QStringLiteral("\\Data\\Log\\2026"), TreeImage::LogFolder);
    globals().goTodayNode = main_->tree.Item(kDay);
    ASSERT_NE(globals().goTodayNode, nullptr);
    globals().goLastNode = last_;
    writeRecords(kDay, {call(QStringLiteral("Ann"))});
    // The recent list names record 1 of the day folder, and last_'s caption counts it as the one
    // unread call.
    writeLast({QStringLiteral("1:") + kDay});
    last_->setCaption(QStringLiteral("Last Calls  (1)"));
    answers_.queueMessage(6);
    mdlTree::DeleteFolder(year);
    // A global that pointed into the deleted branch is cleared, not left pointing at a removed
    // node.
    EXPECT_EQ(globals().goTodayNode, nullptr);
    // Its calls no longer count among the unread recent calls.
    EXPECT_EQ(last_->Caption(), QStringLiteral("Last Calls"));
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("Data/Log/2026"))));
}

// Renaming.

TEST_F(FolderTree, RenameRefusals) {
    // Every case must be refused before anything on disk or in the tree changes.
    TrellisTreeNode* work = addWork();
    makeFolders({"Data/Saved/Jobs"});
    write(QStringLiteral("Data/Saved/Memo"), "a file");
    struct Case {
        const char* name;
        QString newName;
        FolderRename result;
    };
    const std::vector<Case> cases = {
        {"its own name", "Work", FolderRename::Unchanged},
        {"a sibling folder", "Jobs", FolderRename::NameTaken},
        {"a sibling in another case", "JOBS", FolderRename::NameTaken},
        {"itself in another case", "work", FolderRename::NameTaken},
        {"a sibling file", "memo", FolderRename::NameTaken},
        {"empty", "", FolderRename::InvalidName},
        {"a separator", "a/b", FolderRename::InvalidName},
        {"a backslash", "a\\b", FolderRename::InvalidName},
        {"a colon", "a:b", FolderRename::InvalidName},
        {"a leading dot", ".Work", FolderRename::InvalidName},
        {"a control character", QStringLiteral("a") + QChar(0x0A) + QStringLiteral("b"),
         FolderRename::InvalidName},
        {"dot dot", "..", FolderRename::InvalidName},
    };
    // The name check ignores case and also takes sibling files into account. A change of case to
    // the folder's own name is NameTaken, while the exact same name is Unchanged.
    for (const auto& c : cases)
        EXPECT_EQ(mdlTree::RenameFolder(work, c.newName), c.result) << c.name;
    EXPECT_TRUE(QFileInfo(folderPath(kWork)).isDir());
    EXPECT_EQ(work->Key(), kWork);
    // After all the refusals, the Saved folder holds exactly what it held before.
    EXPECT_EQ(QDir(folderPath(kSaved)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              (QStringList{"Jobs", "Memo", "Work"}));
}

TEST_F(FolderTree, OnlyTheOwnersFoldersAreRenamed) {
    TrellisTreeNode* day =
        main_->tree.Add(nullptr, TrellisTreeView::kTopLevel, kDay, QStringLiteral("13"), TreeImage::Today);
    // Neither the day node nor the top-level saved node can be renamed, and both of their folders
    // remain.
    EXPECT_EQ(mdlTree::RenameFolder(day, QStringLiteral("14")), FolderRename::Failed);
    EXPECT_EQ(mdlTree::RenameFolder(saved_, QStringLiteral("Kept")), FolderRename::Failed);
    EXPECT_TRUE(QFileInfo(folderPath(kDay)).isDir());
    EXPECT_TRUE(QFileInfo(folderPath(kSaved)).isDir());
}

TEST_F(FolderTree, RenameRekeysEverythingThatNamedTheFolder) {
    TrellisTreeNode* work = addWork();
    makeFolders({"Data/Saved/Work/Sub"});
    writeRecords(kWork, {call(QStringLiteral("Ann")), call(QStringLiteral("Bob"))});
    writeRecords(kDay, {call(QStringLiteral("Cid"))});
    mdlTree::AddFolderNodes(work, QStringLiteral("\\Data\\Saved\\Work"), TreeImage::UserFolder);
    mdlCallsList::AddFolderRows(main_->grid, kWork);
    mdlCallsList::AddFolderRows(main_->grid, kDay);
    main_->grid.setRedraw(true);
    globals().gsCurrentFolder = kWork;
    // The third line names a call in Work's subfolder, so that rename must also rewrite keys that
    // only begin with the old folder.
    writeLast(
        {QStringLiteral("1:") + kDay, QStringLiteral("2:") + kWork, QStringLiteral("1:") + kWork + "Sub\\"});
    // A caption carrying an unread count, to show that the count survives the rename.
    work->setCaption(QStringLiteral("Work  (2)"));

    const QString jobs = QStringLiteral("\\Data\\Saved\\Jobs\\");
    ASSERT_EQ(mdlTree::RenameFolder(work, QStringLiteral("Jobs")), FolderRename::Renamed);
    EXPECT_FALSE(QFileInfo::exists(folderPath(kWork)));
    EXPECT_EQ(names(jobs), (QStringList{"Ann", "Bob"}));
    EXPECT_EQ(work->Key(), jobs);
    EXPECT_EQ(main_->tree.Item(jobs), work);
    // The new name takes the old name's place, and the count suffix stays as it was.
    EXPECT_EQ(work->Caption(), QStringLiteral("Jobs  (2)"));
    EXPECT_NE(main_->tree.Item(jobs + "Sub\\"), nullptr);
    EXPECT_EQ(main_->tree.Item(kWork + "Sub\\"), nullptr);
    EXPECT_EQ(globals().gsCurrentFolder, jobs);
    // Work's rows were added first, so they lead. Only the rows that named Work change; Cid keeps
    // kDay.
    EXPECT_EQ(column(mdlCallsList::kColMsgPath), (QStringList{jobs, jobs, kDay}));
    EXPECT_EQ(lastLines(), (QStringList{QStringLiteral("1:") + kDay, QStringLiteral("2:") + jobs,
                                        QStringLiteral("1:") + jobs + "Sub\\"}));
}

TEST_F(FolderTree, ARenameTheFileSystemRefusesChangesNothing) {
    TrellisTreeNode* work = addWork();
    // A name longer than a file name may be.
    EXPECT_EQ(mdlTree::RenameFolder(work, QString(300, QLatin1Char('n'))), FolderRename::Failed);
    EXPECT_EQ(work->Key(), kWork);
    EXPECT_EQ(work->Caption(), QStringLiteral("Work"));
    EXPECT_TRUE(QFileInfo(folderPath(kWork)).isDir());
}

} // namespace
} // namespace zolt::desktop::test
