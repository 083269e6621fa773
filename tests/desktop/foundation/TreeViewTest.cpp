/*
 * Tests TrellisTreeView, a tree widget of TrellisTreeNode items found by key. FolderTree builds a
 * small folder hierarchy for each test: keys are unique across the whole tree, and a node's Image
 * is both its kind and an index into a three-picture image list. The kTreeCases table covers
 * adding, looking up, re-keying, removing, selection, pictures and hit testing; LabelEditing and
 * the TreeViewEditing tests drive the caption editor through BeforeLabelEdit, LabelEditText and
 * AfterLabelEdit; TreeViewEvents checks click, mouse-move and drag-and-drop signals. HitTest and
 * the tree's signals use the tree widget's pixels, while QTest events go to the viewport in its
 * own pixels.
 */
#include "desktop/foundation/controlpack/TrellisTreeView.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace zolt::desktop {
namespace {

// The MIME type the drop tests register with setDropFormats.
const QString kCallsFormat = QStringLiteral("application/x-zolt-calls");

// Node kinds, kept in the image index as the folder windows keep them.
enum Kind {
    // The values also index the image list, where only 0 to 2 have pictures, so kinds from
    // kLogRoot up show none.
    kRoot = 0,
    kOpenFolder = 1,
    kUserFolder = 2,
    kLogRoot = 4,
    kSavedRoot = 5,
    kRecycle = 6,
    kLogDay = 8,
    kRecent = 9
};

// A solid 16x16 square, so a node's picture can be told apart by one pixel's colour.
QIcon swatch(Qt::GlobalColor color) {
    QPixmap pixmap(16, 16);
    pixmap.fill(color);
    return QIcon(pixmap);
}

// Samples the centre pixel of the column-0 icon; 0 means no picture, which no opaque swatch
// equals.
QRgb iconColour(const TrellisTreeNode* node) {
    const QIcon icon = node->icon(0);
    return icon.isNull() ? 0 : icon.pixmap(16, 16).toImage().pixel(8, 8);
}

QStringList keysOf(const QList<TrellisTreeNode*>& nodes) {
    QStringList keys;
    for (const TrellisTreeNode* node : nodes)
        keys.append(node->Key());
    return keys;
}

// A small folder tree like the main window's.
class FolderTree {
public:
    FolderTree() {
        // Picture 0 is black, 1 red and 2 green; each node's Image and SelectedImage pick from
        // these.
        tree.setImageList({swatch(Qt::black), swatch(Qt::red), swatch(Qt::green)});
        // SelectedImage -1 leaves the root with no picture of its own for the selected state.
        root = tree.Add(nullptr, TrellisTreeView::kTopLevel, QStringLiteral("\\Data\\"),
                        QStringLiteral("Calls"), kRoot, -1);
        recent = root->AddChild(QStringLiteral("Last"), QStringLiteral("Recent calls"), kRecent, kRecent);
        // kChild with root as relative puts log under root, after recent.
        log = tree.Add(root, TrellisTreeView::kChild, QStringLiteral("\\Data\\Log\\"), QStringLiteral("Log"),
                       kLogRoot, kLogRoot);
        year = log->AddChild(QStringLiteral("\\Data\\Log\\2026\\"), QStringLiteral("2026"), kLogDay,
                             kOpenFolder);
        saved = root->AddChild(QStringLiteral("\\Data\\Saved\\"), QStringLiteral("Saved"), kSavedRoot,
                               kSavedRoot);
        work = saved->AddChild(QStringLiteral("\\Data\\Saved\\Work\\"), QStringLiteral("Work"), kUserFolder,
                               kOpenFolder);
        old = work->AddChild(QStringLiteral("\\Data\\Saved\\Work\\Old\\"), QStringLiteral("Old"), kUserFolder,
                             kOpenFolder);
        recycle = root->AddChild(QStringLiteral("\\Data\\Recycle\\"), QStringLiteral("Recycle"), kRecycle,
                                 kRecycle);
        // Only the root starts open; saved stays closed, so work and old have no rows until a test
        // opens it.
        root->setExpanded(true);
        tree.resize(240, 300);
    }

    // Where a node's row is, in the tree widget's own pixels.
    QPoint rowCentre(TrellisTreeNode* node) const {
        // visualItemRect is in viewport pixels; mapping to the tree gives what HitTest expects.
        return tree.viewport()->mapTo(&tree, tree.visualItemRect(node).center());
    }

    TrellisTreeView tree;
    TrellisTreeNode* root;
    TrellisTreeNode* recent;
    TrellisTreeNode* log;
    TrellisTreeNode* year;
    TrellisTreeNode* saved;
    TrellisTreeNode* work;
    TrellisTreeNode* old;
    TrellisTreeNode* recycle;
};

// A named table case; run gets a freshly built FolderTree.
struct TreeCase {
    const char* name;
    std::function<void(FolderTree&)> run;
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const TreeCase& c, std::ostream* os) {
    *os << c.name;
}

class TreeOperations : public testing::TestWithParam<TreeCase> {};

TEST_P(TreeOperations, Run) {
    FolderTree t;
    GetParam().run(t);
}

const TreeCase kTreeCases[] = {
    {"NodesGoWhereTheirRelationshipSays",
     [](FolderTree& t) {
         EXPECT_EQ(t.tree.topLevelItemCount(), 1);
         EXPECT_EQ(t.root->ParentNode(), nullptr);
         EXPECT_EQ(keysOf(t.root->Children()),
                   (QStringList{QStringLiteral("Last"), QStringLiteral("\\Data\\Log\\"),
                                QStringLiteral("\\Data\\Saved\\"), QStringLiteral("\\Data\\Recycle\\")}));
         EXPECT_EQ(t.work->ParentNode(), t.saved);
         EXPECT_EQ(t.work->Caption(), QStringLiteral("Work"));
         EXPECT_EQ(t.work->Tree(), &t.tree);
         // A second top-level node comes after the first.
         TrellisTreeNode* other =
             t.tree.Add(t.work, TrellisTreeView::kTopLevel, QStringLiteral("x"), QString());
         ASSERT_NE(other, nullptr);
         EXPECT_EQ(t.tree.topLevelItem(1), other);
     }},
    {"ADuplicateKeyAddsNothing",
     [](FolderTree& t) {
         const QString key = QStringLiteral("\\Data\\Saved\\Work\\");
         // The key is taken somewhere in the tree, so adding it under its own parent, under
         // another folder or at the top level returns nullptr each time and changes nothing.
         EXPECT_EQ(t.tree.Add(t.saved, TrellisTreeView::kChild, key, QStringLiteral("again")), nullptr);
         EXPECT_EQ(t.recycle->AddChild(key, QStringLiteral("again")), nullptr);
         EXPECT_EQ(t.tree.Add(nullptr, TrellisTreeView::kTopLevel, key, QStringLiteral("again")), nullptr);
         EXPECT_EQ(t.saved->childCount(), 1);
         EXPECT_EQ(t.recycle->childCount(), 0);
         EXPECT_EQ(t.tree.topLevelItemCount(), 1);
         EXPECT_EQ(t.tree.Item(key), t.work);
         EXPECT_EQ(t.work->Caption(), QStringLiteral("Work"));
         // Keys differ by case on this file system.
         EXPECT_NE(t.saved->AddChild(QStringLiteral("\\Data\\Saved\\work\\"), QStringLiteral("work")),
                   nullptr);
     }},
    {"AChildNeedsARelativeAndAKnownRelationship",
     [](FolderTree& t) {
         // A child without a relative is refused.
         EXPECT_EQ(t.tree.Add(nullptr, TrellisTreeView::kChild, QStringLiteral("a"), QString()), nullptr);
         // A relationship value the tree does not know is refused.
         EXPECT_EQ(t.tree.Add(t.saved, 2, QStringLiteral("b"), QString()), nullptr);
         TrellisTreeView other;
         TrellisTreeNode* stranger =
             other.Add(nullptr, TrellisTreeView::kTopLevel, QStringLiteral("c"), QString());
         // A relative that belongs to another tree is refused as well.
         EXPECT_EQ(t.tree.Add(stranger, TrellisTreeView::kChild, QStringLiteral("d"), QString()), nullptr);
         // None of the refused keys reached the index.
         EXPECT_EQ(t.tree.Item(QStringLiteral("a")), nullptr);
         EXPECT_EQ(t.tree.Item(QStringLiteral("b")), nullptr);
         EXPECT_EQ(t.tree.Item(QStringLiteral("d")), nullptr);
     }},
    {"ItemFindsANodeAtAnyDepth",
     [](FolderTree& t) {
         EXPECT_EQ(t.tree.Item(QStringLiteral("\\Data\\")), t.root);
         EXPECT_EQ(t.tree.Item(QStringLiteral("\\Data\\Saved\\Work\\Old\\")), t.old);
         EXPECT_EQ(t.tree.Item(QStringLiteral("\\Data\\Log\\2026\\")), t.year);
         EXPECT_EQ(t.tree.Item(QStringLiteral("\\Data\\Saved\\Gone\\")), nullptr);
         // The empty key finds nothing.
         EXPECT_EQ(t.tree.Item(QString()), nullptr);
     }},
    {"ReKeyingMovesTheNodeInTheIndex",
     [](FolderTree& t) {
         const QString before = QStringLiteral("\\Data\\Saved\\Work\\");
         const QString after = QStringLiteral("\\Data\\Saved\\Home\\");
         // setKey moves the index entry to the new key; the caption is separate and changed on its
         // own.
         EXPECT_TRUE(t.work->setKey(after));
         t.work->setCaption(QStringLiteral("Home"));
         EXPECT_EQ(t.tree.Item(after), t.work);
         EXPECT_EQ(t.tree.Item(before), nullptr);
         EXPECT_EQ(t.work->Caption(), QStringLiteral("Home"));
         // A key another node holds is refused; both nodes keep theirs.
         EXPECT_FALSE(t.work->setKey(QStringLiteral("Last")));
         EXPECT_EQ(t.work->Key(), after);
         EXPECT_EQ(t.tree.Item(QStringLiteral("Last")), t.recent);
         // The old key is free again.
         EXPECT_NE(t.saved->AddChild(before, QStringLiteral("Work")), nullptr);
         EXPECT_EQ(t.tree.Item(after), t.work);
     }},
    {"RemovingANodeTakesItsChildrenAndTheirKeys",
     [](FolderTree& t) {
         // Removing work also removes old below it, and both keys leave the index, so old's key
         // can be added again.
         t.tree.Remove(t.work);
         EXPECT_EQ(t.tree.Item(QStringLiteral("\\Data\\Saved\\Work\\")), nullptr);
         EXPECT_EQ(t.tree.Item(QStringLiteral("\\Data\\Saved\\Work\\Old\\")), nullptr);
         EXPECT_TRUE(t.saved->Children().isEmpty());
         TrellisTreeNode* again =
             t.saved->AddChild(QStringLiteral("\\Data\\Saved\\Work\\Old\\"), QStringLiteral("Old"));
         EXPECT_NE(again, nullptr);
         // Remove on the node itself works as the tree's Remove does.
         t.year->Remove();
         EXPECT_EQ(t.tree.Item(QStringLiteral("\\Data\\Log\\2026\\")), nullptr);
         EXPECT_EQ(t.log->childCount(), 0);
     }},
    {"WritingSelectedSelectsThatNodeAlone",
     [](FolderTree& t) {
         EXPECT_EQ(t.tree.SelectedNode(), nullptr);
         t.work->setSelected(true);
         EXPECT_EQ(t.tree.SelectedNode(), t.work);
         EXPECT_TRUE(t.work->Selected());
         // Selection is single: selecting recycle deselects work, and setSelected(false) leaves
         // nothing selected.
         t.recycle->setSelected(true);
         EXPECT_EQ(t.tree.SelectedNode(), t.recycle);
         EXPECT_FALSE(t.work->Selected());
         t.recycle->setSelected(false);
         EXPECT_EQ(t.tree.SelectedNode(), nullptr);
         // A node inside closed folders is brought into view.
         t.tree.setSelectedNode(t.old);
         EXPECT_EQ(t.tree.SelectedNode(), t.old);
         EXPECT_TRUE(t.saved->Expanded());
         EXPECT_TRUE(t.work->Expanded());
     }},
    {"RemovingTheSelectedNodeSelectsTheNextThenThePreviousThenTheParent",
     [](FolderTree& t) {
         // Root's children are recent, log, saved and recycle; removing the selected log picks its
         // next sibling, saved.
         t.log->setSelected(true);
         t.log->Remove();
         EXPECT_EQ(t.tree.SelectedNode(), t.saved);
         t.recycle->setSelected(true);
         // recycle is now last, so the previous sibling, saved, is chosen.
         t.recycle->Remove();
         EXPECT_EQ(t.tree.SelectedNode(), t.saved);
         t.old->setSelected(true);
         // old is work's only child, so selection falls to its parent.
         t.old->Remove();
         EXPECT_EQ(t.tree.SelectedNode(), t.work);
         // The selection inside a removed branch moves as if the branch were selected.
         t.tree.setSelectedNode(t.work);
         // work lies inside saved; saved has no next sibling left and log before it is gone, so
         // recent is chosen.
         t.saved->Remove();
         EXPECT_EQ(t.tree.SelectedNode(), t.recent);
         // Removing a node that is not selected leaves the selection alone.
         t.root->AddChild(QStringLiteral("z"), QStringLiteral("z"))->Remove();
         EXPECT_EQ(t.tree.SelectedNode(), t.recent);
     }},
    {"BoldAndExpandedReadBack",
     [](FolderTree& t) {
         EXPECT_FALSE(t.saved->Bold());
         // Bold changes that node alone, not its children.
         t.saved->setBold(true);
         EXPECT_TRUE(t.saved->Bold());
         EXPECT_FALSE(t.work->Bold());
         t.saved->setBold(false);
         EXPECT_FALSE(t.saved->Bold());
         EXPECT_FALSE(t.saved->Expanded());
         t.saved->setExpanded(true);
         EXPECT_TRUE(t.saved->Expanded());
         EXPECT_TRUE(t.root->Expanded());
         t.root->setExpanded(false);
         EXPECT_FALSE(t.root->Expanded());
     }},
    {"TheKindInTheImageIndexReadsBack",
     [](FolderTree& t) {
         // Kinds past the three pictures stay as given.
         EXPECT_EQ(t.root->Image(), kRoot);
         EXPECT_EQ(t.recent->Image(), kRecent);
         EXPECT_EQ(t.work->Image(), kUserFolder);
         EXPECT_EQ(t.work->SelectedImage(), kOpenFolder);
         // -1 reads back as given.
         EXPECT_EQ(t.root->SelectedImage(), -1);
         // kRecent is 9, past the three pictures, so recent shows none.
         EXPECT_TRUE(t.recent->icon(0).isNull());
         t.year->setImage(kUserFolder);
         EXPECT_EQ(t.year->Image(), kUserFolder);
         // The picture follows the selection; without a selected picture the
         // node keeps its own.
         EXPECT_EQ(iconColour(t.work), QColor(Qt::green).rgb());
         t.work->setSelected(true);
         // Selected, work shows its SelectedImage 1, red.
         EXPECT_EQ(iconColour(t.work), QColor(Qt::red).rgb());
         t.root->setSelected(true);
         // Selecting root returns work to its Image 2, green; root shows black with SelectedImage
         // -1.
         EXPECT_EQ(iconColour(t.work), QColor(Qt::green).rgb());
         EXPECT_EQ(iconColour(t.root), QColor(Qt::black).rgb());
         // A new image list repaints every node.
         t.tree.setImageList({swatch(Qt::blue), swatch(Qt::yellow), swatch(Qt::cyan)});
         // work and year both hold kind 2 now, so both take the new third picture, cyan.
         EXPECT_EQ(iconColour(t.work), QColor(Qt::cyan).rgb());
         EXPECT_EQ(iconColour(t.year), QColor(Qt::cyan).rgb());
     }},
    {"HitTestFindsTheRowWhateverTheColumn",
     [](FolderTree& t) {
         // Opening saved gives work a row for the loop below.
         t.saved->setExpanded(true);
         t.tree.show();
         for (TrellisTreeNode* node : {t.root, t.saved, t.work, t.recycle}) {
             const QPoint centre = t.rowCentre(node);
             // x = 0 lies in the indentation left of the item's rectangle, yet still finds the
             // row.
             EXPECT_EQ(t.tree.HitTest(QPoint(0, centre.y())), node) << node->Caption().toStdString();
             EXPECT_EQ(t.tree.HitTest(centre), node) << node->Caption().toStdString();
         }
         // Below the last row there is no node.
         const QPoint last = t.rowCentre(t.recycle);
         // Five row heights under the last row is empty space.
         EXPECT_EQ(t.tree.HitTest(QPoint(0, last.y() + 5 * t.tree.visualItemRect(t.recycle).height())),
                   nullptr);
         // Children of a closed folder are not in any row.
         t.saved->setExpanded(false);
         // recycle's centre is taken again after closing, as it has moved up directly under saved.
         EXPECT_EQ(t.tree.HitTest(QPoint(0, t.rowCentre(t.recycle).y())), t.recycle);
     }},
};

// Test names come from TreeCase::name, so each must stay a valid gtest name of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(TreeView, TreeOperations, testing::ValuesIn(kTreeCases),
                         [](const testing::TestParamInfo<TreeCase>& testCase) {
                             return testCase.param.name;
                         });

// The one caption editor on show, if any.
QLineEdit* shownEditor(const TrellisTreeView& tree) {
    // Hidden line edits under the viewport are skipped, so only an editor on show is returned.
    for (QLineEdit* line : tree.viewport()->findChildren<QLineEdit*>()) {
        if (line->isVisible())
            return line;
    }
    return nullptr;
}

struct EditCase {
    const char* name;
    // Set by the BeforeLabelEdit handler to keep the editor from opening.
    bool refuseStart;
    // Set by the AfterLabelEdit handler to reject the typed text.
    bool refuseText;
    Qt::Key endKey;
    // How many AfterLabelEdit signals the edit must raise.
    int afterEvents;
    // Caption expected once editing is over.
    const char* caption;
};

void PrintTo(const EditCase& c, std::ostream* os) {
    *os << c.name;
}

class LabelEditing : public testing::TestWithParam<EditCase> {};

TEST_P(LabelEditing, Run) {
    const EditCase& c = GetParam();
    FolderTree t;
    t.tree.show();
    QList<TrellisTreeNode*> before;
    QStringList texts;
    // Both handlers refuse by writing cancel through its reference.
    QObject::connect(&t.tree, &TrellisTreeView::BeforeLabelEdit, [&](TrellisTreeNode* node, bool& cancel) {
        before.append(node);
        cancel = c.refuseStart;
    });
    QObject::connect(&t.tree, &TrellisTreeView::AfterLabelEdit,
                     [&](TrellisTreeNode* node, QString& text, bool& cancel) {
                         EXPECT_EQ(node, t.work);
                         texts.append(text);
                         cancel = c.refuseText;
                     });
    t.work->StartLabelEdit();
    // BeforeLabelEdit fires once, also when it refuses.
    EXPECT_EQ(before, QList<TrellisTreeNode*>{t.work});
    QLineEdit* editor = shownEditor(t.tree);
    if (c.refuseStart) {
        EXPECT_EQ(editor, nullptr);
    } else {
        ASSERT_NE(editor, nullptr);
        // The editor opens on the current caption.
        EXPECT_EQ(editor->text(), QStringLiteral("Work"));
        editor->setText(QStringLiteral("Home"));
        QTest::keyClick(editor, c.endKey);
        // Return commits once the editor has had the key.
        EXPECT_TRUE(QTest::qWaitFor([&] { return shownEditor(t.tree) == nullptr; }, 2000));
    }
    EXPECT_EQ(texts.size(), c.afterEvents);
    if (c.afterEvents > 0) {
        EXPECT_EQ(texts.first(), QStringLiteral("Home"));
    }
    EXPECT_EQ(t.work->Caption(), QString::fromLatin1(c.caption));
    // The key is the owner's to change, never the editor's.
    EXPECT_EQ(t.tree.Item(QStringLiteral("\\Data\\Saved\\Work\\")), t.work);
}

// Escape ends with no AfterLabelEdit; a refusal in AfterLabelEdit still reports the text once but
// keeps the caption.
const EditCase kEditCases[] = {
    {"Accepted", false, false, Qt::Key_Return, 1, "Home"},
    {"RefusedByTheOwner", false, true, Qt::Key_Return, 1, "Work"},
    {"CancelledWithEscape", false, false, Qt::Key_Escape, 0, "Work"},
    {"NotStarted", true, false, Qt::Key_Return, 0, "Work"},
};

INSTANTIATE_TEST_SUITE_P(TreeView, LabelEditing, testing::ValuesIn(kEditCases),
                         [](const testing::TestParamInfo<EditCase>& testCase) {
                             return testCase.param.name;
                         });

TEST(TreeViewEditing, TheSwitchGovernsTheOwnersKeyButNotStartLabelEdit) {
    FolderTree t;
    t.tree.show();
    t.tree.setSelectedNode(t.work);
    t.tree.setFocus();
    QTest::keyClick(t.tree.viewport(), Qt::Key_F2);
    // F2 opens nothing while the LabelEdit switch is off.
    EXPECT_EQ(shownEditor(t.tree), nullptr);
    t.tree.setLabelEdit(true);
    EXPECT_TRUE(t.tree.LabelEdit());
    QTest::keyClick(t.tree.viewport(), Qt::Key_F2);
    ASSERT_NE(shownEditor(t.tree), nullptr);
    // Escape closes this editor before the switch goes back off.
    QTest::keyClick(shownEditor(t.tree), Qt::Key_Escape);
    t.tree.setLabelEdit(false);
    t.old->StartLabelEdit();
    // StartLabelEdit opens the editor although the switch is off.
    EXPECT_NE(shownEditor(t.tree), nullptr);
}

TEST(TreeViewEditing, AHandlerCanRestartEditingOnARefusedName) {
    FolderTree t;
    t.tree.show();
    int afters = 0;
    QObject::connect(&t.tree, &TrellisTreeView::AfterLabelEdit,
                     [&](TrellisTreeNode* node, QString& text, bool& cancel) {
                         ++afters;
                         // A name with a slash is refused, and the handler itself starts editing
                         // again.
                         if (text.contains(QLatin1Char('/'))) {
                             cancel = true;
                             node->StartLabelEdit();
                         }
                     });
    t.work->StartLabelEdit();
    QLineEdit* editor = shownEditor(t.tree);
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("a/b"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The first commit raises one AfterLabelEdit and leaves a new editor open.
    ASSERT_TRUE(QTest::qWaitFor([&] { return afters == 1 && shownEditor(t.tree) != nullptr; }, 2000));
    editor = shownEditor(t.tree);
    // The reopened editor shows the caption, not the refused text.
    EXPECT_EQ(editor->text(), QStringLiteral("Work"));
    editor->setText(QStringLiteral("ab"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return afters == 2; }, 2000));
    EXPECT_EQ(shownEditor(t.tree), nullptr);
    // The second commit passes the handler and becomes the caption.
    EXPECT_EQ(t.work->Caption(), QStringLiteral("ab"));
}

TEST(TreeViewEditing, TheOwnerChoosesTheTextTheEditorOpensOn) {
    FolderTree t;
    t.tree.show();
    t.work->setCaption(QStringLiteral("Work  (3)"));
    QObject::connect(&t.tree, &TrellisTreeView::LabelEditText, [&](TrellisTreeNode* node, QString& text) {
        EXPECT_EQ(node, t.work);
        // The owner edits the text in place: everything from two spaces and a bracket is cut, so
        // "Work  (3)" opens as "Work".
        text = text.section(QStringLiteral("  ("), 0, 0);
    });
    QStringList typed;
    QObject::connect(&t.tree, &TrellisTreeView::AfterLabelEdit,
                     [&](TrellisTreeNode*, QString& text, bool& cancel) {
                         typed << text;
                         cancel = true;
                     });
    t.work->StartLabelEdit();
    QLineEdit* editor = shownEditor(t.tree);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("Work"));
    editor->setText(QStringLiteral("Home"));
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !typed.isEmpty(); }, 2000));
    EXPECT_EQ(typed, QStringList{QStringLiteral("Home")});
    // Refused: the caption with its decoration stays.
    EXPECT_EQ(t.work->Caption(), QStringLiteral("Work  (3)"));
}

TEST(TreeViewEditing, AClickOnTheSelectedNodeEditsWhileTheSwitchIsOn) {
    FolderTree t;
    // saved is opened so work has a row to click.
    t.saved->setExpanded(true);
    t.tree.show();
    t.tree.setSelectedNode(t.work);
    t.tree.setLabelEdit(true);
    // The click handler turns the switch off, as the main window does; the
    // click that was on its way still edits.
    QObject::connect(&t.tree, &TrellisTreeView::NodeClick,
                     [&](TrellisTreeNode*) { t.tree.setLabelEdit(false); });
    const QPoint at = t.tree.visualItemRect(t.work).center();
    // visualItemRect is already in viewport pixels, which is where the click goes.
    QTest::mouseClick(t.tree.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    // The editor opens after the click is handled, so it is awaited; the switch is off by then.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownEditor(t.tree) != nullptr; }, 3000));
    EXPECT_FALSE(t.tree.LabelEdit());
}

class TreeViewEvents : public testing::Test {
protected:
    void SetUp() override {
        // saved is opened so work has a row to click.
        t_.saved->setExpanded(true);
        t_.tree.show();
        QObject::connect(&t_.tree, &TrellisTreeView::NodeClick,
                         [this](TrellisTreeNode* n) { clicks_.append(n); });
        QObject::connect(&t_.tree, &TrellisTreeView::NodeRightClick,
                         [this](TrellisTreeNode* n) { rightClicks_.append(n); });
    }
    // Viewport pixels, for QTest clicks and the drag events sent to the viewport.
    QPoint viewportCentre(TrellisTreeNode* node) const { return t_.tree.visualItemRect(node).center(); }

    FolderTree t_;
    QList<TrellisTreeNode*> clicks_;
    QList<TrellisTreeNode*> rightClicks_;
};

TEST_F(TreeViewEvents, ClicksOnNodesAndTheKeysRaiseNodeClick) {
    QTest::mouseClick(t_.tree.viewport(), Qt::LeftButton, Qt::NoModifier, viewportCentre(t_.work));
    // A right click raises NodeRightClick only; NodeClick keeps just the left click on work.
    QTest::mouseClick(t_.tree.viewport(), Qt::RightButton, Qt::NoModifier, viewportCentre(t_.recycle));
    EXPECT_EQ(clicks_, QList<TrellisTreeNode*>{t_.work});
    EXPECT_EQ(rightClicks_, QList<TrellisTreeNode*>{t_.recycle});

    // Below the rows, and selecting from the program, raise nothing.
    const QRect last = t_.tree.visualItemRect(t_.recycle);
    QTest::mouseClick(t_.tree.viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(last.center().x(), last.bottom() + 4 * last.height()));
    t_.tree.setSelectedNode(t_.recent);
    EXPECT_EQ(clicks_.size(), 1);

    t_.tree.setFocus();
    // Moving the selection by key raises NodeClick for the node reached: from recent, Down reaches
    // log.
    QTest::keyClick(t_.tree.viewport(), Qt::Key_Down);
    EXPECT_EQ(t_.tree.SelectedNode(), t_.log);
    EXPECT_EQ(clicks_, (QList<TrellisTreeNode*>{t_.work, t_.log}));
}

TEST_F(TreeViewEvents, AClickOnTheBranchSignIsNoNodeClick) {
    const QRect row = t_.tree.visualItemRect(t_.saved);
    // The sign sits in the indentation left of the node's own rectangle.
    QTest::mouseClick(t_.tree.viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(row.left() - t_.tree.indentation() / 2, row.center().y()));
    EXPECT_TRUE(clicks_.isEmpty());
    // The click closes saved, which SetUp had opened, without raising NodeClick.
    EXPECT_FALSE(t_.saved->Expanded());
}

TEST_F(TreeViewEvents, MouseMovesComeInTheTreesOwnPixels) {
    QList<QPoint> moves;
    QObject::connect(&t_.tree, &TrellisTreeView::TreeMouseMove,
                     [&](Qt::MouseButtons, Qt::KeyboardModifiers, const QPoint& p) { moves.append(p); });
    const QPoint inViewport(20, 30);
    // Sent straight to the viewport in its own pixels; the signal must report the point mapped to
    // the tree widget.
    QMouseEvent move(QEvent::MouseMove, inViewport, t_.tree.viewport()->mapToGlobal(inViewport), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(t_.tree.viewport(), &move);
    ASSERT_EQ(moves.size(), 1);
    EXPECT_EQ(moves.first(), t_.tree.viewport()->mapTo(&t_.tree, inViewport));
}

TEST_F(TreeViewEvents, CallsDropOnTheFolderUnderThePointerWhereTheOwnerAllows) {
    // Only drags carrying this type are offered to DragOver.
    t_.tree.setDropFormats({kCallsFormat});
    QList<TrellisTreeNode*> over;
    QList<QPair<TrellisTreeNode*, QByteArray>> drops;
    QObject::connect(&t_.tree, &TrellisTreeView::DragOver,
                     [&](TrellisTreeNode* node, const QPoint&, const QMimeData*, bool& accept) {
                         over.append(node);
                         // The owner accepts user folders, the saved root and the recycle bin, and
                         // refuses any other node or empty space.
                         accept = node && (node->Image() == kUserFolder || node->Image() == kSavedRoot ||
                                           node->Image() == kRecycle);
                     });
    QObject::connect(&t_.tree, &TrellisTreeView::DragDrop,
                     [&](TrellisTreeNode* node, const QPoint& p, const QMimeData* data) {
                         drops.append({node, data->data(kCallsFormat)});
                         // The drop point is in tree-widget pixels, so HitTest on it finds the
                         // node passed with it.
                         EXPECT_EQ(t_.tree.HitTest(p), node);
                     });
    QMimeData calls;
    calls.setData(kCallsFormat, QByteArrayLiteral("3,7"));
    QWidget* viewport = t_.tree.viewport();
    const auto moveTo = [&](TrellisTreeNode* node) {
        QDragMoveEvent move(viewportCentre(node), Qt::MoveAction, &calls, Qt::LeftButton, Qt::NoModifier);
        // Cleared first so isAccepted shows only what the tree decides.
        move.setAccepted(false);
        QApplication::sendEvent(viewport, &move);
        return move.isAccepted();
    };

    QDragEnterEvent enter(viewportCentre(t_.root), Qt::MoveAction, &calls, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    // Enter is accepted on the format alone; root never reaches DragOver.
    EXPECT_TRUE(enter.isAccepted());
    // log is kLogRoot and recent is kRecent, so the owner refuses both.
    EXPECT_FALSE(moveTo(t_.log));
    EXPECT_FALSE(moveTo(t_.recent));
    EXPECT_TRUE(moveTo(t_.saved));
    EXPECT_TRUE(moveTo(t_.work));
    EXPECT_EQ(over, (QList<TrellisTreeNode*>{t_.log, t_.recent, t_.saved, t_.work}));

    QDropEvent drop(viewportCentre(t_.work), Qt::MoveAction, &calls, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    // The drop is accepted and DragDrop carries the node and the calls payload once.
    EXPECT_TRUE(drop.isAccepted());
    ASSERT_EQ(drops.size(), 1);
    EXPECT_EQ(drops.first().first, t_.work);
    EXPECT_EQ(drops.first().second, QByteArrayLiteral("3,7"));
}

TEST_F(TreeViewEvents, ADragOfOtherDataIsNotOffered) {
    t_.tree.setDropFormats({kCallsFormat});
    int over = 0;
    QObject::connect(&t_.tree, &TrellisTreeView::DragOver,
                     [&](TrellisTreeNode*, const QPoint&, const QMimeData*, bool& accept) {
                         ++over;
                         accept = true;
                     });
    QMimeData text;
    text.setText(QStringLiteral("not calls"));
    QDragEnterEvent enter(viewportCentre(t_.work), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(t_.tree.viewport(), &enter);
    QDragMoveEvent move(viewportCentre(t_.work), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    move.setAccepted(false);
    QApplication::sendEvent(t_.tree.viewport(), &move);
    // Plain text lacks kCallsFormat, so enter and move are refused and DragOver is never raised,
    // although it would accept.
    EXPECT_FALSE(enter.isAccepted());
    EXPECT_FALSE(move.isAccepted());
    EXPECT_EQ(over, 0);
}

} // namespace
} // namespace zolt::desktop
