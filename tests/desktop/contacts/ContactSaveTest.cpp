/*
 * Drives the real contact card through cmdOk_Click and cmdCancel_Click, then checks the contacts
 * file byte for byte. Each record is ContactRecord::kSize bytes of fixed-width fields at fixed
 * offsets. A written field is padded with blanks, and a field of a mode not chosen stays zero
 * bytes. newCard prepares a card the way an opener does. The fixture's recordBytes and recordCount
 * read back what each OK wrote. The tests cover default and specific modes, length limits with
 * their refusal messages, code-page conversion, edits in place, duplicates, a failed write, key
 * filters and Cancel.
 */
#include "tests/desktop/contacts/ContactsFixture.h"
#include "tests/desktop/support/Controls.h"

#include "desktop/foundation/cTextBoxXP.h"
#include "desktop/foundation/controlpack/TrellisTabControl.h"
#include "platform/settings/RegistryRoutines.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextCursor>

namespace zolt::desktop::test {
namespace {

class ContactSaveTest : public ContactsFixture {
protected:
    // A new card with a name and number, shown as an opener shows it.
    frmContact& newCard(const QString& name, const QString& number) {
        frmContact& c = card();
        // "NEW" makes OK add a record after the existing ones. The edit test uses "EDIT" to
        // rewrite one record in place.
        c.NewOrEdit = QStringLiteral("NEW");
        control<QLineEdit>(c, "txtContactName")->setText(name);
        // The caller name gets " Smith" so that it differs from the contact name: "Alice" gives
        // "Alice Smith" in the 40-byte field at 96.
        control<QLineEdit>(c, "txtCallerName")->setText(name + QStringLiteral(" Smith"));
        control<QLineEdit>(c, "txtCallerNumber")->setText(number);
        c.show();
        return c;
    }
    // The four bytes only need to make a file exist under the application folder, so that the
    // card's list can offer it.
    void makeFile(const QString& relative) { write(relative, QByteArray("RIFF")); }
};

TEST_F(ContactSaveTest, NewContactOnTheDefaultsIsWrittenByteForByte) {
    frmContact& c = newCard(QStringLiteral("Alice"), QStringLiteral("555-0101"));
    c.cmdOk_Click();

    // Starts as kSize zero bytes. Each put pads its field with blanks, so offsets never put stay
    // zero, which is what the card leaves for modes not chosen.
    ExpectedRecord e;
    e.put(0, 32, "Alice");
    e.put(32, 64, "");
    e.put(96, 40, "Alice Smith");
    e.put(136, 40, "555-0101");
    e.put(176, 1, "1");
    e.put(178, 1, "0"); // 177, 179-245: unset under the default answering
    e.put(246, 1, "0");
    e.put(247, 1, "1");
    e.put(248, 1, "0"); // the stored defaults of the incoming-call events
    e.put(249, 1, "1");
    e.put(250, 1, "1");
    e.put(251, 1, "0"); // 252-315: no sound under the default events
    e.put(316, 1, "0");
    // The 48-character template is followed by 80 blanks to fill its 128-byte field.
    e.put(317, 128, "Incoming call from <CALLER_NAME> <CALLER_NUMBER>");
    e.put(445, 1, "1");
    e.put(446, 1, "0");
    e.put(447, 1, "0");
    e.put(448, 64, "");
    e.put(512, 1, "0");
    e.put(513, 1, "0");
    e.put(514, 256, "");
    e.put(770, 1024, "");
    // The file must equal this one record exactly, so OK appended one record to an empty file and
    // nothing else.
    EXPECT_EQ(contactsFile(), e.bytes);
    EXPECT_FALSE(c.isVisible());
    EXPECT_TRUE(messageTexts().isEmpty());
    // After a save, the only call the call views receive is a refresh of the call details.
    EXPECT_EQ(views_.calls, QStringList{QStringLiteral("RefreshCallDetailsContact()")});
}

TEST_F(ContactSaveTest, ModesLeaveTheirUnsetFieldsAsZeroBytes) {
    makeFile(QStringLiteral("Sound/ring.wav"));
    struct Case {
        const char* name;
        const char* answering;
        const char* events;
        QByteArray run, greeting, rings, record, sound;
    };
    // Fields of unchosen modes are zero bytes of the field's width: 1 for the run flag, 64 for the
    // greeting, 2 for the rings, 1 for the record flag and 64 for the sound.
    const QByteArray nul1(1, '\0'), nul2(2, '\0'), nul64(64, '\0');
    // With specific answering, the greeting list preselects "Default": 7 letters plus 57 blanks
    // make the 64-byte field.
    const QByteArray greeting = QByteArray("Default") + QByteArray(57, ' ');
    const QByteArray sound = QByteArray("ring.wav") + QByteArray(56, ' ');
    const std::vector<Case> cases = {
        {"default", "ptnAsDefault", "ptnEventsAsDefault", nul1, nul64, nul2, nul1, nul64},
        {"drop", "ptnDrop", "ptnNothingEvents", nul1, nul64, nul2, nul1, nul64},
        {"nothing", "ptnNothing", "ptnEventsAsDefault", nul1, nul64, nul2, nul1, nul64},
        {"specific", "ptnSpecAnswer", "ptnSpecificEvents", "1", greeting, "3 ", "1", sound},
    };
    // n gives each case a fresh name and number, so no case is refused as a duplicate of an
    // earlier one. Case n's record is then record n of the file.
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ++n;
        frmContact& c = newCard(QStringLiteral("C%1").arg(n), QStringLiteral("%1").arg(n));
        control<QRadioButton>(c, k.answering)->setChecked(true);
        control<QRadioButton>(c, k.events)->setChecked(true);
        c.cmdOk_Click();
        const QByteArray r = recordBytes(n);
        ASSERT_EQ(r.size(), ContactRecord::kSize);
        EXPECT_EQ(r.mid(177, 1), k.run);
        // Offset 178 holds "0" in every mode, unlike its zero-byte neighbours.
        EXPECT_EQ(r.mid(178, 1), QByteArray("0"));
        EXPECT_EQ(r.mid(179, 64), k.greeting);
        // Under specific answering the 2-byte rings field holds "3 ", a digit followed by a
        // padding blank.
        EXPECT_EQ(r.mid(243, 2), k.rings);
        EXPECT_EQ(r.mid(245, 1), k.record);
        EXPECT_EQ(r.mid(252, 64), k.sound);
    }
}

TEST_F(ContactSaveTest, SpecificModesWithEmptyListsWriteBlanks) {
    // With the default greeting removed, the greeting list has nothing to choose from. No sound
    // file was made, so the sound list is empty as well.
    QFile::remove(file(QStringLiteral("Greets/Default.wav")));
    frmContact& c = card();
    c.ClearForm();
    c.NewOrEdit = QStringLiteral("NEW");
    control<QLineEdit>(c, "txtContactName")->setText(QStringLiteral("Bob"));
    control<QRadioButton>(c, "ptnSpecAnswer")->setChecked(true);
    control<QRadioButton>(c, "ptnSpecificEvents")->setChecked(true);
    c.cmdOk_Click();
    const QByteArray r = recordBytes(1);
    // An empty choice under a specific mode is written as 64 blanks, not as the zero bytes an
    // unchosen mode leaves.
    EXPECT_EQ(r.mid(179, 64), QByteArray(64, ' '));
    EXPECT_EQ(r.mid(252, 64), QByteArray(64, ' '));
}

TEST_F(ContactSaveTest, EventsOfTheirOwnMakeEventsWaitForTheCallerId) {
    struct Case {
        const char* events;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"ptnEventsAsDefault", "0"}, {"ptnNothingEvents", "1"}, {"ptnSpecificEvents", "1"}};
    int n = 0;
    for (const Case& k : cases) {
        // The caller-ID wait setting is reset to "0" before each case, so each expected value
        // comes from that case's save alone. Default events leave it at "0"; "nothing" and
        // specific events set it to "1".
        RegistryRoutines reg = appSettings(QStringLiteral("Events\\TabInCommingCall"));
        reg.SetRegistryValue(QStringLiteral("chkWhenCallerID"), QStringLiteral("0"));
        ++n;
        frmContact& c = newCard(QStringLiteral("E%1").arg(n), QStringLiteral("%1").arg(n));
        control<QRadioButton>(c, k.events)->setChecked(true);
        c.cmdOk_Click();
        EXPECT_EQ(reg.text(QStringLiteral("chkWhenCallerID")), QLatin1String(k.expected));
    }
}

TEST_F(ContactSaveTest, FieldLengthLimits) {
    struct Case {
        const char* name;
        QString contactName, callerName, callerNumber, notes;
        int refusedWith; // 0: saved
        QString tab;
        const char* focus;
    };
    const QString ok = QStringLiteral("Ok");
    // The last-but-one notes case holds 1024 characters and is still refused with 857. The card
    // stores its line break as CR LF, as the code-page test shows, so the notes take 1025 bytes.
    const std::vector<Case> cases = {
        {"name 32", QString(32, u'n'), ok, QStringLiteral("1"), QString(), 0, {}, nullptr},
        {"name 33", QString(33, u'n'), ok, QStringLiteral("2"), QString(), 851, "General", "txtContactName"},
        {"caller name 40",
         QStringLiteral("a"),
         QString(40, u'c'),
         QStringLiteral("3"),
         QString(),
         0,
         {},
         nullptr},
        {"caller name 41", QStringLiteral("b"), QString(41, u'c'), QStringLiteral("4"), QString(), 852,
         "General", "txtCallerName"},
        {"number 40", QStringLiteral("c"), ok, QString(40, u'5'), QString(), 0, {}, nullptr},
        {"number 41", QStringLiteral("d"), ok, QString(41, u'6'), QString(), 853, "General",
         "txtCallerNumber"},
        {"notes 1024", QStringLiteral("e"), ok, QStringLiteral("7"), QString(1024, u'x'), 0, {}, nullptr},
        {"notes 1025", QStringLiteral("f"), ok, QStringLiteral("8"), QString(1025, u'x'), 857, "Notes",
         "TabNotes"},
        {"notes 1023 and a line break", QStringLiteral("g"), ok, QStringLiteral("9"),
         QString(1022, u'x') + QStringLiteral("\ny"), 857, "Notes", "TabNotes"},
        {"no name", QString(), ok, QStringLiteral("10"), QString(), 850, "General", "txtContactName"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The record count and message count are taken before each case, so each case is judged
        // only on what it adds.
        const int before = recordCount();
        const int messagesBefore = int(answers_.messages().size());
        frmContact& c = card();
        c.NewOrEdit = QStringLiteral("NEW");
        control<QLineEdit>(c, "txtContactName")->setText(k.contactName);
        control<QLineEdit>(c, "txtCallerName")->setText(k.callerName);
        control<QLineEdit>(c, "txtCallerNumber")->setText(k.callerNumber);
        control<QPlainTextEdit>(c, "TabNotes")->setPlainText(k.notes);
        c.show();
        c.activateWindow();
        c.cmdOk_Click();
        if (k.refusedWith == 0) {
            EXPECT_EQ(recordCount(), before + 1);
            const QByteArray r = recordBytes(before + 1);
            // A saved text fills its field and is padded with blanks. The 32-letter name fills
            // field 0 exactly.
            EXPECT_EQ(r.mid(0, 32), k.contactName.toLatin1().leftJustified(32, ' '));
            EXPECT_EQ(r.mid(96, 40), k.callerName.toLatin1().leftJustified(40, ' '));
            EXPECT_EQ(r.mid(136, 40), k.callerNumber.toLatin1().leftJustified(40, ' '));
            EXPECT_EQ(r.mid(770, 1024), k.notes.toLatin1().leftJustified(1024, ' '));
            EXPECT_FALSE(c.isVisible());
            continue;
        }
        EXPECT_EQ(recordCount(), before);
        ASSERT_EQ(answers_.messages().size(), messagesBefore + 1);
        EXPECT_EQ(answers_.messages().last().text, gsTextTable(k.refusedWith));
        // The card switches to the tab holding the refused field, which is identified by its key:
        // "General" or "Notes".
        EXPECT_EQ(control<TrellisTabControl>(c, "TabControl1")
                      ->TabKey(control<TrellisTabControl>(c, "TabControl1")->SelectedTab()),
                  k.tab);
        ASSERT_NE(c.focusWidget(), nullptr);
        // Focus moves to the refused field; for notes that field is the TabNotes editor itself.
        EXPECT_EQ(c.focusWidget()->objectName(), QLatin1String(k.focus));
        EXPECT_TRUE(c.isVisible());
        EXPECT_EQ(control<QLineEdit>(c, "txtContactName")->text(), k.contactName); // kept as typed
        // Cancel hides and clears the card, so the next case starts from an empty card.
        c.cmdCancel_Click();
    }
}

TEST_F(ContactSaveTest, TextsAreStoredInTheSingleByteCodePageAndCutAtTheirFields) {
    frmContact& c = newCard(QStringLiteral("Zoë ☎"), QStringLiteral("1"));
    // With specific actions chosen, the 70-letter mail address is cut to its 64-byte field at 448.
    control<QRadioButton>(c, "ptnSpecificActions")->setChecked(true);
    control<QLineEdit>(c, "txtMailTo")->setText(QString(70, u'm'));
    control<QPlainTextEdit>(c, "TabNotes")->setPlainText(QStringLiteral("first\nsecond €"));
    c.cmdOk_Click();
    const QByteArray r = recordBytes(1);
    // ë is written as the byte 0xEB. The telephone sign has no single-byte form and becomes '?'.
    EXPECT_EQ(r.mid(0, 32), QByteArray("Zo\xEB ?").leftJustified(32, ' '));
    EXPECT_EQ(r.mid(448, 64), QByteArray(64, 'm'));
    // 16 bytes cover the notes: "first" (5), CR LF (2), "second " (7), the euro sign as 0x80 (1)
    // and one padding blank (1).
    EXPECT_EQ(r.mid(770, 16), QByteArray("first\r\nsecond \x80 "));
}

TEST_F(ContactSaveTest, EditRewritesItsOwnRecordOnly) {
    storeContacts({contact(QStringLiteral("Ann"), QStringLiteral("1")),
                   contact(QStringLiteral("Ben"), QStringLiteral("2")),
                   contact(QStringLiteral("Cat"), QStringLiteral("3"))});
    const QByteArray first = recordBytes(1);
    const QByteArray third = recordBytes(3);
    ContactRecord ben = contact(QStringLiteral("Ben"), QStringLiteral("2"));
    frmContact& c = card();
    c.NewOrEdit = QStringLiteral("EDIT");
    // Opens the card on record 2. OK must rewrite that record alone, leaving records 1 and 3
    // byte-identical.
    c.FillEdit(ben, 2);
    c.show();
    control<QCheckBox>(c, "chkMrakAsErgancy")->setChecked(true);
    c.cmdOk_Click();
    EXPECT_EQ(recordCount(), 3);
    EXPECT_EQ(recordBytes(1), first);
    EXPECT_EQ(recordBytes(3), third);
    EXPECT_EQ(recordBytes(2).mid(0, 3), QByteArray("Ben"));
    // Checking the box turns offset 246 from "0" to "1"; the name at 0 stays "Ben".
    EXPECT_EQ(recordBytes(2).mid(246, 1), QByteArray("1"));
}

TEST_F(ContactSaveTest, DuplicatesAreRefused) {
    storeContacts({contact(QStringLiteral("Ann"), QStringLiteral("111")),
                   contact(QStringLiteral("Ben"), QStringLiteral("222"))});
    struct Case {
        const char* name;
        QString mode;
        long index; // the record an edit card was opened on
        QString contactName, number;
        QString refusal; // empty: saved
    };
    // Names are compared after trimming blanks, with letter case counted, so "ann" is saved.
    // Numbers are trimmed too, so " 222" clashes with Ben. An edit that keeps its own record's
    // name and number passes. The number refusal names the contact that owns the number.
    const std::vector<Case> cases = {
        {"new, a name taken", "NEW", 0, QStringLiteral("Ann"), QStringLiteral("999"), gsTextTable(854)},
        {"new, the name with blanks", "NEW", 0, QStringLiteral(" Ann "), QStringLiteral("998"),
         gsTextTable(854)},
        {"new, a number taken", "NEW", 0, QStringLiteral("Cy"), QStringLiteral(" 222"),
         QStringLiteral("This caller number already belongs to the contact Ben.")},
        {"new, the name in other letters", "NEW", 0, QStringLiteral("ann"), QStringLiteral("997"), QString()},
        {"edit, unchanged", "EDIT", 1, QStringLiteral("Ann"), QStringLiteral("111"), QString()},
        {"edit, another's name", "EDIT", 1, QStringLiteral("Ben"), QStringLiteral("111"), gsTextTable(854)},
        {"edit, another's number", "EDIT", 1, QStringLiteral("Ann"), QStringLiteral("222"),
         QStringLiteral("This caller number already belongs to the contact Ben.")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const QByteArray before = contactsFile();
        const int messagesBefore = int(answers_.messages().size());
        frmContact& c = card();
        c.NewOrEdit = k.mode;
        if (k.mode == QLatin1String("EDIT"))
            c.FillEdit(contact(QStringLiteral("Ann"), QStringLiteral("111")), k.index);
        control<QLineEdit>(c, "txtContactName")->setText(k.contactName);
        control<QLineEdit>(c, "txtCallerNumber")->setText(k.number);
        c.show();
        c.cmdOk_Click();
        if (k.refusal.isEmpty()) {
            EXPECT_EQ(answers_.messages().size(), messagesBefore);
            EXPECT_FALSE(c.isVisible());
        } else {
            ASSERT_EQ(answers_.messages().size(), messagesBefore + 1);
            EXPECT_EQ(answers_.messages().last().text, k.refusal);
            // A refused save leaves the file byte-identical and the card open for correction.
            EXPECT_EQ(contactsFile(), before);
            EXPECT_TRUE(c.isVisible());
            c.cmdCancel_Click();
        }
    }
}

// The failed write shows text 858 and keeps both the card and its typed entries. It sends no
// refresh to the call views.
TEST_F(ContactSaveTest, AFailedSaveSaysSoAndKeepsTheCardOpen) {
    // The contacts file cannot be written: a folder stands in its place.
    ASSERT_TRUE(QDir(file(QStringLiteral("Data"))).mkpath(QStringLiteral("Contactes")));
    frmContact& c = newCard(QStringLiteral("Dora"), QStringLiteral("4"));
    c.cmdOk_Click();
    ASSERT_EQ(answers_.messages().size(), 1);
    EXPECT_EQ(answers_.messages().last().text, gsTextTable(858));
    // Text 858 must not be empty; otherwise the equality above would also hold with an empty
    // message.
    EXPECT_FALSE(gsTextTable(858).isEmpty());
    EXPECT_TRUE(c.isVisible());
    EXPECT_EQ(control<QLineEdit>(c, "txtContactName")->text(), QStringLiteral("Dora"));
    EXPECT_TRUE(views_.calls.isEmpty());

    // An edit of a record that is no longer there fails the same way.
    QDir(file(QStringLiteral("Data/Contactes"))).removeRecursively();
    c.cmdCancel_Click();
    c.NewOrEdit = QStringLiteral("EDIT");
    // Record 3 of a missing file does not exist, so this edit fails too. No contacts file with
    // records is left behind.
    c.FillEdit(contact(QStringLiteral("Gone"), QStringLiteral("5")), 3);
    c.show();
    c.cmdOk_Click();
    EXPECT_EQ(answers_.messages().size(), 2);
    EXPECT_TRUE(c.isVisible());
    EXPECT_EQ(recordCount(), 0);
}

TEST_F(ContactSaveTest, KeyFiltersStopTypingAtTheFieldLength) {
    // The name already fills its 32 characters. A further letter is refused, and a balloon tip on
    // the box shows text 851 with title 15.
    frmContact& c = newCard(QString(32, u'n'), QStringLiteral("1"));
    control<QLineEdit>(c, "txtContactName")->setFocus();
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(control<QLineEdit>(c, "txtContactName"), &letter);
    EXPECT_EQ(control<QLineEdit>(c, "txtContactName")->text(), QString(32, u'n'));
    ASSERT_NE(control<QLineEdit>(c, "txtContactName")->findChild<BalloonTip*>(), nullptr);
    EXPECT_EQ(control<QLineEdit>(c, "txtContactName")->findChild<BalloonTip*>()->text(), gsTextTable(851));
    EXPECT_EQ(control<QLineEdit>(c, "txtContactName")->findChild<BalloonTip*>()->title(), gsTextTable(15));

    QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
    // Moves the cursor to the end so that Backspace removes the last n, leaving 31 characters and
    // room for the letter sent next.
    control<QLineEdit>(c, "txtContactName")->end(false);
    QApplication::sendEvent(control<QLineEdit>(c, "txtContactName"), &backspace);
    EXPECT_EQ(control<QLineEdit>(c, "txtContactName")->text(), QString(31, u'n'));
    QKeyEvent again(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(control<QLineEdit>(c, "txtContactName"), &again);
    EXPECT_EQ(control<QLineEdit>(c, "txtContactName")->text(), QString(31, u'n') + QLatin1Char('a'));

    // The notes filter refuses a key at 1024 characters, just as the name filter does at 32.
    control<QPlainTextEdit>(c, "TabNotes")->setPlainText(QString(1024, u'x'));
    control<QPlainTextEdit>(c, "TabNotes")->moveCursor(QTextCursor::End);
    QKeyEvent note(QEvent::KeyPress, Qt::Key_Y, Qt::NoModifier, QStringLiteral("y"));
    QApplication::sendEvent(control<QPlainTextEdit>(c, "TabNotes"), &note);
    EXPECT_EQ(control<QPlainTextEdit>(c, "TabNotes")->toPlainText(), QString(1024, u'x'));
}

TEST_F(ContactSaveTest, CancelDropsTheEntriesAndClearsTheCard) {
    frmContact& c = newCard(QStringLiteral("Eve"), QStringLiteral("6"));
    control<QRadioButton>(c, "ptnSpecAnswer")->setChecked(true);
    // Cancel writes nothing, even after a mode change. It clears the name, restores the default
    // answering button and resets ContactListIndex to 0.
    c.cmdCancel_Click();
    EXPECT_FALSE(c.isVisible());
    EXPECT_TRUE(contactsFile().isEmpty());
    EXPECT_TRUE(control<QLineEdit>(c, "txtContactName")->text().isEmpty());
    EXPECT_TRUE(control<QRadioButton>(c, "ptnAsDefault")->isChecked());
    EXPECT_EQ(c.ContactListIndex, 0);
}

} // namespace
} // namespace zolt::desktop::test
