// The main window's life: the load, the restoring of its placement, hiding
// when closed, the one exit path and the repaint that ends the tray blink.
#include "desktop/mainwindow/frmMain.h"

#include "calldata/RecentCalls.h"
#include "common/AppFolder.h"
#include "common/Clock.h"
#include "common/DateFormats.h"
#include "common/FolderKeys.h"
#include "common/SettingNames.h"
#include "common/WaveFormats.h"
#include "desktop/foundation/Captions.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/DeviceLists.h"
#include "desktop/foundation/ModalWindows.h"
#include "desktop/foundation/Twips.h"
#include "desktop/foundation/WindowPlace.h"
#include "desktop/foundation/controlpack/TrellisGrid.h"
#include "desktop/foundation/controlpack/TrellisTreeView.h"
#include "desktop/foundation/frmSysTray.h"
#include "desktop/foundation/mdlFunctions.h"
#include "desktop/foundation/mdlTrans.h"
#include "desktop/foundation/neighbours/AnsweringSettings.h"
#include "desktop/foundation/neighbours/CallViews.h"
#include "desktop/foundation/neighbours/ContactCard.h"
#include "desktop/foundation/neighbours/NotifySettings.h"
#include "desktop/foundation/neighbours/ServiceLink.h"
#include "desktop/foundation/pictures/FolderImages.h"
#include "platform/settings/KeptChoicesFile.h"
#include "platform/telephony/Tapi.h"
#include "platform/wave/Wave.h"

#include "ui_frmMain.h"

#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QThread>
#include <QTimer>

#include <cmath>

namespace zolt::desktop {

namespace {

// The window's size when nothing is stored, twips with the frame.
constexpr int kDefaultWidth = 12765;
constexpr int kDefaultHeight = 7275;
constexpr int kQuickBarHeight = 495;

std::optional<double> numberOf(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

// A setting as a Boolean: a number other than zero is true, a missing value
// false; a text that is no number leaves the global as it was.
void readFlag(RegistryRoutines& reg, const QString& name, bool& global) {
    const QString text = reg.text(name);
    if (text.isEmpty()) {
        global = false;
        return;
    }
    if (const auto value = numberOf(text))
        global = *value != 0;
}

// A setting as a whole number, rounded (halves to even); missing is 0; a
// text that is no number leaves the global as it was.
void readWhole(RegistryRoutines& reg, const QString& name, long& global) {
    const QString text = reg.text(name);
    if (text.isEmpty()) {
        global = 0;
        return;
    }
    if (const auto value = numberOf(text))
        global = static_cast<long>(std::rint(*value));
}

long wholeOr(const QString& text, long otherwise) {
    const auto value = numberOf(text);
    return value ? static_cast<long>(std::rint(*value)) : otherwise;
}

} // namespace

void frmMain::Form_Load() {
    // Loaded once per program: after the exit nothing brings it back.
    if (loaded_ || exiting_)
        return;
    // Loaded from here on: the service link's load asks.
    loaded_ = true;
    DesktopGlobals& g = globals_;
    ApplyRTL(this);

    g.gsClockDate = shortDate(now().date());
    m_cRegistry = appSettings();
    m_cRegistry.Subkey = QString();
    {
        const settings::ProgramWrites own;
        m_cRegistry.SetRegistryValue(settings::Root::bRun, QStringLiteral("1"));
    }
    setWindowTitle(g.gsAppTitle);
    g.gbLoading = true;
    mdlWaveFormats::InitWaveFormats();

    if (g.gbRTL)
        ui_->lblNoItems->setLayoutDirection(Qt::RightToLeft);
    ApplyTextTable(this);

    tray_ = std::make_unique<frmSysTray>();
    tray_->setToolTip(g.gsAppTitle);
    connect(tray_.get(), &frmSysTray::BalloonClicked, this, &frmMain::m_frmSysTray_BalloonClicked);
    connect(tray_.get(), &frmSysTray::SysTrayMouseDown, this, &frmMain::m_frmSysTray_SysTrayMouseDown);
    connect(tray_.get(), &frmSysTray::SysTrayMouseUp, this, &frmMain::m_frmSysTray_SysTrayMouseUp);

    Wave1_->Open();
    Wave2->Open();
    m_cRegistry.Subkey = settings::TabDevices::key;
    g.gnSoundDevice =
        mdlFunctions::GetSoundDeviceIndex(*Wave1_, m_cRegistry.text(settings::TabDevices::cmbSoundDev));
    m_cRegistry.Subkey = settings::TabLineStat::key;
    g.gsTimeOn = m_cRegistry.text(settings::TabLineStat::txtTimeOn);
    g.gsTimeOff = m_cRegistry.text(settings::TabLineStat::txtTimeOff);
    m_cRegistry.Subkey = settings::TabGeneral::key;
    readFlag(m_cRegistry, settings::TabGeneral::ChkRunAsProc, g.gbServiceMode);
    // For the settings dialogs' device lists; no line is opened here.
    Tapi1_->Init();

    // The recent calls the load opens, and the recent-calls node's count,
    // come from one read of the list and its calls, made on a worker while
    // the window is built; the recent-calls and today's nodes are counted
    // after the listing, from that read (today's calls are all in the list).
    mdlCalls::SharedRecentCalls oneRead;
    oneRead.readAhead(mdlCalls::LastListLimit());
    CreateMenus();
    if (const auto logFolder = nativePath(g.gsAppFolder, QStringLiteral("\\Data\\Log\\")))
        mdlFunctions::MakeDateFolders(*logFolder);
    buildBars();
    wirePlayer();
    buildTree(false);
    SetCallsHeaders();
    buildStatusBar();
    SetStatusBarMode();
    tmrStatus->start();
    tmrStatus_Timer();
    ui_->lblDaD->setPixmap(dragAllowedPicture().pixmap(32, 32));

    {
        const QSignalBlocker quiet(ui_->cmbRings);
        ui_->cmbRings->clear();
        for (int rings = 1; rings <= 20; ++rings)
            ui_->cmbRings->addItem(QString::number(rings));
        // Qt chooses the first entry added; the stored count is chosen below.
        ui_->cmbRings->setCurrentIndex(-1);
    }
    readGlobals();
    fillQuickAnsweringBar();
    GetDefaultAnswering();

    m_cRegistry.Subkey = settings::TabGeneral::key;
    layout_.quickBar.setHeight(
        m_cRegistry.text(settings::TabGeneral::chkQuickToolBar) == QStringLiteral("1") ? kQuickBarHeight : 0);
    const QString dblClick = m_cRegistry.text(settings::TabGeneral::bDblClickOnCallOpenCallDetails);
    g.gbDblClickOnCallOpenCallDetails = !dblClick.isEmpty() && dblClick != QStringLiteral("0");
    showMenuKeys();

    m_cRegistry.Subkey = QString();
    const QString treeWidth = m_cRegistry.text(settings::Root::TreeWidth);
    long tree = treeWidth.isEmpty() ? 0 : wholeOr(treeWidth, 0);
    if (tree < 0)
        tree = 300;
    layout_.tree.setWidth(static_cast<int>(tree));
    const long column = wholeOr(m_cRegistry.text(QStringLiteral("lCol")), 0);
    g.glCallsSortColumn = column == 0 ? 5 : column;
    g.gsCallsSortOrder = m_cRegistry.text(QStringLiteral("g_sColOrder"));
    // The header click turns the order round, so the stored one comes back.
    g.gsCallsSortOrder = g.gsCallsSortOrder == QStringLiteral("DESC") ? QString() : QStringLiteral("DESC");
    trlGrid1_ColumnHeaderClick(static_cast<int>(g.glCallsSortColumn));
    ui_->trlGrid1->setRedraw(true);

    neighbour<AnsweringSettings>().Load();
    neighbour<ContactCard>().Load();
    neighbour<NotifySettings>().Load();
    // Binds the channels and brings the service up; its waits run on timers
    // while the window goes on.
    neighbour<ServiceLink>().Load();
    trlTreeView1_NodeClick(g.goLastNode);
    countRecentNodes();
    // The grid stretches its last column by itself: no nudge of its width.

    RestoreWindowPlacement();
    Form_Resize();
    g.gbLoading = false;
    if (tray_)
        tray_->setToolTip(g.gsAppTitle);
}

// The settings the rest of the desktop reads from globals.
void frmMain::readGlobals() {
    DesktopGlobals& g = globals_;
    RegistryRoutines& r = m_cRegistry;
    r.Subkey = settings::TabGeneral::key;
    readFlag(r, settings::TabGeneral::chkMarkAsReadInPlay, g.gbMarkAsReadInPlay);
    readFlag(r, settings::TabGeneral::chkMoveNextMessageInPlay, g.gbMoveNextMessageInPlay);
    readFlag(r, settings::TabGeneral::chkDelFromDiaryWhenDelLast, g.gbDelFromDiaryWhenDelLast);
    r.Subkey = settings::TabInCommingCall::key;
    readFlag(r, settings::TabInCommingCall::chkICViewCD, g.gbViewCDIncoming);
    readWhole(r, settings::TabInCommingCall::cmbCallDisplayStyleIncomming, g.glDisplayStyleIncoming);
    readFlag(r, settings::TabInCommingCall::chkViewLineControl_IC, g.gbViewLineControl);
    readFlag(r, settings::TabInCommingCall::chkWhenCallerID, g.gbActWhenCallerID);
    r.Subkey = settings::TabDisconnectCall::key;
    readFlag(r, settings::TabDisconnectCall::chkDCViewCD, g.gbViewCDDisconnect);
    readWhole(r, settings::TabDisconnectCall::cmbCallDisplayStyleDiconnect, g.glDisplayStyleDisconnect);
    readFlag(r, settings::TabDisconnectCall::chkOnlyIfGotMessage, g.gbOnlyIfGotMessage);
    readFlag(r, settings::TabDisconnectCall::chkOpenApplication_DC, g.gbOpenAppOnDisconnect);
    r.Subkey = settings::EventsAdvanced::key;
    readWhole(r, settings::EventsAdvanced::sldAnimateVal, g.glAnimateSpeed);
    readFlag(r, settings::EventsAdvanced::chkAnimate, g.gbAnimatePersonal);
    readFlag(r, settings::EventsAdvanced::chkClosePersonalAfrter, g.gbClosePersonal);
    readWhole(r, settings::EventsAdvanced::txtCLosePersonalAfter, g.glClosePersonalAfter);
}

// The greetings in the folder; GetDefaultAnswering then chooses the stored one.
void frmMain::fillQuickAnsweringBar() {
    const QSignalBlocker quiet(ui_->cmbGreets);
    mdlFunctions::FillCombWithFileTitles(ui_->cmbGreets,
                                         globals_.gsAppFolder + QStringLiteral("/Greets/*.wav"), QString());
}

void frmMain::RestoreWindowPlacement() {
    m_cRegistry.Subkey = QString();
    const bool stored = !m_cRegistry.text(QStringLiteral("lWidth")).isEmpty();
    long state = 0;
    long width = kDefaultWidth;
    long height = kDefaultHeight;
    QPoint corner;
    if (stored) {
        corner =
            QPoint(twipsToPixels(static_cast<double>(wholeOr(m_cRegistry.text(QStringLiteral("lLeft")), 0))),
                   twipsToPixels(static_cast<double>(wholeOr(m_cRegistry.text(QStringLiteral("lTop")), 0))));
        width = wholeOr(m_cRegistry.text(QStringLiteral("lWidth")), 0);
        height = wholeOr(m_cRegistry.text(QStringLiteral("lHeight")), 0);
        state = wholeOr(m_cRegistry.text(QStringLiteral("lState")), 0);
    }
    if (state == 1)
        state = 0;
    // The frame the layout counts around the client area.
    const QSize decoration = twipsToPixels(QSize(MainLayout::kFrameWidth, MainLayout::kFrameHeight));
    QSize client(twipsToPixels(static_cast<double>(width - MainLayout::kFrameWidth)),
                 twipsToPixels(static_cast<double>(height - MainLayout::kFrameHeight)));
    // A first window shows every column of the calls list.
    if (!stored)
        client.setWidth(std::max(client.width(), firstClientWidth()));
    // A size the window cannot take is not applied.
    const bool sized = client.width() > 0 && client.height() > 0;
    QRect frame(corner, (sized ? client : size()) + decoration);

    // Kept on the screen it opens on: shrunk to its free area, and moved onto
    // it when shrunk or when its corner lies on no screen.
    const QScreen* screen = stored ? QGuiApplication::screenAt(frame.center()) : this->screen();
    if (!screen)
        screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        if (!stored)
            frame.moveTopLeft(area.topLeft() + QPoint((area.width() - frame.width()) / 2,
                                                      (area.height() - frame.height()) / 2));
        frame = fitFrameToArea(frame, area, stored && !QGuiApplication::screenAt(frame.topLeft()));
    }
    move(frame.topLeft());
    if (sized || frame.size() != size() + decoration)
        resize(frame.size() - decoration);
    if (state == 2)
        setWindowState(windowState() | Qt::WindowMaximized);
    else if (state == 0)
        setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
}

// The client width at which the calls list needs no scroll bar, with the
// folder tree as wide as it is.
int frmMain::firstClientWidth() const {
    const QTableView* view = ui_->trlGrid1->table();
    const QHeaderView* header = view->horizontalHeader();
    int columns = 0;
    int last = -1;
    for (int i = 0; i < header->count(); ++i) {
        if (header->isSectionHidden(i))
            continue;
        columns += header->sectionSize(i);
        last = i;
    }
    // The stretched last column as wide as its caption and the calls listed need.
    if (last >= 0 && header->stretchLastSection())
        columns += std::max({header->defaultSectionSize(), header->sectionSizeHint(last),
                             static_cast<const QAbstractItemView*>(view)->sizeHintForColumn(last)}) -
                   header->sectionSize(last);
    // The grid's table fills it; room for the scroll bar a longer list shows.
    const int list = columns + view->verticalScrollBar()->sizeHint().width() + 2 * view->frameWidth();
    // The list's left and right margins are the gap beside the tree and the
    // frame the layout counts (Form_Resize).
    return twipsToPixels(layout_.tree.width() + 30 + 90 - MainLayout::kFrameWidth) + list;
}

void frmMain::Form_Unload(bool& cancel) {
    if (!bExitApp) {
        // Into the tray; where there is none the window stays up.
        const bool hidden = HideWindowToTray(this);
        globals_.glNewCallsCount = 0;
        globals_.gbMainHidden = hidden;
        cancel = true;
        return;
    }
    exitSequence();
}

void frmMain::exitSequence() {
    if (exiting_)
        return;
    exiting_ = true;
    DesktopGlobals& g = globals_;
    g.gbExiting = true;

    m_cRegistry.Subkey = settings::TabGeneral::key;
    if (m_cRegistry.text(settings::TabGeneral::ClearRecycleOnExit) == QStringLiteral("1") &&
        g.goRecycleNode) {
        const auto records = nativePath(g.gsAppFolder, g.goRecycleNode->Key() + QStringLiteral("Data"));
        if (records && QFileInfo(*records).isFile())
            neighbour<CallViews>().EmptyFolder(g.goRecycleNode);
    }
    // A service run as a process ends with the desktop (also one started
    // too recently to hear "UNLOAD"); a system service keeps answering.
    if (!g.gbServiceMode)
        neighbour<ServiceLink>().EndServiceProcess();

    // The window's place and the running mark are the program's own.
    const settings::ProgramWrites own;
    m_cRegistry.Subkey = QString();
    m_cRegistry.SetRegistryValue(settings::Root::TreeWidth, QString::number(layout_.tree.width()));
    m_cRegistry.SetRegistryValue(QStringLiteral("lCol"), QString::number(g.glCallsSortColumn));
    m_cRegistry.SetRegistryValue(QStringLiteral("g_sColOrder"), g.gsCallsSortOrder);
    long state = 0;
    if (windowState().testFlag(Qt::WindowMinimized))
        state = 1;
    else if (windowState().testFlag(Qt::WindowMaximized) || windowState().testFlag(Qt::WindowFullScreen))
        state = 2;
    if (state == 0) {
        const QSize size = windowTwips();
        saveWindowPlace(m_cRegistry, pos(), QStringLiteral("lLeft"), QStringLiteral("lTop"));
        m_cRegistry.SetRegistryValue(QStringLiteral("lWidth"), QString::number(size.width()));
        m_cRegistry.SetRegistryValue(QStringLiteral("lHeight"), QString::number(size.height()));
    }
    m_cRegistry.SetRegistryValue(QStringLiteral("lState"), QString::number(state));

    Wave1_->Close();
    Wave2->Close();
    tray_.reset();

    neighbour<ServiceLink>().Unload();
    neighbour<AnsweringSettings>().Unload();
    neighbour<ContactCard>().Unload();
    neighbour<NotifySettings>().Unload();
    // Any other window still open goes too; closing one may take others with it.
    QList<QPointer<QWidget>> others;
    for (QWidget* window : QApplication::topLevelWidgets())
        others.append(window);
    for (const QPointer<QWidget>& window : others) {
        if (!window || window == this || !window->isVisible() || window->windowType() == Qt::Popup ||
            window->windowType() == Qt::ToolTip)
            continue;
        window->close();
    }

    m_cRegistry.Subkey = QString();
    m_cRegistry.SetRegistryValue(settings::Root::bRun, QStringLiteral("0"));
    tmrStatus->stop();
    tmrBlink->stop();
    tmSlider->stop();
    loaded_ = false;
    emit unloaded();
}

void frmMain::ExitApp() {
    if (!loaded_ || exiting_ || exitWaits_)
        return;
    // Asked from inside a modal window's own event loop (a message box, a
    // dialog, the quit coming in from the tray or another zoltdesk): those
    // windows close first and the exit runs once their loops have returned,
    // so no window is deleted under a loop still running over it.
    if (closeModalWindows()) {
        exitWaits_ = true;
        exitOnceUnwound(QThread::currentThread()->loopLevel(), 0);
        return;
    }
    runExit();
}

void frmMain::exitOnceUnwound(int level, int tries) {
    // Bounded: a window that opens another as it goes is closed again, for
    // a second at most; then the exit runs all the same.
    constexpr int kMostTries = 100;
    QTimer::singleShot(tries == 0 ? 0 : 10, this, [this, level, tries] {
        const bool nested = QThread::currentThread()->loopLevel() >= level;
        if ((nested || closeModalWindows()) && tries < kMostTries) {
            closeModalWindows();
            return exitOnceUnwound(level, tries + 1);
        }
        exitWaits_ = false;
        runExit();
    });
}

void frmMain::runExit() {
    if (!loaded_ || exiting_)
        return;
    bExitApp = true;
    close();
    // A window that was never shown may not take a close event.
    if (!exiting_)
        exitSequence();
}

void frmMain::Form_Paint() {
    tmrBlink->stop();
    blinkOff_ = false;
    if (tray_)
        tray_->setIconHandle(tray_->Icon());
    globals_.gbMainHidden = false;
}

} // namespace zolt::desktop
