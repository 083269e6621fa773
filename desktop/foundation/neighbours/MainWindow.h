#pragma once

#include <QIcon>
#include <QList>
#include <QString>

class QCheckBox;
class QComboBox;
class QProgressBar;
class QWidget;

namespace zolt::telephony {
class Tapi;
}
namespace zolt::wave {
class Wave;
}

namespace zolt::desktop {

class frmSysTray;
class TrellisGrid;
class TrellisPopupMenu;
class TrellisStatusBar;
class TrellisToolBar;
class TrellisTreeNode;
class TrellisTreeView;

// The main window frmMain as the other desktop subsystems use it. Controls
// come back as nullptr while the window is not loaded.
class MainWindow {
public:
    // Answers as a main window that is not loaded: nothing happens, controls
    // are nullptr, reads give empty values.
    static MainWindow& nothing();
    virtual ~MainWindow() = default;

    // The window and its life.
    virtual bool IsLoaded() const = 0;
    // Loads the window when needed and shows it.
    virtual void Show() = 0;
    // Loads the window when needed without showing it (the program sits in the tray).
    virtual void Hide() = 0;
    // WindowState 1.
    virtual bool IsMinimized() const = 0;
    virtual QIcon Icon() const = 0;
    // Sets the exiting flag and unloads the window, which ends the program.
    virtual void ExitApp() = 0;
    // A line across the status bar saying what the program is doing (the
    // first start's preparation); an empty text gives the panels back.
    virtual void ShowStatusLine(const QString& text) = 0;
    // A standing notice beside the line's state, for as long as choices of
    // the owner wait for room on the disk; an empty text takes it away.
    virtual void ShowSettingsNotice(const QString& text) = 0;

    // Tray.
    // The main tray icon; nullptr while the window is not loaded.
    virtual frmSysTray* m_frmSysTray() = 0;
    // tmrBlink, the 700 ms blink of the tray icon.
    virtual void SetBlink(bool on) = 0;
    virtual void DisplayBallonCallSetails(const QString& title, const QString& text) = 0;
    // The service cannot play the greeting file and said so in notice;
    // callers hear what heard names instead (a channel::progress::kHeard*
    // word, "" for the default greeting): marked where the owner chooses
    // greetings and kept in the tray's tooltip until the file changes or a
    // greeting is chosen. True when that is news to the owner, false when the
    // same fault of the same file is marked already. An empty file says the
    // owner has chosen a greeting elsewhere: the mark goes.
    virtual bool ShowGreetingFault(const QString& file, const QString& notice, const QString& heard) = 0;
    // The service leaves calls ringing until its disk has room (on), or
    // answers them again: a standing mark in the line's status panel and in
    // the tray's tooltip and icon while it lasts. cause, when not empty, is
    // the service's own text of another cause than a full disk.
    virtual void ShowLeftRinging(bool on, const QString& cause) = 0;
    // false shows the call controller (loading it when needed), true unloads it.
    virtual void DisplayCallControl(bool close) = 0;

    // Quick answering bar.
    virtual void GetDefaultAnswering() = 0;
    virtual QComboBox* cmbRings() = 0;
    virtual QComboBox* cmbGreets() = 0;
    virtual QCheckBox* chkGetMessages() = 0;
    // picDefaultAnswering's height in twips: 495 shown, 0 hidden.
    virtual void SetDefaultAnsweringHeight(int twips) = 0;
    virtual void Form_Resize() = 0;

    // Bars and menus.
    virtual TrellisStatusBar* trlStatusBar1() = 0;
    // The busy mark: while visible, calls-list commands and node clicks are ignored.
    virtual QProgressBar* trlProgressBar1() = 0;
    virtual TrellisToolBar* cToolbar1() = 0;
    virtual TrellisPopupMenu* m_cMenu() = 0;
    virtual QList<QIcon> trlImageList2() const = 0;
    // Enables "BackMsg", "NextMsg", "Edit", "Save", "Delete" and "SaveToPC".
    virtual void MakeEditMenuEna(bool enable) = 0;
    // Status panels 1 to 3 and their menu check marks from the settings.
    virtual void SetStatusBarMode() = 0;

    // Calls grid.
    virtual TrellisGrid* trlGrid1() = 0;
    virtual void SetCallsHeaders() = 0;
    // folderPath: the installation folder followed by the folder key.
    virtual void CreateCallsList(const QString& folderPath) = 0;
    virtual void SetRowUnreadFont(TrellisGrid& grid, int row, bool bold) = 0;
    // picNoItems over the calls grid.
    virtual void ShowNoItems(bool show) = 0;
    virtual void tlbrCallsList_ButtonClick(int button) = 0;

    // Folder tree.
    virtual TrellisTreeView* trlTreeView1() = 0;
    virtual void setTree() = 0;
    virtual void trlTreeView1_NodeClick(TrellisTreeNode* node) = 0;
    virtual void ShowFolderProperties(TrellisTreeNode* node) = 0;

    // The window's own telephony and wave controls (device lists, probes).
    virtual telephony::Tapi* Tapi1() = 0;
    virtual wave::Wave* Wave1() = 0;
};

// The main window as a widget, the owner the other subsystems' windows centre
// on; nullptr while it is not loaded.
QWidget* mainWindowWidget();

} // namespace zolt::desktop
