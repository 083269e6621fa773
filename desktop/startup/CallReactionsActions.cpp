// The announcements at the start and at the end of a call, each once per call.

#include "calldata/RecentCalls.h"
#include "common/CallTypes.h"
#include "common/ChannelMessage.h"
#include "common/SettingNames.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/controlpack/TrellisStatusBar.h"
#include "desktop/foundation/controlpack/TrellisTreeView.h"
#include "desktop/foundation/neighbours/CallViews.h"
#include "desktop/foundation/neighbours/MainWindow.h"
#include "desktop/startup/CallReactions.h"
#include "desktop/startup/ContactPicture.h"
#include "desktop/startup/frmDialer.h"
#include "desktop/startup/frmLineDisplay.h"
#include "desktop/startup/frmMessenger.h"
#include "desktop/startup/frmProc.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace zolt::desktop {

namespace {

// A settings value read back into a mirror: missing reads as false or 0, a
// value that is neither a number nor a truth value leaves the mirror alone.
void readFlag(RegistryRoutines& reg, const QString& name, bool& mirror) {
    const QString text = reg.text(name);
    if (text.isEmpty())
        mirror = false;
    else if (const auto on = truthField(text))
        mirror = *on;
}

void readNumber(RegistryRoutines& reg, const QString& name, long& mirror) {
    const QString text = reg.text(name);
    if (text.isEmpty())
        mirror = 0;
    else if (const auto n = wholeNumberField(text))
        mirror = *n;
}

} // namespace

void CallReactions::HandleTapiIncoming(long) {
    handleIncoming();
}

void CallReactions::HandleCommIncoming(long) {
    handleIncoming();
}

void CallReactions::handleIncoming() {
    DesktopGlobals& g = globals();
    // Every call re-arms its end-of-call actions, also one that waits for a
    // caller ID that never comes; such a call is announced as unknown.
    g.gbEndCallActionsDone = false;
    if (!g.gbActWhenCallerID)
        DoInCallActions();
    else
        forgetCaller();
    g.gbIdleHandled = false;
    AddToLineDisplayStatusBar(gsTextTable(802));
}

void CallReactions::HandleTapiRing(long, qint32 ringCount) {
    DesktopGlobals& g = globals();
    if (!g.gbActWhenCallerID && ringCount < 2)
        DoInCallActions();
    g.gbIdleHandled = false;
    AddToLineDisplayStatusBar(gsTextTable(803) + QLatin1Char(' ') + QString::number(ringCount));
    if (frmProc* f = form())
        f->sCallStatus = QStringLiteral("INCOME");
    if (frmLineDisplay* controller = lineDisplay())
        controller->RangButtons();
}

void CallReactions::forgetCaller() {
    if (frmProc* f = form()) {
        f->sCallName = QStringLiteral("UNKNOWN");
        f->sCallNumber = QStringLiteral("UNKNOWN");
        f->sCallContact.clear();
        f->sCallPicture.clear();
        f->sCallType = calltype::kNoMessage;
    }
}

void CallReactions::fillMessenger(frmMessenger& popup) const {
    const DesktopGlobals& g = globals();
    popup.lAnimateFaster = g.glAnimateSpeed;
    popup.bAnimate = g.gbAnimatePersonal;
    popup.bClose = g.gbClosePersonal;
    popup.lCloseAfter = g.glClosePersonalAfter;
}

void CallReactions::DoInCallActions() {
    DesktopGlobals& g = globals();
    frmProc* f = form();
    if (!g.gbInCallActionsDone) {
        g.gbInCallActionsDone = true;
        forgetCaller();
        // A new call: the controller no longer shows the last caller.
        LoadLineDisplay().ClearCaller();
        if (g.gbViewCDIncoming) {
            const QString name = f ? f->sCallName : QStringLiteral("UNKNOWN");
            const QString number = f ? f->sCallNumber : QStringLiteral("UNKNOWN");
            if (g.glDisplayStyleIncoming != 0) {
                neighbour<MainWindow>().DisplayBallonCallSetails(gsTextTable(802),
                                                                 name + QStringLiteral("  ") + number);
            } else {
                frmMessenger& popup = LoadMessenger();
                popup.lblTitle->setText(gsTextTable(802));
                fillMessenger(popup);
                popup.lblCallerName->setText(name);
                popup.lblCallerNumber->setText(number);
                // What a pop-up still showing held (a test, an earlier call) is not this caller's.
                popup.lblContact->clear();
                popup.Display();
            }
        }
    }
    if (g.gbViewLineControl)
        neighbour<MainWindow>().DisplayCallControl(false);
    if (frmProc* now = form())
        now->sCallStatus = QStringLiteral("INCOME");
    if (frmLineDisplay* controller = lineDisplay())
        controller->RangButtons();
}

void CallReactions::HandleTapiIdle(long) {
    handleIdle();
}

void CallReactions::HandleCommIdle(long) {
    handleIdle();
}

void CallReactions::handleIdle() {
    DesktopGlobals& g = globals();
    // The end of a call comes on two channels; it is handled once.
    if (g.gbIdleHandled)
        return;
    g.gbIdleHandled = true;
    DoEndCallActions();
    readBackCallSettings();
    AddToLineDisplayStatusBar(gsTextTable(801));
    // The line state goes back into the status bar with the greetings that follow.
    tmrAfterCall_->start();
}

void CallReactions::readBackCallSettings() {
    DesktopGlobals& g = globals();
    RegistryRoutines reg = appSettings(settings::TabInCommingCall::key);
    readFlag(reg, settings::TabInCommingCall::chkICViewCD, g.gbViewCDIncoming);
    readNumber(reg, settings::TabInCommingCall::cmbCallDisplayStyleIncomming, g.glDisplayStyleIncoming);
    readFlag(reg, settings::TabInCommingCall::chkViewLineControl_IC, g.gbViewLineControl);
    readFlag(reg, settings::TabInCommingCall::chkWhenCallerID, g.gbActWhenCallerID);
}

void CallReactions::DoEndCallActions() {
    DesktopGlobals& g = globals();
    MainWindow& main = neighbour<MainWindow>();
    frmProc* f = form();
    if (!g.gbEndCallActionsDone) {
        g.gbEndCallActionsDone = true;

        if (main.IsMinimized() || g.gbMainHidden) {
            ++g.glNewCallsCount;
            main.SetBlink(true);
        } else {
            g.glNewCallsCount = 0;
        }
        if (g.glNewCallsCount == 0)
            g.glNewCallsCount = 1;

        const QString type = f ? f->sCallType : QString();
        const bool leftRecording = type == calltype::kMessage || type == calltype::kRecorded;
        // Calls placed from the dialler are not announced.
        if (g.gbViewCDDisconnect && !g.gbDialOut && !g.gbDialOutRec &&
            (leftRecording || !g.gbOnlyIfGotMessage)) {
            const QString title = QString::number(g.glNewCallsCount) + QLatin1Char(' ') + gsTextTable(790);
            const QString name = f ? f->sCallName : QString();
            const QString number = f ? f->sCallNumber : QString();
            const QString contact = f ? f->sCallContact : QString();
            if (g.glDisplayStyleDisconnect != 0) {
                QString text = name + QStringLiteral("  ") + number;
                if (!contact.isEmpty())
                    text += QStringLiteral(" - ") + contact;
                main.DisplayBallonCallSetails(title, text);
            } else {
                frmMessenger& popup = LoadMessenger();
                popup.lblCallerName->setText(name);
                popup.lblCallerNumber->setText(number);
                popup.lblContact->setText(contact);
                popup.lblTitle->setText(title);
                fillMessenger(popup);
                popup.Display();
                const QString picture = f ? f->sCallPicture : QString();
                if (!picture.isEmpty()) {
                    if (const auto pixmap = loadContactPicture(picture))
                        popup.setContactPicture(*pixmap);
                }
            }
        }

        if (g.gbOpenAppOnDisconnect)
            main.Show();

        if (g.gbDialOut && dialer()) {
            g.gbDialOutRec = false;
            g.gbDialOut = false;
            dialerCallEnded();
        }
        if (g.gbDialOutRec && dialer()) {
            g.glDialSeconds = 0;
            g.gbDialOutRec = false;
            g.gbDialOut = false;
            dialerCallEnded();
        }
    }
    // The dialler may have gone before its call ended: the flags go with the
    // call all the same, or they would keep later calls from being announced.
    g.gbDialOut = false;
    g.gbDialOutRec = false;

    g.gbInCallActionsDone = false;
    ++callsEnded_;
    if (f)
        f->sCallStatus = QStringLiteral("NOTHING");
    if (frmLineDisplay* controller = lineDisplay())
        controller->RangButtons();
    refreshMainWindow();
}

void CallReactions::dialerCallEnded() {
    frmDialer* d = dialer();
    d->Timer1->stop();
    d->ShowStatus(gsTextTable(801));
    d->SetCallButtonsEnabled(true);
}

void CallReactions::refreshMainWindow() {
    DesktopGlobals& g = globals();
    // The recent calls shown and counted come from one read of the list.
    const mdlCalls::SharedRecentCalls oneRead;
    MainWindow& main = neighbour<MainWindow>();
    if (TrellisTreeView* tree = main.trlTreeView1()) {
        if (TrellisTreeNode* node = tree->Item(g.gsCurrentFolder))
            main.trlTreeView1_NodeClick(node);
    }
    CallViews& views = neighbour<CallViews>();
    views.UpdateFolderCount(g.gsCurrentFolder);
    views.UpdateFolderCount(QStringLiteral("Last"));
    if (g.goTodayNode)
        views.UpdateFolderCount(g.goTodayNode->Key());
}

} // namespace zolt::desktop
