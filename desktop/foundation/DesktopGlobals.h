#pragma once

#include "desktop/foundation/Neighbours.h"

#include <QList>
#include <QRgb>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>

namespace zolt::desktop {

class DialogAnswers;
class TrellisTreeNode;

// The text table: entries 0 to 5000, of which 1 to 1000 come from the
// translation file. Asking for an entry that was never filled, or one
// outside the table, gives the empty text.
class TextTable {
public:
    static constexpr long kLast = 5000;
    static constexpr long kFileLines = 1000;

    QString operator()(long n) const;
    // Ignored outside 0..5000.
    void set(long n, const QString& text);
    // Makes the table 0..5000 long, keeping what it holds.
    void resize();
    long size() const { return static_cast<long>(entries_.size()); }

private:
    QStringList entries_;
};

// One filter pair of a file dialog: "wav (*.wav)" and "*.wav".
struct FileFilter {
    QString description;
    QString pattern;
};

// Flags of the file dialogs that change what the dialog does here.
inline constexpr quint32 OFN_OVERWRITEPROMPT = 0x2;
inline constexpr quint32 OFN_HIDEREADONLY = 0x4;
inline constexpr quint32 OFN_NOCHANGEDIR = 0x8;
inline constexpr quint32 OFN_CREATEPROMPT = 0x2000;
inline constexpr quint32 OFN_EXPLORER = 0x80000;
inline constexpr quint32 OFN_NODEREFERENCELINKS = 0x100000;
inline constexpr quint32 OFN_LONGNAMES = 0x200000;

// The file dialogs' record: the caller sets the filter, the title and (for
// Save) the flags; lpstrFile is the path the next Open dialog offers, the one
// chosen last in any file dialog. Never cleared while the program runs.
struct OpenFileNameRecord {
    QList<FileFilter> lpstrFilter;
    QString lpstrTitle;
    quint32 Flags = 0;
    QString lpstrFile;
};

// The colour dialog's record: the colour accepted last (black at first) and
// the 16 custom colours, filled with a near-white on first use.
struct ChooseColorRecord {
    QRgb rgbResult = qRgb(0, 0, 0);
    std::optional<std::array<QRgb, 16>> lpCustColors;
};

// The variables every desktop window shares. The program's top object owns
// one instance and installs it with setGlobals(); tests build their own in a
// temporary installation folder.
class DesktopGlobals {
public:
    // appFolder: the installation folder; empty means zolt::appFolder().
    explicit DesktopGlobals(QString appFolder = QString());
    ~DesktopGlobals();
    DesktopGlobals(const DesktopGlobals&) = delete;
    DesktopGlobals& operator=(const DesktopGlobals&) = delete;

    // The installation folder, native path without a trailing "/".
    QString gsAppFolder;
    // Set by the start routine before any window loads.
    QString gsAppTitle;
    QString gsAppVersion;

    bool gbExiting = false;
    bool gbMarkAsReadInPlay = false;
    bool gbMoveNextMessageInPlay = false;
    bool gbUserStopPlay = false;
    bool gbViewCDIncoming = false;
    long glDisplayStyleIncoming = 0;
    bool gbViewCDDisconnect = false;
    long glDisplayStyleDisconnect = 0;
    bool gbOpenAppOnDisconnect = false;
    bool gbViewLineControl = false;
    long glNewCallsCount = 0;
    bool gbDblClickOnCallOpenCallDetails = false;
    bool gbAnimatePersonal = false;
    long glAnimateSpeed = 0;
    bool gbClosePersonal = false;
    long glClosePersonalAfter = 0;
    bool gbDialOut = false;
    bool gbDialOutRec = false;
    long glDialSeconds = 0;
    bool gbEndCallActionsDone = false;
    bool gbInCallActionsDone = false;
    bool gbIdleHandled = false;
    bool gbActWhenCallerID = false;
    bool gbOnlyIfGotMessage = false;
    bool gbDelFromDiaryWhenDelLast = false;
    bool gbLoading = false;
    long glCallsSortColumn = 0;
    QString gsCallsSortOrder;
    bool gbMainHidden = false;
    long gnSoundDevice = 0;
    // The date the main window treats as today.
    QString gsClockDate;

    // The answering service runs as a system service (else as a process).
    bool gbServiceMode = false;
    // The installation folder with one trailing "/", as the service link
    // hands it to the service manager.
    QString gsInstallFolder;
    // The folder key whose calls the calls list shows ("Last" for the recent calls).
    QString gsCurrentFolder;
    // The line state the service last reported: 0 open, 1 closed; gbAutoMode
    // when it follows the daily schedule, between gsTimeOn and gsTimeOff.
    long gnLineState = 0;
    bool gbAutoMode = false;
    QString gsTimeOn;
    QString gsTimeOff;

    // The fixed nodes of the main window's folder tree, nullptr until it is built.
    TrellisTreeNode* goRootNode = nullptr;
    TrellisTreeNode* goLastNode = nullptr;
    TrellisTreeNode* goTodayNode = nullptr;
    TrellisTreeNode* goLogNode = nullptr;
    TrellisTreeNode* goSavedNode = nullptr;
    TrellisTreeNode* goRecycleNode = nullptr;

    // Text table and reading order of the loaded translation.
    TextTable gsTextTable;
    bool gbRTL = false;
    // The translation editor's working copy, entries 1 to 1000.
    QStringList gsTransLines;

    // The other subsystems' windows, as the interfaces of their callers.
    Neighbours neighbours;

    // Records of the common dialogs.
    OpenFileNameRecord gOpenFileName;
    ChooseColorRecord gChooseColor;

    // Who answers message boxes and file and colour dialogs: real dialogs
    // unless a test installed its own answers.
    DialogAnswers& dialogs();
    // nullptr restores the real dialogs. The caller keeps ownership.
    void setDialogAnswers(DialogAnswers* answers);

private:
    std::unique_ptr<DialogAnswers> realDialogs_;
    DialogAnswers* answers_ = nullptr;
};

// The installed instance; a default one (for the program's own folder) while
// none is installed, so a helper never runs without its variables.
DesktopGlobals& globals();
// nullptr uninstalls. The caller keeps ownership.
void setGlobals(DesktopGlobals* instance);

// Installs an instance for the life of this object (tests, the start routine).
class ScopedGlobals {
public:
    explicit ScopedGlobals(DesktopGlobals& instance);
    ~ScopedGlobals();
    ScopedGlobals(const ScopedGlobals&) = delete;
    ScopedGlobals& operator=(const ScopedGlobals&) = delete;

private:
    DesktopGlobals* previous_;
};

// The installed implementation of a neighbour's interface, or its
// do-nothing stand-in.
template <class Interface> Interface& neighbour() {
    return globals().neighbours.get<Interface>();
}

// Short readers of the loaded text table, as every window uses them.
QString gsTextTable(long n);
bool gbRTL();

} // namespace zolt::desktop
