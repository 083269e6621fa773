/*
 * Builds the dialer dialog and places calls through the service form's udiOut. Keypad buttons
 * append characters to the editable number box. The send button places a plain call; the record
 * button and a painted green square on the send button both place recorded calls; the end button
 * sends the drop-call command. placeCall cleans the number and requires a digit, then connects the
 * line-command channel, moves the number to the front of the redial list and sends the call
 * command. It also resets the shared dial counter that Timer1 ticks count into the status bar. An
 * event filter keeps the square on the send button's far end.
 */
#include "desktop/startup/frmDialer.h"

#include "common/ChannelMessage.h"
#include "desktop/foundation/Captions.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/controlpack/TrellisStatusBar.h"
#include "desktop/foundation/mdlFunctions.h"
#include "desktop/foundation/mdlTrans.h"
#include "desktop/startup/RedialList.h"
#include "desktop/startup/ServiceLinkHost.h"
#include "desktop/startup/frmProc.h"
#include "platform/channel/uDi.h"

#include "ui_frmDialer.h"

#include <QComboBox>
#include <QEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace zolt::desktop {

namespace {

// Side of the green square in pixels; placePicture1 centres the square with it.
constexpr int kSquare = 12;
// A number without a digit to dial.
constexpr long kTextNoDigit = 890;

// The green square: a flat button that paints nothing but its colour, so it
// reads as a mark on the call button.
class GreenSquare final : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    // Paints only a fill, a dark border and, with focus, a dotted ring, with no button bevel; when
    // disabled the fill is muted.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QColor fill = isEnabled() ? QColor(0x00, 0xff, 0x00) : QColor(0x8c, 0xb8, 0x8c);
        p.fillRect(rect(), fill);
        p.setPen(QColor(0x1b, 0x5e, 0x20));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        if (hasFocus()) {
            p.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
            p.drawRect(rect().adjusted(1, 1, -2, -2));
        }
    }
};

} // namespace

frmDialer::frmDialer(ServiceLinkHost& link, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      link_(link), ui_(std::make_unique<Ui::frmDialer>()) {
    ui_->setupUi(this);
    ApplyRTL(this);

    // As a child of cndSend, the square moves with the button and is placed in its coordinates.
    Picture1 = new GreenSquare(ui_->cndSend);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setFixedSize(kSquare, kSquare);
    Picture1->setCursor(Qt::PointingHandCursor);
    // Reachable with Tab, but a click does not take focus from the number box.
    Picture1->setFocusPolicy(Qt::TabFocus);
    Picture1->setToolTip(gsTextTable(365));
    Picture1->setAccessibleName(gsTextTable(365));
    // Resize and direction changes of the send button move the square (see eventFilter).
    ui_->cndSend->installEventFilter(this);
    // In tab order the square comes right after the send button.
    setTabOrder(ui_->cndSend, Picture1);
    setTabOrder(Picture1, ui_->cmdEnd);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Each timeout counts as one second of dial time.
    Timer1->setInterval(1000);

    ApplyTextTable(this);
    // Enter places a plain call; cmdEnd never becomes the default button, even when it has focus.
    ui_->cndSend->setDefault(true);
    ui_->cmdEnd->setAutoDefault(false);
    // Numbers read left to right in every language (the keypad keeps the
    // order of a telephone's keys in the form).
    ui_->cmbCallNumber->setLayoutDirection(Qt::LeftToRight);
    FillCombInLastCalls(ui_->cmbCallNumber);
    // ShowStatus and Timer1_Timer write panel 1 of this bar.
    ui_->trlStatusBar1->AddPanel(gsTextTable(801), QString(), -1, 0, 1);

    const QList<QPair<QPushButton*, QString>> keys = {
        {ui_->cmd1, QStringLiteral("1")}, {ui_->cmd2, QStringLiteral("2")},
        {ui_->cmd3, QStringLiteral("3")}, {ui_->cmd4, QStringLiteral("4")},
        {ui_->cmd5, QStringLiteral("5")}, {ui_->cmd6, QStringLiteral("6")},
        {ui_->cmd7, QStringLiteral("7")}, {ui_->cmd8, QStringLiteral("8")},
        {ui_->cmd9, QStringLiteral("9")}, {ui_->cmdAsterisk, QStringLiteral("*")},
        {ui_->cmd0, QStringLiteral("0")}, {ui_->cmdLadder, QStringLiteral("#")},
    };
    for (const auto& [button, key] : keys)
        connect(button, &QPushButton::clicked, this, [this, key = key] { keypad_Click(key); });
    connect(ui_->cndSend, &QPushButton::clicked, this, &frmDialer::cndSend_Click);
    connect(ui_->cmdRecCall, &QPushButton::clicked, this, &frmDialer::cmdRecCall_Click);
    // The square and the record button share one handler.
    connect(Picture1, &QToolButton::clicked, this, &frmDialer::cmdRecCall_Click);
    connect(ui_->cmdEnd, &QPushButton::clicked, this, &frmDialer::cmdEnd_Click);
    connect(Timer1, &QTimer::timeout, this, &frmDialer::Timer1_Timer);

    // Keys a finger could press: a little taller than a push button.
    for (QPushButton* key : findChildren<QPushButton*>()) {
        // Only the keypad's own buttons grow, not the send or end buttons.
        if (key->parentWidget() == ui_->keypad)
            key->setMinimumHeight(key->sizeHint().height() + 6);
    }
    adjustSize();
    // The size is fixed at the laid-out size, widened to a minimum width when narrower.
    setFixedSize(sizeHint().expandedTo(QSize(2910 / 15, 0)));
    // Runs after the final sizing, so the square sits at the button's real size.
    placePicture1();
}

frmDialer::~frmDialer() = default;

QString frmDialer::Number() const {
    return ui_->cmbCallNumber->currentText();
}

void frmDialer::SetNumber(const QString& number) {
    ui_->cmbCallNumber->setEditText(number);
}

void frmDialer::SetCallButtonsEnabled(bool enabled) {
    ui_->cndSend->setEnabled(enabled);
    ui_->cmdRecCall->setEnabled(enabled);
}

void frmDialer::ShowStatus(const QString& text) {
    ui_->trlStatusBar1->setPanelText(1, text);
}

void frmDialer::FillCombInLastCalls(QComboBox* cmbX) {
    // With no list (nullopt), the box is left with no entries.
    cmbX->clear();
    const std::optional<QStringList> numbers = RedialList::Read();
    if (!numbers)
        return;
    cmbX->addItems(*numbers);
    // Selecting index 0 puts the most recent number in the edit text.
    if (cmbX->count() > 0)
        cmbX->setCurrentIndex(0);
}

void frmDialer::RangeComboLastCalls(QComboBox* cmbX) {
    // Works from the text in the box, not from the selected entry.
    RedialList::MoveToFront(cmbX->currentText());
}

void frmDialer::CallReady() {
    mdlFunctions::ShowMessage(gsTextTable(370), false);
}

void frmDialer::keypad_Click(const QString& key) {
    // Appends to whatever the box holds, including a number picked from the list.
    ui_->cmbCallNumber->setEditText(ui_->cmbCallNumber->currentText() + key);
}

void frmDialer::cndSend_Click() {
    placeCall(false);
}

void frmDialer::cmdRecCall_Click() {
    placeCall(true);
}

void frmDialer::placeCall(bool recorded) {
    // Cleaned as the command will carry it, so the redial list keeps the
    // number that was dialled, as one entry, in characters its text can hold.
    const QString number =
        cleanField(kChannelLineCommand, RedialList::AsDialled(ui_->cmbCallNumber->currentText()));
    // Line breaks and blanks alone are no number either.
    if (number.trimmed().isEmpty())
        return;
    // The message is text 890 with the number inserted.
    if (!RedialList::HasDigit(number)) {
        mdlFunctions::ShowMessage(mdlFunctions::InsertParam(gsTextTable(kTextNoDigit), number), false);
        return;
    }
    frmProc* form = link_.form();
    // Without the form, or when the channel cannot be connected, nothing changes: not the list,
    // the flags or the counter.
    if (!form || !form->udiOut->Connect(kChannelLineCommand))
        return;
    // The box holds the cleaned number before reordering, so RangeComboLastCalls moves that text.
    ui_->cmbCallNumber->setEditText(number);
    RangeComboLastCalls(ui_->cmbCallNumber);
    // The refill reflects the new order, with this number first and selected.
    FillCombInLastCalls(ui_->cmbCallNumber);
    // A list that could not be read leaves the box as it was.
    if (ui_->cmbCallNumber->currentText() != number)
        ui_->cmbCallNumber->setEditText(number);
    DesktopGlobals& g = globals();
    // A new call starts the shared dial counter from 0; Timer1_Timer counts up from here.
    g.glDialSeconds = 0;
    // A recorded call connects the channel again before sending; a plain call uses the connection
    // made above.
    if (!recorded || form->udiOut->Connect(kChannelLineCommand)) {
        form->udiOut->Send(buildMessage(kChannelLineCommand,
                                        recorded ? channel::command::kCallOutRec : channel::command::kCallOut,
                                        {number}));
    }
    // Exactly one of the two dial flags is true after a call is placed.
    g.gbDialOut = !recorded;
    g.gbDialOutRec = recorded;
}

void frmDialer::cmdEnd_Click() {
    frmProc* form = link_.form();
    // The drop command is sent bare, without buildMessage.
    if (form && form->udiOut->Connect(kChannelLineCommand))
        form->udiOut->Send(channel::command::kDropCall);
}

void frmDialer::Timer1_Timer() {
    DesktopGlobals& g = globals();
    // glDialSeconds is global and reset by placeCall; the panel shows text 368 and then the
    // formatted time.
    ++g.glDialSeconds;
    ui_->trlStatusBar1->setPanelText(1, gsTextTable(368) + QLatin1Char(' ') +
                                            mdlFunctions::SecondsToTime(g.glDialSeconds));
}

bool frmDialer::eventFilter(QObject* watched, QEvent* event) {
    // Only the send button's events move the square; every event still goes on to the base class.
    if (watched == ui_->cndSend &&
        (event->type() == QEvent::Resize || event->type() == QEvent::LayoutDirectionChange))
        placePicture1();
    return QDialog::eventFilter(watched, event);
}

// On the call button's far end, centred in its height.
void frmDialer::placePicture1() {
    // For a button 24 pixels high, margin is (24 - 12) / 2 = 6, so the square sits 6 pixels from
    // the top and from the far edge.
    const int margin = (ui_->cndSend->height() - kSquare) / 2;
    // Right to left, the far end is the left edge.
    const int x = ui_->cndSend->isRightToLeft() ? margin : ui_->cndSend->width() - margin - kSquare;
    Picture1->move(x, margin);
}

} // namespace zolt::desktop
