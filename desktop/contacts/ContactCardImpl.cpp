/*
 * Opens the contact card and the contacts list as modal windows centred over the window the owner
 * works in. The card is made on demand by Load and reused by each Open, which fills it for a new
 * or an edited contact and blocks until it closes. The SetDefault calls reach the card only while
 * it exists, and Unload, also run by the destructor, deletes it.
 */
#include "desktop/contacts/ContactCardImpl.h"

#include "desktop/contacts/frmContact.h"
#include "desktop/contacts/frmContactList.h"
#include "desktop/foundation/DesktopGlobals.h"

#include <QApplication>
#include <QScreen>

namespace zolt::desktop {

namespace {

// Windows open over the one the owner works in.
void centreOver(QWidget* window) {
    // When the window being placed is itself the active one, it is centred on its screen's free
    // area instead of over itself.
    QWidget* owner = QApplication::activeWindow();
    if (owner == window)
        owner = nullptr;
    // Sized first, so that rect() below gives the size the centring uses.
    window->adjustSize();
    const QRect area =
        owner ? owner->frameGeometry() : (window->screen() ? window->screen()->availableGeometry() : QRect());
    // With neither an owner nor a screen the area is invalid, and the window keeps its position.
    if (area.isValid())
        window->move(area.center() - window->rect().center());
}

} // namespace

ContactCardImpl::ContactCardImpl() = default;

frmContact* ContactCardImpl::Card() const {
    return card_;
}

ContactCardImpl::~ContactCardImpl() {
    Unload();
}

void ContactCardImpl::Load() {
    if (!card_)
        card_ = new frmContact;
}

void ContactCardImpl::Unload() {
    // The QPointer turns null when the card is destroyed elsewhere, so such a card is not deleted
    // a second time; deleting null does nothing.
    delete card_.data();
    card_ = nullptr;
}

void ContactCardImpl::Open(const QString& newOrEdit, const ContactRecord& record, long contactListIndex) {
    Load();
    frmContact* card = card_;
    card->NewOrEdit = newOrEdit;
    // Any text other than "EDIT" fills the card as a new contact.
    if (newOrEdit == QLatin1String("EDIT"))
        card->FillEdit(record, contactListIndex);
    else
        card->FillNew(record);
    centreOver(card);
    // The card stays loaded after it closes, ready for the next Open.
    card->exec();
}

void ContactCardImpl::SetDefaultAnswering() {
    if (card_)
        card_->SetDefaultAnswering();
}

void ContactCardImpl::SetDefaultEvents() {
    if (card_)
        card_->SetDefaultEvents();
}

void ContactCardImpl::SetDefaultNotice() {
    if (card_)
        card_->SetDefaultNotice();
}

void ContactCardImpl::ShowContactList() {
    QWidget* owner = QApplication::activeWindow();
    // A fresh list each time, destroyed when exec returns.
    frmContactList list(owner);
    list.exec();
}

} // namespace zolt::desktop
