#include "calldata/mdlCalls.h"
#include "common/CallRecord.h"
#include "common/Clock.h"
#include "common/DateFormats.h"
#include "common/FolderKeys.h"
#include "desktop/calls/CallViewsImpl.h"
#include "desktop/calls/mdlCallsList.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/controlpack/TrellisGrid.h"
#include "desktop/foundation/controlpack/TrellisStatusBar.h"
#include "desktop/foundation/controlpack/TrellisToolBar.h"
#include "desktop/foundation/controlpack/TrellisTreeView.h"
#include "desktop/foundation/mdlFunctions.h"
#include "desktop/foundation/mdlTrans.h"
#include "desktop/mainwindow/frmMain.h"
#include "tests/desktop/gallery/Gallery.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QToolTip>

#include <optional>
#include <utility>
#include <vector>

namespace zolt::desktop::gallery {

namespace {

// The main window as a fresh start opens it, over the sample installation.
std::unique_ptr<frmMain> loadedWindow() {
    // The sample calls come through the real call views.
    static CallViewsImpl views;
    globals().neighbours.set<CallViews>(&views);
    auto window = std::make_unique<frmMain>();
    window->Form_Load();
    return window;
}

// A narrow window whose toolbar has no room for every button: the chevron
// shows, and its menu is drawn open below it.
std::unique_ptr<QWidget> narrowWindow() {
    std::unique_ptr<frmMain> window = loadedWindow();
    window->resize(560, window->height());
    window->show();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    TrellisToolBar* toolbar = window->cToolbar1();
    if (!toolbar || !toolbar->HasHiddenButtons())
        return window;
    QMenu* menu = toolbar->ChevronMenu();
    menu->ensurePolished();
    menu->adjustSize();
    // Below the toolbar's far end, where the chevron sits.
    const QPoint corner = toolbar->mapTo(window.get(), QPoint(0, toolbar->height()));
    const int x = window->isRightToLeft() ? corner.x() : corner.x() + toolbar->width() - menu->width();
    return pictureWith(*window, *menu, QPoint(x, corner.y()));
}

// The first call with notes selected: its notes line drawn on the highlight.
std::unique_ptr<QWidget> selectedNotes() {
    std::unique_ptr<frmMain> window = loadedWindow();
    TrellisGrid* grid = window->trlGrid1();
    for (int row = 1; row <= grid->Rows(); ++row) {
        if (!grid->CellText(row, mdlCallsList::kColNotes).trimmed().isEmpty()) {
            grid->setSelectedRow(row);
            break;
        }
    }
    return window;
}

// The first start: the window is up while its status line says what is
// still being prepared behind it.
std::unique_ptr<QWidget> preparing() {
    std::unique_ptr<frmMain> window = loadedWindow();
    // Shown first, as the start does: the line then takes the panels' place.
    window->show();
    window->ShowStatusLine(gsTextTable(390));
    return window;
}

void settle() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Files as they were, written back when the window that changed them goes:
// the shots after it draw the sample installation as it was filled.
class FilesAsTheyWere : public QObject {
public:
    FilesAsTheyWere(const QStringList& paths, QObject* parent) : QObject(parent) {
        for (const QString& path : paths) {
            QFile file(path);
            kept_.push_back(
                {path, file.open(QIODevice::ReadOnly) ? std::optional(file.readAll()) : std::nullopt});
        }
    }
    ~FilesAsTheyWere() override {
        for (const auto& [path, bytes] : kept_) {
            if (!bytes) {
                QFile::remove(path);
                continue;
            }
            QFile file(path);
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                file.write(*bytes);
        }
    }

private:
    std::vector<std::pair<QString, std::optional<QByteArray>>> kept_;
};

// The owner chose a call in the recent calls; a new call ended and the list
// was refreshed as the end of a call does it: the new call is on top, the
// chosen call still selected.
std::unique_ptr<QWidget> newCallKeepsTheChoice() {
    std::unique_ptr<frmMain> window = loadedWindow();
    window->show();
    settle();
    TrellisGrid* grid = window->trlGrid1();
    grid->setSelectedRow(qMin(3, grid->Rows()));

    const QDateTime at = now();
    const QDate day = at.date();
    const QString today = QStringLiteral("\\Data\\Log\\%1\\%2\\%3\\")
                              .arg(day.year(), 4, 10, QLatin1Char('0'))
                              .arg(day.month(), 2, 10, QLatin1Char('0'))
                              .arg(day.day(), 2, 10, QLatin1Char('0'));
    const QString& home = globals().gsAppFolder;
    new FilesAsTheyWere({nativePath(home, today + QStringLiteral("Data")).value_or(QString()),
                         nativePath(home, QStringLiteral("\\Data\\Last")).value_or(QString())},
                        window.get());
    CallRecord rec;
    rec.Emergency = QStringLiteral("0");
    rec.Flag = QStringLiteral("0");
    rec.CallType = QStringLiteral("2");
    rec.CallerName = QStringLiteral("Nora Lindqvist");
    rec.CallerNumber = QStringLiteral("5550199");
    rec.CallDate = shortDate(day);
    rec.CallTime = systemTime(at.time());
    rec.MsgLength = QStringLiteral("0:00:12");
    rec.LineIndex = QStringLiteral("0");
    rec.ReadMark = QStringLiteral("0");
    rec.Response = QStringLiteral("Answering machine");
    mdlCalls::AddCallRecord(rec, today, false, 20);
    if (TrellisTreeNode* node = window->trlTreeView1()->SelectedNode())
        window->trlTreeView1_NodeClick(node);
    window->tlbrCallsList_ButtonClick(20);
    settle();
    return window;
}

// A registration note far longer than the status line: shortened there, the
// window as wide as before.
std::unique_ptr<QWidget> longNote() {
    std::unique_ptr<frmMain> window = loadedWindow();
    window->show();
    settle();
    window->trlStatusBar1()->setPanelText(
        6,
        gsTextTable(814) +
            QStringLiteral(" - Registration at sip:192.0.2.1 as sip:100@192.0.2.1: the registrar refused the "
                           "account or its password (401 Unauthorized); calls cannot reach this line until "
                           "the account in the settings is corrected and the line is opened again."));
    settle();
    return window;
}

// The service was given up: the status line and the line button say that
// nothing answers calls, as the service link shows it.
std::unique_ptr<QWidget> noService() {
    std::unique_ptr<frmMain> window = loadedWindow();
    window->show();
    window->trlStatusBar1()->setPanelText(6, gsTextTable(995));
    if (TrellisToolBar* toolbar = window->cToolbar1()) {
        toolbar->setButtonCaption(0, gsTextTable(996));
        toolbar->setButtonImage(0, 1);
    }
    settle();
    return window;
}

// An open line whose calls the service leaves ringing until its disk has
// room: the line's panel says so over the line's state, the line button
// shows the line open.
std::unique_ptr<frmMain> leftRingingWindow() {
    std::unique_ptr<frmMain> window = loadedWindow();
    window->show();
    if (TrellisToolBar* toolbar = window->cToolbar1()) {
        toolbar->setButtonCaption(0, gsTextTable(100));
        toolbar->setButtonImage(0, 0);
    }
    window->trlStatusBar1()->setPanelText(6, gsTextTable(814));
    window->ShowLeftRinging(true, QString());
    settle();
    return window;
}

// The same while a choice of the owner's waits for room: its notice stands
// beside the line's panel, which stays in sight.
std::unique_ptr<QWidget> choiceNotStored() {
    std::unique_ptr<frmMain> window = leftRingingWindow();
    window->ShowSettingsNotice(
        QStringLiteral("Your choice is not stored yet: the disk holding the settings is "
                       "full. It counts from now on and is stored as soon as the disk "
                       "has room."));
    settle();
    return window;
}

// A first run whose service reported its line closed: the status line says
// so in place of the ready notice, over the closed line's button.
std::unique_ptr<QWidget> lineClosedAfterStart() {
    std::unique_ptr<frmMain> window = loadedWindow();
    window->show();
    if (TrellisToolBar* toolbar = window->cToolbar1()) {
        toolbar->setButtonCaption(0, gsTextTable(101));
        toolbar->setButtonImage(0, 1);
    }
    window->trlStatusBar1()->setPanelText(6, gsTextTable(815));
    window->ShowStatusLine(mdlFunctions::InsertParam(gsTextTable(994), globals().gsAppTitle));
    settle();
    return window;
}

// A greeting the service cannot play, marked in the quick bar's list, drawn
// open below it; the status line says what callers hear in its place.
std::unique_ptr<QWidget> greetingFault(const QString& heard, const QString& instead) {
    const QString file = globals().gsAppFolder + QStringLiteral("/Greets/Evening.wav");
    QFile damaged(file);
    if (damaged.open(QIODevice::WriteOnly))
        damaged.write("RIFF, then no wave at all");
    damaged.close();
    std::unique_ptr<frmMain> window = loadedWindow();
    window->show();
    const QString notice = QStringLiteral("The greeting \"") + file +
                           QStringLiteral("\" cannot be played (not a wave file): callers hear ") + instead +
                           QStringLiteral(" in its place until it is replaced.");
    window->trlStatusBar1()->setPanelText(6, notice);
    window->ShowGreetingFault(file, notice, heard);
    settle();
    QComboBox* list = window->cmbGreets();
    if (!list)
        return window;
    list->showPopup();
    settle();
    QWidget* popup = list->view()->window();
    const QPoint below = list->mapTo(window.get(), QPoint(0, list->height()));
    auto picture = pictureWith(*window, *popup, below);
    // The marked entry's tooltip, as hovering it shows: what callers hear.
    const int entry = list->findText(QStringLiteral("Evening"));
    QLabel tip(list->itemData(entry, Qt::ToolTipRole).toString());
    tip.setPalette(QToolTip::palette());
    tip.setAutoFillBackground(true);
    tip.setFrameStyle(QFrame::Box | QFrame::Plain);
    tip.setMargin(3);
    tip.adjustSize();
    list->hidePopup();
    return pictureWith(*picture, tip, below + QPoint(48, popup->height() + 6));
}

} // namespace

std::vector<Shot> mainWindowShots() {
    return {
        {QStringLiteral("frmMain"), [] { return std::unique_ptr<QWidget>(loadedWindow()); }},
        {QStringLiteral("frmMain-narrow"), [] { return narrowWindow(); }},
        {QStringLiteral("frmMain-selectednotes"), [] { return selectedNotes(); }},
        {QStringLiteral("frmMain-preparing"), [] { return preparing(); }},
        {QStringLiteral("frmMain-longnote"), [] { return longNote(); }},
        {QStringLiteral("frmMain-noservice"), [] { return noService(); }},
        {QStringLiteral("frmMain-lineclosed"), [] { return lineClosedAfterStart(); }},
        {QStringLiteral("frmMain-leftringing"), [] { return std::unique_ptr<QWidget>(leftRingingWindow()); }},
        {QStringLiteral("frmMain-choicenotstored"), [] { return choiceNotStored(); }},
        {QStringLiteral("frmMain-newcall-keepschoice"), [] { return newCallKeepsTheChoice(); }},
        {QStringLiteral("frmMain-greetingfault"),
         [] {
             return greetingFault(QStringLiteral("DefaultGreeting"), QStringLiteral("the default greeting"));
         }},
        {QStringLiteral("frmMain-greetingfault-shipped"),
         [] {
             return greetingFault(QStringLiteral("ShippedGreeting"), QStringLiteral("the shipped greeting"));
         }},
    };
}

} // namespace zolt::desktop::gallery
