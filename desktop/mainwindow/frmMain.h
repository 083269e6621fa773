#pragma once

#include "desktop/foundation/neighbours/MainWindow.h"
#include "desktop/mainwindow/MainLayout.h"
#include "platform/settings/RegistryRoutines.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QRect>

#include <functional>
#include <memory>

class QFileSystemWatcher;
class QMenuBar;
class QMimeData;
class QTimer;
class QUrl;

namespace Ui {
class frmMain;
}

namespace zolt::desktop {

class DesktopGlobals;
class TrellisReBar;
class TrellisTreeNode;

// The desktop's main window: the folder tree, the calls list, the player
// strip, the quick answering bar, the menus, toolbars and status bar, and the
// tray icon. Made once by the program and registered as the MainWindow
// neighbour for its life; Show or Hide loads it (Form_Load), the close box
// only hides it, and ExitApp ends the program: the window unloads and raises
// unloaded, after which the program's event loop is left to end.
class frmMain : public QMainWindow, public MainWindow {
    Q_OBJECT
public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // The window and its life.
    bool IsLoaded() const override { return loaded_; }
    void Show() override;
    void Hide() override;
    bool IsMinimized() const override;
    QIcon Icon() const override;
    void ExitApp() override;
    void ShowStatusLine(const QString& text) override;
    void ShowSettingsNotice(const QString& text) override;
    // The status panel of that notice, after the six that other windows address.
    static constexpr int kSettingsNoticePanel = 7;

    // Tray.
    frmSysTray* m_frmSysTray() override { return tray_.get(); }
    void SetBlink(bool on) override;
    void DisplayBallonCallSetails(const QString& sTitle, const QString& sMsg) override;
    bool ShowGreetingFault(const QString& file, const QString& notice, const QString& heard) override;
    void ShowLeftRinging(bool on, const QString& cause) override;
    // The quick bar's greeting that is marked as not playable ("" when none).
    QString FaultyGreeting() const { return greetingFault_.name; }
    void DisplayCallControl(bool bClose) override;

    // Quick answering bar.
    void GetDefaultAnswering() override;
    QComboBox* cmbRings() override;
    QComboBox* cmbGreets() override;
    QCheckBox* chkGetMessages() override;
    void SetDefaultAnsweringHeight(int twips) override;
    void Form_Resize() override;

    // Bars and menus.
    TrellisStatusBar* trlStatusBar1() override;
    QProgressBar* trlProgressBar1() override { return trlProgressBar1_; }
    TrellisToolBar* cToolbar1() override { return cToolbar1_; }
    TrellisPopupMenu* m_cMenu() override { return m_cMenu_; }
    QList<QIcon> trlImageList2() const override;
    void MakeEditMenuEna(bool bEna) override;
    void SetStatusBarMode() override;

    // Calls grid.
    TrellisGrid* trlGrid1() override;
    void SetCallsHeaders() override;
    void CreateCallsList(const QString& sPath) override;
    void SetRowUnreadFont(TrellisGrid& grid, int row, bool bBold) override;
    void ShowNoItems(bool show) override;
    void tlbrCallsList_ButtonClick(int button) override;

    // Folder tree.
    TrellisTreeView* trlTreeView1() override;
    void setTree() override;
    void trlTreeView1_NodeClick(TrellisTreeNode* node) override;
    void ShowFolderProperties(TrellisTreeNode* node) override;

    telephony::Tapi* Tapi1() override { return Tapi1_; }
    wave::Wave* Wave1() override { return Wave1_; }

    // Start-up and shutdown.
    void Form_Load();
    // The owner looks at the window again: the blink stops.
    void Form_Paint();

    // Layout. x and y in twips of the window's client area.
    void Form_MouseMove(int button, int shift, int x, int y);
    void picHolder_Resize();
    void cReBar1_HeightChanged(int newHeight);
    void cReBar1_ChevronClick(int bandId, int left, int top, int right, int bottom);
    // The areas as the last layout left them.
    const MainLayout& layout() const { return layout_; }

    // Menus.
    void CreateMenus();
    void m_cMenu_Click(int itemNumber);

    // Calls list.
    void trlGrid1_ColumnHeaderClick(int col);
    // Reads the shown folder's calls and the folder counts again (F5).
    void RefreshCallsList();

    // Toolbar, status bar and quick answering bar.
    void cToolbar1_ButtonClick(int button);
    void cToolbar1_DropDownClick(int button);
    void trlStatusBar1_PanelClick(int panel, int mouseButton);
    void chkGetMessages_Click();
    void cmbGreets_Click();
    void cmbRings_Click();

    // Tray and clock.
    void m_frmSysTray_BalloonClicked();
    void m_frmSysTray_SysTrayMouseDown(long eButton);
    void m_frmSysTray_SysTrayMouseUp(long eButton);
    void tmrStatus_Timer();
    void tmrBlink_Timer();

    // Controls the load builds, and the hidden ones.
    QWidget* picHolder = nullptr;
    TrellisReBar* cReBar1 = nullptr;
    QMenuBar* tbrMenu = nullptr;
    TrellisReBar* cReBar2 = nullptr;
    TrellisToolBar* tlbrCallsList = nullptr;
    TrellisToolBar* tlbrCmbPlayerGRTN = nullptr;
    TrellisToolBar* tlbrPlayButtons = nullptr;
    QTimer* tmrStatus = nullptr;
    QTimer* tmrBlink = nullptr;
    QTimer* tmSlider = nullptr;
    wave::Wave* Wave2 = nullptr;
    // The drag start point on the calls list, twips.
    long CurMoveX = 0;
    long CurMoveY = 0;

signals:
    // The exit has unloaded every window: the program ends.
    void unloaded();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Form_Unload: hides, or with bExitApp runs the exit.
    void Form_Unload(bool& cancel);
    void exitSequence();
    // ExitApp's work, once no modal window's loop runs over the exit.
    void runExit();
    // Runs the exit once the event loops deeper than level have returned.
    void exitOnceUnwound(int level, int tries);
    void RestoreWindowPlacement();
    // setTree, with the recent-calls and today's nodes counted or left for
    // the caller (countRecentNodes), whose listing reads what counts them.
    void buildTree(bool countNow);
    void countRecentNodes();
    int firstClientWidth() const;
    void readGlobals();
    void fillQuickAnsweringBar();
    // The greeting the service cannot play, marked in the quick bar and the
    // tray until its file changes or a greeting is chosen.
    void markGreetingFault();
    void clearGreetingFault();
    void greetingFileTouched();
    // The bars of the load (construction steps 1 to 7), then the status bar (step 8).
    void buildBars();
    void buildStatusBar();
    // Puts a toolbar into its host at the host's start.
    void hostToolBar(QWidget* host, TrellisToolBar* bar);
    // The areas and the fixed controls at their places, mirrored when the
    // window reads right to left.
    void applyLayout();
    void placeQuickBarControls();
    void place(QWidget* widget, const QRect& twips);
    void captureDesignPlaces();
    // The window's size in twips as the layout counts it.
    QSize windowTwips() const;
    // The key of today's day folder, "\\Data\\Log\\yyyy\\MM\\dd\\".
    static QString todayKey();

    std::unique_ptr<Ui::frmMain> ui_;
    DesktopGlobals& globals_;
    RegistryRoutines m_cRegistry;
    std::unique_ptr<frmSysTray> tray_;
    struct GreetingFault {
        QString file;
        QString name;
        // The file as it was when the service failed to play it.
        QByteArray seen;
        // What callers hear instead, as the service named it.
        QString heard;
    };
    GreetingFault greetingFault_;
    // Calls are left ringing until the service's disk has room.
    bool leftRinging_ = false;
    QFileSystemWatcher* greetingWatch_ = nullptr;
    TrellisPopupMenu* m_cMenu_ = nullptr;
    TrellisToolBar* cToolbar1_ = nullptr;
    QProgressBar* trlProgressBar1_ = nullptr;
    telephony::Tapi* Tapi1_ = nullptr;
    wave::Wave* Wave1_ = nullptr;

    MainLayout layout_;
    // Design places of the fixed controls inside their containers, twips.
    QHash<QWidget*, QRect> design_;
    // Where the rings list goes across its panel, as wide as it needs.
    QRect ringsListPlace_;
    bool loaded_ = false;
    bool bExitApp = false;
    bool exiting_ = false;
    // The exit waits for modal windows' loops to return.
    bool exitWaits_ = false;
    bool blinkOff_ = false;
    bool bStatusMenuShown = false;
    bool laidOut_ = false;

    // ---- The calls list's mouse and keys, its commands, and the menu
    // commands that open other windows, talk to the service or the browser.
public:
    void trlGrid1_RowDoubleClick();
    void trlGrid1_KeyPressed(int keyAscii);
    void trlGrid1_SelectionChanged();
    // x and y in twips of the list, from its reading side.
    void trlGrid1_MouseMoved(int button, int shift, float x, float y);
    void trlGrid1_MouseReleased(int button, int shift, float x, float y);
    // The menu bar opens its menus by itself; its buttons run nothing.
    void tbrMenu_ButtonClick(int button);
    // The tree picture of the folder the dragged calls come from.
    long DragSourceKind = 0;
    // Begins a drag of calls with data, taking it over; by default a real
    // drag with the drag pictures. Tests record the drag instead.
    using DragStarter = std::function<void(QMimeData*)>;
    void setDragStarter(DragStarter starter);
    // Opens a web address; the desktop's browser by default.
    using LinkOpener = std::function<bool(const QUrl&)>;
    void setLinkOpener(LinkOpener opener);

private:
    void connectCallsList();
    // The keys of the commands (frmMainKeys.cpp); the menus show them.
    void wireKeys();
    void wireMenuKeys();
    void showMenuKeys();
    // The menu commands beyond the window's own life and views; false for
    // a key that names none of them.
    bool runMenuCommand(const QString& key);
    void exitFromMenu();
    void testWebServer();
    void openMailForwarding();
    void createOrEditContact();
    void searchFromFolderMenu();
    // Writes an on/off switch of a status panel and shows it there and on
    // the panel's menu.
    void setPanelSwitch(QLatin1StringView subkey, QLatin1StringView value, bool on, int panel, int image,
                        const char* openKey, const char* closeKey);
    // Presses a button of the message player (0 play, 1 stop).
    void pressPlayer(int button);
    // Shows or hides the play item of the calls-list menu by the selected row.
    void showRecordingOfSelectedRow();
    // The node of the folder the list shows, and its kind; the selected node
    // where the shown folder has none.
    TrellisTreeNode* shownFolderNode() const;
    int shownFolderKind() const;
    bool busy() const;
    void startCallsDrag();
    void markSelectedCalls(bool unread);
    void deleteSelectedCalls();
    void saveSelectedCallToComputer();

    DragStarter dragStarter_;
    LinkOpener linkOpener_;

    // ---- Folder tree menus, rename and drops; the message player ----
public:
    // The tree's events.
    void trlTreeView1_NodeRightClick(TrellisTreeNode* node);
    void trlTreeView1_LabelEditText(TrellisTreeNode* node, QString& text);
    void trlTreeView1_AfterLabelEdit(TrellisTreeNode* node, QString& newText, bool& cancel);
    // A drag of calls over a node (nullptr: no node there) and its drop.
    void trlTreeView1_DragOver(TrellisTreeNode* node, bool& accept);
    void trlTreeView1_DragDrop(TrellisTreeNode* node);
    // The drag is over: the tree shows the folder the calls list shows again.
    void trlTreeView1_DragEnded();

    // The message player: 0 plays the selected call, 1 stops.
    void tlbrPlayButtons_ButtonClick(int button);
    // 0 when the playback started (or starts once the one before it has
    // ended); otherwise the wave control's code.
    int PlayMessageFile(const QString& file);
    void Wave1_PlayEnded();
    void tmSlider_Timer();
    void cSlider1_MouseDown();
    void cSlider1_Changed();
    void cSlider1_MouseUp();
    void cSlider1_LineMouseUp();
    // The greeting preview: 0 play, 1 stop, 3 a new greeting.
    void tlbrCmbPlayerGRTN_ButtonClick(int button);

private:
    void wireTree();
    // At the load, once the player's toolbars exist.
    void wirePlayer();
    // A kind of folder that takes dropped calls and holds none of the
    // selected ones (a drop into the calls' own folder is refused).
    bool acceptsDroppedCalls(const TrellisTreeNode* node) const;
    void markRowRead(int row);
    bool rowShownUnread(int row) const;
    bool rowHasMessage(int row) const;
    QString messageFileOf(int row) const;
    // Walks down from row to the first call with a message and plays it.
    void playFromRow(int row, bool markEveryRow);
    int startMessage(const QString& file);
    void stopMessage();

    // A file to play once the stopped playback has ended (the wave control
    // starts nothing before that).
    QString pendingMessage_;
    QString pendingGreeting_;
    // The running playback of Wave1 is the player's own (not the call
    // details window's), so its end may advance.
    bool playerPlayback_ = false;
    // The tree's selected node when a drag came over it.
    QString dragHomeKey_;
    bool dragging_ = false;
};

} // namespace zolt::desktop
