#pragma once

#include <QString>

class QUrl;
class QWidget;

namespace zolt::desktop {

class cTextBoxXP;

// The helpers every desktop window calls. None of them lets a failure reach
// its caller: a failing step is skipped and the result is what was computed
// so far. Paths are native paths; GetFileName and GetFolderPath also take
// folder keys ("\Data\Saved\Work").
namespace mdlFunctions {

// Files and paths.
// Cuts an existing file to length bytes; a missing file stays missing.
void TruncateFile(const QString& path, qint32 length);
// The part after the last "\" or "/"; the whole text when it holds none.
QString GetFileName(const QString& path);
// The folder part with its trailing separator. A folder key gives its folders
// without the leading "\" ("\Data\Saved\Work" -> "Data\Saved\"), an empty
// part dropping what came before it; a native absolute path keeps its
// leading "/" ("/a/b/c.wav" -> "/a/b/"). No separator gives the empty text.
QString GetFolderPath(const QString& path);
// Every "/" and ":" of the date and every ":" of the time become "-" with
// dashes (and "_" joins them) or are dropped without.
QString DateTimeToFileName(const QString& dateText, const QString& timeText, bool bDashes);
// Creates today's year, month ("MM") and day ("DD") folders below base; a
// step that fails is written to the calls journal ("ErrDiaryDirs:").
void MakeDateFolders(const QString& base);
// Lets the owner pick a wave file ("Add Sound") and copies it into
// destFolder, replacing a file of that name; returns the file name, or the
// empty text when cancelled. A file picked from destFolder itself stays.
QString AddSoundFile(QWidget* ownerWindow, const QString& destFolder);
// Lets the owner pick a target ("Save") and copies source there, replacing
// without a question; with bCreateEmpty, creates the target + ".txt" empty
// instead (an existing one is left as it is).
void SaveFileAs(const QString& source, QWidget* ownerWindow, const QString& ext, bool bCreateEmpty);

// Waits n tenths of a second (about; at most 50 ms off) in a local event loop,
// so other handlers run meanwhile. n <= 0 lets pending events run once.
void WaitTenths(long n);

// Messages and texts.
// The desktop's message box: information icon, OK (or Yes and No), the
// product title, right to left when the text table is. 1 OK, 6 Yes, 7 No; 0
// when no box could be shown.
short ShowMessage(const QString& prompt, bool bYesNo);
// Puts value in place of the first "<%S>" (case-sensitive); a text without
// the marker gives the empty text.
QString InsertParam(const QString& text, const QString& value);
// An information balloon with that title and text on the box the object is
// bound to.
void ShowTextBalloon(cTextBoxXP& textBox, const QString& title, const QString& text);
// "h:mm:ss", the hours with as many digits as needed.
QString SecondsToTime(long seconds);
QString YesNo(bool flag);
// A multi-line box's text as records and settings store it (lines joined by
// CR LF), and a stored text as the box shows it (lines joined by LF).
QString StoredLines(const QString& boxText);
QString BoxLines(const QString& stored);

// Opens the service's web pages in the browser, without waiting here; when
// no browser took them, says so once the opener has answered (text 877 with
// the address, and why).
void OpenWebPages(const QUrl& pages);

// Validation.
// False too for an address holding a control character or a line break:
// mails are sent to it, and a line break would end the command it is in.
bool IsValidEmail(const QString& text);
// False for a text holding ? * : > < | \ / or the double quote, and for "",
// "." and "..", which name no file of their own.
bool IsValidFileName(const QString& text);

// Windows and the system.
// A loaded window of that name (its objectName, case-sensitive): a top-level
// widget, or a hidden form kept as a child object of the application.
bool IsFormLoaded(const QString& windowName);
// The speech engine can be loaded: its library opens and its voice data is
// in place.
bool IsSapiInstalled();
// The user's service manager answers ("systemctl --user"), so the answering
// service can run as a service; where none answers only process mode is
// possible. Tests answer through a stand-in systemctl (ZOLT_SYSTEMCTL).
bool IsWinNT();
// The running system's name, "Debian GNU/Linux 12 (bookworm)" and the like.
QString GetWindowsName();
// Cuts container down to the area of its own child widgets; with none, the
// whole of it shows again.
void ClipFormToControls(QWidget* container);

} // namespace mdlFunctions

} // namespace zolt::desktop
