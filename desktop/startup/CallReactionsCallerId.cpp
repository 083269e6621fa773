// The caller of a ringing call and the display options for that call.

#include "common/ChannelMessage.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/neighbours/MainWindow.h"
#include "desktop/startup/CallReactions.h"
#include "desktop/startup/ContactPicture.h"
#include "desktop/startup/frmLineDisplay.h"
#include "desktop/startup/frmMessenger.h"
#include "desktop/startup/frmProc.h"

#include <QLabel>

namespace zolt::desktop {

// Caller-ID reports from both sources take the same path; the line argument is not used.
void CallReactions::HandleTapiCallerID(long, const QString& callerName, const QString& callerNumber,
                                       const QString& contactName, const QString& pictureFile,
                                       const QString& showDetails, const QString& displayStyle,
                                       const QString& showController) {
    handleCallerId(callerName, callerNumber, contactName, pictureFile, showDetails, displayStyle,
                   showController);
}

void CallReactions::HandleCommCallerID(long, const QString& callerName, const QString& callerNumber,
                                       const QString& contactName, const QString& pictureFile,
                                       const QString& showDetails, const QString& displayStyle,
                                       const QString& showController) {
    handleCallerId(callerName, callerNumber, contactName, pictureFile, showDetails, displayStyle,
                   showController);
}

void CallReactions::handleCallerId(const QString& name, const QString& number, const QString& contact,
                                   const QString& picture, const QString& showDetails, const QString& style,
                                   const QString& showController) {
    DesktopGlobals& g = globals();
    // This call's own display options; the end of the call reads the settings back.
    if (!showDetails.isEmpty()) {
        // A value that does not parse leaves the current setting as it was; an empty value is not
        // parsed at all.
        if (const auto on = truthField(showDetails))
            g.gbViewCDIncoming = *on;
    }
    if (!style.isEmpty()) {
        if (const auto n = wholeNumberField(style))
            g.glDisplayStyleIncoming = *n;
    }
    if (!showController.isEmpty()) {
        if (const auto on = truthField(showController))
            g.gbViewLineControl = *on;
    }

    // When announcements wait for the caller ID, handleIncoming skipped them. So the end-of-call
    // guards are re-armed here and the in-call actions run, with this call's options already
    // applied.
    if (g.gbActWhenCallerID) {
        g.gbEndCallActionsDone = false;
        g.gbIdleHandled = false;
        DoInCallActions();
    }

    // Written after DoInCallActions, whose first run in a call resets these fields to UNKNOWN; in
    // the other order the real caller would be wiped.
    if (frmProc* f = form()) {
        f->sCallName = name;
        f->sCallNumber = number;
        f->sCallContact = contact;
        f->sCallPicture = picture;
    }

    // Loaded once and shared by the pop-up and the controller; an empty path skips loading.
    const std::optional<QPixmap> contactPicture =
        picture.isEmpty() ? std::nullopt : loadContactPicture(picture);
    // Style 0 updates a pop-up and any other style shows a balloon. For example, name A, number
    // 123 and contact B give "A  123 - B"; without a contact the dash part is left out.
    if (g.gbViewCDIncoming) {
        if (g.glDisplayStyleIncoming != 0) {
            QString text = name + QStringLiteral("  ") + number;
            if (!contact.isEmpty())
                text += QStringLiteral(" - ") + contact;
            neighbour<MainWindow>().DisplayBallonCallSetails(gsTextTable(802), text);
        } else if (frmMessenger* popup = messenger()) {
            // Only a pop-up still showing takes the caller; none is opened here.
            popup->lblTitle->setText(gsTextTable(802));
            popup->lblCallerName->setText(name);
            popup->lblCallerNumber->setText(number);
            popup->lblContact->setText(contact);
            if (contactPicture)
                popup->setContactPicture(*contactPicture);
        }
    }

    // The controller gets the caller whatever gbViewCDIncoming says, and it is loaded hidden when
    // absent.
    LoadLineDisplay().ShowCaller(name, number, contact, contactPicture);

    AddToLineDisplayStatusBar(name + QLatin1Char(' ') + number);
    // The status is set before RangButtons runs, so the controller's buttons see INCOME.
    if (frmProc* f = form())
        f->sCallStatus = QStringLiteral("INCOME");
    if (frmLineDisplay* c = lineDisplay())
        c->RangButtons();
}

} // namespace zolt::desktop
