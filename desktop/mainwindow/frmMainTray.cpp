// The tray side of the main window (clicks, balloons, the blink), the status
// clock and the quick answering bar's link to the stored answering values.
#include "desktop/mainwindow/frmMain.h"

#include "common/Clock.h"
#include "common/DateFormats.h"
#include "common/SettingNames.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/controlpack/TrellisPopupMenu.h"
#include "desktop/foundation/controlpack/TrellisStatusBar.h"
#include "desktop/foundation/controlpack/TrellisTreeView.h"
#include "desktop/foundation/frmSysTray.h"
#include "desktop/foundation/neighbours/AnsweringSettings.h"
#include "desktop/foundation/neighbours/ServiceLink.h"
#include "desktop/foundation/pictures/StatusImages.h"

#include "ui_frmMain.h"

#include <QLocale>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>

namespace zolt::desktop {

namespace {

// A call balloon stays as long as the events dialog's "Close the tray
// balloon after (seconds)" says; ten seconds when it holds no positive
// number, an hour at most.
constexpr long kBalloonSecondsDefault = 10;
constexpr long kBalloonSecondsMost = 3600;

long balloonTimeOutMs(RegistryRoutines& reg) {
    reg.Subkey = settings::EventsAdvanced::key;
    bool isNumber = false;
    const long seconds = reg.text(settings::EventsAdvanced::txtCLoseBallonAfter).trimmed().toLong(&isNumber);
    if (!isNumber || seconds <= 0)
        return kBalloonSecondsDefault * 1000;
    return std::min(seconds, kBalloonSecondsMost) * 1000;
}

// A list shows the entry of the stored text, and no choice for a text it
// does not hold (a ring count outside 1 to 20, a greeting that is gone).
void showStored(QComboBox* list, const QString& text) {
    list->setCurrentIndex(list->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

} // namespace

void frmMain::SetBlink(bool on) {
    if (on) {
        tmrBlink->start();
        return;
    }
    tmrBlink->stop();
    blinkOff_ = false;
    if (tray_)
        tray_->setIconHandle(tray_->Icon());
}

// Between the tray picture and an empty place.
void frmMain::tmrBlink_Timer() {
    if (!tray_)
        return;
    blinkOff_ = !blinkOff_;
    tray_->setIconHandle(blinkOff_ ? trayPicture(TrayPicture::Blank) : tray_->Icon());
}

void frmMain::DisplayBallonCallSetails(const QString& sTitle, const QString& sMsg) {
    if (tray_)
        tray_->ShowBalloonTip(sMsg, sTitle, 1, balloonTimeOutMs(m_cRegistry));
}

void frmMain::DisplayCallControl(bool bClose) {
    if (bClose)
        neighbour<ServiceLink>().UnloadLineDisplay();
    else
        neighbour<ServiceLink>().ShowLineDisplay();
}

void frmMain::m_frmSysTray_BalloonClicked() {
    globals_.glNewCallsCount = 0;
    SetBlink(false);
    if (globals_.gbLoading)
        return;
    const QString status = neighbour<ServiceLink>().sCallStatus();
    if (status == QStringLiteral("INCOME") || status == QStringLiteral("ANSWERED")) {
        DisplayCallControl(false);
    } else if (status == QStringLiteral("NOTHING")) {
        setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
        Show();
    }
}

void frmMain::m_frmSysTray_SysTrayMouseDown(long eButton) {
    globals_.glNewCallsCount = 0;
    SetBlink(false);
    if (eButton == 2) {
        raise();
        activateWindow();
        long x = 0;
        long y = 0;
        mdlMouseClick::GetMousePos(x, y);
        if (m_cMenu_)
            m_cMenu_->ShowPopupMenu(m_cMenu_->IndexForKey(QStringLiteral("stShow")),
                                    QPoint(static_cast<int>(x), static_cast<int>(y)));
    } else if (eButton == 1) {
        if (globals_.gbLoading)
            DisplayBallonCallSetails(globals_.gsAppTitle, gsTextTable(18));
        else
            Show();
    }
}

void frmMain::m_frmSysTray_SysTrayMouseUp(long /*eButton*/) {
    SetBlink(false);
    globals_.gbMainHidden = false;
}

void frmMain::tmrStatus_Timer() {
    const QDateTime at = now();
    // The panel shows minutes: the next tick comes as the next minute begins
    // (a little after, so it never shows the minute ending).
    if (tmrStatus->isActive()) {
        constexpr int kMinuteMs = 60 * 1000;
        constexpr int kPastMs = 50;
        const int into = at.time().second() * 1000 + at.time().msec();
        tmrStatus->setInterval(kMinuteMs - into + kPastMs);
    }
    if (TrellisStatusBar* bar = ui_->trlStatusBar1; bar->PanelCount() >= 4)
        bar->setPanelText(4, shortDate(at.date()) + QStringLiteral(" - ") +
                                 QLocale::c().toString(at.time(), QStringLiteral("h:mm AP")));
    DesktopGlobals& g = globals_;
    if (parseShortDate(g.gsClockDate) == at.date())
        return;
    // A new day: today's node names the new day's folder from now on.
    g.gsClockDate = shortDate(at.date());
    if (g.goTodayNode)
        g.goTodayNode->setKey(todayKey());
}

void frmMain::GetDefaultAnswering() {
    // Showing what is stored chooses nothing: no change handler writes it back.
    const QSignalBlocker quietRings(ui_->cmbRings);
    const QSignalBlocker quietGreets(ui_->cmbGreets);
    const QSignalBlocker quietTake(ui_->chkGetMessages);
    m_cRegistry.Subkey = settings::TabAnsweringMachine::key;
    showStored(ui_->cmbRings, m_cRegistry.text(settings::TabAnsweringMachine::txtNumOfRing));
    showStored(ui_->cmbGreets, m_cRegistry.text(settings::TabAnsweringMachine::CmbGreetsMessages));
    const QString record = m_cRegistry.text(settings::TabAnsweringMachine::cmdRecordMessage);
    bool isNumber = true;
    const int value = record.isEmpty() ? 0 : record.trimmed().toInt(&isNumber);
    if (isNumber && (value == 0 || value == 1))
        ui_->chkGetMessages->setChecked(value == 1);
}

void frmMain::chkGetMessages_Click() {
    const bool on = ui_->chkGetMessages->isChecked();
    m_cRegistry.Subkey = settings::TabAnsweringMachine::key;
    m_cRegistry.SetRegistryValue(settings::TabAnsweringMachine::cmdRecordMessage,
                                 on ? QStringLiteral("1") : QStringLiteral("0"));
    neighbour<AnsweringSettings>().SetRecordMessage(on);
}

void frmMain::cmbGreets_Click() {
    if (ui_->cmbGreets->currentIndex() < 0)
        return;
    clearGreetingFault();
    const QString greeting = ui_->cmbGreets->currentText();
    m_cRegistry.Subkey = settings::TabAnsweringMachine::key;
    m_cRegistry.SetRegistryValue(settings::TabAnsweringMachine::CmbGreetsMessages, greeting);
    neighbour<AnsweringSettings>().SetGreetsMessage(greeting);
}

void frmMain::cmbRings_Click() {
    if (ui_->cmbRings->currentIndex() < 0)
        return;
    const QString rings = ui_->cmbRings->currentText();
    m_cRegistry.Subkey = settings::TabAnsweringMachine::key;
    m_cRegistry.SetRegistryValue(settings::TabAnsweringMachine::txtNumOfRing, rings);
    neighbour<AnsweringSettings>().SetNumOfRing(rings);
}

void frmMain::ShowLeftRinging(bool on, const QString& cause) {
    if (!on && !leftRinging_)
        return;
    leftRinging_ = on;
    QString text = on ? cause : QString();
    if (on && text.isEmpty()) {
        text = gsTextTable(1001);
        // A translation made before this text was: said in English.
        if (text.isEmpty())
            text = QStringLiteral("The disk is full: the answering machine leaves calls ringing until it has "
                                  "room again");
    }
    if (tray_)
        tray_->setStandingNotice(QStringLiteral("LeftRinging"), text, true);
    // The line's panel says it over the line's state; its tooltip keeps
    // saying it while call progress writes over the panel.
    TrellisStatusBar* bar = ui_->trlStatusBar1;
    if (bar->PanelCount() < 6)
        return;
    bar->setPanelToolTip(6, text);
    if (on)
        bar->setPanelText(6, text);
}

} // namespace zolt::desktop
