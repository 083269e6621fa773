// The contact card's OK, Cancel, closing and key filters.
#include "desktop/contacts/ContactFields.h"
#include "desktop/contacts/frmContact.h"
#include "desktop/contacts/frmContactList.h"

#include "common/ContactsFile.h"
#include "common/SettingNames.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/cTextBoxXP.h"
#include "desktop/foundation/mdlContactList.h"
#include "desktop/foundation/mdlFunctions.h"
#include "desktop/foundation/neighbours/CallViews.h"

#include "ui_frmContact.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QToolTip>

namespace zolt::desktop {

using namespace contactfields;

namespace {

// Checked gives "1", unchecked "0"; the record holds its flags as text.
QString flag(const QCheckBox* box) {
    return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
}

// A list with nothing selected reports -1, which is stored as "0", the first entry.
QString position(const QComboBox* list) {
    return QString::number(qMax(0, list->currentIndex()));
}

// Counts code points, not UTF-16 units: a character outside the basic plane, such as an emoji,
// counts once here although QString::size counts it twice. checkEntries and filterKey both measure
// the single-line boxes with this.
int length(const QString& text) {
    return int(text.toUcs4().size());
}

} // namespace

// Reads the card's controls into a record without checking them; cmdOk_Click calls checkEntries
// before it.
ContactRecord frmContact::BuildRecord() const {
    ContactRecord r; // every byte zero: fields the modes leave unset stay so
    r.ContactName = ui_->txtContactName->text();
    r.PicFileName = PicFileName;
    r.CallerName = ui_->txtCallerName->text();
    r.CallerNumber = ui_->txtCallerNumber->text();

    // The first checked of the drop, nothing and specific buttons decides. With none of them
    // checked, the mode stays the default.
    QString answering = ContactAnswerMode::AsDefault;
    if (ui_->ptnDrop->isChecked())
        answering = ContactAnswerMode::AnswerAndDrop;
    else if (ui_->ptnNothing->isChecked())
        answering = ContactAnswerMode::DoNotAnswer;
    else if (ui_->ptnSpecAnswer->isChecked())
        answering = ContactAnswerMode::Specific;
    r.AnsweringMode = answering;
    // The machine settings are read only in the specific mode. In every other mode Greeting,
    // NumOfRings and RecordMessage keep the record's initial values.
    if (answering == ContactAnswerMode::Specific) {
        r.RunAnsweringMachine = QStringLiteral("1");
        r.Greeting = ui_->CmbGreetsMessages->currentText();
        r.NumOfRings = ui_->txtNumOfRing->currentText();
        r.RecordMessage = flag(ui_->cmdRecordMessage);
    }
    r.AnswerReserved = QStringLiteral("0");
    r.Emergency = flag(ui_->chkMrakAsErgancy);

    // Same choice as for answering: the nothing button wins over the specific one, and neither
    // checked leaves the default.
    QString events = ContactActionMode::AsDefault;
    if (ui_->ptnNothingEvents->isChecked())
        events = ContactActionMode::Nothing;
    else if (ui_->ptnSpecificEvents->isChecked())
        events = ContactActionMode::Specific;
    r.EventsMode = events;
    r.ViewLineControl = flag(ui_->chkViewLineControl);
    r.ViewCallerDetails = flag(ui_->chkViewCD);
    r.CallDisplayStyle = position(ui_->cmbCallDisplayStyle);
    r.PlaySound = flag(ui_->chkPlayIn);
    // Only the specific events mode keeps a sound file, while the play flag is stored in every
    // mode.
    if (events == ContactActionMode::Specific)
        r.SoundFile = ui_->CmbPlayWhen->currentText();
    r.SayText = flag(ui_->chkSayInCall);
    r.TextToSay = mdlFunctions::StoredLines(ui_->txtTTS->toPlainText());

    QString actions = ContactActionMode::AsDefault;
    if (ui_->ptnNothingActions->isChecked())
        actions = ContactActionMode::Nothing;
    else if (ui_->ptnSpecificActions->isChecked())
        actions = ContactActionMode::Specific;
    r.ActionsMode = actions;
    r.SendToMail = flag(ui_->chkSendToMail);
    r.MailAction = position(ui_->cmbActMail);
    r.MailTo = ui_->txtMailTo->text();
    r.NoticeApp = flag(ui_->chkApp);
    r.AppAction = position(ui_->cmbApp);
    r.AppPath = ui_->txtAppTo->text();
    r.Notes = mdlFunctions::StoredLines(ui_->TabNotes->toPlainText());
    return r;
}

// Shows the tab, then focuses the box, then shows the message, so the box at fault already has the
// cursor when the message appears.
void frmContact::refuse(const QString& tabKey, QWidget* focus, const QString& message) {
    SelectTab(tabKey);
    focus->setFocus();
    mdlFunctions::ShowMessage(message, false);
}

// Runs the checks in a fixed order and stops at the first failure, so one OK press shows at most
// one message. True lets the card be stored.
bool frmContact::checkEntries() {
    const QString general = QStringLiteral("General");
    const QString name = ui_->txtContactName->text();
    const QString number = ui_->txtCallerNumber->text();
    const bool isNew = NewOrEdit == QLatin1String("NEW");
    const bool isEdit = NewOrEdit == QLatin1String("EDIT");

    // A name made only of spaces is not empty and passes this test.
    if (name.isEmpty()) {
        refuse(general, ui_->txtContactName, gsTextTable(850));
        return false;
    }
    if (length(name) > kMaxContactName) {
        refuse(general, ui_->txtContactName, gsTextTable(851));
        return false;
    }
    if (length(ui_->txtCallerName->text()) > kMaxCallerName) {
        refuse(general, ui_->txtCallerName, gsTextTable(852));
        return false;
    }
    if (length(number) > kMaxCallerNumber) {
        refuse(general, ui_->txtCallerNumber, gsTextTable(853));
        return false;
    }
    // The lookup trims the name, so "Ann " is refused when "Ann" exists.
    if (isNew && mdlContactList::ContactExists(name.trimmed())) {
        refuse(general, ui_->txtContactName, gsTextTable(854));
        return false;
    }
    // A number already held by another contact is refused, and InsertParam puts that contact's
    // name into the message.
    if (isNew) {
        const QString other = mdlContactList::GetContactByNumber(number.trimmed());
        if (!other.isEmpty()) {
            refuse(general, ui_->txtCallerNumber, mdlFunctions::InsertParam(gsTextTable(855), other));
            return false;
        }
    }
    // When editing, an unchanged name skips the lookup, which would otherwise find the contact
    // itself. Only a rename to a name already in use is refused.
    if (isEdit && name != OriginalContact && mdlContactList::ContactExists(name.trimmed())) {
        refuse(general, ui_->txtContactName, gsTextTable(854));
        return false;
    }
    if (isEdit) {
        const QString other = mdlContactList::GetContactByNumber(number.trimmed());
        // The contact's own number is likewise found again, so a hit counts only when the number
        // was changed.
        if (!other.isEmpty() && number != OriginalCallerNumber) {
            refuse(general, ui_->txtCallerNumber, mdlFunctions::InsertParam(gsTextTable(855), other));
            return false;
        }
    }
    // The notes are measured with storedLength, the same measure filterKey applies to the notes
    // box. A failure here opens the Notes tab rather than General.
    if (storedLength(ui_->TabNotes->toPlainText()) > kMaxNotes) {
        refuse(QStringLiteral("Notes"), ui_->TabNotes, gsTextTable(857));
        return false;
    }
    return true;
}

// NEW appends and counts a result above zero as success. EDIT rewrites the entry at
// ContactListIndex, and an index below 1 fails without calling rewrite.
bool frmContact::storeRecord(const ContactRecord& record) {
    const QString folder = globals().gsAppFolder;
    if (NewOrEdit == QLatin1String("NEW"))
        return contacts::append(folder, record) > 0;
    if (NewOrEdit == QLatin1String("EDIT"))
        return ContactListIndex >= 1 && contacts::rewrite(folder, int(ContactListIndex), record);
    return true; // an opener that set neither mode asks for nothing to be written
}

// Nothing is stored unless the checks pass. The replaced picture is deleted only after the record
// is written, and the lists are refreshed only after a successful write; a failure leaves the card
// open with its entries.
void frmContact::cmdOk_Click() {
    if (!checkEntries())
        return;
    const ContactRecord record = BuildRecord();
    // Any events mode other than the default, the nothing mode included, switches the caller-ID
    // setting on.
    if (record.EventsMode.text() != ContactActionMode::AsDefault) {
        // The contact's own events need the caller ID before they can run.
        m_cRegistry.Subkey = settings::TabInCommingCall::key;
        m_cRegistry.SetRegistryValue(settings::TabInCommingCall::chkWhenCallerID, QStringLiteral("1"));
    }
    if (!storeRecord(record)) {
        // Closing now would lose what the owner typed without a word.
        mdlFunctions::ShowMessage(gsTextTable(858), false);
        return;
    }
    deleteReplacedPicture();
    // The contacts list is rebuilt only when its window is loaded.
    if (frmContactList* list = frmContactList::loaded())
        list->CreateList(ContactListIndex);
    neighbour<CallViews>().RefreshCallDetailsContact();
    putAway();
}

// Closes the dialog as accepted and only then clears the form, so the fields are cleared after the
// dialog is gone.
void frmContact::putAway() {
    ui_->cmdCancel->setFocus();
    QDialog::done(QDialog::Accepted);
    ClearForm();
}

void frmContact::cmdCancel_Click() {
    reject();
}

// Overrides QDialog::reject, which Qt also calls for Escape and the window's close button. Every
// way out without saving therefore clears the form after closing.
void frmContact::reject() {
    QDialog::reject();
    ClearForm();
}

// Returns true to swallow the key. That happens for a printable character, or Enter in the notes,
// typed into one of the four limited boxes when it already holds its limit. Example: a name of
// kMaxContactName code points makes held equal to limit, so the key is swallowed; one fewer and it
// passes.
bool frmContact::filterKey(QObject* box, const QString& typed) {
    // Only keys that type a character count; backspace always passes.
    if (typed.isEmpty() || typed == QStringLiteral("\b"))
        return false;
    // Enter starts a new line in the notes only; elsewhere it is the OK button's.
    const bool newLine = typed == QStringLiteral("\r") && box == ui_->TabNotes;
    // Other control characters, such as Tab, pass untouched.
    if (!typed.at(0).isPrint() && !newLine)
        return false;
    // Each box uses the message number checkEntries shows for it, so the typing hint and the
    // refusal at OK agree.
    int limit = 0;
    long message = 0;
    int held = 0;
    if (box == ui_->txtContactName) {
        limit = kMaxContactName;
        message = 851;
        held = length(ui_->txtContactName->text());
    } else if (box == ui_->txtCallerName) {
        limit = kMaxCallerName;
        message = 852;
        held = length(ui_->txtCallerName->text());
    } else if (box == ui_->txtCallerNumber) {
        limit = kMaxCallerNumber;
        message = 853;
        held = length(ui_->txtCallerNumber->text());
    } else if (box == ui_->TabNotes) {
        limit = kMaxNotes;
        message = 857;
        held = storedLength(ui_->TabNotes->toPlainText());
    } else {
        return false;
    }
    if (held < limit)
        return false;
    // Line edits get the shared balloon pointed at them. The notes box is a plain text edit, so
    // the cast fails and the tip branch runs.
    if (auto* line = qobject_cast<QLineEdit*>(box)) {
        balloon_->setTextBox(line);
        mdlFunctions::ShowTextBalloon(*balloon_, gsTextTable(15), gsTextTable(message));
    } else {
        // The balloon object serves single-line boxes; the notes get a tip.
        QToolTip::showText(ui_->TabNotes->mapToGlobal(QPoint(8, 8)),
                           QStringLiteral("<b>") + gsTextTable(15).toHtmlEscaped() +
                               QStringLiteral("</b><br>") + gsTextTable(message).toHtmlEscaped(),
                           ui_->TabNotes);
    }
    return true;
}

// Key presses go through filterKey unless they paste or hold Ctrl. Pasted text is therefore not
// limited while typing, and only the checks at OK catch it.
bool frmContact::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Paste) || key->modifiers() & Qt::ControlModifier)
            return QDialog::eventFilter(watched, event);
        if (filterKey(watched, key->text()))
            return true;
    } else if (watched == ui_->Image1 && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A left-button release still inside the picture counts as a click and is consumed. A
        // release dragged outside it, or of another button, goes on to the base filter.
        if (mouse->button() == Qt::LeftButton && ui_->Image1->rect().contains(mouse->position().toPoint())) {
            Image1_Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace zolt::desktop
