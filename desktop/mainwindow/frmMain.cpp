// The main window: its controls, its registration as the MainWindow
// neighbour and the window events that reach the Parts' handlers.
#include "desktop/mainwindow/frmMain.h"

#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/ProgramIcon.h"
#include "desktop/foundation/Twips.h"
#include "desktop/foundation/controlpack/TrellisGrid.h"
#include "desktop/foundation/controlpack/TrellisStatusBar.h"
#include "desktop/foundation/controlpack/TrellisTreeView.h"
#include "desktop/foundation/frmSysTray.h"
#include "desktop/foundation/pictures/SharedImages.h"
#include "desktop/mainwindow/ShownReport.h"
#include "platform/telephony/Tapi.h"
#include "platform/wave/Wave.h"

#include "ui_frmMain.h"

#include <QCloseEvent>
#include <QFileSystemWatcher>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QTimer>

namespace zolt::desktop {

namespace {

QTimer* makeTimer(QObject* owner, const char* name, int intervalMs) {
    auto* timer = new QTimer(owner);
    timer->setObjectName(QLatin1String(name));
    timer->setInterval(intervalMs);
    return timer;
}

} // namespace

frmMain::frmMain(QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::frmMain>()), globals_(globals()) {
    ui_->setupUi(this);
    setWindowIcon(programIcon());

    // The status clock runs from the window's creation; the blink and the
    // player's position only while something asks for them.
    tmrStatus = makeTimer(this, "tmrStatus", 1000);
    // Its ticks wait for the next minute: a coarse timer could come seconds late.
    tmrStatus->setTimerType(Qt::PreciseTimer);
    tmrBlink = makeTimer(this, "tmrBlink", 700);
    tmSlider = makeTimer(this, "tmSlider", 100);
    tmrStatus->start();

    Wave1_ = new wave::Wave(this);
    Wave1_->setObjectName(QStringLiteral("Wave1"));
    Wave2 = new wave::Wave(this);
    Wave2->setObjectName(QStringLiteral("Wave2"));
    Tapi1_ = new telephony::Tapi(this);
    Tapi1_->setObjectName(QStringLiteral("Tapi1"));

    // The busy mark lies over the status bar's panels, hidden until a long
    // operation on the calls list shows it.
    trlProgressBar1_ = new QProgressBar(ui_->trlStatusBar1);
    trlProgressBar1_->setObjectName(QStringLiteral("trlProgressBar1"));
    trlProgressBar1_->setTextVisible(false);
    trlProgressBar1_->hide();

    // The caption strip: the open folder's name, large and white on the
    // grey of disabled text, as a heading over the tree and the list.
    QPalette strip = ui_->PicPlace->palette();
    strip.setColor(QPalette::Window, QColor(109, 109, 109));
    strip.setColor(QPalette::WindowText, Qt::white);
    ui_->PicPlace->setPalette(strip);
    QFont heading = font();
    heading.setPointSizeF(14.25);
    ui_->lblTopPathMSG->setFont(heading);
    ui_->lblTopPathMSG->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The player's times, grey and bold.
    QFont times = font();
    times.setBold(true);
    for (QLabel* label : {ui_->lblTimeRun, ui_->Label2, ui_->lblLength}) {
        label->setFont(times);
        label->setForegroundRole(QPalette::PlaceholderText);
    }
    ui_->cSlider1->setValue(0);
    // The empty-list notice reads like the list it lies on.
    ui_->picNoItems->setBackgroundRole(QPalette::Base);
    ui_->lblNoItems->setAlignment(Qt::AlignCenter);

    // The window's own surface takes the splitter's pointer moves.
    ui_->picSurface->setMouseTracking(true);
    ui_->picSurface->installEventFilter(this);
    captureDesignPlaces();

    connect(tmrStatus, &QTimer::timeout, this, &frmMain::tmrStatus_Timer);
    connect(tmrBlink, &QTimer::timeout, this, &frmMain::tmrBlink_Timer);
    connect(ui_->trlTreeView1, &TrellisTreeView::NodeClick, this, &frmMain::trlTreeView1_NodeClick);
    connect(ui_->trlGrid1, &TrellisGrid::HeaderClick, this, &frmMain::trlGrid1_ColumnHeaderClick);
    connectCallsList();
    wireKeys();
    connect(ui_->trlStatusBar1, &TrellisStatusBar::PanelClick, this, &frmMain::trlStatusBar1_PanelClick);
    // A choice made from code counts as the owner's (the greeting maker
    // chooses the new greeting, the answering dialog's OK sets the bar):
    // the bar's change handlers store it either way.
    connect(ui_->chkGetMessages, &QCheckBox::toggled, this, &frmMain::chkGetMessages_Click);
    connect(ui_->cmbGreets, &QComboBox::currentIndexChanged, this, &frmMain::cmbGreets_Click);
    // Chosen again, the same greeting too: the owner has seen its mark.
    connect(ui_->cmbGreets, &QComboBox::activated, this, &frmMain::clearGreetingFault);
    // A list filled afresh (the greeting maker adds its file) keeps the mark.
    connect(ui_->cmbGreets->model(), &QAbstractItemModel::rowsInserted, this, &frmMain::markGreetingFault);
    greetingWatch_ = new QFileSystemWatcher(this);
    connect(greetingWatch_, &QFileSystemWatcher::fileChanged, this, &frmMain::greetingFileTouched);
    connect(greetingWatch_, &QFileSystemWatcher::directoryChanged, this, &frmMain::greetingFileTouched);
    connect(ui_->cmbRings, &QComboBox::currentIndexChanged, this, &frmMain::cmbRings_Click);
    wireTree();
    reportFirstPaint(this);

    globals_.neighbours.set<MainWindow>(this);
}

frmMain::~frmMain() {
    if (globals_.neighbours.has<MainWindow>() && &globals_.neighbours.get<MainWindow>() == this)
        globals_.neighbours.set<MainWindow>(nullptr);
    // The tree's nodes go with the window.
    for (TrellisTreeNode** node : {&globals_.goRootNode, &globals_.goLastNode, &globals_.goTodayNode,
                                   &globals_.goLogNode, &globals_.goSavedNode, &globals_.goRecycleNode}) {
        if (*node && (*node)->Tree() == ui_->trlTreeView1)
            *node = nullptr;
    }
}

void frmMain::Show() {
    if (!loaded_)
        Form_Load();
    if (!loaded_)
        return;
    // Brought forward also from the task bar.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void frmMain::ShowStatusLine(const QString& text) {
    if (text.isEmpty())
        ui_->trlStatusBar1->clearMessage();
    else
        ui_->trlStatusBar1->showMessage(text);
}

void frmMain::ShowSettingsNotice(const QString& text) {
    TrellisStatusBar* bar = ui_->trlStatusBar1;
    if (bar->PanelCount() < kSettingsNoticePanel)
        return;
    bar->setPanelText(kSettingsNoticePanel, text);
    bar->setPanelVisible(kSettingsNoticePanel, !text.isEmpty());
}

void frmMain::Hide() {
    if (!loaded_)
        Form_Load();
    else
        hide();
}

bool frmMain::IsMinimized() const {
    return windowState().testFlag(Qt::WindowMinimized);
}

QIcon frmMain::Icon() const {
    return windowIcon();
}

QComboBox* frmMain::cmbRings() {
    return loaded_ ? ui_->cmbRings : nullptr;
}

QComboBox* frmMain::cmbGreets() {
    return loaded_ ? ui_->cmbGreets : nullptr;
}

QCheckBox* frmMain::chkGetMessages() {
    return loaded_ ? ui_->chkGetMessages : nullptr;
}

TrellisStatusBar* frmMain::trlStatusBar1() {
    return loaded_ ? ui_->trlStatusBar1 : nullptr;
}

TrellisGrid* frmMain::trlGrid1() {
    return loaded_ ? ui_->trlGrid1 : nullptr;
}

TrellisTreeView* frmMain::trlTreeView1() {
    return loaded_ ? ui_->trlTreeView1 : nullptr;
}

QList<QIcon> frmMain::trlImageList2() const {
    return sharedImages();
}

void frmMain::closeEvent(QCloseEvent* event) {
    if (!loaded_) {
        event->accept();
        return;
    }
    bool cancel = false;
    Form_Unload(cancel);
    if (cancel)
        event->ignore();
    else
        event->accept();
}

void frmMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    Form_Resize();
}

// The owner sees the window again: shown, restored or brought forward.
void frmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (loaded_)
        Form_Paint();
}

void frmMain::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (!loaded_ || !isVisible())
        return;
    if ((event->type() == QEvent::WindowStateChange && !IsMinimized()) ||
        (event->type() == QEvent::ActivationChange && isActiveWindow()))
        Form_Paint();
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui_->picSurface && event->type() == QEvent::MouseMove) {
        const auto* e = static_cast<QMouseEvent*>(event);
        // The layout's x runs from the tree's side of the window.
        double x = e->position().x();
        if (isRightToLeft())
            x = ui_->picSurface->width() - x;
        const double y = e->position().y() + ui_->picSurface->y();
        int button = 0;
        if (e->buttons().testFlag(Qt::LeftButton))
            button |= 1;
        if (e->buttons().testFlag(Qt::RightButton))
            button |= 2;
        if (e->buttons().testFlag(Qt::MiddleButton))
            button |= 4;
        int shift = 0;
        if (e->modifiers().testFlag(Qt::ShiftModifier))
            shift |= 1;
        if (e->modifiers().testFlag(Qt::ControlModifier))
            shift |= 2;
        if (e->modifiers().testFlag(Qt::AltModifier))
            shift |= 4;
        Form_MouseMove(button, shift, static_cast<int>(x * kTwipsPerPixel),
                       static_cast<int>(y * kTwipsPerPixel));
        return false;
    }
    if (watched == picHolder && event->type() == QEvent::Resize)
        picHolder_Resize();
    return QMainWindow::eventFilter(watched, event);
}

} // namespace zolt::desktop
