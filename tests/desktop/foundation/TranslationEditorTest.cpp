#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/controlpack/TrellisGrid.h"
#include "desktop/foundation/frmTrans.h"
#include "desktop/foundation/frmTransFile.h"
#include "desktop/foundation/frmTranser.h"
#include "platform/settings/RegistryRoutines.h"
#include "tests/desktop/support/Controls.h"
#include "tests/desktop/support/DesktopFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace zolt::desktop::test {
namespace {

// A translation file: 1000 lines ended by CR LF, the given ones filled.
QByteArray translation(const std::map<int, QByteArray>& lines) {
    QByteArray bytes;
    // Every one of the 1000 lines gets its CR LF, even when empty, so two files compare equal byte
    // for byte only when every line matches. Map entries numbered outside 1 to 1000 are never
    // written.
    for (int n = 1; n <= 1000; ++n) {
        const auto it = lines.find(n);
        if (it != lines.end())
            bytes += it->second;
        bytes += "\r\n";
    }
    return bytes;
}

// Runs act on the modal dialog of type D as soon as one is up, then closes
// it if it stayed open. False when no such dialog came up.
template <class D> class WhenModal {
public:
    explicit WhenModal(std::function<void(D&)> act) {
        // A zero-time timer fires on the next pass of an event loop, which for a dialog run with
        // exec is the dialog's own loop. So a WhenModal must be made before the click that opens
        // the dialog, and it must stay alive until its timer has fired.
        QTimer::singleShot(0, [this, act] {
            D* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
            // When no dialog of type D is the active modal widget, nothing happens and seen stays
            // false.
            if (!dialog)
                return;
            seen = true;
            act(*dialog);
            // stayedOpen records whether act left the dialog up, for example when OK was refused
            // with a message. reject then closes it so the opening call can return.
            stayedOpen = dialog->isVisible();
            if (stayedOpen)
                dialog->reject();
        });
    }
    bool seen = false;
    bool stayedOpen = false;
};

class TranslationEditorTest : public DesktopFixture {
protected:
    // Writes Src and Mine from source_ and mine_, and makes Src the translation in use through
    // Language/Select.
    void SetUp() override {
        DesktopFixture::SetUp();
        write(QStringLiteral("Trans/Src"), source_);
        write(QStringLiteral("Trans/Mine"), mine_);
        ASSERT_TRUE(appSettings(QStringLiteral("Language"))
                        .SetRegistryValue(QStringLiteral("Select"), QStringLiteral("Src")));
    }
    QByteArray trans(const QString& name) const { return read(QStringLiteral("Trans/") + name); }
    QStringList transFolder() const {
        return QDir(file(QStringLiteral("Trans"))).entryList(QDir::Files, QDir::Name);
    }
    // Grid columns 1 to 4 of row r: code, category, source text and translation.
    static QStringList row(const frmTranser& editor, int r) {
        QStringList cells;
        for (int c = 1; c <= 4; ++c)
            cells << control<TrellisGrid>(editor, "trlGrid1")->CellText(r, c);
        return cells;
    }
    // If the name is not in the list, findText gives -1, and setCurrentIndex(-1) leaves no item
    // selected.
    static void choose(QComboBox* list, const QString& name) { list->setCurrentIndex(list->findText(name)); }

    const QByteArray source_ = translation({{1, "Default"},
                                            {10, "LTR"},
                                            {11, "OK"},
                                            {40, "''Buttons"},
                                            {41, "Yes"},
                                            {50, "RTL"},
                                            {51, "No"},
                                            {120, "Hello"},
                                            {121, "''Status"},
                                            {122, "Ready"}});
    const QByteArray mine_ =
        translation({{1, "1"}, {10, "RTL"}, {40, "''Knoepfe"}, {41, "Ja"}, {122, "Bereit"}});
};

TEST_F(TranslationEditorTest, RowsFollowTheSourceWithItsCategories) {
    frmTranser editor;
    EXPECT_EQ(editor.objectName(), QStringLiteral("frmTranser"));
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("Translator"));
    // Both lists hold every file in the Trans folder, sorted by name.
    EXPECT_EQ(entryTexts(control<QComboBox>(editor, "cmbSource")), (QStringList{"English", "Mine", "Src"}));
    EXPECT_EQ(entryTexts(control<QComboBox>(editor, "cmbTrans")), (QStringList{"English", "Mine", "Src"}));
    // The source is the translation in use.
    EXPECT_EQ(control<QComboBox>(editor, "cmbSource")->currentText(), QStringLiteral("Src"));
    choose(control<QComboBox>(editor, "cmbTrans"), QStringLiteral("Mine"));

    const QStringList empty{"", "", "", ""};
    const std::vector<QStringList> expected = {
        {"11", "", "OK", ""},
        empty, // line 40, a category line
        {"41", "''Buttons", "Yes", "Ja"},
        empty, // line 50 reads "RTL"
        {"51", "''Buttons", "No", ""},
        {"120", "''Buttons", "Hello", ""},
        empty,
        {"122", "''Status", "Ready", "Bereit"},
    };
    ASSERT_EQ(control<TrellisGrid>(editor, "trlGrid1")->Rows(), int(expected.size()));
    for (int r = 1; r <= control<TrellisGrid>(editor, "trlGrid1")->Rows(); ++r)
        EXPECT_EQ(row(editor, r), expected[size_t(r - 1)]) << "row " << r;
    EXPECT_EQ(control<TrellisGrid>(editor, "trlGrid1")->SelectedRow(), 1);
    // The working copy is the whole target, lines 1 to 10 and category lines too.
    const QStringList& working = globals_->gsTransLines;
    EXPECT_EQ(working.value(1), QStringLiteral("1"));
    EXPECT_EQ(working.value(10), QStringLiteral("RTL"));
    EXPECT_EQ(working.value(40), QStringLiteral("''Knoepfe"));
    EXPECT_EQ(working.value(122), QStringLiteral("Bereit"));
}

TEST_F(TranslationEditorTest, AnEntrySavedChangesOnlyItsLine) {
    frmTranser editor;
    choose(control<QComboBox>(editor, "cmbTrans"), QStringLiteral("Mine"));
    control<TrellisGrid>(editor, "trlGrid1")->setSelectedRow(6);
    WhenModal<frmTrans> entry([](frmTrans& d) {
        EXPECT_EQ(control<QLabel>(d, "lblCode")->text(), QStringLiteral("120"));
        EXPECT_EQ(control<QLabel>(d, "lblCat")->text(), QStringLiteral("''Buttons"));
        EXPECT_EQ(control<QPlainTextEdit>(d, "txtSrc")->toPlainText(), QStringLiteral("Hello"));
        EXPECT_TRUE(control<QPlainTextEdit>(d, "txtSrc")->isReadOnly());
        EXPECT_EQ(d.lSelectedRowNum, 6);
        // A pasted line break stays out of the one-line text.
        control<QPlainTextEdit>(d, "txtTrn")->setPlainText(QStringLiteral("Hallo\nWelt"));
        control<QPushButton>(d, "cmdOK")->click();
    });
    control<QPushButton>(editor, "cmdEditValue")->click();
    ASSERT_TRUE(entry.seen);
    EXPECT_FALSE(entry.stayedOpen);
    EXPECT_EQ(
        trans(QStringLiteral("Mine")),
        translation(
            {{1, "1"}, {10, "RTL"}, {40, "''Knoepfe"}, {41, "Ja"}, {120, "Hallo Welt"}, {122, "Bereit"}}));
    EXPECT_EQ(control<TrellisGrid>(editor, "trlGrid1")->SelectedRow(), 6);
    EXPECT_EQ(control<TrellisGrid>(editor, "trlGrid1")->CellText(6, frmTranser::kTrans),
              QStringLiteral("Hallo Welt"));

    // Close changes nothing.
    WhenModal<frmTrans> closed([](frmTrans& d) {
        control<QPlainTextEdit>(d, "txtTrn")->setPlainText(QStringLiteral("discarded"));
        control<QPushButton>(d, "cmdCancel")->click();
    });
    emit control<TrellisGrid>(editor, "trlGrid1")->RowDoubleClick(3, 2);
    EXPECT_TRUE(closed.seen);
    EXPECT_EQ(globals_->gsTransLines.value(41), QStringLiteral("Ja"));
    EXPECT_EQ(trans(QStringLiteral("Mine")).count("discarded"), 0);
}

TEST_F(TranslationEditorTest, EmptyRowsOpenNothing) {
    frmTranser editor;
    // Rows 2 and 4 are empty rows, and 99 lies past the last row. Neither a double click nor the
    // edit button opens a dialog for any of them.
    for (const int r : {2, 4, 99}) {
        WhenModal<frmTrans> entry([](frmTrans&) {});
        emit control<TrellisGrid>(editor, "trlGrid1")->RowDoubleClick(r, 1);
        control<TrellisGrid>(editor, "trlGrid1")->setSelectedRow(r);
        control<QPushButton>(editor, "cmdEditValue")->click();
        // Lets the zero-time timer run, so seen would turn true had a dialog come up.
        QApplication::processEvents();
        EXPECT_FALSE(entry.seen) << r;
    }
}

TEST_F(TranslationEditorTest, ATargetThatFailedToLoadIsNeverSaved) {
    frmTranser editor;
    choose(control<QComboBox>(editor, "cmbTrans"), QStringLiteral("Mine"));
    // The target cannot be read while the grid is filled...
    ASSERT_TRUE(QFile::rename(file(QStringLiteral("Trans/Mine")), file(QStringLiteral("Trans/away"))));
    control<QPushButton>(editor, "cmdLoad")->click();
    ASSERT_TRUE(QFile::rename(file(QStringLiteral("Trans/away")), file(QStringLiteral("Trans/Mine"))));
    EXPECT_FALSE(editor.TargetLoaded());
    EXPECT_EQ(control<TrellisGrid>(editor, "trlGrid1")->CellText(3, frmTranser::kTrans), QString());

    // ...so its empty working copy must not go over it.
    answers_.queueMessage(vbOK);
    WhenModal<frmTrans> entry([](frmTrans& d) {
        control<QPlainTextEdit>(d, "txtTrn")->setPlainText(QStringLiteral("Ja!"));
        control<QPushButton>(d, "cmdOK")->click();
    });
    editor.OpenEntry(3);
    ASSERT_TRUE(entry.seen);
    // The refused OK leaves the entry dialog open, and WhenModal then rejects it.
    EXPECT_TRUE(entry.stayedOpen);
    ASSERT_EQ(answers_.messages().size(), 1);
    EXPECT_TRUE(answers_.messages().at(0).text.contains(QStringLiteral("could not be read")));
    // The file on disk is unchanged, byte for byte.
    EXPECT_EQ(trans(QStringLiteral("Mine")), mine_);
}

TEST_F(TranslationEditorTest, NewMakesAUserTranslation) {
    frmTranser editor;
    WhenModal<frmTransFile> names([](frmTransFile& d) {
        EXPECT_EQ(d.sNewOrEdit, QStringLiteral("NEW"));
        EXPECT_EQ(d.txtTransFileName->text(), QString());
        EXPECT_FALSE(d.chkRTL->isChecked());
        d.txtTransFileName->setText(QStringLiteral("Hebrew"));
        d.chkRTL->setChecked(true);
        d.cmdOK->click();
    });
    control<QPushButton>(editor, "cmdNew")->click();
    ASSERT_TRUE(names.seen);
    EXPECT_FALSE(names.stayedOpen);
    EXPECT_EQ(trans(QStringLiteral("Hebrew")), translation({{1, "1"}, {10, "RTL"}}));
    EXPECT_EQ(control<QComboBox>(editor, "cmbTrans")->currentText(), QStringLiteral("Hebrew"));
    // The source switches to English when a new translation is made.
    EXPECT_EQ(control<QComboBox>(editor, "cmbSource")->currentText(), QStringLiteral("English"));
    EXPECT_TRUE(frmTranser::TransEditable(QStringLiteral("Hebrew")));
    EXPECT_TRUE(frmTranser::IsRTL(QStringLiteral("Hebrew")));
}

TEST_F(TranslationEditorTest, NamesTakenOrUnfitAreRefused) {
    frmTranser editor;
    // One OK answers the "already exist" message.
    answers_.queueMessage(vbOK);
    WhenModal<frmTransFile> taken([](frmTransFile& d) {
        // Another file's name in other letter case.
        d.txtTransFileName->setText(QStringLiteral("mINE"));
        d.cmdOK->click();
    });
    control<QPushButton>(editor, "cmdNew")->click();
    // A refused name keeps the dialog open for another try.
    EXPECT_TRUE(taken.stayedOpen);
    ASSERT_EQ(answers_.messages().size(), 1);
    EXPECT_EQ(answers_.messages().at(0).text, QStringLiteral("Translation name already exist"));

    // Among the refused names are the empty name, a slash, "..", a leading dot, a leading space, a
    // colon and a tab. Of the two names with non-ASCII UTF-8 bytes, one is accepted and one
    // refused.
    struct Case {
        const char* name;
        bool fit;
    } cases[] = {{"Deutsch", true},
                 {"", false},
                 {"a/b", false},
                 {"..", false},
                 {".hidden", false},
                 {" padded", false},
                 {"x:y", false},
                 {"tab\there", false},
                 {"Fran\xC3\xA7"
                  "ais",
                  true},
                 {"\xD0\x98\xD0\xB2", false}};
    for (const Case& c : cases)
        EXPECT_EQ(frmTransFile::IsValidTransName(QString::fromUtf8(c.name)), c.fit) << c.name;

    // A dialog made directly: OK is enabled only while the typed name fits, and this is checked
    // again on every change.
    frmTransFile dialog(&editor);
    dialog.txtTransFileName->setText(QStringLiteral("a/b"));
    EXPECT_FALSE(dialog.cmdOK->isEnabled());
    dialog.txtTransFileName->setText(QStringLiteral("ok"));
    EXPECT_TRUE(dialog.cmdOK->isEnabled());
    // None of the checks above wrote a file.
    EXPECT_EQ(transFolder(), (QStringList{"English", "Mine", "Src"}));
}

TEST_F(TranslationEditorTest, EditRenamesAndTurnsTheDirection) {
    frmTranser editor;
    choose(control<QComboBox>(editor, "cmbTrans"), QStringLiteral("Mine"));
    WhenModal<frmTransFile> directionOnly([](frmTransFile& d) {
        EXPECT_EQ(d.sNewOrEdit, QStringLiteral("EDIT"));
        EXPECT_EQ(d.sOriginalTransName, QStringLiteral("Mine"));
        EXPECT_EQ(d.txtTransFileName->text(), QStringLiteral("Mine"));
        EXPECT_TRUE(d.chkRTL->isChecked());
        d.chkRTL->setChecked(false);
        d.cmdOK->click();
    });
    control<QPushButton>(editor, "cmdEdit")->click();
    ASSERT_TRUE(directionOnly.seen);
    EXPECT_EQ(trans(QStringLiteral("Mine")),
              translation({{1, "1"}, {10, "LTR"}, {40, "''Knoepfe"}, {41, "Ja"}, {122, "Bereit"}}));

    // Names are two files here even when they differ only in letter case.
    WhenModal<frmTransFile> renamed([](frmTransFile& d) {
        d.txtTransFileName->setText(QStringLiteral("mine"));
        d.cmdOK->click();
    });
    control<QPushButton>(editor, "cmdEdit")->click();
    EXPECT_FALSE(renamed.stayedOpen);
    // Mine is gone and mine holds its content.
    EXPECT_EQ(transFolder(), (QStringList{"English", "Src", "mine"}));
    EXPECT_EQ(trans(QStringLiteral("mine")),
              translation({{1, "1"}, {10, "LTR"}, {40, "''Knoepfe"}, {41, "Ja"}, {122, "Bereit"}}));
    EXPECT_EQ(control<QComboBox>(editor, "cmbTrans")->currentText(), QStringLiteral("mine"));
}

TEST_F(TranslationEditorTest, RenamingAFileThatCannotBeReadKeepsIt) {
    // A missing source file gives false and leaves the folder as it was.
    EXPECT_FALSE(frmTransFile::RenameTransFile(QStringLiteral("Gone"), QStringLiteral("New"), false));
    EXPECT_EQ(transFolder(), (QStringList{"English", "Mine", "Src"}));
}

TEST_F(TranslationEditorTest, BuiltInTranslationsCannotBeEditedOrDeleted) {
    frmTranser editor;
    choose(control<QComboBox>(editor, "cmbTrans"), QStringLiteral("Src"));
    answers_.queueMessage(vbOK);
    answers_.queueMessage(vbOK);
    WhenModal<frmTransFile> none([](frmTransFile&) {});
    control<QPushButton>(editor, "cmdEdit")->click();
    control<QPushButton>(editor, "cmdDelete")->click();
    // Lets the timer run, so seen would turn true had a name dialog come up.
    QApplication::processEvents();
    EXPECT_FALSE(none.seen);
    // Edit and Delete each showed the same refusal once.
    ASSERT_EQ(answers_.messages().size(), 2);
    for (const MessageRequest& m : answers_.messages())
        EXPECT_EQ(m.text, QStringLiteral("Can't edit/delete basic translations"));
    EXPECT_EQ(transFolder(), (QStringList{"English", "Mine", "Src"}));
}

TEST_F(TranslationEditorTest, DeleteRemovesAUserTranslationWithoutAQuestion) {
    frmTranser editor;
    choose(control<QComboBox>(editor, "cmbTrans"), QStringLiteral("Mine"));
    control<QPushButton>(editor, "cmdDelete")->click();
    EXPECT_TRUE(answers_.messages().isEmpty());
    EXPECT_EQ(transFolder(), (QStringList{"English", "Src"}));
    // The source stays Src, and the target falls back to English.
    EXPECT_EQ(control<QComboBox>(editor, "cmbSource")->currentText(), QStringLiteral("Src"));
    EXPECT_EQ(control<QComboBox>(editor, "cmbTrans")->currentText(), QStringLiteral("English"));
}

// Renames never lose the file: the old one goes only when it is another file
// than the one just written. A folder that ignores letter case, where "MINE"
// leads to "Mine", is played by a link.
TEST_F(TranslationEditorTest, ARenameKeepsTheFileItJustWrote) {
    const QByteArray turned =
        translation({{1, "1"}, {10, "LTR"}, {40, "''Knoepfe"}, {41, "Ja"}, {122, "Bereit"}});
    const struct {
        const char* name;
        const char* to;
        bool caseBlindFolder;
        QStringList folder;
        const char* holder;
    } cases[] = {
        {"another name", "Other", false, {"English", "Other", "Src"}, "Other"},
        {"letter case only", "mine", false, {"English", "Src", "mine"}, "mine"},
        {"direction only", "Mine", false, {"English", "Mine", "Src"}, "Mine"},
        {"letter case only, case-blind folder", "MINE", true, {"English", "MINE", "Mine", "Src"}, "Mine"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every user file is removed before each case, so the cases cannot affect one another.
        for (const QString& name : transFolder()) {
            if (name != QStringLiteral("English") && name != QStringLiteral("Src"))
                QFile::remove(file(QStringLiteral("Trans/") + name));
        }
        write(QStringLiteral("Trans/Mine"), mine_);
        if (c.caseBlindFolder) {
            // The link MINE points at Mine, so writing MINE writes Mine. Removing the old name
            // would then delete the file just written.
            ASSERT_TRUE(QFile::link(QStringLiteral("Mine"), file(QStringLiteral("Trans/MINE"))));
        }
        ASSERT_TRUE(frmTransFile::RenameTransFile(QStringLiteral("Mine"), QString::fromLatin1(c.to), false));
        EXPECT_EQ(transFolder(), c.folder);
        EXPECT_EQ(trans(QString::fromLatin1(c.holder)), turned);
        // In the case-blind case, reading MINE goes through the link to Mine.
        EXPECT_EQ(trans(QString::fromLatin1(c.to)), turned);
    }
}

TEST_F(TranslationEditorTest, TheTranslationInUseIsDeletedOnlyAfterAQuestion) {
    ASSERT_TRUE(appSettings(QStringLiteral("Language"))
                    .SetRegistryValue(QStringLiteral("Select"), QStringLiteral("Mine")));
    frmTranser editor;
    choose(control<QComboBox>(editor, "cmbTrans"), QStringLiteral("Mine"));
    // No keeps the file.
    answers_.queueMessage(vbNo);
    control<QPushButton>(editor, "cmdDelete")->click();
    ASSERT_EQ(answers_.messages().size(), 1);
    // The question is asked as a yes or no choice.
    EXPECT_TRUE(answers_.messages().first().yesNo);
    EXPECT_TRUE(
        answers_.messages().first().text.contains(QStringLiteral("\"Mine\" is the translation in use")));
    EXPECT_EQ(transFolder(), (QStringList{"English", "Mine", "Src"}));

    answers_.queueMessage(vbYes);
    control<QPushButton>(editor, "cmdDelete")->click();
    // Yes was answered by the second queued answer, and the file is gone.
    EXPECT_EQ(answers_.messages().size(), 2);
    EXPECT_EQ(transFolder(), (QStringList{"English", "Src"}));
    // The program shows its English texts from the next start on.
    EXPECT_EQ(appSettings(QStringLiteral("Language")).text(QStringLiteral("Select")),
              QStringLiteral("English"));
}

TEST_F(TranslationEditorTest, TheTranslationInUseIsRenamedOnlyAfterAQuestionAndStaysInUse) {
    ASSERT_TRUE(appSettings(QStringLiteral("Language"))
                    .SetRegistryValue(QStringLiteral("Select"), QStringLiteral("Mine")));
    frmTranser editor;
    choose(control<QComboBox>(editor, "cmbTrans"), QStringLiteral("Mine"));
    // Queues the answer for the question, then offers the name "Meine" through Edit, and reports
    // whether the dialog stayed open.
    const auto rename = [&](short answer) {
        answers_.queueMessage(answer);
        WhenModal<frmTransFile> dialog([](frmTransFile& d) {
            d.txtTransFileName->setText(QStringLiteral("Meine"));
            d.cmdOK->click();
        });
        control<QPushButton>(editor, "cmdEdit")->click();
        return dialog.stayedOpen;
    };
    // No: the dialog stays with its name, nothing changes.
    EXPECT_TRUE(rename(vbNo));
    EXPECT_EQ(transFolder(), (QStringList{"English", "Mine", "Src"}));
    EXPECT_EQ(appSettings(QStringLiteral("Language")).text(QStringLiteral("Select")), QStringLiteral("Mine"));

    // Yes renames the file, and Select follows the new name.
    EXPECT_FALSE(rename(vbYes));
    EXPECT_EQ(answers_.messages().size(), 2);
    EXPECT_EQ(transFolder(), (QStringList{"English", "Meine", "Src"}));
    EXPECT_EQ(appSettings(QStringLiteral("Language")).text(QStringLiteral("Select")),
              QStringLiteral("Meine"));

    // A change of direction alone asks nothing.
    WhenModal<frmTransFile> direction([](frmTransFile& d) {
        d.chkRTL->setChecked(true);
        d.cmdOK->click();
    });
    control<QPushButton>(editor, "cmdEdit")->click();
    // Still two messages: a change of direction asked nothing.
    EXPECT_EQ(answers_.messages().size(), 2);
    EXPECT_TRUE(frmTranser::IsRTL(QStringLiteral("Meine")));
}

} // namespace
} // namespace zolt::desktop::test
