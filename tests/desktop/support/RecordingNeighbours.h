/*
 * Provides recording fakes of each neighbour interface the desktop code calls (main window,
 * contact card, service link, call views, answering settings and notify settings), plus a guard
 * that registers one fake in the desktop globals. Each fake keeps a mutable calls list that a test
 * compares, entry by entry and in order, after the code under test has run. Answers a test can set
 * are public fields named after their method with an Answer suffix, and they are read again at
 * each call. Pointer arguments are recorded only as 1 or 0, and grid references as the word
 * "grid". ShowLeftRinging records only changes, and ChosenCallsOf records nothing.
 */
#pragma once

#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/controlpack/TrellisTreeView.h"
#include "desktop/foundation/neighbours/AnsweringSettings.h"
#include "desktop/foundation/neighbours/CallViews.h"
#include "desktop/foundation/neighbours/ContactCard.h"
#include "desktop/foundation/neighbours/MainWindow.h"
#include "desktop/foundation/neighbours/NotifySettings.h"
#include "desktop/foundation/neighbours/ServiceLink.h"

#include <QStringList>

namespace zolt::desktop::test {

// Fakes of the neighbours' interfaces that record each call as its name
// and its arguments joined by "|" ("SetLineMode(2|4:00:00 PM|8:00:00 AM)");
// controls come back as nullptr and reads as empty, as from a neighbour
// that is not loaded, unless a test sets the answer.

class RecordingMainWindow : public MainWindow {
public:
    // Mutable so that const overrides such as IsLoaded, Icon and trlImageList2 can record as well.
    mutable QStringList calls;
    bool IsLoaded() const override {
        calls << QStringLiteral("IsLoaded()");
        return IsLoadedAnswer;
    }
    void Show() override { calls << QStringLiteral("Show()"); }
    void Hide() override { calls << QStringLiteral("Hide()"); }
    bool IsMinimized() const override {
        calls << QStringLiteral("IsMinimized()");
        return IsMinimizedAnswer;
    }
    QIcon Icon() const override {
        calls << QStringLiteral("Icon()");
        return {};
    }
    void ExitApp() override { calls << QStringLiteral("ExitApp()"); }
    void ShowStatusLine(const QString& text) override {
        // The text is appended unescaped, so the expected entry holds it exactly as it was passed.
        calls << QStringLiteral("ShowStatusLine(") + text + QLatin1Char(')');
    }
    void ShowSettingsNotice(const QString& text) override {
        calls << QStringLiteral("ShowSettingsNotice(") + text + QLatin1Char(')');
    }
    frmSysTray* m_frmSysTray() override {
        calls << QStringLiteral("m_frmSysTray()");
        return m_frmSysTrayAnswer;
    }
    void SetBlink(bool on) override {
        // A bool is recorded through int(on): SetBlink(true) gives "SetBlink(1)".
        calls << QStringLiteral("SetBlink(") + QString::number(int(on)) + QLatin1Char(')');
    }
    void DisplayBallonCallSetails(const QString& title, const QString& text) override {
        calls << QStringLiteral("DisplayBallonCallSetails(") + title + QLatin1Char('|') + text +
                     QLatin1Char(')');
    }
    // Recorded when the mark changes, as the window shows it.
    void ShowLeftRinging(bool on, const QString& cause) override {
        // Starting from leftRinging false, the calls (false), (true, "busy"), (true), (false, "")
        // record only "ShowLeftRinging(1|busy)" and "ShowLeftRinging(0)". An empty cause drops the
        // "|" part.
        if (on != leftRinging)
            calls << QStringLiteral("ShowLeftRinging(") + (on ? QStringLiteral("1") : QStringLiteral("0")) +
                         (cause.isEmpty() ? QString() : QLatin1Char('|') + cause) + QLatin1Char(')');
        // Stored after the comparison, so the next call compares against this call's state. A test
        // can preset leftRinging to start from a mark that is already shown.
        leftRinging = on;
    }
    bool ShowGreetingFault(const QString& file, const QString& notice, const QString& heard) override {
        calls << QStringLiteral("ShowGreetingFault(") + file + QLatin1Char('|') + notice + QLatin1Char('|') +
                     heard + QLatin1Char(')');
        return ShowGreetingFaultAnswer;
    }
    void DisplayCallControl(bool close) override {
        calls << QStringLiteral("DisplayCallControl(") + QString::number(int(close)) + QLatin1Char(')');
    }
    void GetDefaultAnswering() override { calls << QStringLiteral("GetDefaultAnswering()"); }
    // Always nullptr. No field lets a test supply this combo box, unlike the status bar, toolbar,
    // menu and tree further down.
    QComboBox* cmbRings() override {
        calls << QStringLiteral("cmbRings()");
        return nullptr;
    }
    QComboBox* cmbGreets() override {
        calls << QStringLiteral("cmbGreets()");
        return nullptr;
    }
    QCheckBox* chkGetMessages() override {
        calls << QStringLiteral("chkGetMessages()");
        return nullptr;
    }
    void SetDefaultAnsweringHeight(int twips) override {
        calls << QStringLiteral("SetDefaultAnsweringHeight(") + QString::number(twips) + QLatin1Char(')');
    }
    void Form_Resize() override { calls << QStringLiteral("Form_Resize()"); }
    // Returns whatever trlStatusBar1Answer points at. The fake does not own that object, so the
    // test must keep it alive while the code under test uses it.
    TrellisStatusBar* trlStatusBar1() override {
        calls << QStringLiteral("trlStatusBar1()");
        return trlStatusBar1Answer;
    }
    QProgressBar* trlProgressBar1() override {
        calls << QStringLiteral("trlProgressBar1()");
        return nullptr;
    }
    TrellisToolBar* cToolbar1() override {
        calls << QStringLiteral("cToolbar1()");
        return cToolbar1Answer;
    }
    TrellisPopupMenu* m_cMenu() override {
        calls << QStringLiteral("m_cMenu()");
        return m_cMenuAnswer;
    }
    QList<QIcon> trlImageList2() const override {
        calls << QStringLiteral("trlImageList2()");
        return {};
    }
    void MakeEditMenuEna(bool enable) override {
        calls << QStringLiteral("MakeEditMenuEna(") + QString::number(int(enable)) + QLatin1Char(')');
    }
    void SetStatusBarMode() override { calls << QStringLiteral("SetStatusBarMode()"); }
    TrellisGrid* trlGrid1() override {
        calls << QStringLiteral("trlGrid1()");
        return nullptr;
    }
    void SetCallsHeaders() override { calls << QStringLiteral("SetCallsHeaders()"); }
    void CreateCallsList(const QString& folderPath) override {
        calls << QStringLiteral("CreateCallsList(") + folderPath + QLatin1Char(')');
    }
    // SetRowUnreadFont(g, 3, true) is recorded as "SetRowUnreadFont(grid|3|1)", whatever the grid
    // holds.
    void SetRowUnreadFont(TrellisGrid&, int row, bool bold) override {
        calls << QStringLiteral("SetRowUnreadFont(") + QStringLiteral("grid") + QLatin1Char('|') +
                     QString::number(row) + QLatin1Char('|') + QString::number(int(bold)) + QLatin1Char(')');
    }
    void ShowNoItems(bool show) override {
        calls << QStringLiteral("ShowNoItems(") + QString::number(int(show)) + QLatin1Char(')');
    }
    void tlbrCallsList_ButtonClick(int button) override {
        calls << QStringLiteral("tlbrCallsList_ButtonClick(") + QString::number(button) + QLatin1Char(')');
    }
    TrellisTreeView* trlTreeView1() override {
        calls << QStringLiteral("trlTreeView1()");
        return trlTreeView1Answer;
    }
    void setTree() override { calls << QStringLiteral("setTree()"); }
    // With a tree answered, the node's key is recorded ("1" or "0" otherwise).
    void trlTreeView1_NodeClick(TrellisTreeNode* node) override {
        // Key() dereferences the node, so it is read only behind the node check. A null node with
        // a tree answered still records "0".
        calls << QStringLiteral("trlTreeView1_NodeClick(") +
                     (trlTreeView1Answer && node ? node->Key() : QString::number(node != nullptr)) +
                     QLatin1Char(')');
    }
    void ShowFolderProperties(TrellisTreeNode* node) override {
        // Records "ShowFolderProperties(1)" for a node and "ShowFolderProperties(0)" for null.
        calls << QStringLiteral("ShowFolderProperties(") + QString::number(node != nullptr) +
                     QLatin1Char(')');
    }
    telephony::Tapi* Tapi1() override {
        calls << QStringLiteral("Tapi1()");
        return nullptr;
    }
    wave::Wave* Wave1() override {
        calls << QStringLiteral("Wave1()");
        return nullptr;
    }
    // Answers are public and read at each call, so a test may change them between two calls of the
    // code under test.
    bool IsLoadedAnswer = false;
    bool IsMinimizedAnswer = false;
    // The last mark shown, starting off. ShowLeftRinging compares against it.
    bool leftRinging = false;
    // ShowGreetingFault's answer: the fault is news to the owner.
    bool ShowGreetingFaultAnswer = true;
    // Pointer answers are not owned. Each stays nullptr until a test points it at an object that
    // it keeps alive.
    frmSysTray* m_frmSysTrayAnswer = nullptr;
    TrellisStatusBar* trlStatusBar1Answer = nullptr;
    TrellisToolBar* cToolbar1Answer = nullptr;
    TrellisPopupMenu* m_cMenuAnswer = nullptr;
    TrellisTreeView* trlTreeView1Answer = nullptr;
};

// Records every call. Each ContactCard method here returns void, so there are no answer fields.
class RecordingContactCard : public ContactCard {
public:
    mutable QStringList calls;
    void Load() override { calls << QStringLiteral("Load()"); }
    void Unload() override { calls << QStringLiteral("Unload()"); }
    // Only the record's ContactName text is taken from the ContactRecord, so other fields of a
    // record never show in calls.
    void Open(const QString& newOrEdit, const ContactRecord& record, long contactListIndex) override {
        calls << QStringLiteral("Open(") + newOrEdit + QLatin1Char('|') + record.ContactName.text() +
                     QLatin1Char('|') + QString::number(contactListIndex) + QLatin1Char(')');
    }
    void SetDefaultAnswering() override { calls << QStringLiteral("SetDefaultAnswering()"); }
    void SetDefaultEvents() override { calls << QStringLiteral("SetDefaultEvents()"); }
    void SetDefaultNotice() override { calls << QStringLiteral("SetDefaultNotice()"); }
    void ShowContactList() override { calls << QStringLiteral("ShowContactList()"); }
};

// Records every call. Its answer fields cover the load state, the call status and the success of
// each send.
class RecordingServiceLink : public ServiceLink {
public:
    mutable QStringList calls;
    bool IsLoaded() const override {
        calls << QStringLiteral("IsLoaded()");
        return IsLoadedAnswer;
    }
    void Load() override { calls << QStringLiteral("Load()"); }
    void Unload() override { calls << QStringLiteral("Unload()"); }
    QString sCallStatus() const override {
        calls << QStringLiteral("sCallStatus()");
        return sCallStatusAnswer;
    }
    bool SendProcess(const QString& text) override {
        calls << QStringLiteral("SendProcess(") + text + QLatin1Char(')');
        return SendProcessAnswer;
    }
    bool SendSpeech(const QString& text) override {
        calls << QStringLiteral("SendSpeech(") + text + QLatin1Char(')');
        return SendSpeechAnswer;
    }
    bool EndServiceProcess() override {
        calls << QStringLiteral("EndServiceProcess()");
        return EndServiceProcessAnswer;
    }
    bool SendLine(const QString& text) override {
        calls << QStringLiteral("SendLine(") + text + QLatin1Char(')');
        return SendLineAnswer;
    }
    void SetLineMode(int nMode, const QString& sTimeOn, const QString& sTimeOff) override {
        calls << QStringLiteral("SetLineMode(") + QString::number(nMode) + QLatin1Char('|') + sTimeOn +
                     QLatin1Char('|') + sTimeOff + QLatin1Char(')');
    }
    // Records the call and then runs done at once, so code waiting for completion carries on
    // before InstallRunServ returns. An empty function is skipped.
    void InstallRunServ(std::function<void()> done) override {
        calls << QStringLiteral("InstallRunServ()");
        if (done)
            done();
    }
    void UnInstallRunServ(std::function<void()> done) override {
        calls << QStringLiteral("UnInstallRunServ()");
        if (done)
            done();
    }
    void StartServiceProcess() override { calls << QStringLiteral("StartServiceProcess()"); }
    void ShowServiceManager() override { calls << QStringLiteral("ShowServiceManager()"); }
    void ShowDialer(const QString& number) override {
        calls << QStringLiteral("ShowDialer(") + number + QLatin1Char(')');
    }
    void ShowLineDisplay() override { calls << QStringLiteral("ShowLineDisplay()"); }
    void UnloadLineDisplay() override { calls << QStringLiteral("UnloadLineDisplay()"); }
    // Only the title goes into calls, but the whole options are kept in messengers, so a test can
    // check their other fields.
    void ShowMessenger(const MessengerOptions& options) override {
        calls << QStringLiteral("ShowMessenger(") + options.lblTitle + QLatin1Char(')');
        messengers << options;
    }
    void UnloadMessenger() override { calls << QStringLiteral("UnloadMessenger()"); }
    void SendByQ(const QString& recipient, const QString& subject, const QString& content,
                 const QString& filePath) override {
        calls << QStringLiteral("SendByQ(") + recipient + QLatin1Char('|') + subject + QLatin1Char('|') +
                     content + QLatin1Char('|') + filePath + QLatin1Char(')');
    }
    // The options of every pop-up shown, in order.
    QList<MessengerOptions> messengers;
    // Until a test sets them, the link reports not loaded, every send and EndServiceProcess
    // returns false, and sCallStatus returns "NOTHING".
    bool IsLoadedAnswer = false;
    QString sCallStatusAnswer = QStringLiteral("NOTHING");
    bool SendProcessAnswer = false;
    bool SendSpeechAnswer = false;
    bool SendLineAnswer = false;
    bool EndServiceProcessAnswer = false;
};

// Records every call except ChosenCallsOf. Query answers come from the fields at the end of the
// class.
class RecordingCallViews : public CallViews {
public:
    mutable QStringList calls;
    void UpdateFolderCount(const QString& folderKey) override {
        calls << QStringLiteral("UpdateFolderCount(") + folderKey + QLatin1Char(')');
    }
    QString PlainNodeText(const QString& text) const override {
        calls << QStringLiteral("PlainNodeText(") + text + QLatin1Char(')');
        return PlainNodeTextAnswer;
    }
    // Returns NotesExtraHeightAnswer, 0 unless set, whatever the notes hold.
    long NotesExtraHeight(const QString& notes) const override {
        calls << QStringLiteral("NotesExtraHeight(") + notes + QLatin1Char(')');
        return NotesExtraHeightAnswer;
    }
    bool SelectedRowHasMessage(const TrellisGrid&) const override {
        calls << QStringLiteral("SelectedRowHasMessage(") + QStringLiteral("grid") + QLatin1Char(')');
        return SelectedRowHasMessageAnswer;
    }
    void SetCallFlagMark(int recordNumber, const QString& folderKey, const QString& value) override {
        calls << QStringLiteral("SetCallFlagMark(") + QString::number(recordNumber) + QLatin1Char('|') +
                     folderKey + QLatin1Char('|') + value + QLatin1Char(')');
    }
    void SetCallReadFlag(int recordNumber, const QString& folderKey, const QString& value) override {
        calls << QStringLiteral("SetCallReadFlag(") + QString::number(recordNumber) + QLatin1Char('|') +
                     folderKey + QLatin1Char('|') + value + QLatin1Char(')');
    }
    long FolderDataSize(const QString& folderKey) const override {
        calls << QStringLiteral("FolderDataSize(") + folderKey + QLatin1Char(')');
        return FolderDataSizeAnswer;
    }
    void SetCallsHeaders(TrellisGrid&) override {
        calls << QStringLiteral("SetCallsHeaders(") + QStringLiteral("grid") + QLatin1Char(')');
    }
    // AddFolderRows(g, "inbox") is recorded as "AddFolderRows(grid|inbox)" and returns
    // AddFolderRowsAnswer.
    int AddFolderRows(TrellisGrid&, const QString& folderKey) override {
        calls << QStringLiteral("AddFolderRows(") + QStringLiteral("grid") + QLatin1Char('|') + folderKey +
                     QLatin1Char(')');
        return AddFolderRowsAnswer;
    }
    void LoadLastList(TrellisGrid&) override {
        calls << QStringLiteral("LoadLastList(") + QStringLiteral("grid") + QLatin1Char(')');
    }
    // A query: the grid's rows are the test's own, nothing is chosen again.
    std::function<bool(TrellisGrid&)> ChosenCallsOf(const TrellisGrid&) const override {
        // The returned function ignores the grid it is given and always answers false, and no
        // entry is added to calls.
        return [](TrellisGrid&) { return false; };
    }
    void MoveCopySelectedCalls(TrellisGrid&, const QString& srcFolderKey, const QString& dstFolderKey,
                               bool bCopy) override {
        calls << QStringLiteral("MoveCopySelectedCalls(") + QStringLiteral("grid") + QLatin1Char('|') +
                     srcFolderKey + QLatin1Char('|') + dstFolderKey + QLatin1Char('|') +
                     QString::number(int(bCopy)) + QLatin1Char(')');
    }
    void DeleteSelectedCalls(TrellisGrid&) override {
        calls << QStringLiteral("DeleteSelectedCalls(") + QStringLiteral("grid") + QLatin1Char(')');
    }
    void RemoveSelectedFromLast(TrellisGrid&) override {
        calls << QStringLiteral("RemoveSelectedFromLast(") + QStringLiteral("grid") + QLatin1Char(')');
    }
    void EmptyFolder(TrellisTreeNode* node) override {
        calls << QStringLiteral("EmptyFolder(") + QString::number(node != nullptr) + QLatin1Char(')');
    }
    void AddFolderNodes(TrellisTreeNode* parentNode, const QString& path, int image) override {
        calls << QStringLiteral("AddFolderNodes(") + QString::number(parentNode != nullptr) +
                     QLatin1Char('|') + path + QLatin1Char('|') + QString::number(image) + QLatin1Char(')');
    }
    void NewFolder(TrellisTreeNode* node) override {
        calls << QStringLiteral("NewFolder(") + QString::number(node != nullptr) + QLatin1Char(')');
    }
    void DeleteFolder(TrellisTreeNode* node) override {
        calls << QStringLiteral("DeleteFolder(") + QString::number(node != nullptr) + QLatin1Char(')');
    }
    // The counters are recorded as passed and left unchanged, so the caller's values stay as they
    // were. With a node and 0, 0 the entry is "CountFolderContents(1|0|0)".
    void CountFolderContents(TrellisTreeNode* node, long& folders, long& records) override {
        calls << QStringLiteral("CountFolderContents(") + QString::number(node != nullptr) +
                     QLatin1Char('|') + QString::number(folders) + QLatin1Char('|') +
                     QString::number(records) + QLatin1Char(')');
    }
    // Returns RenameFolderAnswer, which is FolderRename::Failed unless a test sets it.
    FolderRename RenameFolder(TrellisTreeNode* node, const QString& newName) override {
        calls << QStringLiteral("RenameFolder(") + QString::number(node != nullptr) + QLatin1Char('|') +
                     newName + QLatin1Char(')');
        return RenameFolderAnswer;
    }
    void ShowCallDetails(const QString& sNodeText, TrellisGrid&) override {
        calls << QStringLiteral("ShowCallDetails(") + sNodeText + QLatin1Char('|') + QStringLiteral("grid") +
                     QLatin1Char(')');
    }
    void RefreshCallDetailsContact() override { calls << QStringLiteral("RefreshCallDetailsContact()"); }
    void ShowSaveTo(TrellisGrid&) override {
        calls << QStringLiteral("ShowSaveTo(") + QStringLiteral("grid") + QLatin1Char(')');
    }
    // Records only the request's caller name, caller number, scope key and scope text, in that
    // order.
    void ShowSearch(const SearchRequest& request) override {
        calls << QStringLiteral("ShowSearch(") + request.txtCallerName + QLatin1Char('|') +
                     request.txtCallerNumber + QLatin1Char('|') + request.scopeKey + QLatin1Char('|') +
                     request.scopeText + QLatin1Char(')');
    }
    void ShowDater() override { calls << QStringLiteral("ShowDater()"); }
    void ShowDirProperties(TrellisTreeNode* node, const QString& txtFolderName, const QString& lblContain,
                           const QString& txtPath, bool bEditFolderName) override {
        calls << QStringLiteral("ShowDirProperties(") + QString::number(node != nullptr) + QLatin1Char('|') +
                     txtFolderName + QLatin1Char('|') + lblContain + QLatin1Char('|') + txtPath +
                     QLatin1Char('|') + QString::number(int(bEditFolderName)) + QLatin1Char(')');
    }
    QString PlainNodeTextAnswer;
    long NotesExtraHeightAnswer = 0;
    bool SelectedRowHasMessageAnswer = false;
    long FolderDataSizeAnswer = 0;
    // AddFolderRows answers -1 and RenameFolder answers FolderRename::Failed until a test sets
    // another value.
    int AddFolderRowsAnswer = -1;
    FolderRename RenameFolderAnswer = FolderRename::Failed;
};

// Records every call. Each method returns void, so there are no answers.
class RecordingAnsweringSettings : public AnsweringSettings {
public:
    mutable QStringList calls;
    void Load() override { calls << QStringLiteral("Load()"); }
    void Unload() override { calls << QStringLiteral("Unload()"); }
    void ShowProperties(int page) override {
        calls << QStringLiteral("ShowProperties(") + QString::number(page) + QLatin1Char(')');
    }
    void SelectLineState(int state) override {
        calls << QStringLiteral("SelectLineState(") + QString::number(state) + QLatin1Char(')');
    }
    void GetOptions() override { calls << QStringLiteral("GetOptions()"); }
    void ShowAnsweringMode() override { calls << QStringLiteral("ShowAnsweringMode()"); }
    void SetNumOfRing(const QString& text) override {
        calls << QStringLiteral("SetNumOfRing(") + text + QLatin1Char(')');
    }
    void SetGreetsMessage(const QString& text) override {
        calls << QStringLiteral("SetGreetsMessage(") + text + QLatin1Char(')');
    }
    void SetRecordMessage(bool on) override {
        calls << QStringLiteral("SetRecordMessage(") + QString::number(int(on)) + QLatin1Char(')');
    }
    void MarkGreeting(const QString& name, const QString& text) override {
        calls << QStringLiteral("MarkGreeting(") + name + QLatin1Char('|') + text + QLatin1Char(')');
    }
    void ShowVoiceMenu() override { calls << QStringLiteral("ShowVoiceMenu()"); }
    // The combo box is recorded only as 1 for set and 0 for null, so ShowGreetCreator("GREET",
    // nullptr) gives "ShowGreetCreator(GREET|0)".
    void ShowGreetCreator(const QString& sGREET_OR_LEGAL, QComboBox* list) override {
        calls << QStringLiteral("ShowGreetCreator(") + sGREET_OR_LEGAL + QLatin1Char('|') +
                     QString::number(list != nullptr) + QLatin1Char(')');
    }
};

// Records every call. Each method returns void, so there are no answers.
class RecordingNotifySettings : public NotifySettings {
public:
    mutable QStringList calls;
    void Load() override { calls << QStringLiteral("Load()"); }
    void Unload() override { calls << QStringLiteral("Unload()"); }
    void ShowEvents() override { calls << QStringLiteral("ShowEvents()"); }
    void ShowForward() override { calls << QStringLiteral("ShowForward()"); }
    void ShowForwardSendingMail() override { calls << QStringLiteral("ShowForwardSendingMail()"); }
    void ShowAccess(int tab) override {
        calls << QStringLiteral("ShowAccess(") + QString::number(tab) + QLatin1Char(')');
    }
    void ShowMailDetails() override { calls << QStringLiteral("ShowMailDetails()"); }
    void ShowSmtp() override { calls << QStringLiteral("ShowSmtp()"); }
};

// Registers a fake in the installed desktop globals for the life of this object.
template <class Interface> class ScopedNeighbour {
public:
    // Write the interface as the template argument, as in ScopedNeighbour<MainWindow> guard(fake).
    // Class template argument deduction from a RecordingMainWindow would register it under the
    // fake's own type instead. The globals hold the fake's address, so the fake must outlive the
    // guard.
    explicit ScopedNeighbour(Interface& fake) { globals().neighbours.set<Interface>(&fake); }
    // Sets the slot back to nullptr rather than to any earlier value, so if two guards for one
    // interface are nested, none is registered once the inner one ends.
    ~ScopedNeighbour() { globals().neighbours.set<Interface>(nullptr); }
    // Not copyable, so each registration is cleared by exactly one guard.
    ScopedNeighbour(const ScopedNeighbour&) = delete;
    ScopedNeighbour& operator=(const ScopedNeighbour&) = delete;
};

} // namespace zolt::desktop::test
