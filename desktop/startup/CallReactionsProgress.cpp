// The line's state and the call's progress as the owner sees them.

#include "common/ChannelWords.h"
#include "common/SettingNames.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/controlpack/TrellisPopupMenu.h"
#include "desktop/foundation/controlpack/TrellisStatusBar.h"
#include "desktop/foundation/controlpack/TrellisToolBar.h"
#include "desktop/foundation/controlpack/TrellisTreeView.h"
#include "desktop/foundation/neighbours/AnsweringSettings.h"
#include "desktop/foundation/neighbours/MainWindow.h"
#include "desktop/startup/CallReactions.h"
#include "desktop/startup/ServiceLinkHost.h"
#include "desktop/startup/frmDialer.h"
#include "desktop/startup/frmLineDisplay.h"
#include "desktop/startup/frmProc.h"

#include <QComboBox>
#include <QPushButton>
#include <QTimer>

namespace zolt::desktop {

namespace {

// Writes panel 6 of the main window's status bar only when the bar exists and has at least six
// panels; otherwise the text is dropped.
void setMainPanel(const QString& text) {
    if (TrellisStatusBar* bar = neighbour<MainWindow>().trlStatusBar1(); bar && bar->PanelCount() >= 6)
        bar->setPanelText(6, text);
}

void setMenuCheck(TrellisPopupMenu* menu, const QString& key, bool checked) {
    if (!menu)
        return;
    // A null menu or an index of 0 or below leaves the menu unchanged.
    if (const int item = menu->IndexForKey(key); item > 0)
        menu->setChecked(item, checked);
}

} // namespace

void CallReactions::AddToLineDisplayStatusBar(const QString& text) {
    // Loading the controller hidden when it is absent keeps its progress line current for when it
    // is shown.
    LoadLineDisplay().ShowProgress(text);
    setMainPanel(text);
}

void CallReactions::HandleLineStatus(long, short state, bool autoMode) {
    DesktopGlobals& g = globals();
    // The owner's choice is stored when it is sent (SetLineMode); the line's
    // reports only show the state.
    AnsweringSettings& settings = neighbour<AnsweringSettings>();
    // Auto mode selects entry 2 whatever the state. Otherwise state 0 selects 0 and any other
    // state selects 1; for example, state 1 without auto selects 1.
    if (autoMode) {
        g.gbAutoMode = true;
        settings.SelectLineState(2);
    } else {
        settings.SelectLineState(state != 0 ? 1 : 0);
    }

    // HandleLineClosedAgainstChoice later reuses this flag when it redraws the closed state.
    g.gbAutoMode = autoMode;
    showLineState(state, autoMode);
}

void CallReactions::HandleLineClosedAgainstChoice(long) {
    // The owner's mode stays stored: the line opens by it again.
    showLineState(1, globals().gbAutoMode);
}

void CallReactions::showLineState(short state, bool autoMode) {
    DesktopGlobals& g = globals();
    MainWindow& main = neighbour<MainWindow>();
    TrellisToolBar* toolbar = main.cToolbar1();
    // In auto mode the caption is set even for states other than 0 and 1. Those states stop here,
    // leaving the image, gnLineState, the panel and the menu as they were.
    if (autoMode && toolbar)
        toolbar->setButtonCaption(0, gsTextTable(102));
    if (state != 0 && state != 1)
        return;
    // State 0 is the open line and 1 the closed one.
    const bool open = state == 0;
    if (toolbar) {
        if (!autoMode)
            toolbar->setButtonCaption(0, gsTextTable(open ? 100 : 101));
        toolbar->setButtonImage(0, open ? 0 : 1);
    }
    g.gnLineState = state;
    // Auto mode appends gsTimeOff to the open text and gsTimeOn to the closed text; manual mode
    // shows a fixed text.
    if (autoMode)
        setMainPanel(open ? gsTextTable(816) + QLatin1Char(' ') + g.gsTimeOff
                          : gsTextTable(817) + QLatin1Char(' ') + g.gsTimeOn);
    else
        setMainPanel(gsTextTable(open ? 814 : 815));
    TrellisPopupMenu* menu = main.m_cMenu();
    // Both entries are set from the same flag, so at most one of them ends up checked.
    setMenuCheck(menu, QStringLiteral("stOpenLine"), open);
    setMenuCheck(menu, QStringLiteral("stCloseLine"), !open);
}

void CallReactions::HandleTapiDialing() {
    DesktopGlobals& g = globals();
    // Guards are re-armed when dialling starts. The dialler's call buttons stay disabled until
    // DoEndCallActions re-enables them through dialerCallEnded.
    g.gbEndCallActionsDone = false;
    // The end of this call must be handled even when nothing answers it.
    g.gbIdleHandled = false;
    if (frmDialer* d = dialer()) {
        d->SetCallButtonsEnabled(false);
        d->ShowStatus(gsTextTable(366) + QLatin1Char(' ') + d->Number());
    }
}

void CallReactions::HandleTapiConnected(long) {
    DesktopGlobals& g = globals();
    g.gbEndCallActionsDone = false;
    g.gbInCallActionsDone = false;
    g.gbIdleHandled = false;
    // DoEndCallActions increments callsEnded_. If the count has changed after CallReady, the call
    // ended while CallReady ran, and the method returns before marking it ANSWERED.
    const quint64 call = callsEnded_;
    // The answered notice waits for the owner; the call may end meanwhile.
    const auto callIsOver = [this, call] { return callsEnded_ != call; };

    if (g.gbDialOut && dialer()) {
        dialer()->CallReady();
        if (callIsOver())
            return;
        // dialer() is read again because the dialler may have been unloaded while CallReady ran.
        if (frmDialer* d = dialer())
            d->ShowStatus(gsTextTable(367));
    }
    if (g.gbDialOutRec && dialer()) {
        dialer()->CallReady();
        if (callIsOver())
            return;
        if (frmDialer* d = dialer())
            d->Timer1->start();
    }
    AddToLineDisplayStatusBar(gsTextTable(804));
    if (frmProc* f = form())
        f->sCallStatus = QStringLiteral("ANSWERED");
    if (frmLineDisplay* controller = lineDisplay())
        controller->RangButtons();
}

void CallReactions::HandleTapiDisconnected(long) {
    AddToLineDisplayStatusBar(gsTextTable(807));
}

// Greeting, legal-greeting, message and recording reports all show text 804 joined by " - " to
// their own text.
void CallReactions::HandlePlayGreet(long) {
    AddToLineDisplayStatusBar(gsTextTable(804) + QStringLiteral(" - ") + gsTextTable(805));
}

void CallReactions::HandlePlayLegalGreet(long) {
    AddToLineDisplayStatusBar(gsTextTable(804) + QStringLiteral(" - ") + gsTextTable(808));
}

void CallReactions::HandleRecMessage(long) {
    AddToLineDisplayStatusBar(gsTextTable(804) + QStringLiteral(" - ") + gsTextTable(806));
}

void CallReactions::HandleRecCall(long) {
    AddToLineDisplayStatusBar(gsTextTable(804) + QStringLiteral(" - ") + gsTextTable(809));
}

void CallReactions::HandleMonitorDigit(long, const QString& digit) {
    // The remote-access marker shows fixed text. The refresh marker re-clicks the selected folder
    // and toolbar button 20. Any other digit is shown after the label from text 298.
    if (digit == QStringLiteral("OpenRemotAccess")) {
        AddToLineDisplayStatusBar(QStringLiteral("Remote Access"));
        return;
    }
    if (digit == channel::progress::kDoRefresh) {
        MainWindow& main = neighbour<MainWindow>();
        if (TrellisTreeView* tree = main.trlTreeView1()) {
            if (TrellisTreeNode* node = tree->SelectedNode())
                main.trlTreeView1_NodeClick(node);
        }
        main.tlbrCallsList_ButtonClick(20);
        return;
    }
    AddToLineDisplayStatusBar(gsTextTable(298) + QStringLiteral(" : ") + digit);
}

} // namespace zolt::desktop
