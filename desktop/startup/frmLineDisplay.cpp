/*
 * Builds the call controller tool window and sends the owner's call commands through the service
 * form's udiOut. The window is placed from the "CallController" settings at a point that some
 * screen still shows. Its labels are bold, and right-aligned in right-to-left languages, and its
 * toolbar holds five command buttons and a separator. RangButtons enables buttons from the link's
 * call status string. cToolbar1_ButtonClick maps a button index to a channel command and sends it;
 * the record toggle also updates the form's bRecCall. closeEvent calls Form_Unload, which saves
 * the place once and emits unloaded.
 */
#include "desktop/startup/frmLineDisplay.h"

#include "common/ChannelMessage.h"
#include "desktop/foundation/Captions.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/ProgramIcon.h"
#include "desktop/foundation/Twips.h"
#include "desktop/foundation/WindowPlace.h"
#include "desktop/foundation/controlpack/TrellisStatusBar.h"
#include "desktop/foundation/controlpack/TrellisToolBar.h"
#include "desktop/foundation/mdlTrans.h"
#include "desktop/foundation/neighbours/MainWindow.h"
#include "desktop/foundation/pictures/PlayerImages.h"
#include "desktop/startup/ServiceLinkHost.h"
#include "desktop/startup/frmProc.h"
#include "platform/channel/uDi.h"

#include "ui_frmLineDisplay.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

namespace zolt::desktop {

namespace {

// The settings key read here for the place and written through Reg by Form_Unload.
const QString kCallController = QStringLiteral("CallController");

} // namespace

frmLineDisplay::frmLineDisplay(ServiceLinkHost& link, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      link_(link), ui_(std::make_unique<Ui::frmLineDisplay>()) {
    ui_->setupUi(this);
    setObjectName(QStringLiteral("frmLineDisplay"));

    // The window's place from the settings; a missing value reads as 0.
    Reg = appSettings(kCallController);
    // Stored values are twips and are turned into pixels below.
    const long left = settingNumber(Reg.text(QStringLiteral("Left")));
    const long top = settingNumber(Reg.text(QStringLiteral("Top")));
    QPoint place(twipsToPixels(left), twipsToPixels(top));
    // A place no screen shows any more (a screen taken away) would hide the window.
    if (!QGuiApplication::screenAt(place)) {
        // The fallback is the top-left of the primary screen's free area; with no primary screen,
        // the stored place stays.
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            place = screen->availableGeometry().topLeft();
    }
    move(place);

    // The main window's icon, or the program icon when it has none.
    const QIcon mainIcon = neighbour<MainWindow>().Icon();
    setWindowIcon(mainIcon.isNull() ? programIcon() : mainIcon);

    // Values stand on the reading side of their titles: the layout mirrors.
    ApplyRTL(this);

    ApplyTextTable(this);
    QFont bold = font();
    bold.setBold(true);
    // Both the titles and the values are bold.
    for (QLabel* label : {ui_->lblCallerName, ui_->lblCallerNumber, ui_->lblContact, ui_->lblCallerNameInf,
                          ui_->lblCallerNumberInf, ui_->lblContactInf}) {
        label->setFont(bold);
        // A label aligns by its text's own direction; right to left, every one stands right.
        if (gbRTL())
            label->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    }
    // Long names end in an ellipsis rather than widen the window.
    for (QLabel* value : {ui_->lblCallerNameInf, ui_->lblCallerNumberInf, ui_->lblContactInf}) {
        // An Ignored horizontal policy keeps the text's width from setting the window's width; the
        // minimum leaves room for about 24 average characters.
        value->setMinimumWidth(fontMetrics().averageCharWidth() * 24);
        value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

    ui_->cToolbar1->setIconSize(QSize(32, 32));
    ui_->cToolbar1->setImageList(callControlImages());
    ui_->cToolbar1->setMovable(false);
    ui_->cToolbar1->setFloatable(false);
    // One text-table entry serves as both the caption and the tooltip.
    const auto button = [this](int image, long text, int style) {
        ui_->cToolbar1->AddButton(gsTextTable(text), image, gsTextTable(text), style);
    };
    // The record button is a check button: its pressed state is read when it is clicked.
    button(CallControlImage::RecordCall, 672, TrellisToolBar::kCheck);
    button(CallControlImage::AnsweringMachine, 673, TrellisToolBar::kButton);
    button(CallControlImage::DropCall, 674, TrellisToolBar::kButton);
    button(CallControlImage::DoNothing, 675, TrellisToolBar::kButton);
    // The separator sits between DoNothing (3) and the end-call button, which the enum numbers 5.
    ui_->cToolbar1->AddButton(QString(), -1, QString(), TrellisToolBar::kSeparator);
    button(CallControlImage::EndCall, 676, TrellisToolBar::kButton);
    connect(ui_->cToolbar1, &TrellisToolBar::ButtonClick, this, &frmLineDisplay::cToolbar1_ButtonClick);

    ui_->trlStatusBar1->AddPanel(gsTextTable(801), QString(), -1, 0, 1);

    // The buttons follow the current call status from the start.
    RangButtons();
    adjustSize();
    // The size is fixed, at least a minimum given in twips and converted to pixels.
    setFixedSize(sizeHint().expandedTo(QSize(6840 / kTwipsPerPixel, 3270 / kTwipsPerPixel)));
}

frmLineDisplay::~frmLineDisplay() = default;

void frmLineDisplay::ShowCaller(const QString& name, const QString& number, const QString& contact,
                                const std::optional<QPixmap>& picture) {
    ui_->lblCallerNameInf->setText(name);
    ui_->lblCallerNumberInf->setText(number);
    ui_->lblContactInf->setText(contact);
    // Without a picture, the previous pixmap stays; ClearCaller removes it.
    if (picture)
        ui_->imgContactPic->setPixmap(*picture);
}

void frmLineDisplay::ClearCaller() {
    ui_->lblCallerNameInf->clear();
    ui_->lblCallerNumberInf->clear();
    ui_->lblContactInf->clear();
    ui_->imgContactPic->clear();
}

void frmLineDisplay::ShowProgress(const QString& text) {
    // With no panel, nothing is written.
    if (ui_->trlStatusBar1->PanelCount() >= 1)
        ui_->trlStatusBar1->setPanelText(1, text);
}

void frmLineDisplay::RangButtons() {
    // Everything is disabled first, so a status matching none of the cases leaves every button
    // off.
    for (int b : {RecordCall, AnswerMachine, DropTheCall, DoNothing, StopProc})
        ui_->cToolbar1->setButtonEnabled(b, false);
    const QString status = link_.sCallStatus();
    // INCOME enables the four answer choices, ANSWERED only StopProc, and NOTHING all five.
    if (status == QStringLiteral("INCOME")) {
        for (int b : {RecordCall, AnswerMachine, DropTheCall, DoNothing})
            ui_->cToolbar1->setButtonEnabled(b, true);
    } else if (status == QStringLiteral("ANSWERED")) {
        ui_->cToolbar1->setButtonEnabled(StopProc, true);
    } else if (status == QStringLiteral("NOTHING")) {
        for (int b : {RecordCall, AnswerMachine, DropTheCall, DoNothing, StopProc})
            ui_->cToolbar1->setButtonEnabled(b, true);
    }
    const frmProc* form = link_.form();
    // The record button follows the form's bRecCall, and stays unpressed when there is no form.
    ui_->cToolbar1->setButtonPressed(RecordCall, form && form->bRecCall);
}

void frmLineDisplay::cToolbar1_ButtonClick(int index) {
    QString command;
    switch (index) {
    case RecordCall:
        // The command carries the button's pressed state as read here, as "True" or "False".
        command = buildMessage(
            kChannelLineCommand, channel::command::kRecCall,
            {ui_->cToolbar1->ButtonPressed(RecordCall) ? QStringLiteral("True") : QStringLiteral("False")});
        break;
    case AnswerMachine:
        command = channel::command::kAnswerMachine;
        break;
    case DropTheCall:
        command = channel::command::kDropTheCall;
        break;
    case DoNothing:
        command = channel::command::kDoNothing;
        break;
    case StopProc:
        command = channel::command::kStopProc;
        break;
    default:
        // The separator and unknown indexes send nothing.
        return;
    }
    frmProc* form = link_.form();
    if (!form || !form->udiOut->Connect(kChannelLineCommand))
        return;
    form->udiOut->Send(command);
    // bRecCall follows the button only once the command has gone out; otherwise it keeps its
    // value, and the next RangButtons sets the button from it.
    if (index == RecordCall)
        form->bRecCall = ui_->cToolbar1->ButtonPressed(RecordCall);
}

void frmLineDisplay::Form_Unload() {
    // The place is saved and unloaded emitted once, whether this is called directly, on close, or
    // both.
    if (unloaded_)
        return;
    unloaded_ = true;
    saveWindowPlace(Reg, pos());
    emit unloaded();
}

void frmLineDisplay::closeEvent(QCloseEvent* event) {
    Form_Unload();
    // A close is never refused.
    event->accept();
}

} // namespace zolt::desktop
