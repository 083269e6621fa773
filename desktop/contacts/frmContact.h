#pragma once

#include "common/ContactRecord.h"
#include "platform/settings/RegistryRoutines.h"

#include <QDialog>
#include <QString>

#include <memory>

class QWidget;

namespace Ui {
class frmContact;
}

namespace zolt::wave {
class Wave;
}

namespace zolt::desktop {

class cTextBoxXP;
class TrellisToolBar;

// The contact card: creates or edits one contact with its picture, its own
// answering, events and forwarding, and notes. One card serves the whole run:
// built hidden (its load), filled and shown modal by an opener, hidden and
// cleared again after every OK or Cancel, so each opening starts from the
// current defaults.
class frmContact : public QDialog {
    Q_OBJECT
public:
    // Tab numbers, from 1.
    enum Tab { General = 1, AnsweringMode = 2, Events = 3, Actions = 4, Notes = 5 };
    // Button positions of the two preview toolbars.
    enum PreviewButton { Play = 0, Stop = 1, Separator = 2, Add = 3, Delete = 4 };
    // The longest texts the record's fields take, in characters.
    static constexpr int kMaxContactName = 32;
    static constexpr int kMaxCallerName = 40;
    static constexpr int kMaxCallerNumber = 40;
    static constexpr int kMaxNotes = 1024;

    // The load: texts, fixed lists, tabs, preview toolbars, enabling, then ClearForm.
    explicit frmContact(QWidget* parent = nullptr);
    ~frmContact() override;

    // Set by the openers; ClearForm empties all but NewOrEdit.
    QString NewOrEdit;
    QString OriginalContact;
    QString OriginalCallerName;
    QString OriginalCallerNumber;
    QString OriginalPic;
    QString PicFileName;
    long ContactListIndex = 0;

    // The saved defaults into the card's default controls.
    void SetDefaultAnswering();
    void SetDefaultEvents();
    void SetDefaultNotice();
    void ClearForm();

    // The openers' filling. A "NEW" card takes the name, caller name and
    // number the record carries (fields left unset or empty keep their
    // boxes); an "EDIT" card shows the whole record, tab 1 first.
    void FillNew(const ContactRecord& record);
    void FillEdit(const ContactRecord& record, long contactListIndex);

    // Shows a tab's page; a number outside 1 to 5 leaves every page hidden.
    void TabClick(int tab);
    void SelectTab(const QString& key);

    // OK: checks, builds and stores the record, refreshes the windows that
    // show contacts and puts the card away. A refused or failed save keeps
    // the card open with what was typed.
    void cmdOk_Click();
    void cmdCancel_Click();
    // The record the controls make now.
    ContactRecord BuildRecord() const;

    // Picture, greeting and sound.
    void Image1_Click();
    void cmdRemove_Click();
    void tlbrCmbPlayerGRTN_ButtonClick(int lButton);
    void tlbrCmbPlayerINC_ButtonClick(int lButton);
    // The card's picture shown in Image1, if any.
    bool HasPicture() const;

    wave::Wave* Wave1() const { return wave_.get(); }

    // The sound toolbars, built beside the form.
    TrellisToolBar* tlbrCmbPlayerGRTN = nullptr;
    TrellisToolBar* tlbrCmbPlayerINC = nullptr;

public slots:
    // Cancel, Esc and the close box: hidden and cleared, never destroyed
    // while the program runs.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void bindControls();
    void alignRightToLeft();
    void setTexts();
    void buildTabs();
    void buildPreviewToolbars();
    void connectHandlers();
    void fillMediaLists();

    // Enabling.
    void SetAnsweringEnabled();
    void SetEventsEnabled();
    void SetDisplayEnabled();
    void SetPlayEnabled();
    void SetSayEnabled();
    void SetActionsEnabled();
    void SetMailEnabled();
    void SetAppEnabled();

    // Saving.
    bool checkEntries();
    void refuse(const QString& tabKey, QWidget* focus, const QString& message);
    bool storeRecord(const ContactRecord& record);
    void putAway();
    // The key filters: a box at its field's length takes no more characters.
    bool filterKey(QObject* box, const QString& typed);

    // Picture.
    void showPicture(const QString& path);
    // A picture of "Pics" by the name a record gives.
    void showStoredPicture(const QString& name);
    // Copies source into "Pics" and returns the name stored there.
    QString placePicture(const QString& source);
    void deleteUnusedPicture(const QString& name);
    // After OK: the saved picture the card replaced, when no contact names it.
    void deleteReplacedPicture();

    std::unique_ptr<Ui::frmContact> ui_;
    RegistryRoutines m_cRegistry;
    std::unique_ptr<wave::Wave> wave_;
    cTextBoxXP* balloon_ = nullptr;
};

} // namespace zolt::desktop
