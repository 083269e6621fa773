/*
 * Tests the contact list window against a contacts file that the fixture fills before each list is
 * built. Each test drives one of the toolbar, menu, header-click or double-click handlers and then
 * checks three things: the cells of the "GridContactList" grid, the messages queued and shown
 * through answers_, and the calls recorded by link_, views_ and impl_. Card tests schedule their
 * work on a zero-delay timer, so it runs inside the modal loop that the opening call starts. Grid
 * rows are 1-based, and column 3 holds the contact name in every check.
 */
#include "tests/desktop/contacts/ContactsFixture.h"
#include "tests/desktop/support/Controls.h"

#include "desktop/contacts/frmContactList.h"
#include "desktop/foundation/controlpack/TrellisGrid.h"
#include "desktop/foundation/controlpack/TrellisPopupMenu.h"
#include "desktop/foundation/pictures/CallImages.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>

#include <functional>

namespace zolt::desktop::test {
namespace {

// Adds helpers to the fixture: one fills the file with numbered records, one reads a grid column,
// and one drives the modal contact card.
class ContactListTest : public ContactsFixture {
protected:
    // Contacts named C1..Cn with numbers 1..n.
    void storeNumbered(int n) {
        std::vector<ContactRecord> all;
        // For example, n = 3 stores C1/1, C2/2 and C3/3 in that order, and n = 0 stores an empty
        // list.
        for (int i = 1; i <= n; ++i)
            all.push_back(contact(QStringLiteral("C%1").arg(i), QString::number(i)));
        storeContacts(all);
    }
    // Reads rows 1 to Rows() in grid order, so the result follows the current sort and not the
    // file order. An empty grid gives an empty list.
    QStringList column(const frmContactList& list, int col) const {
        QStringList texts;
        for (int row = 1; row <= control<TrellisGrid>(list, "GridContactList")->Rows(); ++row)
            texts << control<TrellisGrid>(list, "GridContactList")->CellText(row, col);
        return texts;
    }
    // Runs work on the card as soon as an opener shows it modal.
    void onCard(std::function<void(frmContact&)> work) {
        // A zero-delay timer fires only when control reaches an event loop, here the modal loop
        // started by the opener call that follows onCard. The lambda holds a copy of work, so the
        // callable outlives this call.
        QTimer::singleShot(0, [this, work] {
            auto* shown = qobject_cast<frmContact*>(QApplication::activeModalWidget());
            // Records whether the modal widget was a card, so a test can tell a card that never
            // opened apart from work that passed.
            cardSeen_ = shown != nullptr;
            if (!shown)
                return;
            work(*shown);
            // If work left the card open, for example by never pressing OK, Cancel closes it so
            // the modal loop ends and the opener returns.
            if (shown->isVisible())
                shown->cmdCancel_Click();
        });
    }
    // Tests set this back to false before each new onCard, so an earlier opening can't satisfy a
    // later check.
    bool cardSeen_ = false;
};

TEST_F(ContactListTest, AnEmptyStoreGivesAnEmptyListAndCommandsDoNothing) {
    frmContactList list;
    EXPECT_EQ(list.objectName(), QStringLiteral("frmContactList"));
    EXPECT_EQ(list.windowTitle(), gsTextTable(107));
    EXPECT_EQ(control<TrellisGrid>(list, "GridContactList")->Rows(), 0);
    EXPECT_EQ(control<TrellisGrid>(list, "GridContactList")->SelectedRow(), 0);
    // The test expects the contacts data file to exist once the list has opened, even with no
    // records.
    EXPECT_TRUE(QFileInfo::exists(file(QStringLiteral("Data/Contactes"))));
    // With no rows selected, Edit and Delete neither ask a question nor open a card.
    list.cToolbar1_ButtonClick(frmContactList::Edit);
    list.cToolbar1_ButtonClick(frmContactList::Delete);
    EXPECT_TRUE(answers_.messages().isEmpty());
    EXPECT_EQ(impl_->Card(), nullptr);
    list.m_cMenu_Click(5);
    list.m_cMenu_Click(6);
    // Dialer and Search still run with nothing selected, passing empty values: ShowDialer() with
    // no number and ShowSearch with four empty fields.
    EXPECT_EQ(link_.calls, QStringList{QStringLiteral("ShowDialer()")});
    EXPECT_EQ(views_.calls, QStringList{QStringLiteral("ShowSearch(|||)")});
}

TEST_F(ContactListTest, RowsFollowTheFileWithTheirMarksAndModes) {
    // Only Ann has a picture and the emergency mark. Cat has an events value of 9 and an empty
    // actions value, and both give empty cells.
    ContactRecord a = contact(QStringLiteral("Ann"), QStringLiteral("111"), QStringLiteral("ann.jpg"));
    a.Emergency = QStringLiteral("1");
    a.AnsweringMode = QStringLiteral("4");
    a.EventsMode = QStringLiteral("2");
    a.ActionsMode = QStringLiteral("3");
    ContactRecord b = contact(QStringLiteral("Ben"), QStringLiteral("222"));
    b.AnsweringMode = QStringLiteral("2");
    b.EventsMode = QStringLiteral("3");
    b.ActionsMode = QStringLiteral("2");
    ContactRecord c = contact(QStringLiteral("Cat"), QStringLiteral("333"));
    c.AnsweringMode = QStringLiteral("3");
    c.EventsMode = QStringLiteral("9");
    c.ActionsMode.clear();
    storeContacts({a, b, c});

    frmContactList list;
    const TrellisGrid& g = *control<TrellisGrid>(list, "GridContactList");
    // Columns 1 and 2 hold only images and columns 3 to 8 hold text. Column 9 is hidden and shows
    // each row's place in the file, 1 to 3 here.
    EXPECT_EQ(g.Columns(), 9);
    EXPECT_FALSE(g.ColumnShown(9));
    // The first row is selected as soon as the list loads with records.
    EXPECT_EQ(g.SelectedRow(), 1);
    EXPECT_EQ(column(list, 3), (QStringList{"Ann", "Ben", "Cat"}));
    EXPECT_EQ(column(list, 4), (QStringList{"Ann caller", "Ben caller", "Cat caller"}));
    EXPECT_EQ(column(list, 5), (QStringList{"111", "222", "333"}));
    // Column 6 comes from the answering mode, column 7 from the events mode and column 8 from the
    // actions mode, each mapped through the text table.
    EXPECT_EQ(column(list, 6), (QStringList{gsTextTable(6), gsTextTable(674), gsTextTable(5)}));
    EXPECT_EQ(column(list, 7), (QStringList{gsTextTable(675), gsTextTable(6), QString()}));
    EXPECT_EQ(column(list, 8), (QStringList{gsTextTable(6), gsTextTable(675), QString()}));
    EXPECT_EQ(column(list, 9), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(g.CellImage(1, 1), int(ContactListImage::Emergency));
    EXPECT_EQ(g.CellImage(1, 2), int(ContactListImage::Picture));
    // -1 means no image: Ben has neither the emergency mark nor a picture.
    EXPECT_EQ(g.CellImage(2, 1), -1);
    EXPECT_EQ(g.CellImage(2, 2), -1);
    // Column 1's item data carries the record number, so row 3 maps to record 3.
    EXPECT_EQ(g.CellItemData(3, 1), 3);
    EXPECT_EQ(g.ColumnHeaderImage(1), int(ContactListImage::EmergencyHeader));
    EXPECT_EQ(g.ColumnHeaderImage(2), int(ContactListImage::PictureHeader));
}

TEST_F(ContactListTest, DeleteRemovesTheSelectedRowsRecord) {
    struct Case {
        const char* name;
        int records;
        int row; // selected before the delete
        bool sortDescending;
        short answer;
        QStringList left;
        QString selected; // column 3 of the row selected afterwards
    };
    // The selection after a delete goes to the record before the deleted one in file order, or to
    // the new first record. For example, deleting C5 of six selects C4, deleting C4 from row 1
    // after a descending sort selects C3, and deleting record 1 selects C2.
    const std::vector<Case> cases = {
        {"row 5, yes", 6, 5, false, 6, {"C1", "C2", "C3", "C4", "C6"}, "C4"},
        {"record 1", 3, 1, false, 6, {"C2", "C3"}, "C2"},
        {"the only record", 1, 1, false, 6, {}, ""},
        {"answered no", 3, 2, false, 7, {"C1", "C2", "C3"}, "C2"},
        {"after a sort", 4, 1, true, 6, {"C1", "C2", "C3"}, "C3"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        storeNumbered(k.records);
        frmContactList list;
        if (k.sortDescending) {
            // Two clicks on the name header sort it descending, because the first click sorts
            // ascending (see the header test). Row 1 then holds the last record, C4 of four.
            list.GridContactList_ColumnClick(3);
            list.GridContactList_ColumnClick(3);
        }
        control<TrellisGrid>(list, "GridContactList")->setSelectedRow(k.row);
        // The name is read before the delete, since the question quotes the selected row's name.
        const QString name = control<TrellisGrid>(list, "GridContactList")->CellText(k.row, 3);
        answers_.queueMessage(k.answer);
        list.cToolbar1_ButtonClick(frmContactList::Delete);
        ASSERT_FALSE(answers_.messages().isEmpty());
        EXPECT_EQ(answers_.messages().last().text, QStringLiteral("Delete the contact %1?").arg(name));
        EXPECT_TRUE(answers_.messages().last().yesNo);
        EXPECT_EQ(recordCount(), k.left.size());
        EXPECT_EQ(column(list, 3), k.left); // back in file order
        const int selected = control<TrellisGrid>(list, "GridContactList")->SelectedRow();
        // SelectedRow 0 means no selection, which is what follows deleting the only record.
        EXPECT_EQ(selected ? control<TrellisGrid>(list, "GridContactList")->CellText(selected, 3) : QString(),
                  k.selected);
    }
}

TEST_F(ContactListTest, HeadersSortEachWithItsOwnDirection) {
    storeContacts({contact(QStringLiteral("Bea"), QStringLiteral("2")),
                   contact(QStringLiteral("Al"), QStringLiteral("3")),
                   contact(QStringLiteral("Cy"), QStringLiteral("1"))});
    frmContactList list;
    const TrellisGrid& g = *control<TrellisGrid>(list, "GridContactList");
    struct Step {
        int column;
        QStringList names;
        int icon3, icon4;
    };
    const int asc = ContactListImage::SortAscending;
    const int desc = ContactListImage::SortDescending;
    // Each column keeps its own direction. The sixth click, on column 3 again, sorts descending
    // because column 3 was last ascending, even though columns 4 and 5 were clicked in between.
    // Column 5 orders the numbers 1, 2, 3, so Cy comes first.
    const std::vector<Step> steps = {
        {3, {"Al", "Bea", "Cy"}, asc, -1}, {3, {"Cy", "Bea", "Al"}, desc, -1},
        {3, {"Al", "Bea", "Cy"}, asc, -1}, {4, {"Al", "Bea", "Cy"}, -1, asc},
        {5, {"Cy", "Bea", "Al"}, -1, -1},  {3, {"Cy", "Bea", "Al"}, desc, -1},
        {1, {"Cy", "Bea", "Al"}, -1, -1}, // no header text: its own icon stays, the arrow goes
    };
    // n numbers the steps so that a failing check names the step.
    int n = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(++n);
        list.GridContactList_ColumnClick(s.column);
        EXPECT_EQ(column(list, 3), s.names);
        EXPECT_EQ(g.ColumnHeaderImage(3), s.icon3);
        EXPECT_EQ(g.ColumnHeaderImage(4), s.icon4);
        // Column 1's emergency header icon is never replaced by a sort arrow.
        EXPECT_EQ(g.ColumnHeaderImage(1), int(ContactListImage::EmergencyHeader));
    }
}

TEST_F(ContactListTest, MenuDialsAndSearchesTheSelectedCaller) {
    storeContacts({contact(QStringLiteral("Ann"), QStringLiteral("555-0101")),
                   contact(QStringLiteral("Ben"), QStringLiteral("555-0202"))});
    frmContactList list;
    // The menu's indices are fixed: 5 is Dialer and 6 is Search.
    EXPECT_EQ(list.m_cMenu->KeyForIndex(5), QStringLiteral("Dialer"));
    EXPECT_EQ(list.m_cMenu->KeyForIndex(6), QStringLiteral("Search"));
    EXPECT_FALSE(list.m_cMenu->Visible(1));
    control<TrellisGrid>(list, "GridContactList")->setSelectedRow(2);
    list.m_cMenu_Click(5);
    list.m_cMenu_Click(6);
    // Index 4 is clicked as well, and the checks below show it adds no dialer or search call.
    list.m_cMenu_Click(4);
    EXPECT_EQ(link_.calls, QStringList{QStringLiteral("ShowDialer(555-0202)")});
    // Search receives the caller name, the number and two empty fields joined by |, all taken from
    // the selected row 2 (Ben).
    EXPECT_EQ(views_.calls, QStringList{QStringLiteral("ShowSearch(Ben caller|555-0202||)")});
}

TEST_F(ContactListTest, TheCardSavedFromTheListRefreshesIt) {
    storeNumbered(3);
    frmContactList list;
    list.show();

    // Edit record 2 from the menu and save it under another name.
    control<TrellisGrid>(list, "GridContactList")->setSelectedRow(2);
    // The card opens in EDIT mode, filled from the selected row with its list index 2.
    onCard([](frmContact& c) {
        EXPECT_EQ(c.NewOrEdit, QStringLiteral("EDIT"));
        EXPECT_EQ(control<QLineEdit>(c, "txtContactName")->text(), QStringLiteral("C2"));
        EXPECT_EQ(c.ContactListIndex, 2);
        control<QLineEdit>(c, "txtContactName")->setText(QStringLiteral("Second"));
        c.cmdOk_Click();
    });
    // Menu index 2 edits the selected row through the modal card, and onCard's timer runs inside
    // that call.
    list.m_cMenu_Click(2);
    EXPECT_TRUE(cardSeen_);
    EXPECT_EQ(column(list, 3), (QStringList{"C1", "Second", "C3"}));
    // The edited row stays selected after the list refreshes.
    EXPECT_EQ(control<TrellisGrid>(list, "GridContactList")->SelectedRow(), 2);

    // A new contact lands last and the first row is selected.
    cardSeen_ = false;
    onCard([](frmContact& c) {
        EXPECT_EQ(c.NewOrEdit, QStringLiteral("NEW"));
        EXPECT_TRUE(control<QLineEdit>(c, "txtContactName")->text().isEmpty());
        control<QLineEdit>(c, "txtContactName")->setText(QStringLiteral("Dan"));
        control<QLineEdit>(c, "txtCallerNumber")->setText(QStringLiteral("4"));
        c.cmdOk_Click();
    });
    // New appends the contact as record 4 and moves the selection back to row 1.
    list.cToolbar1_ButtonClick(frmContactList::New);
    EXPECT_TRUE(cardSeen_);
    EXPECT_EQ(column(list, 3), (QStringList{"C1", "Second", "C3", "Dan"}));
    EXPECT_EQ(control<TrellisGrid>(list, "GridContactList")->SelectedRow(), 1);
    // Each of the two OK saves, the edit and the new contact, asks the views once to refresh call
    // details.
    EXPECT_EQ(views_.calls.count(QStringLiteral("RefreshCallDetailsContact()")), 2);

    // A double click edits the row's record; Cancel changes nothing.
    cardSeen_ = false;
    // The raw file bytes are taken before the double click, so the test can show that Cancel
    // writes nothing.
    const QByteArray before = contactsFile();
    control<TrellisGrid>(list, "GridContactList")->setSelectedRow(4);
    // This work never presses OK, so onCard's Cancel closes the card.
    onCard([](frmContact& c) {
        EXPECT_EQ(control<QLineEdit>(c, "txtContactName")->text(), QStringLiteral("Dan"));
    });
    list.GridContactList_DblClick();
    EXPECT_TRUE(cardSeen_);
    EXPECT_EQ(contactsFile(), before);
}

TEST_F(ContactListTest, TheContactListOpensModalThroughTheCardInterface) {
    storeNumbered(2);
    int rows = -1;
    // Runs inside the modal loop that ShowContactList starts. It checks the loaded() pointer,
    // counts the rows, and then rejects the dialog so the loop ends.
    QTimer::singleShot(0, [&] {
        auto* list = qobject_cast<frmContactList*>(QApplication::activeModalWidget());
        if (!list)
            return;
        EXPECT_EQ(frmContactList::loaded(), list);
        rows = control<TrellisGrid>(*list, "GridContactList")->Rows();
        list->reject();
    });
    neighbour<ContactCard>().ShowContactList();
    EXPECT_EQ(rows, 2);
    // Once the dialog has closed, loaded() returns null again, so the pointer is set only while
    // the list is open.
    EXPECT_EQ(frmContactList::loaded(), nullptr);
}

} // namespace
} // namespace zolt::desktop::test
