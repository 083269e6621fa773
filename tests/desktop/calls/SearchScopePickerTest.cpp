// The search scope picker: its tree and what OK writes into the scope box.
#include "desktop/calls/frmSearchTo.h"

#include "desktop/foundation/controlpack/TrellisTreeView.h"
#include "tests/desktop/calls/CallsFixture.h"

#include <QComboBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace zolt::desktop::test {
namespace {

// SetUp adds a Work folder under Saved. It fills the scope box with its six fixed entries and
// makes "..." at index 5 current, which is the state the picker opens from.
class SearchScopePickerTest : public CallsFixture {
protected:
    void SetUp() override {
        CallsFixture::SetUp();
        // The folder is made with a trailing backslash. The tree's key for it has none.
        makeFolder(QStringLiteral("\\Data\\Saved\\Work\\"));
        for (const char* text : {"All Calls", "Today", "Call Log", "Saved Calls", "Deleted Calls", "..."})
            scopes.addItem(QString::fromLatin1(text));
        scopes.setCurrentIndex(5);
    }

    // These are the entries after the six fixed ones, which is where OK adds a folder the owner
    // chose.
    QStringList scopeEntries() const {
        QStringList out;
        for (int i = 6; i < scopes.count(); ++i)
            out << scopes.itemText(i);
        return out;
    }

    QComboBox scopes;
};

TEST_F(SearchScopePickerTest, TreeHoldsLogSavedAndDeletedWithPlainKeys) {
    frmSearchTo picker(&scopes);
    TrellisTreeView& tree = *picker.trlTreeView1;
    // The top node is keyed "AppName", shows the caption TOP, and opens expanded.
    TrellisTreeNode* root = tree.Item(QStringLiteral("AppName"));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Caption(), QStringLiteral("TOP"));
    EXPECT_TRUE(root->Expanded());
    for (const char* key : {"\\Data\\Log", "\\Data\\Saved", "\\Data\\Recycle", "\\Data\\Log\\2026\\12\\13",
                            "\\Data\\Saved\\Work"})
        EXPECT_NE(tree.Item(QString::fromLatin1(key)), nullptr) << key;
    // No folder is chosen when the picker opens.
    EXPECT_EQ(tree.SelectedNode(), nullptr);
}

TEST_F(SearchScopePickerTest, OkWritesTheChosenFolderIntoTheScopeBox) {
    struct Case {
        const char* node;
        int index;
        QStringList added;
    };
    // Choosing the top node selects entry 0 and adds nothing. Choosing a folder adds its key as
    // entry 6 and makes that entry current.
    const std::vector<Case> cases = {
        {"AppName", 0, {}},
        {"\\Data\\Log\\2026\\12\\13", 6, {"\\Data\\Log\\2026\\12\\13"}},
        {"\\Data\\Saved", 6, {"\\Data\\Saved"}},
    };
    for (const Case& c : cases) {
        // The box is reset for each case, so entries added by the case before do not count.
        while (scopes.count() > 6)
            scopes.removeItem(6);
        scopes.setCurrentIndex(5);
        frmSearchTo picker(&scopes);
        picker.trlTreeView1->setSelectedNode(picker.trlTreeView1->Item(QString::fromLatin1(c.node)));
        picker.cmdOK->click();
        EXPECT_EQ(scopes.currentIndex(), c.index) << c.node;
        EXPECT_EQ(scopeEntries(), c.added) << c.node;
    }
}

TEST_F(SearchScopePickerTest, CancelOrNothingChosenKeepsTheDots) {
    {
        frmSearchTo picker(&scopes);
        picker.trlTreeView1->setSelectedNode(picker.trlTreeView1->Item(QStringLiteral("\\Data\\Saved")));
        picker.cmdCancel->click();
    }
    {
        frmSearchTo picker(&scopes);
        picker.cmdOK->click();
    }
    // After Cancel with a folder chosen, or OK with nothing chosen, "..." stays current and no
    // entry is added.
    EXPECT_EQ(scopes.currentIndex(), 5);
    EXPECT_EQ(scopes.count(), 6);
}

} // namespace
} // namespace zolt::desktop::test
