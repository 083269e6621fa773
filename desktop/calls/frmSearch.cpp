/*
 * Drives the modal call search window. The owner types a caller name, number or notes and picks a
 * scope, and a CallSearch walker fills trlGrid1 while the dialog stays responsive. cmdSearch_Click
 * locks the inputs and starts the animation timer and the walk. The walker's progress signal
 * updates the status-bar count, and its finished signal, or cmdStop_Click, unlocks the inputs in
 * searchEnded. The "..." scope opens frmSearchTo, which appends a folder key to the scope box, and
 * a double-clicked row marks the main list for a rebuild that done() carries out.
 */
#include "desktop/calls/frmSearch.h"

#include "desktop/calls/CallSearch.h"
#include "desktop/calls/frmSearchTo.h"
#include "desktop/calls/mdlCallsList.h"

#include "common/Clock.h"

#include "desktop/foundation/Captions.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/Twips.h"
#include "desktop/foundation/controlpack/TrellisGrid.h"
#include "desktop/foundation/controlpack/TrellisStatusBar.h"
#include "desktop/foundation/mdlFunctions.h"
#include "desktop/foundation/mdlTrans.h"
#include "desktop/foundation/neighbours/CallViews.h"
#include "desktop/foundation/neighbours/MainWindow.h"
#include "desktop/foundation/pictures/SearchAnimation.h"

#include "ui_frmSearch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace zolt::desktop {

namespace {

// Index of the "..." entry, which buildScopeList adds after the five fixed scopes at 0 to 4.
// Folder keys added later sit at 6 and above.
constexpr int kPickerEntry = 5;

// Today's day-folder key, with the year padded to four digits and the month and day to two, so a
// month of 3 gives "03".
QString todayKey() {
    const QDate today = now().date();
    return QStringLiteral("\\Data\\Log\\%1\\%2\\%3\\")
        .arg(today.year(), 4, 10, QLatin1Char('0'))
        .arg(today.month(), 2, 10, QLatin1Char('0'))
        .arg(today.day(), 2, 10, QLatin1Char('0'));
}

} // namespace

frmSearch::frmSearch(QWidget* parent)
    : QDialog(parent), Timer1(new QTimer(this)), ui_(std::make_unique<Ui::frmSearch>()) {
    ui_->setupUi(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // 600 ms between animation frames while a search runs.
    Timer1->setInterval(600);
    // The walker writes straight into trlGrid1 and is parented to the dialog.
    search_ = new mdlCallsList::CallSearch(*ui_->trlGrid1, this);
    ApplyRTL(this);
    setupTexts();
    // Enter runs the search from any input; the form leaves no button to take it first.
    for (QWidget* input :
         std::initializer_list<QWidget*>{ui_->cmbSearchIn, ui_->txtCallerName, ui_->txtCallerNumber,
                                         ui_->txtNotes, ui_->chkWithFlag, ui_->chkWithVoiceMessage})
        input->installEventFilter(this);
    // The first frame is set but hidden. It shows from the first search until New clears the
    // results.
    ui_->picFolder->setPixmap(searchAnimationFrames(devicePixelRatioF()).value(0));
    ui_->picFolder->hide();

    SetCallsHeaders();
    buildScopeList();
    // showCount rewrites panel 1 with this same text and a new count.
    ui_->trlStatusBar1->AddPanel(mdlFunctions::InsertParam(gsTextTable(161), QStringLiteral("0")), QString(),
                                 -1, 3500 / kTwipsPerPixel);
    bRebuildMainList = false;
    ui_->trlGrid1->setRedraw(true);
    connectControls();
    // The caret waits in the first box to type into, the caller's name.
    ui_->txtCallerName->setFocus(Qt::OtherFocusReason);
}

void frmSearch::setupTexts() {
    ApplyTextTable(this);
}

void frmSearch::connectControls() {
    connect(ui_->cmdSearch, &QPushButton::clicked, this, &frmSearch::cmdSearch_Click);
    connect(ui_->cmdStop, &QPushButton::clicked, this, &frmSearch::cmdStop_Click);
    connect(ui_->cmdNew, &QPushButton::clicked, this, &frmSearch::cmdNew_Click);
    // activated fires only when the owner picks an entry, even the one already shown. The
    // program's own setCurrentIndex calls from the scope rebuild, AddScope or the picker therefore
    // never reopen the picker.
    connect(ui_->cmbSearchIn, &QComboBox::activated, this, &frmSearch::cmbSearchIn_Click);
    connect(Timer1, &QTimer::timeout, this, &frmSearch::Timer1_Timer);
    connect(ui_->trlGrid1, &TrellisGrid::RowDoubleClick, this, &frmSearch::trlGrid1_RowDoubleClick);
    connect(search_, &mdlCallsList::CallSearch::progress, this, &frmSearch::showCount);
    connect(search_, &mdlCallsList::CallSearch::finished, this, &frmSearch::searchEnded);
}

frmSearch::~frmSearch() {
    // The walk ends before the grid it writes into goes.
    search_->stop();
}

void frmSearch::SetCallsHeaders() {
    mdlCallsList::SetSearchHeaders(*ui_->trlGrid1);
}

void frmSearch::buildScopeList() {
    ui_->cmbSearchIn->clear();
    // The order of these five texts is the order ScopeKey maps to folder keys. Rebuilding also
    // drops any folder keys added by the picker or AddScope.
    for (const int text : {120, 122, 125, 126, 128})
        ui_->cmbSearchIn->addItem(gsTextTable(text));
    ui_->cmbSearchIn->addItem(QStringLiteral("..."));
    ui_->cmbSearchIn->setCurrentIndex(0);
}

void frmSearch::SetCaller(const QString& name, const QString& number) {
    ui_->txtCallerName->setText(name);
    ui_->txtCallerNumber->setText(number);
}

void frmSearch::AddScope(const QString& folderKey) {
    ui_->cmbSearchIn->addItem(folderKey);
    // The new key lands past the fixed entries, so ScopeKey returns its text as the folder to
    // search.
    ui_->cmbSearchIn->setCurrentIndex(ui_->cmbSearchIn->count() - 1);
}

void frmSearch::SelectScopeText(const QString& text) {
    const int at = ui_->cmbSearchIn->findText(text, Qt::MatchExactly);
    if (at >= 0)
        ui_->cmbSearchIn->setCurrentIndex(at);
}

QString frmSearch::ScopeKey() const {
    // Index 1 is worked out from the clock at each call, so a search after midnight uses the new
    // day's folder. Entries past "..." are folder keys returned as shown, and an empty box gives
    // empty text.
    switch (ui_->cmbSearchIn->currentIndex()) {
    case 0:
        return QStringLiteral("\\Data");
    case 1:
        return todayKey();
    case 2:
        return QStringLiteral("\\Data\\Log");
    case 3:
        return QStringLiteral("\\Data\\Saved");
    case 4:
        return QStringLiteral("\\Data\\Recycle");
    case kPickerEntry:
        return QString();
    default:
        return ui_->cmbSearchIn->currentText();
    }
}

bool frmSearch::IsSearching() const {
    return search_->isRunning();
}

void frmSearch::EnableInputs(bool enabled) {
    for (QWidget* input : std::initializer_list<QWidget*>{ui_->cmbSearchIn, ui_->txtCallerName,
                                                          ui_->txtCallerNumber, ui_->txtNotes})
        input->setEnabled(enabled);
}

void frmSearch::cmdSearch_Click() {
    // If the picker was cancelled and "..." is still chosen, the scope resets to "\Data" and
    // nothing starts; a second click then searches there.
    if (ui_->cmbSearchIn->currentIndex() == kPickerEntry) {
        ui_->cmbSearchIn->setCurrentIndex(0);
        return;
    }
    const QString key = ScopeKey();
    if (key.isEmpty())
        return;
    // At least one text must be given; the flag and voice-message boxes alone never start a
    // search.
    if (ui_->txtCallerName->text().isEmpty() && ui_->txtCallerNumber->text().isEmpty() &&
        ui_->txtNotes->text().isEmpty())
        return;
    // The old results go before the walk adds new rows, and the controls lock so the criteria
    // cannot change under it.
    ui_->trlGrid1->Clear();
    ui_->picFolder->show();
    Timer1->start();
    ui_->cmdSearch->setEnabled(false);
    ui_->cmdStop->setEnabled(true);
    ui_->cmdNew->setEnabled(false);
    EnableInputs(false);
    showCount(0);
    mdlCallsList::SearchCriteria criteria;
    criteria.callerName = ui_->txtCallerName->text();
    criteria.callerNumber = ui_->txtCallerNumber->text();
    criteria.notes = ui_->txtNotes->text();
    criteria.withFlag = ui_->chkWithFlag->isChecked();
    criteria.withMessage = ui_->chkWithVoiceMessage->isChecked();
    // The walk runs on in turns of the event loop and ends in searchEnded().
    search_->start(key, criteria);
}

void frmSearch::searchEnded(int count) {
    // Called both from the walker's finished signal and from cmdStop_Click. It undoes the locks
    // cmdSearch_Click set and leaves the animation on its last frame.
    EnableInputs(true);
    ui_->cmdNew->setEnabled(true);
    Timer1->stop();
    ui_->cmdSearch->setEnabled(true);
    ui_->cmdStop->setEnabled(false);
    showCount(count);
}

void frmSearch::cmdStop_Click() {
    if (!search_->isRunning())
        return;
    // The walk ends at once: its rows stay, nothing more is written.
    search_->stop();
    // The grid is repainted with what the walk had written, and the count shown is the walker's
    // own at the moment it stopped.
    ui_->trlGrid1->setRedraw(true);
    searchEnded(search_->count());
}

void frmSearch::cmdNew_Click() {
    ui_->txtCallerName->clear();
    ui_->txtCallerNumber->clear();
    ui_->txtNotes->clear();
    // Also drops folder keys added to the scope list and returns to the first scope; the check
    // boxes keep their state.
    buildScopeList();
    ui_->trlGrid1->Clear();
    showCount(0);
    ui_->picFolder->hide();
}

void frmSearch::cmbSearchIn_Click() {
    if (ui_->cmbSearchIn->currentIndex() != kPickerEntry)
        return;
    // Cancel leaves "..." chosen: Search then falls back to the first scope.
    frmSearchTo picker(ui_->cmbSearchIn, this);
    // The picker writes its choice straight into cmbSearchIn through the pointer it was given.
    picker.exec();
}

void frmSearch::Timer1_Timer() {
    // Built once, on the first tick of any search window, and shared by every instance after that.
    static const QList<QPixmap> frames = searchAnimationFrames(devicePixelRatioF());
    if (frames.isEmpty())
        return;
    // Steps through the frames and wraps around; with three frames the index goes 1, 2, 0, 1 from
    // the initial 0.
    frame_ = (frame_ + 1) % int(frames.size());
    ui_->picFolder->setPixmap(frames.at(frame_));
}

void frmSearch::trlGrid1_RowDoubleClick(int row, int /*column*/) {
    // Data rows count from 1; row 0 and rows past the end are ignored.
    if (row < 1 || row > ui_->trlGrid1->Rows())
        return;
    ui_->trlGrid1->setSelectedRow(row);
    // The details window may change the call, so the main window's list is rebuilt when this
    // dialog closes.
    bRebuildMainList = true;
    // The details window is modal: the walk waits until it closes, then
    // goes on adding rows after those that are left.
    search_->hold();
    neighbour<CallViews>().ShowCallDetails(gsTextTable(110), *ui_->trlGrid1);
    search_->release();
}

void frmSearch::showCount(int count) {
    ui_->trlStatusBar1->setPanelText(1, mdlFunctions::InsertParam(gsTextTable(161), QString::number(count)));
}

bool frmSearch::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (ui_->cmdSearch->isEnabled())
                cmdSearch_Click();
            // The key is consumed even while a search runs or the button is off, so it never
            // reaches the dialog's own Enter handling.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmSearch::done(int result) {
    // done() runs for accept, reject, Escape and the close button alike, so the walk stops
    // whichever way the window goes.
    search_->stop();
    if (bRebuildMainList) {
        MainWindow& main = neighbour<MainWindow>();
        // The recent-calls view is reloaded from its own list; any other folder is listed again
        // from its path under the application folder.
        if (globals().gsCurrentFolder == QStringLiteral("Last")) {
            if (TrellisGrid* grid = main.trlGrid1())
                neighbour<CallViews>().LoadLastList(*grid);
        } else {
            main.CreateCallsList(globals().gsAppFolder + globals().gsCurrentFolder);
        }
        bRebuildMainList = false;
    }
    QDialog::done(result);
}

} // namespace zolt::desktop
