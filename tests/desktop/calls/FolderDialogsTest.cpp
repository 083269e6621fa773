// The folder properties dialog, the day picker and the save-to dialog.
#include "tests/desktop/calls/CallsFixture.h"
#include "tests/desktop/support/Controls.h"

#include "common/Clock.h"
#include "desktop/calls/CallViewsImpl.h"
#include "desktop/calls/frmDater.h"
#include "desktop/calls/frmDirProperties.h"
#include "desktop/calls/frmSaveTo.h"
#include "desktop/calls/mdlCallsList.h"
#include "desktop/foundation/mdlFunctions.h"
#include "desktop/foundation/pictures/FolderImages.h"
#include "platform/settings/RegistryRoutines.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace zolt::desktop::test {
namespace {

const QString kWork = QStringLiteral("\\Data\\Saved\\Work\\");
const QString kJobs = QStringLiteral("\\Data\\Saved\\Jobs\\");

// The main tree (recent calls, today, saved calls with Work and Jobs) and
// the call views registered as the main window registers them.
class FolderDialogs : public CallsFixture {
protected:
    void SetUp() override {
        CallsFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        main_->trlTreeView1Answer = &main_->tree;
        TrellisTreeView& tree = main_->tree;
        tree.setImageList(folderTreeImages());
        last_ = tree.Add(nullptr, TrellisTreeView::kTopLevel, QStringLiteral("Last"),
                         QStringLiteral("Last Calls"), TreeImage::Last, TreeImage::Last);
        today_ =
            tree.Add(nullptr, TrellisTreeView::kTopLevel, kDay, QStringLiteral("Today"), TreeImage::Today);
        saved_ = tree.Add(nullptr, TrellisTreeView::kTopLevel, kSaved, QStringLiteral("Saved Calls"),
                          TreeImage::Saved);
        makeFolder(kWork);
        makeFolder(kJobs);
        work_ = saved_->AddChild(kWork, QStringLiteral("Work"), TreeImage::UserFolder, TreeImage::FolderOpen);
        jobs_ = saved_->AddChild(kJobs, QStringLiteral("Jobs"), TreeImage::UserFolder, TreeImage::FolderOpen);
        views_ = std::make_unique<CallViewsImpl>();
        viewsRegistered_ = std::make_unique<ScopedNeighbour<CallViews>>(*views_);
    }
    void TearDown() override {
        viewsRegistered_.reset();
        views_.reset();
        setClockForTesting({});
        CallsFixture::TearDown();
    }

    frmDirProperties* properties(TrellisTreeNode* node, bool edit) {
        views_->ShowDirProperties(node, mdlCallsList::PlainNodeText(node->Caption()),
                                  QStringLiteral("0 Folders , 0 Calls"), install_.path() + node->Key(), edit);
        return views_->DirProperties();
    }
    bool closed(const QWidget* window) const { return !window || !window->isVisible(); }

    TrellisTreeNode* last_ = nullptr;
    TrellisTreeNode* today_ = nullptr;
    TrellisTreeNode* saved_ = nullptr;
    TrellisTreeNode* work_ = nullptr;
    TrellisTreeNode* jobs_ = nullptr;
    std::unique_ptr<CallViewsImpl> views_;
    std::unique_ptr<ScopedNeighbour<CallViews>> viewsRegistered_;
};

// Folder properties.

TEST_F(FolderDialogs, PropertiesShowWhatTheCallerFilled) {
    work_->setCaption(QStringLiteral("Work  (3)"));
    frmDirProperties* d = properties(work_, true);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->objectName(), QStringLiteral("frmDirProperties"));
    EXPECT_EQ(d->windowTitle(), gsTextTable(91));
    EXPECT_EQ(control<QTabWidget>(*d, "TabControl1")->count(), 1);
    EXPECT_EQ(control<QTabWidget>(*d, "TabControl1")->tabText(0), gsTextTable(121));
    EXPECT_EQ(control<QLabel>(*d, "lblFolderName")->text(), gsTextTable(92));
    EXPECT_EQ(control<QLabel>(*d, "lblThisFolderContain")->text(), gsTextTable(93));
    EXPECT_EQ(control<QLabel>(*d, "lblPath")->text(), gsTextTable(96));
    EXPECT_EQ(control<QPushButton>(*d, "cmdOk")->text(), gsTextTable(11));
    EXPECT_EQ(control<QPushButton>(*d, "cmdCancel")->text(), gsTextTable(12));
    EXPECT_EQ(control<QLineEdit>(*d, "txtFolderName")->text(), QStringLiteral("Work"));
    EXPECT_TRUE(control<QLineEdit>(*d, "txtFolderName")->isEnabled());
    EXPECT_TRUE(d->bEditFolderName);
    EXPECT_EQ(control<QLabel>(*d, "lblContain")->text(), QStringLiteral("0 Folders , 0 Calls"));
    // Shown as the path on disk.
    EXPECT_EQ(control<QPlainTextEdit>(*d, "txtPath")->toPlainText(),
              install_.path() + QStringLiteral("/Data/Saved/Work/"));
    EXPECT_TRUE(control<QPlainTextEdit>(*d, "txtPath")->isReadOnly());
}

TEST_F(FolderDialogs, OkWithTheSameNameOnlyRefreshesTheCount) {
    writeRecords(kWork, {call(QStringLiteral("Ann"))});
    work_->setCaption(QStringLiteral("Work  (1)"));
    frmDirProperties* d = properties(work_, true);
    d->cmdOk_Click();
    EXPECT_TRUE(closed(d));
    EXPECT_TRUE(answers_.messages().isEmpty());
    EXPECT_EQ(work_->Caption(), QStringLiteral("Work  (1)"));
    EXPECT_TRUE(work_->Bold());
    EXPECT_TRUE(QFileInfo(folderPath(kWork)).isDir());
}

TEST_F(FolderDialogs, TakenAndEmptyNamesKeepTheDialogOpen) {
    write(QStringLiteral("Data/Saved/Memo"), "a file");
    struct Case {
        const char* name;
        QString typed;
        long text;
    };
    const std::vector<Case> cases = {
        {"a sibling", "Jobs", 30},      {"itself in another case", "work", 30},
        {"a sibling file", "MEMO", 30}, {"empty", "", 30},
        {"a separator", "a/b", 15},     {"a leading dot", ".w", 15},
    };
    frmDirProperties* d = properties(work_, true);
    for (const auto& c : cases) {
        control<QLineEdit>(*d, "txtFolderName")->setText(c.typed);
        const qsizetype before = answers_.messages().size();
        d->cmdOk_Click();
        ASSERT_EQ(answers_.messages().size(), before + 1) << c.name;
        EXPECT_EQ(answers_.messages().last().text, gsTextTable(c.text)) << c.name;
        EXPECT_FALSE(answers_.messages().last().yesNo) << c.name;
        EXPECT_TRUE(d->isVisible()) << c.name;
    }
    EXPECT_EQ(work_->Key(), kWork);
    EXPECT_TRUE(QFileInfo(folderPath(kWork)).isDir());
}

TEST_F(FolderDialogs, OkRenamesTheFolderItWasOpenedFor) {
    frmDirProperties* d = properties(work_, true);
    // The owner clicks another folder in the tree meanwhile.
    jobs_->setSelected(true);
    control<QLineEdit>(*d, "txtFolderName")->setText(QStringLiteral("Clients"));
    d->cmdOk_Click();
    EXPECT_TRUE(closed(d));
    EXPECT_EQ(work_->Key(), QStringLiteral("\\Data\\Saved\\Clients\\"));
    EXPECT_EQ(work_->Caption(), QStringLiteral("Clients"));
    EXPECT_TRUE(QFileInfo(file(QStringLiteral("Data/Saved/Clients"))).isDir());
    EXPECT_EQ(jobs_->Key(), kJobs);
    EXPECT_TRUE(QFileInfo(folderPath(kJobs)).isDir());
}

TEST_F(FolderDialogs, FilledAgainWhileOpenItWorksOnTheNewNode) {
    frmDirProperties* first = properties(work_, true);
    frmDirProperties* again = properties(jobs_, true);
    EXPECT_EQ(first, again);
    EXPECT_EQ(control<QLineEdit>(*again, "txtFolderName")->text(), QStringLiteral("Jobs"));
    control<QLineEdit>(*again, "txtFolderName")->setText(QStringLiteral("Done"));
    again->cmdOk_Click();
    EXPECT_EQ(jobs_->Key(), QStringLiteral("\\Data\\Saved\\Done\\"));
    EXPECT_EQ(work_->Key(), kWork);
}

TEST_F(FolderDialogs, OtherFoldersCannotBeRenamed) {
    for (TrellisTreeNode* node : {saved_, today_}) {
        frmDirProperties* d = properties(node, false);
        EXPECT_FALSE(control<QLineEdit>(*d, "txtFolderName")->isEnabled());
        EXPECT_FALSE(d->bEditFolderName);
        control<QLineEdit>(*d, "txtFolderName")->setText(QStringLiteral("Other"));
        d->cmdOk_Click();
        EXPECT_TRUE(closed(d));
        EXPECT_EQ(node->Key(), node == saved_ ? kSaved : kDay);
    }
    EXPECT_TRUE(QFileInfo(folderPath(kSaved)).isDir());
    EXPECT_TRUE(answers_.messages().isEmpty());
}

TEST_F(FolderDialogs, AFolderDeletedMeanwhileIsNotRenamed) {
    frmDirProperties* d = properties(work_, true);
    main_->tree.Remove(work_);
    control<QLineEdit>(*d, "txtFolderName")->setText(QStringLiteral("Clients"));
    d->cmdOk_Click();
    EXPECT_TRUE(closed(d));
    EXPECT_TRUE(QFileInfo(folderPath(kWork)).isDir());
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("Data/Saved/Clients"))));
}

TEST_F(FolderDialogs, CancelChangesNothing) {
    frmDirProperties* d = properties(work_, true);
    control<QLineEdit>(*d, "txtFolderName")->setText(QStringLiteral("Clients"));
    d->cmdCancel_Click();
    EXPECT_TRUE(closed(d));
    EXPECT_EQ(work_->Key(), kWork);
    EXPECT_TRUE(QFileInfo(folderPath(kWork)).isDir());
}

// Day picker.

TEST_F(FolderDialogs, DayKeys) {
    EXPECT_EQ(frmDater::DayFolderKey(QDate(2007, 1, 1)), QStringLiteral("\\Data\\Log\\2007\\01\\01\\"));
    EXPECT_EQ(frmDater::DayFolderKey(QDate(2006, 3, 7)), QStringLiteral("\\Data\\Log\\2006\\03\\07\\"));
    EXPECT_EQ(frmDater::DayFolderKey(QDate(2026, 12, 31)), QStringLiteral("\\Data\\Log\\2026\\12\\31\\"));
}

TEST_F(FolderDialogs, AChosenDayFillsTheCallsListOnce) {
    frmDater dater;
    globals().gsCurrentFolder = QStringLiteral("Last");
    main_->calls.clear();
    dater.MonthCal1_DateClick(QDate(2007, 1, 1));
    const QString key = QStringLiteral("\\Data\\Log\\2007\\01\\01\\");
    EXPECT_EQ(globals().gsCurrentFolder, key);
    EXPECT_EQ(main_->calls, QStringList{QStringLiteral("CreateCallsList(") + install_.path() + key + ')'});
    // That day is shown already.
    dater.MonthCal1_DateClick(QDate(2007, 1, 1));
    EXPECT_EQ(main_->calls.size(), 1);
    // The tree's selection stays.
    EXPECT_EQ(main_->tree.SelectedNode(), nullptr);
}

TEST_F(FolderDialogs, TodayComesFromTheClock) {
    setClockForTesting([] { return QDateTime(QDate(2031, 2, 14), QTime(9, 0)); });
    frmDater dater;
    EXPECT_EQ(dater.MonthCal1->selectedDate(), QDate(2031, 2, 14));
    EXPECT_EQ(dater.MonthCal1->dateTextFormat(QDate(2031, 2, 14)).fontWeight(), QFont::Bold);
    // Enter on the day the keys moved to opens it.
    globals().gsCurrentFolder = QStringLiteral("Last");
    dater.show();
    QWidget* days = dater.MonthCal1->focusProxy() ? dater.MonthCal1->focusProxy() : dater.MonthCal1;
    QTest::keyClick(days, Qt::Key_Left);
    QTest::keyClick(days, Qt::Key_Return);
    EXPECT_EQ(globals().gsCurrentFolder, QStringLiteral("\\Data\\Log\\2031\\02\\13\\"));
}

TEST_F(FolderDialogs, ThePickerOpensCentredThenWhereItWasClosed) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QPoint centre =
        screen.topLeft() + QPoint(qRound((screen.width() * 15.0 - frmDater::kDesignWidth) / 2 / 15),
                                  qRound((screen.height() * 15.0 - frmDater::kDesignHeight) / 2 / 15));
    {
        frmDater first;
        EXPECT_EQ(first.pos(), centre);
        first.move(200, 100);
        first.close();
    }
    RegistryRoutines dater = appSettings(QStringLiteral("Dater"));
    EXPECT_EQ(dater.text(QStringLiteral("Left")), QStringLiteral("3000"));
    EXPECT_EQ(dater.text(QStringLiteral("Top")), QStringLiteral("1500"));
    frmDater second;
    EXPECT_EQ(second.pos(), QPoint(200, 100));
}

TEST_F(FolderDialogs, WithoutItsKeyThePickerKeepsNoPlace) {
    appSettings().DeleteKey(QStringLiteral("Dater"));
    {
        frmDater first;
        first.move(200, 100);
        first.close();
    }
    EXPECT_FALSE(appSettings(QStringLiteral("Dater")).KeyExists());
    frmDater second;
    EXPECT_NE(second.pos(), QPoint(200, 100));
}

TEST_F(FolderDialogs, ThePickerIsOneToolWindowOwnedByTheMainWindow) {
    views_->ShowDater();
    frmDater* dater = views_->Dater();
    ASSERT_NE(dater, nullptr);
    EXPECT_TRUE(dater->isVisible());
    EXPECT_EQ(dater->parentWidget(), main_->tree.window());
    EXPECT_TRUE(dater->windowFlags().testFlag(Qt::Tool));
    views_->ShowDater();
    EXPECT_EQ(views_->Dater(), dater);
    dater->move(300, 150);
    dater->close();
    EXPECT_EQ(appSettings(QStringLiteral("Dater")).text(QStringLiteral("Left")), QStringLiteral("4500"));
}

TEST_F(FolderDialogs, EscapeClosesThePickerWhichKeepsItsPlace) {
    views_->ShowDater();
    frmDater* dater = views_->Dater();
    ASSERT_NE(dater, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(dater));
    dater->move(300, 150);
    QWidget* days = QApplication::focusWidget();
    ASSERT_NE(days, nullptr);
    EXPECT_EQ(days->window(), dater);
    QTest::keyClick(days, Qt::Key_Escape);
    EXPECT_FALSE(dater->isVisible());
    EXPECT_EQ(appSettings(QStringLiteral("Dater")).text(QStringLiteral("Left")), QStringLiteral("4500"));
}

// Save-to dialog.

class SaveTo : public FolderDialogs {
protected:
    void SetUp() override {
        FolderDialogs::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(QDir().mkpath(folderPath(kWork + QStringLiteral("Old\\"))));
        a_ = call(QStringLiteral("Ann"), QStringLiteral("2"), QStringLiteral("0"),
                  QStringLiteral("9:00:00 AM"));
        b_ = call(QStringLiteral("Bob"), QStringLiteral("0"), QStringLiteral("0"),
                  QStringLiteral("10:00:00 AM"));
        writeRecords(kDay, {a_, b_});
        writeWave(kDay, a_);
        listFolder(kDay);
        select({1});
    }
    // The node of a key in the dialog's own tree, selected there.
    void choose(frmSaveTo& d, const QString& key) {
        TrellisTreeNode* node = d.trlTreeView1->Item(key);
        ASSERT_NE(node, nullptr) << qPrintable(key);
        node->setSelected(true);
    }

    CallRecord a_, b_;
};

TEST_F(SaveTo, TheTreeHoldsTheSavedCallsAndTheOwnersFolders) {
    frmSaveTo d;
    EXPECT_EQ(d.objectName(), QStringLiteral("frmSaveTo"));
    EXPECT_EQ(d.cmbCopyOrMove->count(), 2);
    EXPECT_EQ(d.cmbCopyOrMove->itemText(0), gsTextTable(415));
    EXPECT_EQ(d.cmbCopyOrMove->itemText(1), gsTextTable(416));
    EXPECT_EQ(d.windowTitle(), gsTextTable(415));
    d.cmbCopyOrMove->setCurrentIndex(1);
    EXPECT_EQ(d.windowTitle(), gsTextTable(416));

    const TrellisTreeNode* root = d.trlTreeView1->Item(kSaved);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Caption(), gsTextTable(126));
    EXPECT_TRUE(root->Bold());
    EXPECT_TRUE(root->Expanded());
    EXPECT_EQ(root->Image(), TreeImage::FolderOpen);
    QStringList below;
    for (const TrellisTreeNode* n : root->Children())
        below << n->Key() + '|' + n->Caption() + '|' + QString::number(n->Image());
    EXPECT_EQ(below, (QStringList{kJobs + "|Jobs|8", kWork + "|Work|8"}));
    EXPECT_NE(d.trlTreeView1->Item(kWork + "Old\\"), nullptr);
    // No folder is chosen for the owner.
    EXPECT_EQ(d.trlTreeView1->SelectedNode(), nullptr);
    EXPECT_FALSE(d.cmdOK->isEnabled());
    EXPECT_EQ(d.cmdOK->text(), gsTextTable(11));
    EXPECT_EQ(d.cmdCancel->text(), gsTextTable(12));
}

TEST_F(SaveTo, OkWithoutAFolderDoesNothing) {
    frmSaveTo d;
    d.SetGrid(main_->grid);
    d.cmdOK_Click();
    EXPECT_EQ(names(kDay), (QStringList{"Ann", "Bob"}));
    EXPECT_EQ(d.result(), 0);
    choose(d, kWork);
    EXPECT_TRUE(d.cmdOK->isEnabled());
}

TEST_F(SaveTo, CopyingLeavesTheCallsWhereTheyAre) {
    frmSaveTo d;
    d.SetGrid(main_->grid);
    d.cmbCopyOrMove->setCurrentIndex(1);
    choose(d, kWork);
    d.cmdOK_Click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(names(kWork), QStringList{"Ann"});
    EXPECT_TRUE(waveExists(kWork, a_));
    EXPECT_EQ(names(kDay), (QStringList{"Ann", "Bob"}));
    EXPECT_TRUE(waveExists(kDay, a_));
    EXPECT_EQ(main_->grid.Rows(), 2);
}

TEST_F(SaveTo, MovingIntoTheSavedCallsFolderItself) {
    frmSaveTo d;
    d.SetGrid(main_->grid);
    choose(d, kSaved);
    d.cmdOK_Click();
    EXPECT_EQ(names(kSaved), QStringList{"Ann"});
    EXPECT_TRUE(waveExists(kSaved, a_));
    EXPECT_EQ(names(kDay), QStringList{"Bob"});
    EXPECT_FALSE(waveExists(kDay, a_));
    EXPECT_EQ(column(mdlCallsList::kColCallerName), QStringList{"Bob"});
}

TEST_F(SaveTo, MovingOffTheRecentCallsList) {
    struct Case {
        const char* name;
        bool delFromDiary;
        bool searchOpen;
        QStringList leftInDay;
    };
    const std::vector<Case> cases = {
        {"the list only", false, false, {"Ann", "Bob"}},
        {"the setting on: the call leaves its day", true, false, {"Bob"}},
        {"search results: the call leaves its day", false, true, {"Bob"}},
    };
    for (const auto& c : cases) {
        writeRecords(kDay, {a_, b_});
        writeRecords(kWork, {});
        writeLast({QStringLiteral("2:") + kDay, QStringLiteral("1:") + kDay});
        main_->grid.Clear();
        mdlCallsList::LoadLastList(main_->grid);
        main_->grid.setRedraw(true);
        // Newest first: row 2 is Ann.
        select({2});
        last_->setSelected(true);
        globals().gbDelFromDiaryWhenDelLast = c.delFromDiary;
        QWidget search;
        search.setObjectName(c.searchOpen ? QStringLiteral("frmSearch") : QStringLiteral("other"));

        frmSaveTo d;
        d.SetGrid(main_->grid);
        choose(d, kWork);
        d.cmdOK_Click();
        EXPECT_EQ(names(kWork), QStringList{"Ann"}) << c.name;
        EXPECT_EQ(names(kDay), c.leftInDay) << c.name;
        EXPECT_EQ(column(mdlCallsList::kColCallerName), QStringList{"Bob"}) << c.name;
        EXPECT_EQ(lastLines().size(), 1) << c.name;
    }
}

TEST_F(SaveTo, CancelMovesNothing) {
    frmSaveTo d;
    d.SetGrid(main_->grid);
    choose(d, kWork);
    d.cmdCancel_Click();
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_TRUE(names(kWork).isEmpty());
    EXPECT_EQ(names(kDay), (QStringList{"Ann", "Bob"}));
}

TEST_F(SaveTo, ShownModalAndUnloadedAfterwards) {
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<frmSaveTo*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        seen = true;
        EXPECT_TRUE(d->isModal());
        // A click on a folder selects it and leaves the focus on OK.
        d->activateWindow();
        TrellisTreeNode* work = d->trlTreeView1->Item(kWork);
        QTest::mouseClick(d->trlTreeView1->viewport(), Qt::LeftButton, {},
                          d->trlTreeView1->visualItemRect(work).center());
        EXPECT_EQ(d->trlTreeView1->SelectedNode(), work);
        EXPECT_FALSE(d->trlTreeView1->hasFocus());
        d->cmdOK->click();
    });
    views_->ShowSaveTo(main_->grid);
    EXPECT_TRUE(seen);
    EXPECT_EQ(names(kWork), QStringList{"Ann"});
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(mdlFunctions::IsFormLoaded(QStringLiteral("frmSaveTo")));
}

} // namespace
} // namespace zolt::desktop::test
