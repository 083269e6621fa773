/*
 * Gathers the desktop's small helpers: handling file-name and folder text, copying and truncating
 * files, creating dated folders, showing messages, waiting while events keep flowing, checking
 * names and e-mail addresses, and probing for the speech engine and the user service manager. The
 * functions that open file dialogs first fill the shared globals().gOpenFileName record and then
 * call mdlCommDialog. ShowMessage hands every message to the installed dialogs object together
 * with the program's reading direction.
 */
#include "desktop/foundation/mdlFunctions.h"

#include "common/Clock.h"
#include "common/DateFormats.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/DialogAnswers.h"
#include "desktop/foundation/cTextBoxXP.h"
#include "desktop/foundation/mdlCommDialog.h"
#include "desktop/foundation/mdlLog.h"
#include "platform/settings/RegistryRoutines.h"
#include "platform/shell/Desktop.h"
#include "platform/svcmgr/UserServiceControl.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRegion>
#include <QSaveFile>
#include <QSysInfo>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>

namespace zolt::desktop::mdlFunctions {

namespace {

bool isSeparator(QChar c) {
    return c == QLatin1Char('\\') || c == QLatin1Char('/');
}

// Copies source over target through a temporary file, so a failed copy never
// leaves a half-written target. Copying a file onto itself is refused: it is
// already there, and replacing it could lose it.
bool copyOver(const QString& source, const QString& target) {
    const QFileInfo from(source);
    const QFileInfo to(target);
    if (!from.isFile())
        return false;
    // Canonical paths resolve links and "..", so one file reached by two spellings still counts as
    // itself; a target that does not exist yet has no canonical path, hence the exists check
    // first.
    if (to.exists() && from.canonicalFilePath() == to.canonicalFilePath())
        return false;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    // Copies in 64 KiB pieces; a read error or a short write cancels the save, so an existing
    // target keeps its old content.
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0) {
            out.cancelWriting();
            return false;
        }
        if (n == 0)
            break;
        if (out.write(buffer, n) != n) {
            out.cancelWriting();
            return false;
        }
    }
    // Only commit puts the copy in place of the target, and its result is the result of the whole
    // copy.
    return out.commit();
}

qint64 tickMs() {
    using namespace std::chrono;
    // Uses a steady clock, so a change of the wall clock does not stretch or cut a WaitTenths
    // wait.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

void TruncateFile(const QString& path, qint32 length) {
    // A negative length, or a path that is not a regular file, changes nothing.
    if (length < 0 || !QFileInfo(path).isFile())
        return;
    QFile::resize(path, length);
}

QString GetFileName(const QString& path) {
    // Scans back to the last "\" or "/": "C:\a\b.wav" and "a/b.wav" both give "b.wav", a path
    // ending in a separator gives "", and a name with no separator is returned whole.
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        if (isSeparator(path.at(i)))
            return path.mid(i + 1);
    }
    return path;
}

QString GetFolderPath(const QString& path) {
    // An absolute path keeps everything up to and including its last "/", so "/a/b/c.wav" gives
    // "/a/b/".
    if (path.startsWith(QLatin1Char('/'))) {
        const qsizetype last = path.lastIndexOf(QLatin1Char('/'));
        return path.left(last + 1);
    }
    // The last part is never added; an empty part drops what came before it.
    QString gathered;
    QString previous;
    qsizetype start = 0;
    // Traced on "a\b\c.wav": at each separator the part before the previous one is added along
    // with its separator, giving "a\" and then "a\b\", while the final "c.wav" is never added. A
    // name with no separators gives "".
    for (qsizetype i = 0; i <= path.size(); ++i) {
        if (i < path.size() && !isSeparator(path.at(i)))
            continue;
        const QString part = path.mid(start, i - start);
        if (!previous.isEmpty())
            gathered += previous + path.at(start - 1);
        else
            gathered.clear();
        previous = part;
        start = i + 1;
    }
    return gathered;
}

QString DateTimeToFileName(const QString& dateText, const QString& timeText, bool bDashes) {
    // The shared form changes only "/" in the date; a ":" there is treated alike.
    QString date = dateText;
    date.replace(QLatin1Char(':'), QLatin1Char('/'));
    return zolt::DateTimeToFileName(date, timeText, bDashes);
}

void MakeDateFolders(const QString& base) {
    // A failing step goes to the calls journal and the next one runs.
    const QDate today = zolt::now().date();
    // The year is padded to four digits and the month and day to two, each folder sitting inside
    // the one before it.
    const QString year =
        QDir(base).filePath(QString::number(today.year()).rightJustified(4, QLatin1Char('0')));
    const QString month =
        year + QLatin1Char('/') + QString::number(today.month()).rightJustified(2, QLatin1Char('0'));
    const QString day =
        month + QLatin1Char('/') + QString::number(today.day()).rightJustified(2, QLatin1Char('0'));
    // Made in the order year, month, day because mkdir creates one level at a time; when the year
    // cannot be made, the month and day fail too, and each failure is logged.
    for (const QString& folder : {year, month, day}) {
        if (QFileInfo::exists(folder))
            continue;
        // The 0777 mode is reduced by the process umask.
        if (::mkdir(QFile::encodeName(folder).constData(), 0777) != 0) {
            const int code = errno;
            mdlLog::WriteCallsLog(QStringLiteral("ErrDiaryDirs:") +
                                  QString::fromLocal8Bit(std::strerror(code)) + QStringLiteral(" - ") +
                                  QString::number(code));
        }
    }
}

QString AddSoundFile(QWidget* ownerWindow, const QString& destFolder) {
    OpenFileNameRecord& ofn = globals().gOpenFileName;
    // The filter and title stay in the shared record after this call, like every other setting
    // there.
    ofn.lpstrFilter = {FileFilter{QStringLiteral("wav (*.wav)"), QStringLiteral("*.wav")}};
    ofn.lpstrTitle = QStringLiteral("Add Sound");
    const mdlCommDialog::SelectedFiles selected =
        mdlCommDialog::ShowOpen(ownerWindow, mdlCommDialog::kCentreOnOwner);
    if (selected.Cancelled)
        return QString();
    const QString name = selected.FileNames.value(0);
    if (name.isEmpty())
        return QString();
    // The sound is copied into destFolder under its own name and replaces any file already there;
    // choosing a file that is already that target copies nothing.
    copyOver(selected.Folder + name, QDir(destFolder).filePath(name));
    return name;
}

void SaveFileAs(const QString& source, QWidget* ownerWindow, const QString& ext, bool bCreateEmpty) {
    if (source.isEmpty())
        return;
    OpenFileNameRecord& ofn = globals().gOpenFileName;
    ofn.lpstrFilter = {
        FileFilter{ext + QStringLiteral(" (*.") + ext + QLatin1Char(')'), QStringLiteral("*.") + ext}};
    ofn.lpstrTitle = QStringLiteral("Save");
    // These flags lack OFN_OVERWRITEPROMPT, so ShowSave does not ask before an existing file is
    // replaced.
    ofn.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_EXPLORER | OFN_LONGNAMES;
    const mdlCommDialog::SelectedFiles selected =
        mdlCommDialog::ShowSave(ownerWindow, GetFileName(source), mdlCommDialog::kCentreOnOwner);
    if (selected.Cancelled || selected.FileNames.isEmpty())
        return;
    const QString target = selected.Folder + selected.FileNames.first();
    // With bCreateEmpty nothing is copied: an empty file is created at the chosen name with ".txt"
    // added, and an existing one is left as it is.
    if (bCreateEmpty) {
        QFile file(target + QStringLiteral(".txt"));
        if (!file.exists() && file.open(QIODevice::WriteOnly))
            file.close();
        return;
    }
    copyOver(source, target);
}

void WaitTenths(long n) {
    const qint64 start = tickMs();
    // The end point in tenths, rounded halves to even, as the tick count is read.
    const double endTenths = std::nearbyint(static_cast<double>(start) / 100.0 + static_cast<double>(n));
    // Worked example: starting at tick 12345 ms with n = 3, the end is round(123.45 + 3) = 126
    // tenths, so the wait is 12600 - 12345 + 1 = 256 ms. The end lands on a tenth boundary rather
    // than exactly n tenths later.
    const qint64 remaining = static_cast<qint64>(endTenths * 100.0) - start + 1;
    QEventLoop loop;
    // A local event loop keeps windows painting and answering input during the wait; a remainder
    // of zero or less becomes a zero timer, ending on the loop's next pass.
    QTimer::singleShot(std::chrono::milliseconds(remaining > 0 ? remaining : 0), &loop, &QEventLoop::quit);
    loop.exec();
}

short ShowMessage(const QString& prompt, bool bYesNo) {
    MessageRequest request;
    // The active window, if any, owns the message; the dialogs object's answer code is returned,
    // and callers compare it with vbYes.
    request.owner = QApplication::activeWindow();
    request.title = kAppTitle;
    request.text = prompt;
    request.icon = MessageIcon::Information;
    request.yesNo = bYesNo;
    request.rightToLeft = globals().gbRTL;
    return globals().dialogs().message(request);
}

QString InsertParam(const QString& text, const QString& value) {
    // Only the first "<%S>" is replaced, so "Open <%S> now" with "x" gives "Open x now"; a text
    // without the marker gives "", not the text itself.
    static const QString marker = QStringLiteral("<%S>");
    const qsizetype at = text.indexOf(marker);
    if (at < 0)
        return QString();
    return text.left(at) + value + text.mid(at + marker.size());
}

void ShowTextBalloon(cTextBoxXP& textBox, const QString& title, const QString& text) {
    textBox.setBalloonTipText(text);
    textBox.setBalloonTipIcon(cTextBoxXP::kIconInfo);
    textBox.setBalloonTipTitle(title);
    textBox.ShowBalloonTip();
}

QString SecondsToTime(long seconds) {
    // Floor division keeps the parts from rounding toward zero. Example: 3725 seconds gives hours
    // 1, minutes 62 - 60 = 2 and seconds 5, so "1:02:05"; hours are not padded and can pass 24.
    const auto floorDiv = [](long a, long b) {
        return static_cast<long>(std::floor(static_cast<double>(a) / b));
    };
    const long hours = floorDiv(seconds, 3600);
    const long minutes = floorDiv(seconds, 60) - 60 * hours;
    const long rest = seconds % 60;
    return QString::number(hours) + QLatin1Char(':') +
           QString::number(minutes).rightJustified(2, QLatin1Char('0')) + QLatin1Char(':') +
           QString::number(rest).rightJustified(2, QLatin1Char('0'));
}

QString YesNo(bool flag) {
    return flag ? QStringLiteral("Yes") : QStringLiteral("No");
}

QString StoredLines(const QString& boxText) {
    QString text = boxText;
    // CRLF pairs are folded to LF first so they are not doubled, so "a\r\nb\nc" becomes
    // "a\r\nb\r\nc".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

QString BoxLines(const QString& stored) {
    QString text = stored;
    // Only full CRLF pairs are folded; a lone "\r" stays as it is.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

void OpenWebPages(const QUrl& pages) {
    const QString address = pages.toString();
    // The link is opened without waiting; the result arrives in this callback, which reports a
    // failure using text 877 and the shell's description.
    shell::openLink(address, [address](const shell::Result& opened) {
        if (!opened.ok())
            ShowMessage(InsertParam(gsTextTable(877), address) + QStringLiteral("\r\n") + opened.description,
                        false);
    });
}

bool IsValidEmail(const QString& text) {
    const QChar at = QLatin1Char('@');
    const QChar dot = QLatin1Char('.');
    if (!text.contains(at) || !text.contains(dot) || text.size() < 6)
        return false;
    // The domain is everything after the first "@"; a second "@", a space, or no dot in it refuses
    // the address.
    const QString domain = text.mid(text.indexOf(at) + 1);
    if (domain.contains(at) || domain.contains(QLatin1Char(' ')) || !domain.contains(dot))
        return false;
    if (text.contains(QLatin1Char('"')))
        return false;
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line ||
            c.category() == QChar::Separator_Paragraph)
            return false;
    }
    // The list includes the space, so no address with a blank passes; ".." anywhere is refused
    // last.
    static const QString refused = QStringLiteral("!#$%^&*()=+{}[]|\\;:'/?>,< ");
    for (const QChar c : refused) {
        if (text.contains(c))
            return false;
    }
    return !text.contains(QStringLiteral(".."));
}

bool IsValidFileName(const QString& text) {
    if (text.isEmpty() || text == QStringLiteral(".") || text == QStringLiteral(".."))
        return false;
    // Both "\" and "/" are refused, so a valid name is always a single part with no folder.
    static const QString refused = QStringLiteral("?*:><|\\\"/");
    for (const QChar c : refused) {
        if (text.contains(c))
            return false;
    }
    return true;
}

bool IsFormLoaded(const QString& windowName) {
    // Top-level widgets are matched by object name, which is how frmTransFile names itself;
    // objects parented directly to the application are searched as well.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == windowName)
            return true;
    }
    if (QCoreApplication* app = QCoreApplication::instance()) {
        for (QObject* o : app->children()) {
            if (o->objectName() == windowName)
                return true;
        }
    }
    return false;
}

bool IsSapiInstalled() {
    // Loaded at run time: a missing engine must not stop the program starting.
    void* lib = dlopen("libespeak-ng.so.1", RTLD_LAZY | RTLD_LOCAL);
    if (!lib)
        return false;
    using InitializePath = void (*)(const char*);
    using Info = const char* (*)(const char**);
    auto initializePath = reinterpret_cast<InitializePath>(dlsym(lib, "espeak_ng_InitializePath"));
    auto info = reinterpret_cast<Info>(dlsym(lib, "espeak_Info"));
    bool ok = false;
    if (initializePath && info) {
        // Only finds the voice data folder; nothing is loaded or started.
        initializePath(nullptr);
        const char* dataPath = nullptr;
        info(&dataPath);
        // The engine counts as present only when its voice data folder holds the file phontab.
        ok = dataPath && QFileInfo(QFile::decodeName(dataPath) + QStringLiteral("/phontab")).isFile();
    }
    // The library is unloaded again after the probe, whatever it found; only the answer is kept.
    dlclose(lib);
    return ok;
}

bool IsWinNT() {
    // The user's own manager, not merely systemd as PID 1: the service is a user unit.
    return svcmgr::UserServiceControl(globals().gsAppFolder).managerReachable();
}

QString GetWindowsName() {
    return QSysInfo::prettyProductName();
}

void ClipFormToControls(QWidget* container) {
    if (!container)
        return;
    QRegion region;
    for (QObject* child : container->children()) {
        auto* control = qobject_cast<QWidget*>(child);
        // Each child control's geometry is in the container's coordinates, so their union is the
        // area left visible; child windows are skipped.
        if (control && !control->isWindow())
            region += control->geometry();
    }
    // With no child controls the mask is removed, so the whole container shows.
    if (region.isEmpty())
        container->clearMask();
    else
        container->setMask(region);
}

} // namespace zolt::desktop::mdlFunctions
