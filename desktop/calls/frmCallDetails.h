#pragma once

#include <QDialog>
#include <QPointer>

#include <memory>

class QTimer;

namespace Ui {
class frmCallDetails;
}

namespace zolt {
struct ContactRecord;
}

namespace zolt::desktop {

class TrellisGrid;
class TrellisPopupMenu;
class TrellisToolBar;

// One call of a calls list at a time: who called, when, the response and the
// owner's notes. Bound to the list's grid, it shows the grid's selected row,
// steps through the rows and runs the list commands on the shown call. It
// closes itself when the bound list runs empty.
class frmCallDetails : public QDialog {
    Q_OBJECT
public:
    // Toolbar buttons (2, 5, 8, 10, 12 are separators).
    enum Button : int {
        kPrev = 0,
        kNext = 1,
        kSaveMoveTo = 3,
        kDelete = 4,
        kAsUnread = 6,
        kAsRead = 7,
        kSaveAs = 9,
        kContact = 11,
        kDial = 13
    };
    // Notes are stored in a field of this many characters.
    static constexpr int kNotesLimit = 256;

    explicit frmCallDetails(QWidget* parent = nullptr);
    ~frmCallDetails() override;

    // The caption of the list the call comes from; kept, shown nowhere.
    QString sNodeText;

    // Binds the window to a calls grid and shows its selected row.
    void SetGrid(TrellisGrid& grid);
    TrellisGrid* Grid() const;

    void ShowCurrentCall();
    void ShowUnreadFont();
    static void EnableNavButtons(TrellisToolBar& toolbar, int row, int count);
    void SetStatusAndCaption();
    // Writes the notes box into the shown call's record and row.
    void SaveNote();
    void cToolbar1_ButtonClick(int index);
    void m_cMenu_Click(const QString& key);
    // Finds and shows the contact of the shown call by the caller's number.
    void GetContact();
    // The contact's modes and notes as the link's balloon shows them.
    QString ContactTipText(const ContactRecord& rec);
    void lblContactInf_Click();
    long lContactIndex = -1;
    QString sContactTip;
    // The contact balloon was shown and the pointer has not been over the
    // rest of the window since.
    bool bBalloonShown = false;
    // The caret into the notes; the balloon may show again.
    void FocusNotes();
    void ShowContactBalloon();

    // The message player, on the main window's wave control.
    void tlbrCmbPlayer_ButtonClick(int index);
    int PlayMessageFile(const QString& path);
    void tmSlider_Timer();
    void Wave1_PlayEnded();
    // The name "save to the computer" offers for a call without a message:
    // caller name, "_", caller number and the date and time with dashes.
    QString TextFileName(int row) const;

    // Play buffer size for a wave format tag.
    static int PlayBufferSize(int formatTag);

    TrellisPopupMenu* m_cMenu;
    QTimer* tmSlider;

protected:
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The native folder of a call folder key (with "/"); empty for a key
    // that would leave the installation folder.
    static QString CallFolder(const QString& folderKey);
    // The constructor's parts, in the order it runs them.
    void setupFields();
    void setupBars();
    void setupPlayer();
    void lineUpRows();
    void connectControls();
    void CreateMenu();
    bool boundToMainList() const;
    void DeleteShown();
    void MarkShown(bool read);
    void SetRowUnreadFont(int row, bool unread);
    void SaveToComputer();
    // Closes the window without saving a note (the list ran empty).
    void unload();
    void stopPlayback();
    void ContactCommand();
    // What a player button does once nothing plays.
    void RunPlayerButton(int index);

    std::unique_ptr<Ui::frmCallDetails> ui_;
    QPointer<TrellisGrid> grid_;
    // The shown call's notes as its row holds them (lines joined by CR LF),
    // and as the notes box showed them: a box the owner left as it was
    // writes nothing, however the stored lines end.
    QString shownNotes_;
    QString shownBox_;
    bool unloading_ = false;
    // A player button pressed while a playback was ending, -1 for none.
    int pendingPlayerButton_ = -1;
};

} // namespace zolt::desktop
