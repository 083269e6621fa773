// The call details window: stepping through the bound list, the notes of
// the shown call and the list commands it runs on it.
#include "desktop/calls/CallViewsImpl.h"
#include "desktop/calls/frmCallDetails.h"
#include "desktop/calls/mdlCallsList.h"

#include "calldata/mdlCalls.h"
#include "common/ContactRecord.h"
#include "desktop/foundation/cSlider.h"
#include "desktop/foundation/controlpack/TrellisGrid.h"
#include "desktop/foundation/controlpack/TrellisStatusBar.h"
#include "desktop/foundation/controlpack/TrellisToolBar.h"
#include "desktop/foundation/mdlTrans.h"
#include "tests/desktop/calls/CallsFixture.h"
#include "tests/desktop/support/Controls.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <gtest/gtest.h>

namespace zolt::desktop::test {
namespace {

using namespace mdlCallsList;
using Button = frmCallDetails::Button;

// Three calls in kDay, the second made with extra arguments so it is read while the other two are
// unread. Row 1 is selected, and the window is created unbound, so each test calls SetGrid itself.
class CallDetails : public CallsFixture {
protected:
    void SetUp() override {
        CallsFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        writeRecords(kDay, {call(QStringLiteral("Ann")),
                            call(QStringLiteral("Bob"), QStringLiteral("2"), QStringLiteral("1")),
                            call(QStringLiteral("Cid"))});
        listFolder(kDay);
        main_->grid.setSelectedRow(1);
        window = std::make_unique<frmCallDetails>();
    }
    // The window is destroyed before the fixture tears down the grid and folders it uses.
    void TearDown() override {
        window.reset();
        CallsFixture::TearDown();
    }
    // Read the enabled state of the navigation buttons on the window's toolbar.
    bool prev() const { return control<TrellisToolBar>(*window, "cToolbar1")->ButtonEnabled(Button::kPrev); }
    bool next() const { return control<TrellisToolBar>(*window, "cToolbar1")->ButtonEnabled(Button::kNext); }
    // n is 1-based like grid rows, while records() is indexed from 0, hence n - 1.
    QString notesOf(int n, const QString& key = kDay) const { return records(key).at(n - 1).Notes.text(); }

    std::unique_ptr<frmCallDetails> window;
};

// Each case builds a bare toolbar of 14 buttons so the Button indexes exist. Prev is enabled only
// past row 1, and next only before the last row; with one row, neither is enabled.
TEST(CallDetailsNavigation, ButtonsFollowTheRowAndCount) {
    struct Case {
        int row, count;
        bool prev, next;
    } const cases[] = {{1, 1, false, false}, {1, 3, false, true}, {2, 3, true, true}, {3, 3, true, false}};
    for (const Case& c : cases) {
        TrellisToolBar bar;
        for (int i = 0; i < 14; ++i)
            bar.AddButton(QString(), -1, QString());
        frmCallDetails::EnableNavButtons(bar, c.row, c.count);
        EXPECT_EQ(bar.ButtonEnabled(Button::kPrev), c.prev) << c.row << "/" << c.count;
        EXPECT_EQ(bar.ButtonEnabled(Button::kNext), c.next) << c.row << "/" << c.count;
    }
}

TEST_F(CallDetails, StepsThroughTheRowsAndStopsAtTheEnds) {
    window->SetGrid(main_->grid);
    EXPECT_FALSE(prev());
    EXPECT_TRUE(next());
    // Panel 1 shows the position as row / count, and panel 2 shows how many calls in the list are
    // unread.
    EXPECT_EQ(control<TrellisStatusBar>(*window, "trlStatusBar1")->PanelText(1), QStringLiteral("1 / 3"));
    EXPECT_EQ(control<TrellisStatusBar>(*window, "trlStatusBar1")->PanelText(2), QStringLiteral("Unread:2"));
    EXPECT_TRUE(control<QLabel>(*window, "lblFromInf")->text().startsWith(QStringLiteral("Ann")));
    EXPECT_EQ(window->windowTitle(), control<QLabel>(*window, "lblFromInf")->text() + QStringLiteral(" - ") +
                                         control<QLabel>(*window, "lblReceiveInf")->text());
    // The title label is bold while the shown call is unread; the read second call shows it plain.
    EXPECT_TRUE(control<QLabel>(*window, "lblFrom")->font().bold());

    window->cToolbar1_ButtonClick(Button::kNext);
    EXPECT_EQ(main_->grid.SelectedRow(), 2);
    EXPECT_TRUE(prev());
    EXPECT_TRUE(next());
    EXPECT_TRUE(control<QLabel>(*window, "lblFromInf")->text().startsWith(QStringLiteral("Bob")));
    EXPECT_FALSE(control<QLabel>(*window, "lblFrom")->font().bold());

    // The menu's Next moves the same way as the toolbar button.
    window->m_cMenu_Click(QStringLiteral("Next"));
    EXPECT_EQ(main_->grid.SelectedRow(), 3);
    EXPECT_TRUE(prev());
    EXPECT_FALSE(next());
    EXPECT_EQ(control<TrellisStatusBar>(*window, "trlStatusBar1")->PanelText(1), QStringLiteral("3 / 3"));

    // Next on the last row changes nothing, not even the note.
    control<QPlainTextEdit>(*window, "txtNote")->setPlainText(QStringLiteral("unsaved"));
    window->cToolbar1_ButtonClick(Button::kNext);
    EXPECT_EQ(main_->grid.SelectedRow(), 3);
    // encode() compares the whole stored record, so the unsaved note was not written to disk or
    // shown in the grid.
    EXPECT_EQ(records(kDay).at(2).encode(), call(QStringLiteral("Cid")).encode());
    EXPECT_EQ(main_->grid.CellText(3, kColNotes), QString());
}

TEST_F(CallDetails, ALongNoteIsCutAndKeepsAReadMarkSetMeanwhile) {
    window->SetGrid(main_->grid);
    // 300 characters are set directly, which bypasses the typing limit tested further down.
    control<QPlainTextEdit>(*window, "txtNote")->setPlainText(QString(300, QLatin1Char('n')));
    // The telephone mailbox marks the call read while the window is open.
    mdlCalls::SetCallReadFlag(1, kDay, QStringLiteral("1"));
    // SaveNote cuts the note to 256 characters and writes only the note, so the read flag set on
    // disk meanwhile survives.
    window->SaveNote();
    EXPECT_EQ(control<QPlainTextEdit>(*window, "txtNote")->toPlainText(), QString(256, QLatin1Char('n')));
    EXPECT_EQ(notesOf(1), QString(256, QLatin1Char('n')));
    EXPECT_EQ(records(kDay).at(0).ReadMark.text(), QStringLiteral("1"));
    EXPECT_EQ(main_->grid.CellText(1, kColNotes), QString(256, QLatin1Char('n')));
    // A row that shows a note is taller than the default row height.
    EXPECT_GT(main_->grid.RowHeight(1), main_->grid.DefaultRowHeight());
    // The other records stay as they were.
    EXPECT_EQ(records(kDay).at(1).encode(),
              call(QStringLiteral("Bob"), QStringLiteral("2"), QStringLiteral("1")).encode());
}

TEST_F(CallDetails, SteppingAndClosingSaveTheNoteAndClearingItShrinksTheRow) {
    window->SetGrid(main_->grid);
    control<QPlainTextEdit>(*window, "txtNote")->setPlainText(QStringLiteral("call back"));
    // Stepping away saves the current note before the next call is shown, and stepping back shows
    // it again.
    window->cToolbar1_ButtonClick(Button::kNext);
    EXPECT_EQ(notesOf(1), QStringLiteral("call back"));
    window->cToolbar1_ButtonClick(Button::kPrev);
    EXPECT_EQ(control<QPlainTextEdit>(*window, "txtNote")->toPlainText(), QStringLiteral("call back"));

    window->show();
    // The note is cleared while the window is shown. Closing saves the empty note, and the row
    // returns to the default height.
    control<QPlainTextEdit>(*window, "txtNote")->clear();
    window->close();
    EXPECT_EQ(notesOf(1), QString());
    EXPECT_EQ(main_->grid.CellText(1, kColNotes), QString());
    EXPECT_EQ(main_->grid.RowHeight(1), main_->grid.DefaultRowHeight());
}

// Notes are stored with CR LF between lines, as every multi-line box
// stores its text, and the row is as tall as its lines need.
TEST_F(CallDetails, ANoteOfTwoLinesIsStoredWithCrLfAndShownWhole) {
    window->SetGrid(main_->grid);
    window->show();
    control<QPlainTextEdit>(*window, "txtNote")->setFocus();
    QTest::keyClicks(control<QPlainTextEdit>(*window, "txtNote"), QStringLiteral("first"));
    QTest::keyClick(control<QPlainTextEdit>(*window, "txtNote"), Qt::Key_Return);
    QTest::keyClicks(control<QPlainTextEdit>(*window, "txtNote"), QStringLiteral("second"));
    window->cToolbar1_ButtonClick(Button::kNext);
    // The stored field is padded with spaces to 256 bytes, while the grid shows the text without
    // that padding.
    EXPECT_EQ(records(kDay).at(0).Notes.bytes(), QByteArray("first\r\nsecond").leftJustified(256, ' '));
    EXPECT_EQ(main_->grid.CellText(1, kColNotes), QStringLiteral("first\r\nsecond"));
    // Expected height: the message path cell's text height, plus the default row height, plus the
    // extra that NotesExtraHeight gives for any two-line note.
    EXPECT_EQ(main_->grid.RowHeight(1), main_->grid.CellTextHeight(1, kColMsgPath) +
                                            main_->grid.DefaultRowHeight() +
                                            NotesExtraHeight(QStringLiteral("a\r\nb")));
    window->cToolbar1_ButtonClick(Button::kPrev);
    // The box shows a bare line feed where the stored text has CR LF.
    EXPECT_EQ(control<QPlainTextEdit>(*window, "txtNote")->toPlainText(), QStringLiteral("first\nsecond"));
    // The folder listed again shows both lines too.
    window->close();
    // Listing the folder again rebuilds the row from disk, with the same text and height.
    listFolder(kDay);
    EXPECT_EQ(main_->grid.CellText(1, kColNotes), QStringLiteral("first\r\nsecond"));
    EXPECT_EQ(main_->grid.RowHeight(1), main_->grid.CellTextHeight(1, kColMsgPath) +
                                            main_->grid.DefaultRowHeight() +
                                            NotesExtraHeight(QStringLiteral("a\r\nb")));
}

// Calls only looked at, stepped through and left are never written: the
// service's calls keep their unset notes, and notes of several lines their
// line breaks, also lines a file edited elsewhere ends in a bare line feed
// or carriage return. A note the owner changes is written.
TEST_F(CallDetails, LookingAtCallsWritesNoRecord) {
    CallRecord noted = call(QStringLiteral("Bob"));
    noted.Notes = QStringLiteral("ring\r\nback  ");
    CallRecord padded = call(QStringLiteral("Cid"));
    padded.Notes = QStringLiteral("  later");
    CallRecord bareFeeds = call(QStringLiteral("Dan"));
    bareFeeds.Notes = QStringLiteral("one\ntwo\nthree");
    CallRecord bareReturn = call(QStringLiteral("Eve"));
    bareReturn.Notes = QStringLiteral("up\rdown");
    writeRecords(kDay, {call(QStringLiteral("Ann")), noted, padded, bareFeeds, bareReturn});
    listFolder(kDay);
    main_->grid.setSelectedRow(1);
    // Raw bytes of the data file, compared after four steps forward, one back and a close.
    const QByteArray before = dataBytes(kDay);
    window->SetGrid(main_->grid);
    window->show();
    for (int step = 0; step < 4; ++step)
        window->cToolbar1_ButtonClick(Button::kNext);
    window->cToolbar1_ButtonClick(Button::kPrev);
    window->close();
    EXPECT_EQ(dataBytes(kDay), before);

    // Opened again on the bare line feeds, and changed: written, with CR LF.
    main_->grid.setSelectedRow(4);
    frmCallDetails again;
    again.SetGrid(main_->grid);
    again.show();
    ASSERT_EQ(records(kDay).at(3).Notes.text(), QStringLiteral("one\ntwo\nthree"));
    auto* box = control<QPlainTextEdit>(again, "txtNote");
    box->moveCursor(QTextCursor::End);
    box->setFocus();
    // One typed character marks the note as changed, so closing writes the whole note with CR LF.
    QTest::keyClicks(box, QStringLiteral("!"));
    again.close();
    EXPECT_NE(dataBytes(kDay), before);
    EXPECT_EQ(notesOf(4), QStringLiteral("one\r\ntwo\r\nthree!"));
    // The record with the bare carriage return was not opened again and keeps it.
    EXPECT_EQ(notesOf(5), QStringLiteral("up\rdown"));
}

TEST_F(CallDetails, TypingStopsAtTheLimitButBackspaceWorks) {
    window->SetGrid(main_->grid);
    // Fills the box to exactly the 256-character limit, with the caret at the end.
    control<QPlainTextEdit>(*window, "txtNote")->setPlainText(QString(256, QLatin1Char('x')));
    control<QPlainTextEdit>(*window, "txtNote")->moveCursor(QTextCursor::End);
    // A 257th key press is dropped; Backspace still works, after which one more key fits.
    QTest::keyClick(control<QPlainTextEdit>(*window, "txtNote"), Qt::Key_A);
    EXPECT_EQ(control<QPlainTextEdit>(*window, "txtNote")->toPlainText().size(), 256);
    QTest::keyClick(control<QPlainTextEdit>(*window, "txtNote"), Qt::Key_Backspace);
    EXPECT_EQ(control<QPlainTextEdit>(*window, "txtNote")->toPlainText().size(), 255);
    QTest::keyClick(control<QPlainTextEdit>(*window, "txtNote"), Qt::Key_A);
    EXPECT_EQ(control<QPlainTextEdit>(*window, "txtNote")->toPlainText().size(), 256);
}

TEST_F(CallDetails, MarksOnTheMainListGoThroughItsCommands) {
    window->SetGrid(main_->grid);
    // Both marks are forwarded to the main list's toolbar commands, 8 for read and 7 for unread,
    // instead of being written here.
    window->cToolbar1_ButtonClick(Button::kAsRead);
    window->m_cMenu_Click(QStringLiteral("AsUnread"));
    EXPECT_TRUE(main_->calls.contains(QStringLiteral("tlbrCallsList_ButtonClick(8)")));
    EXPECT_TRUE(main_->calls.contains(QStringLiteral("tlbrCallsList_ButtonClick(7)")));
}

TEST_F(CallDetails, MarksOnSearchResultsChangeTheShownCallOnly) {
    // A separate grid filled from the same folder plays the search results. Binding the window to
    // it, not to the main list, changes how marks work.
    TrellisGrid results;
    SetCallsHeaders(results);
    AddFolderRows(results, kDay);
    results.setRedraw(true);
    results.setSelectedRow(3);
    window->SetGrid(results);
    // Marking read writes only the selected record (row 3, index 2) and updates its fonts and the
    // unread panel. It runs no main-list command.
    window->cToolbar1_ButtonClick(Button::kAsRead);
    EXPECT_EQ(records(kDay).at(2).ReadMark.text(), QStringLiteral("1"));
    EXPECT_EQ(records(kDay).at(0).ReadMark.text(), QStringLiteral("0"));
    EXPECT_FALSE(results.CellFont(3, kColCaller).bold());
    EXPECT_FALSE(control<QLabel>(*window, "lblFromInf")->font().bold());
    EXPECT_EQ(control<TrellisStatusBar>(*window, "trlStatusBar1")->PanelText(2), QStringLiteral("Unread:1"));
    EXPECT_FALSE(main_->calls.join(QLatin1Char(' ')).contains(QStringLiteral("tlbrCallsList_ButtonClick")));

    window->cToolbar1_ButtonClick(Button::kAsUnread);
    // Marking unread restores the flag and the bold caller cell.
    EXPECT_EQ(records(kDay).at(2).ReadMark.text(), QStringLiteral("0"));
    EXPECT_TRUE(results.CellFont(3, kColCaller).bold());
}

TEST_F(CallDetails, DialsTheCallersNumber) {
    // The recording link is registered for this scope and captures the dial request with the shown
    // call's number.
    RecordingServiceLink link;
    ScopedNeighbour<ServiceLink> registered(link);
    window->SetGrid(main_->grid);
    window->cToolbar1_ButtonClick(Button::kDial);
    EXPECT_EQ(link.calls, QStringList{QStringLiteral("ShowDialer(5551234)")});
}

TEST_F(CallDetails, DeletingTheOnlyRecycledCallClosesWithoutSaving) {
    // One call in the recycle folder: deleting it there removes it rather than moving it.
    writeRecords(kRecycle, {call(QStringLiteral("Old"))});
    listFolder(kRecycle);
    main_->grid.setSelectedRow(1);
    window->SetGrid(main_->grid);
    window->show();
    QSignalSpy finished(window.get(), &QDialog::finished);
    control<QPlainTextEdit>(*window, "txtNote")->setPlainText(QStringLiteral("dropped"));
    window->cToolbar1_ButtonClick(Button::kDelete);
    // Deleting the last row finishes the dialog once and hides it. The typed note is not saved,
    // since the recycle data file ends up empty.
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(dataBytes(kRecycle), QByteArray());
    EXPECT_EQ(main_->grid.Rows(), 0);
}

TEST_F(CallDetails, DeletingElsewhereMovesToTheRecycleFolder) {
    main_->grid.setSelectedRow(2);
    window->SetGrid(main_->grid);
    // Deleting outside the recycle folder moves the call to the recycle folder.
    window->cToolbar1_ButtonClick(Button::kDelete);
    EXPECT_EQ(names(kDay), (QStringList{QStringLiteral("Ann"), QStringLiteral("Cid")}));
    EXPECT_EQ(names(kRecycle), QStringList{QStringLiteral("Bob")});
    // The window shows the row the list selects after the move.
    const int row = main_->grid.SelectedRow();
    EXPECT_EQ(control<QLabel>(*window, "lblFromInf")->text(), main_->grid.CellText(row, kColCaller));
    EXPECT_EQ(control<TrellisStatusBar>(*window, "trlStatusBar1")->PanelText(1),
              QString::number(row) + QStringLiteral(" / 2"));
    EXPECT_EQ(next(), row == 1);
}

TEST_F(CallDetails, ThePlayerRowShowsOnlyForCallsWithAMessage) {
    // The player row is hidden on row 1 and shown on row 2, where the length label copies the
    // grid's length cell.
    writeRecords(kSaved, {call(QStringLiteral("Talk"), QStringLiteral("1")), call(QStringLiteral("Msg"))});
    listFolder(kSaved);
    main_->grid.setSelectedRow(1);
    window->SetGrid(main_->grid);
    window->show();
    EXPECT_FALSE(control<QWidget>(*window, "tlbrHostCmbPlayer")->isVisible());
    window->cToolbar1_ButtonClick(Button::kNext);
    EXPECT_TRUE(control<QWidget>(*window, "tlbrHostCmbPlayer")->isVisible());
    EXPECT_EQ(control<QLabel>(*window, "lblLength")->text(), main_->grid.CellText(2, kColLength));
    EXPECT_FALSE(control<QLabel>(*window, "lblLength")->text().isEmpty());
}

TEST_F(CallDetails, PlayMarksTheCallReadFirst) {
    window->SetGrid(main_->grid);
    // With the fixture's own main window, play still marks the call read through command 8 and
    // starts the slider timer; stop halts the timer.
    window->tlbrCmbPlayer_ButtonClick(0);
    EXPECT_TRUE(main_->calls.contains(QStringLiteral("tlbrCallsList_ButtonClick(8)")));
    EXPECT_TRUE(window->tmSlider->isActive());
    window->tlbrCmbPlayer_ButtonClick(1);
    EXPECT_FALSE(window->tmSlider->isActive());
}

TEST(CallDetailsPlayer, BufferSizeFollowsTheFormatTag) {
    // Pairs of format tag and expected buffer size; the last two tags give 0.
    const std::pair<int, int> cases[] = {{1, 800}, {7, 800}, {49, 130}, {34, 160}, {17, 0}, {2, 0}};
    for (const auto& [tag, size] : cases)
        EXPECT_EQ(frmCallDetails::PlayBufferSize(tag), size) << tag;
}

TEST_F(CallDetails, TheCallersContactIsFoundByNumber) {
    RecordingContactCard card;
    ScopedNeighbour<ContactCard> registered(card);
    window->SetGrid(main_->grid);
    window->show();
    // -1 means no contact matched the caller's number, and the contact labels stay hidden.
    EXPECT_EQ(window->lContactIndex, -1);
    EXPECT_FALSE(control<QLabel>(*window, "lblContactInf")->isVisible());
    EXPECT_FALSE(control<QLabel>(*window, "lblContact")->isVisible());
    // With no match, the contact button opens a new card, so its recorded call starts with NEW.
    window->cToolbar1_ButtonClick(Button::kContact);
    ASSERT_EQ(card.calls.size(), 1);
    EXPECT_TRUE(card.calls[0].startsWith(QStringLiteral("Open(NEW|")));

    ContactRecord other;
    other.ContactName = QStringLiteral("Other");
    other.CallerNumber = QStringLiteral("999");
    ContactRecord ann;
    ann.ContactName = QStringLiteral("Ann Smith");
    ann.CallerNumber = QStringLiteral("5551234");
    ann.AnsweringMode = QStringLiteral("1");
    ann.EventsMode = QStringLiteral("2");
    ann.ActionsMode = QStringLiteral("3");
    // The matching contact is the second record written, so lContactIndex reads 2.
    write(QStringLiteral("Data/Contactes"), other.encode() + ann.encode());
    window->GetContact();
    EXPECT_EQ(window->lContactIndex, 2);
    EXPECT_TRUE(control<QLabel>(*window, "lblContactInf")->isVisible());
    EXPECT_EQ(control<QLabel>(*window, "lblContactInf")->text(), QStringLiteral("Ann Smith"));
    // The tip has three lines joined by two CR LF pairs, and its first line joins two text-table
    // entries with a colon.
    EXPECT_EQ(window->sContactTip.count(QStringLiteral("\r\n")), 2);
    EXPECT_TRUE(window->sContactTip.startsWith(gsTextTable(407) + QStringLiteral(": ") + gsTextTable(1)));

    ann.Notes = QStringLiteral("Neighbour");
    // A contact with notes gets a blank line, then the notes heading, then the notes.
    EXPECT_TRUE(window->ContactTipText(ann).endsWith(QStringLiteral("\r\n\r\n") + gsTextTable(511) +
                                                     QStringLiteral(":\r\nNeighbour")));
}

TEST_F(CallDetails, AnEmptyListClosesAtBinding) {
    // Binding an empty grid closes the window that is already shown.
    main_->grid.Clear();
    window->show();
    window->SetGrid(main_->grid);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(CallDetails, SavingACallWithoutMessageOffersASafeName) {
    struct Case {
        const char* what;
        QString name, number, offered;
    } const cases[] = {
        {"plain", QStringLiteral("Ann"), QStringLiteral("5551234"),
         QStringLiteral("Ann_555123412-13-2026 10-15-30 PM")},
        {"slashes", QStringLiteral("A/B\\C"), QStringLiteral("555/1"),
         QStringLiteral("A_B_C_555_112-13-2026 10-15-30 PM")},
        {"dot dot", QStringLiteral(".."), QStringLiteral(".."),
         QStringLiteral("___..12-13-2026 10-15-30 PM")},
        {"control characters", QStringLiteral("Ann\tB\x01"),
         QStringLiteral("5\x7f"
                        "5"),
         QStringLiteral("Ann_B__5_512-13-2026 10-15-30 PM")},
        {"empty", QString(), QString(), QStringLiteral("_12-13-2026 10-15-30 PM")},
    };
    // One saved call per case, each carrying the case's caller name and number.
    std::vector<CallRecord> calls;
    for (const Case& c : cases) {
        CallRecord rec = call(c.name, QStringLiteral("1"));
        rec.CallerNumber = c.number;
        calls.push_back(rec);
    }
    writeRecords(kSaved, calls);
    listFolder(kSaved);
    // Rows follow the order of the cases; each Save As offer is cancelled by queueing no file.
    for (int row = 1; row <= int(std::size(cases)); ++row) {
        const Case& c = cases[row - 1];
        main_->grid.setSelectedRow(row);
        window->SetGrid(main_->grid);
        answers_.queueFile(std::nullopt);
        window->cToolbar1_ButtonClick(Button::kSaveAs);
        ASSERT_FALSE(answers_.files().isEmpty()) << c.what;
        EXPECT_EQ(answers_.files().last().kind, FileDialogKind::Save) << c.what;
        // Slashes, backslashes and control characters, 0x7f included, become underscores, and a
        // name of .. turns into underscores too. An empty name and number still leave one
        // underscore before the time stamp.
        EXPECT_EQ(answers_.files().last().offered, c.offered) << c.what;
    }
    // Cancelled: nothing was made anywhere.
    EXPECT_EQ(QDir(folderPath(kSaved)).entryList(QDir::Files), QStringList{QStringLiteral("Data")});

    // Chosen: an empty text file at the chosen place.
    QTemporaryDir target;
    const QString chosen = target.filePath(QStringLiteral("call"));
    main_->grid.setSelectedRow(2);
    window->SetGrid(main_->grid);
    answers_.queueFile(chosen);
    window->cToolbar1_ButtonClick(Button::kSaveAs);
    // A call without a message saves an empty file, with .txt added to the chosen name.
    EXPECT_EQ(QDir(target.path()).entryList(QDir::Files), QStringList{QStringLiteral("call.txt")});
    EXPECT_EQ(QFileInfo(chosen + QStringLiteral(".txt")).size(), 0);
}

TEST_F(CallDetails, SavingAMessageCopiesItsWaveFile) {
    const CallRecord ann = call(QStringLiteral("Ann"));
    // With a wave file present, the offered name is the wave's name and the copy matches the
    // source byte for byte.
    writeWave(kDay, ann);
    QTemporaryDir target;
    const QString chosen = target.filePath(QStringLiteral("message.wav"));
    answers_.queueFile(chosen);
    window->SetGrid(main_->grid);
    window->cToolbar1_ButtonClick(Button::kSaveAs);
    ASSERT_EQ(answers_.files().size(), 1);
    EXPECT_EQ(answers_.files().last().offered, waveName(ann));
    QFile source(folderPath(kDay) + QLatin1Char('/') + waveName(ann));
    QFile copy(chosen);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), source.readAll());
}

TEST_F(CallDetails, TheOpenerShowsTheWindowModalOnTheSelectedRow) {
    CallViewsImpl views;
    main_->grid.setSelectedRow(2);
    QPointer<frmCallDetails> seen;
    bool modal = false;
    QString nodeText, from;
    TrellisGrid* bound = nullptr;
    QString contact;
    // ShowCallDetails runs the window modally and returns only when it closes. So the checks run
    // from a zero-delay timer inside its event loop and close the window at the end.
    QTimer::singleShot(0, [&] {
        QWidget* top = QApplication::activeModalWidget();
        seen = qobject_cast<frmCallDetails*>(top);
        if (seen) {
            modal = seen->isModal() && seen->isVisible();
            nodeText = seen->sNodeText;
            bound = seen->Grid();
            from = control<QLabel>(*seen, "lblFromInf")->text();
            // The contact card saved a contact for the caller meanwhile.
            ContactRecord bob;
            bob.ContactName = QStringLiteral("Bob Jones");
            bob.CallerNumber = QStringLiteral("5551234");
            write(QStringLiteral("Data/Contactes"), bob.encode());
            // A refresh while the window is open reads the contacts file again and updates the
            // contact label.
            views.RefreshCallDetailsContact();
            contact = control<QLabel>(*seen, "lblContactInf")->text();
            control<QPlainTextEdit>(*seen, "txtNote")->setPlainText(QStringLiteral("ring back"));
        }
        if (top)
            top->close();
    });
    views.ShowCallDetails(QStringLiteral("Today"), main_->grid);
    EXPECT_TRUE(modal);
    EXPECT_EQ(nodeText, QStringLiteral("Today"));
    EXPECT_EQ(bound, &main_->grid);
    EXPECT_TRUE(from.startsWith(QStringLiteral("Bob")));
    EXPECT_EQ(contact, QStringLiteral("Bob Jones"));
    // Closing saved the note, and the window is gone.
    EXPECT_EQ(notesOf(2), QStringLiteral("ring back"));
    // The QPointer is null because the opener deleted the window after it closed. The refresh that
    // follows runs with no window open.
    EXPECT_TRUE(seen.isNull());
    views.RefreshCallDetailsContact();

    // An empty list opens nothing.
    main_->grid.Clear();
    bool opened = false;
    QObject guard;
    // guard is the timer's context, so the callback is dropped if guard is destroyed before the
    // event loop runs it.
    QTimer::singleShot(0, &guard, [&opened] {
        if (QWidget* top = QApplication::activeModalWidget()) {
            opened = true;
            top->close();
        }
    });
    views.ShowCallDetails(QStringLiteral("Today"), main_->grid);
    EXPECT_FALSE(opened);
}

// Sends a synthetic move event straight to the widget; held buttons let it imitate a drag.
void moveOver(QWidget* widget, const QPoint& at, Qt::MouseButtons held = Qt::NoButton) {
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::NoButton, held,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

// A left press then release at the widget's centre, delivered directly to the widget.
void clickOn(QWidget* widget) {
    const QPointF at(widget->rect().center());
    const QPointF global(widget->mapToGlobal(widget->rect().center()));
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}

TEST_F(CallDetails, ThePointerOverTheFieldsPutsTheCaretIntoTheNotes) {
    window->SetGrid(main_->grid);
    window->show();
    QWidget* w = window.get();
    // A point 4 pixels inside the window's own surface, level with the titles panel, where no
    // child widget lies.
    const QPoint bare(4, control<QWidget>(*window, "tabTitels")->mapTo(w, QPoint(0, 0)).y() + 4);
    ASSERT_EQ(w->childAt(bare), nullptr);
    struct Case {
        const char* what;
        QWidget* target;
        QPoint at;
        bool focuses;
        Qt::MouseButtons held = Qt::NoButton;
    } const cases[] = {
        {"the window's own surface", w, bare, true},
        {"the titles panel", control<QWidget>(*window, "tabTitels"), QPoint(1, 1), true},
        {"the values panel", control<QWidget>(*window, "tabDetails"), QPoint(1, 1), true},
        {"a title", control<QLabel>(*window, "lblFrom"), control<QLabel>(*window, "lblFrom")->rect().center(),
         true},
        {"a value", control<QLabel>(*window, "lblResponseInf"),
         control<QLabel>(*window, "lblResponseInf")->rect().center(), true},
        {"the toolbar", w, control<TrellisToolBar>(*window, "cToolbar1")->geometry().center(), false},
        {"the contact picture", w,
         control<QWidget>(*window, "tabContactPic")
             ->mapTo(w, control<QWidget>(*window, "tabContactPic")->rect().center()),
         false},
        {"the position slider", control<cSlider>(*window, "cSlider1"),
         control<cSlider>(*window, "cSlider1")->rect().center(), false},
        {"a drag selecting a value", control<QLabel>(*window, "lblReceiveInf"),
         control<QLabel>(*window, "lblReceiveInf")->rect().center(), false, Qt::LeftButton},
    };
    // Each case starts with focus on the toolbar and the balloon flag set. A hover that puts the
    // caret in the notes also clears the flag; the other cases leave both alone.
    for (const Case& c : cases) {
        control<TrellisToolBar>(*window, "cToolbar1")->setFocus();
        window->bBalloonShown = true;
        moveOver(c.target, c.at, c.held);
        EXPECT_EQ(window->focusWidget() == control<QPlainTextEdit>(*window, "txtNote"), c.focuses) << c.what;
        EXPECT_EQ(window->bBalloonShown, !c.focuses) << c.what;
    }

    control<TrellisToolBar>(*window, "cToolbar1")->setFocus();
    // A click on a value also moves the caret into the notes.
    clickOn(control<QLabel>(*window, "lblResponseInf"));
    EXPECT_EQ(window->focusWidget(), control<QPlainTextEdit>(*window, "txtNote"));
}

TEST_F(CallDetails, TheContactBalloonShowsOncePerVisitOfTheLink) {
    ContactRecord ann;
    ann.ContactName = QStringLiteral("Ann Smith");
    ann.CallerNumber = QStringLiteral("5551234");
    ann.AnsweringMode = QStringLiteral("1");
    write(QStringLiteral("Data/Contactes"), ann.encode());
    window->SetGrid(main_->grid);
    window->show();
    ASSERT_TRUE(control<QLabel>(*window, "lblContactInf")->isVisible());
    const QPoint onLink = control<QLabel>(*window, "lblContactInf")->rect().center();

    // Hovering the contact link shows a tooltip with the contact's name and sets the balloon flag.
    moveOver(control<QLabel>(*window, "lblContactInf"), onLink);
    EXPECT_TRUE(window->bBalloonShown);
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("Ann Smith")));
    // Moving on the link, and from it to the picture, keeps it shown once.
    moveOver(control<QWidget>(*window, "tabDetails"),
             control<QLabel>(*window, "lblContactInf")->geometry().center());
    moveOver(window.get(),
             control<QWidget>(*window, "tabContactPic")
                 ->mapTo(window.get(), control<QWidget>(*window, "tabContactPic")->rect().center()));
    EXPECT_TRUE(window->bBalloonShown);
    // Over the rest of the window it may show again on the next visit.
    moveOver(control<QLabel>(*window, "lblFrom"), control<QLabel>(*window, "lblFrom")->rect().center());
    EXPECT_FALSE(window->bBalloonShown);
    moveOver(control<QLabel>(*window, "lblContactInf"), onLink);
    EXPECT_TRUE(window->bBalloonShown);
    // Hides the tooltip so it does not stay up into later tests.
    QToolTip::hideText();
}

// Notes the details window's pointer while the card is open.
class PointerNotingCard : public RecordingContactCard {
public:
    // Records the owner's cursor while the card is open, before the window can restore it.
    void Open(const QString& newOrEdit, const ContactRecord& record, long contactListIndex) override {
        RecordingContactCard::Open(newOrEdit, record, contactListIndex);
        if (owner)
            pointer = owner->cursor().shape();
    }
    QWidget* owner = nullptr;
    Qt::CursorShape pointer = Qt::ArrowCursor;
};

TEST_F(CallDetails, AClickOnTheLinkOpensTheContactsCard) {
    PointerNotingCard card;
    card.owner = window.get();
    ScopedNeighbour<ContactCard> registered(card);
    ContactRecord ann;
    ann.ContactName = QStringLiteral("Ann Smith");
    ann.CallerNumber = QStringLiteral("5551234");
    write(QStringLiteral("Data/Contactes"), ann.encode());
    window->SetGrid(main_->grid);
    window->show();
    control<TrellisToolBar>(*window, "cToolbar1")->setFocus();
    clickOn(control<QLabel>(*window, "lblContactInf"));
    // The click opens the matching contact's card in edit mode at contact list index 1.
    EXPECT_EQ(card.calls, QStringList{QStringLiteral("Open(EDIT|Ann Smith|1)")});
    // The wait cursor was shown while the card was open.
    EXPECT_EQ(card.pointer, Qt::WaitCursor);
    EXPECT_EQ(window->focusWidget(), control<QPlainTextEdit>(*window, "txtNote"));
    // The pointer is the window's default again.
    EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);
}

} // namespace
} // namespace zolt::desktop::test
