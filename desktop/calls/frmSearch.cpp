#include "desktop/calls/frmSearch.h"

#include "desktop/calls/CallSearch.h"
#include "desktop/calls/frmSearchTo.h"
#include "desktop/calls/mdlCallsList.h"

#include "common/Clock.h"

#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/controlpack/TrellisGrid.h"
#include "desktop/foundation/controlpack/TrellisStatusBar.h"
#include "desktop/foundation/mdlFunctions.h"
#include "desktop/foundation/mdlTrans.h"
#include "desktop/foundation/neighbours/CallViews.h"
#include "desktop/foundation/neighbours/MainWindow.h"
#include "desktop/foundation/pictures/SearchAnimation.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace zolt::desktop {

namespace {

constexpr int kPickerEntry = 5;

QString todayKey() {
    const QDate today = now().date();
    return QStringLiteral("\\Data\\Log\\%1\\%2\\%3\\")
        .arg(today.year(), 4, 10, QLatin1Char('0'))
        .arg(today.month(), 2, 10, QLatin1Char('0'))
        .arg(today.day(), 2, 10, QLatin1Char('0'));
}

template <typename T> T* named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

frmSearch::frmSearch(QWidget* parent)
    : QDialog(parent), Picture1(named(new QWidget(this), "Picture1")),
      lblSearchIn(named(new QLabel(Picture1), "lblSearchIn")),
      cmbSearchIn(named(new QComboBox(Picture1), "cmbSearchIn")),
      lblCallerName(named(new QLabel(Picture1), "lblCallerName")),
      txtCallerName(named(new QLineEdit(Picture1), "txtCallerName")),
      lblCallerNumber(named(new QLabel(Picture1), "lblCallerNumber")),
      txtCallerNumber(named(new QLineEdit(Picture1), "txtCallerNumber")),
      lblCallNotes(named(new QLabel(Picture1), "lblCallNotes")),
      txtNotes(named(new QLineEdit(Picture1), "txtNotes")),
      chkWithFlag(named(new QCheckBox(Picture1), "chkWithFlag")),
      chkWithVoiceMessage(named(new QCheckBox(Picture1), "chkWithVoiceMessage")),
      cmdSearch(named(new QPushButton(Picture1), "cmdSearch")),
      cmdStop(named(new QPushButton(Picture1), "cmdStop")),
      cmdNew(named(new QPushButton(Picture1), "cmdNew")), picFolder(named(new QLabel(Picture1), "picFolder")),
      Timer1(named(new QTimer(this), "Timer1")), trlGrid1(named(new TrellisGrid(this), "trlGrid1")),
      trlStatusBar1(named(new TrellisStatusBar(this), "trlStatusBar1")),
      search_(new mdlCallsList::CallSearch(*trlGrid1, this)) {
    setObjectName(QStringLiteral("frmSearch"));
    setModal(true);
    ApplyRTL(this);

    setWindowTitle(gsTextTable(151));
    lblSearchIn->setText(gsTextTable(152));
    lblCallerName->setText(gsTextTable(153));
    lblCallerNumber->setText(gsTextTable(154));
    lblCallNotes->setText(gsTextTable(155));
    chkWithFlag->setText(gsTextTable(156));
    chkWithVoiceMessage->setText(gsTextTable(157));
    cmdSearch->setText(gsTextTable(158));
    cmdStop->setText(gsTextTable(159));
    cmdNew->setText(gsTextTable(160));
    lblSearchIn->setBuddy(cmbSearchIn);
    lblCallerName->setBuddy(txtCallerName);
    lblCallerNumber->setBuddy(txtCallerNumber);
    lblCallNotes->setBuddy(txtNotes);
    cmdStop->setEnabled(false);
    // Enter runs the search from any input; no button takes it first.
    for (QPushButton* button : {cmdSearch, cmdStop, cmdNew}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    for (QWidget* input : std::initializer_list<QWidget*>{cmbSearchIn, txtCallerName, txtCallerNumber,
                                                          txtNotes, chkWithFlag, chkWithVoiceMessage})
        input->installEventFilter(this);
    picFolder->setPixmap(searchAnimationFrames(devicePixelRatioF()).value(0));
    picFolder->setAlignment(Qt::AlignCenter);
    picFolder->hide();
    Timer1->setInterval(600);

    // The criteria on the leading side, the commands and the picture beside them.
    auto* criteria = new QGridLayout;
    criteria->setHorizontalSpacing(16);
    criteria->setVerticalSpacing(4);
    criteria->addWidget(lblSearchIn, 0, 0, 1, 2);
    criteria->addWidget(cmbSearchIn, 1, 0, 1, 2);
    criteria->addWidget(lblCallerName, 2, 0);
    criteria->addWidget(lblCallerNumber, 2, 1);
    criteria->addWidget(txtCallerName, 3, 0);
    criteria->addWidget(txtCallerNumber, 3, 1);
    criteria->addWidget(lblCallNotes, 4, 0, 1, 2);
    criteria->addWidget(txtNotes, 5, 0, 1, 2);
    criteria->addWidget(chkWithFlag, 6, 0);
    criteria->addWidget(chkWithVoiceMessage, 6, 1);
    criteria->setRowMinimumHeight(4, 24);
    criteria->setAlignment(lblCallNotes, Qt::AlignBottom);
    criteria->setColumnMinimumWidth(0, 170);
    criteria->setColumnMinimumWidth(1, 170);
    auto* commands = new QVBoxLayout;
    commands->setSpacing(8);
    for (QPushButton* button : {cmdSearch, cmdStop, cmdNew}) {
        button->setMinimumWidth(1695 / 15);
        commands->addWidget(button);
    }
    commands->addSpacing(8);
    commands->addWidget(picFolder, 0, Qt::AlignHCenter);
    commands->addStretch();
    auto* panel = new QHBoxLayout(Picture1);
    panel->setContentsMargins(24, 8, 12, 8);
    panel->setSpacing(28);
    panel->addLayout(criteria);
    panel->addLayout(commands);
    panel->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(Picture1);
    layout->addWidget(trlGrid1, 1);
    layout->addWidget(trlStatusBar1);
    resize(10785 / 15, 5925 / 15);

    SetCallsHeaders();
    buildScopeList();
    trlStatusBar1->AddPanel(mdlFunctions::InsertParam(gsTextTable(161), QStringLiteral("0")), QString(), -1,
                            3500 / 15);
    bRebuildMainList = false;
    trlGrid1->setRedraw(true);
    setTabOrder(cmbSearchIn, txtCallerName);
    setTabOrder(txtCallerName, txtCallerNumber);
    setTabOrder(txtCallerNumber, txtNotes);
    setTabOrder(txtNotes, chkWithFlag);
    setTabOrder(chkWithFlag, chkWithVoiceMessage);
    setTabOrder(chkWithVoiceMessage, cmdSearch);
    setTabOrder(cmdSearch, cmdStop);
    setTabOrder(cmdStop, cmdNew);
    setTabOrder(cmdNew, trlGrid1);

    connect(cmdSearch, &QPushButton::clicked, this, &frmSearch::cmdSearch_Click);
    connect(cmdStop, &QPushButton::clicked, this, &frmSearch::cmdStop_Click);
    connect(cmdNew, &QPushButton::clicked, this, &frmSearch::cmdNew_Click);
    connect(cmbSearchIn, &QComboBox::activated, this, &frmSearch::cmbSearchIn_Click);
    connect(Timer1, &QTimer::timeout, this, &frmSearch::Timer1_Timer);
    connect(trlGrid1, &TrellisGrid::RowDoubleClick, this, &frmSearch::trlGrid1_RowDoubleClick);
    connect(search_, &mdlCallsList::CallSearch::progress, this, &frmSearch::showCount);
    connect(search_, &mdlCallsList::CallSearch::finished, this, &frmSearch::searchEnded);
    // The caret waits in the first box to type into, the caller's name.
    txtCallerName->setFocus(Qt::OtherFocusReason);
}

frmSearch::~frmSearch() {
    // The walk ends before the grid it writes into goes.
    search_->stop();
}

void frmSearch::SetCallsHeaders() {
    mdlCallsList::SetSearchHeaders(*trlGrid1);
}

void frmSearch::buildScopeList() {
    cmbSearchIn->clear();
    for (const int text : {120, 122, 125, 126, 128})
        cmbSearchIn->addItem(gsTextTable(text));
    cmbSearchIn->addItem(QStringLiteral("..."));
    cmbSearchIn->setCurrentIndex(0);
}

void frmSearch::AddScope(const QString& folderKey) {
    cmbSearchIn->addItem(folderKey);
    cmbSearchIn->setCurrentIndex(cmbSearchIn->count() - 1);
}

void frmSearch::SelectScopeText(const QString& text) {
    const int at = cmbSearchIn->findText(text, Qt::MatchExactly);
    if (at >= 0)
        cmbSearchIn->setCurrentIndex(at);
}

QString frmSearch::ScopeKey() const {
    switch (cmbSearchIn->currentIndex()) {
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
        return cmbSearchIn->currentText();
    }
}

bool frmSearch::IsSearching() const {
    return search_->isRunning();
}

void frmSearch::EnableInputs(bool enabled) {
    for (QWidget* input :
         std::initializer_list<QWidget*>{cmbSearchIn, txtCallerName, txtCallerNumber, txtNotes})
        input->setEnabled(enabled);
}

void frmSearch::cmdSearch_Click() {
    if (cmbSearchIn->currentIndex() == kPickerEntry) {
        cmbSearchIn->setCurrentIndex(0);
        return;
    }
    const QString key = ScopeKey();
    if (key.isEmpty())
        return;
    if (txtCallerName->text().isEmpty() && txtCallerNumber->text().isEmpty() && txtNotes->text().isEmpty())
        return;
    trlGrid1->Clear();
    picFolder->show();
    Timer1->start();
    cmdSearch->setEnabled(false);
    cmdStop->setEnabled(true);
    cmdNew->setEnabled(false);
    EnableInputs(false);
    showCount(0);
    mdlCallsList::SearchCriteria criteria;
    criteria.callerName = txtCallerName->text();
    criteria.callerNumber = txtCallerNumber->text();
    criteria.notes = txtNotes->text();
    criteria.withFlag = chkWithFlag->isChecked();
    criteria.withMessage = chkWithVoiceMessage->isChecked();
    // The walk runs on in turns of the event loop and ends in searchEnded().
    search_->start(key, criteria);
}

void frmSearch::searchEnded(int count) {
    EnableInputs(true);
    cmdNew->setEnabled(true);
    Timer1->stop();
    cmdSearch->setEnabled(true);
    cmdStop->setEnabled(false);
    showCount(count);
}

void frmSearch::cmdStop_Click() {
    if (!search_->isRunning())
        return;
    // The walk ends at once: its rows stay, nothing more is written.
    search_->stop();
    trlGrid1->setRedraw(true);
    searchEnded(search_->count());
}

void frmSearch::cmdNew_Click() {
    txtCallerName->clear();
    txtCallerNumber->clear();
    txtNotes->clear();
    buildScopeList();
    trlGrid1->Clear();
    showCount(0);
    picFolder->hide();
}

void frmSearch::cmbSearchIn_Click() {
    if (cmbSearchIn->currentIndex() != kPickerEntry)
        return;
    // Cancel leaves "..." chosen: Search then falls back to the first scope.
    frmSearchTo picker(cmbSearchIn, this);
    picker.exec();
}

void frmSearch::Timer1_Timer() {
    static const QList<QPixmap> frames = searchAnimationFrames(devicePixelRatioF());
    if (frames.isEmpty())
        return;
    frame_ = (frame_ + 1) % int(frames.size());
    picFolder->setPixmap(frames.at(frame_));
}

void frmSearch::trlGrid1_RowDoubleClick(int row, int /*column*/) {
    if (row < 1 || row > trlGrid1->Rows())
        return;
    trlGrid1->setSelectedRow(row);
    bRebuildMainList = true;
    // The details window is modal: the walk waits until it closes, then
    // goes on adding rows after those that are left.
    search_->hold();
    neighbour<CallViews>().ShowCallDetails(gsTextTable(110), *trlGrid1);
    search_->release();
}

void frmSearch::showCount(int count) {
    trlStatusBar1->setPanelText(1, mdlFunctions::InsertParam(gsTextTable(161), QString::number(count)));
}

bool frmSearch::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (cmdSearch->isEnabled())
                cmdSearch_Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmSearch::done(int result) {
    search_->stop();
    if (bRebuildMainList) {
        MainWindow& main = neighbour<MainWindow>();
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
