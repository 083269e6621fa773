#pragma once

#include "common/CallRecord.h"

#include <QAnyStringView>
#include <QFont>
#include <QString>

namespace zolt::desktop {

class TrellisGrid;
class TrellisTreeNode;

// The desktop's hold on the calls the answering service writes. The record
// routines forward to the call-data library the service and the web server
// share (one codec, one set of locks); the rest fills and changes the calls
// grids. A folder key is passed as stored, with its leading and trailing "\".
namespace mdlCallsList {

// Records (a failing step is skipped; nothing is shown to the owner).
// True when record recordNumber was read and is a call; rec is left as it
// was when the record cannot be read.
bool ReadCallRecord(CallRecord& rec, const QString& folderKey, int recordNumber);
// The new record's number, 0 when nothing was written (the folder is missing
// or cannot be written).
int AppendCallRecord(const CallRecord& rec, const QString& folderKey);
// Replaces an existing record as a whole.
bool PutCallRecord(const CallRecord& rec, const QString& folderKey, int recordNumber);
// Change one field of the record as it is now, leaving the others as they are.
void SetCallReadFlag(int recordNumber, const QString& folderKey, const QString& value);
void SetCallFlagMark(int recordNumber, const QString& folderKey, const QString& value);
bool SaveCallNotes(int recordNumber, const QString& folderKey, const QString& notes);
// Later records move down; the recent-calls lines of the folder follow them.
bool DeleteCallRecord(int recordNumber, const QString& folderKey);
long CountUnreadInFolder(const QString& folderKey);
// Among the lines the recent-calls list keeps.
long CountUnreadInLast();
long FolderDataSize(const QString& folderKey);
// Deletes every ordinary file of the node's folder (subfolders stay) with
// the main window's progress bar, then opens the tree's selected node again.
void EmptyFolder(TrellisTreeNode* node);

// The calls grid: thirteen columns, one call per row.
enum Column : int {
    kColEmergency = 1,
    kColFlag = 2,
    kColLength = 3,
    kColCaller = 4,
    kColDate = 5,
    kColResponse = 6,
    kColMsgFile = 7, // hidden: the message wave file's name
    kColMsgPath = 8, // hidden: the folder key of the record's file
    kColIndex = 9,   // hidden: the record number in that file
    kColNotes = 10,  // the notes line under the row
    kColCallerName = 11,
    kColCallerNumber = 12,
    kColSortDate = 13,
    kColumnCount = 13
};
inline constexpr int kDefaultRowHeight = 22;
// Single line, cut with an ellipsis.
inline constexpr int kCellFormat = 0x40020;
inline constexpr int kNotesFormat = 16;
inline constexpr long kNotesColor = 191L * 65536; // RGB(0, 0, 191)

// Sets up a calls grid: its pictures, row height and the thirteen columns.
// Painting stays held back until the first listing lets it go.
void SetCallsHeaders(TrellisGrid& grid);
// The fonts of a grid's rows: the grid's own, regular for read calls and
// bold for unread ones. A producer makes them once for all its rows.
struct RowFonts {
    QFont regular;
    QFont bold;
};
RowFonts RowFont(const TrellisGrid& grid);
// Fills row r (the row after the last adds it) from a record; columns 1 to
// 6 get the row font. itemNumber goes into columns 1, 2 and 6.
void FillCallRow(TrellisGrid& grid, int row, const CallRecord& rec, QAnyStringView folderKey,
                 int recordNumber, qint64 itemNumber, const RowFonts& fonts);
// Appends every record of the folder's file to the grid, record numbers as
// item numbers (the rows of the main window's folder listing). The number of
// rows added; -1 when the folder has no file.
int AddFolderRows(TrellisGrid& grid, const QString& folderKey);
// Extra height of a row for its notes line, by the number of CR LF pieces.
long NotesExtraHeight(const QString& notes);
// Shows notes on row's notes line, the row as tall as the lines of
// linesText (the notes as stored) need.
void SetNotesLine(TrellisGrid& grid, int row, const QString& notes, const QString& linesText);
// The selected row's call has a recording to play.
bool SelectedRowHasMessage(const TrellisGrid& grid);
// Rows whose column 1 is bold (unread).
long CountUnreadRows(const TrellisGrid& grid);

// The recent-calls view: fills the grid from "\Data\Last", dropping (from
// the list too) the entries whose record no longer reads.
void LoadLastList(TrellisGrid& grid);

// Folder captions: "Name  (3)" -> "Name". Only a trailing two blanks and a
// count in parentheses are taken off.
QString PlainNodeText(const QString& caption);

// Moving, copying and deleting the calls of the selected rows. Each call is
// found by its row's MSGPATH and INDEX, so one grid may mix folders.
void MoveCopySelectedCalls(TrellisGrid& grid, const QString& currentFolderKey, const QString& destFolderKey,
                           bool bCopy);
// One call; true when the record reached the destination (and, for a move,
// left the source).
bool MoveCopyCall(TrellisGrid& grid, const QString& srcFolderKey, int recordNumber,
                  const QString& destFolderKey, bool bCopy);
// How many rows show this message file, counting no further than 2.
int CountRowsWithFile(const TrellisGrid& grid, const QString& fileName);
// Lowers INDEX and the item number of every row of the folder whose INDEX
// is above n.
void RenumberRowsAfterDelete(TrellisGrid& grid, int n, const QString& folderKey);
void DeleteSelectedCalls(TrellisGrid& grid);
// Takes the selected rows out of the grid and their lines out of "\Data\Last".
void RemoveSelectedFromLast(TrellisGrid& grid);

} // namespace mdlCallsList

} // namespace zolt::desktop
