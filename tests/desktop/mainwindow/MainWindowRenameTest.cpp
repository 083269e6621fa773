// Renaming the owner's folders in place in the folder tree, with the real
// call views: the name on disk, the node's key, the unread count beside the
// name, and the names refused.

#include "calldata/mdlCalls.h"
#include "common/CallRecord.h"
#include "desktop/calls/CallViewsImpl.h"
#include "desktop/foundation/controlpack/TrellisPopupMenu.h"
#include "desktop/foundation/controlpack/TrellisTreeView.h"
#include "tests/desktop/mainwindow/MainWindowFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

namespace zolt::desktop::test {
namespace {

// Tests renaming the owner's folders in the folder tree. SetUp registers a real CallViewsImpl as
// the globals' CallViews neighbour, makes the Work and Home folders under Data/Saved, and appends
// two call records to Work, so its node reads "Work  (2)" once the window shows. Two tests call
// trlTreeView1_AfterLabelEdit directly and check that a refused name changes neither the disk, the
// node's key nor its caption. The third goes through the tree's own line editor and the event
// loop, and checks that the folder's data, key, caption and the current folder follow the new
// name.
const QString kWorkKey = QStringLiteral("\\Data\\Saved\\Work\\");

class MainWindowRenameTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        // The rename goes through these call views, so the rename and the count beside the name
        // work on real folder data.
        globals().neighbours.set<CallViews>(&views_);
        QDir().mkpath(file(QStringLiteral("Data/Saved/Work")));
        QDir().mkpath(file(QStringLiteral("Data/Saved/Home")));
        for (const char* name : {"Ann", "Bob"}) {
            CallRecord rec;
            rec.CallType = QStringLiteral("1");
            rec.CallerName = QLatin1String(name);
            rec.CallDate = QStringLiteral("12/13/2026");
            rec.CallTime = QStringLiteral("10:15:30 PM");
            rec.ReadMark = QStringLiteral("0");
            ASSERT_GT(mdlCalls::AppendCallRecord(rec, kWorkKey), 0);
        }
        window().Show();
        work_ = tree()->Item(kWorkKey);
        ASSERT_NE(work_, nullptr);
        // Two spaces and the record count follow the name; later checks compare against this exact
        // caption.
        ASSERT_EQ(work_->Caption(), QStringLiteral("Work  (2)"));
    }

    TrellisTreeView* tree() { return window().trlTreeView1(); }
    bool exists(const char* relative) { return QFileInfo::exists(file(QLatin1String(relative))); }
    QLineEdit* openEditor() {
        // The tree owns its in-place editor as a child QLineEdit; only a visible one counts as
        // open, and nullptr means no edit is in progress.
        for (QLineEdit* editor : tree()->findChildren<QLineEdit*>()) {
            if (editor->isVisible())
                return editor;
        }
        return nullptr;
    }
    void closeEditor() {
        if (QLineEdit* editor = openEditor())
            QTest::keyClick(editor, Qt::Key_Escape);
        // Flushes editors queued for deletion, so the next case starts without leftovers from this
        // one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    CallViewsImpl views_;
    TrellisTreeNode* work_ = nullptr;
};

TEST_F(MainWindowRenameTest, RefusedNamesLeaveTheFolderAndReopenTheEditor) {
    struct Case {
        QString text;
        bool reopens;
        bool message; // text 30: the name is taken
    };
    // An empty name, the unchanged name, names with any of the five characters tried, and the name
    // of the existing sibling folder in either letter case.
    const Case cases[] = {
        {QString(), true, false},
        {QStringLiteral("Work"), false, false},
        {QStringLiteral("a/b"), true, false},
        {QStringLiteral("a:b"), true, false},
        {QStringLiteral("a\"b"), true, false},
        {QStringLiteral("a*b"), true, false},
        {QStringLiteral("a\\b"), true, false},
        {QStringLiteral("Home"), true, true},
        {QStringLiteral("home"), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Counting from here lets each case check that it added exactly one message or none.
        const qsizetype messagesBefore = answers_.messages().size();
        // Only a taken name shows a message; one answer is queued for it in advance.
        if (c.message)
            answers_.queueMessage(1);
        QString text = c.text;
        bool cancel = false;
        // cancel comes back true for every case, so the tree keeps the old label.
        window().trlTreeView1_AfterLabelEdit(work_, text, cancel);
        EXPECT_TRUE(cancel);
        // A bad name opens the editor again. "Work" is its own name, so the edit just closes.
        EXPECT_EQ(openEditor() != nullptr, c.reopens);
        ASSERT_EQ(answers_.messages().size(), messagesBefore + (c.message ? 1 : 0));
        if (c.message) {
            EXPECT_EQ(answers_.messages().last().text, gsTextTable(30));
        }
        // The Work folder's Data entry is still on disk under the old name.
        EXPECT_TRUE(exists("Data/Saved/Work/Data"));
        EXPECT_TRUE(exists("Data/Saved/Home"));
        EXPECT_EQ(work_->Key(), kWorkKey);
        EXPECT_EQ(work_->Caption(), QStringLiteral("Work  (2)"));
        // Each case closes the reopened editor, so the next case's openEditor check starts from
        // none.
        closeEditor();
    }
}

TEST_F(MainWindowRenameTest, OnlyTheOwnersFoldersTakeANewName) {
    DesktopGlobals& g = globals();
    for (TrellisTreeNode* node :
         {g.goRootNode, g.goLastNode, g.goTodayNode, g.goLogNode, g.goSavedNode, g.goRecycleNode}) {
        SCOPED_TRACE(node->Key().toStdString());
        const QString caption = node->Caption();
        QString text = QStringLiteral("Other");
        bool cancel = false;
        window().trlTreeView1_AfterLabelEdit(node, text, cancel);
        EXPECT_TRUE(cancel);
        EXPECT_EQ(node->Caption(), caption);
    }
    EXPECT_FALSE(exists("Data/Other"));
    EXPECT_FALSE(exists("Data/Saved/Other"));
    EXPECT_FALSE(exists("Data/Log/Other"));
    // The fixed nodes refuse without any message.
    EXPECT_TRUE(answers_.messages().isEmpty());
}

TEST_F(MainWindowRenameTest, TheEditorShowsThePlainNameAndTheRenameKeepsTheCount) {
    // The right click turns label editing on (asserted below).
    window().trlTreeView1_NodeRightClick(work_);
    // Hides the folder menu that the right click opened before the edit starts.
    window().m_cMenu()->groupOf(window().m_cMenu()->IndexForKey(QStringLiteral("SEARCH")))->hide();
    ASSERT_TRUE(tree()->LabelEdit());
    tree()->StartLabelEdit(work_);
    QLineEdit* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    // The editor drops the "  (2)" count from the caption.
    EXPECT_EQ(editor->text(), QStringLiteral("Work"));

    editor->setText(QStringLiteral("Clients"));
    // The editor hands its text over from the event loop.
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_FALSE(exists("Data/Saved/Work"));
    // 2 * CallRecord::kSize: both appended records moved with the folder.
    EXPECT_EQ(mdlCalls::FolderDataSize(QStringLiteral("\\Data\\Saved\\Clients\\")), 2 * CallRecord::kSize);
    EXPECT_EQ(work_->Key(), QStringLiteral("\\Data\\Saved\\Clients\\"));
    EXPECT_EQ(work_->Caption(), QStringLiteral("Clients  (2)"));
    EXPECT_EQ(tree()->Item(kWorkKey), nullptr);
    EXPECT_EQ(globals().gsCurrentFolder, QStringLiteral("\\Data\\Saved\\Clients\\"));
}

} // namespace
} // namespace zolt::desktop::test
