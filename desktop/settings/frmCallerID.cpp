/*
 * Sets how the service detects caller ID, by telephony or by an AT-command script, and can test
 * the script on the modem. A test splits the script into queue_ (FillATCommands). CommConnect then
 * opens the port and sends the first command. MSComm1_OnComm echoes each received character, and
 * when reader_ marks a reply complete, ParseReply drops that command and SendHead sends the next.
 * Every way out goes through startClosing, which releases the port and telephony and runs a timed
 * StepSequence that restores the service's line mode before the real QDialog::done. closed_ lets
 * that final done through.
 */
#include "desktop/settings/frmCallerID.h"

#include "common/SettingNames.h"
#include "desktop/foundation/Captions.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/mdlHelp.h"
#include "desktop/foundation/mdlTrans.h"
#include "desktop/foundation/neighbours/ServiceLink.h"
#include "desktop/settings/StepSequence.h"
#include "platform/serial/MSComm.h"
#include "platform/telephony/Tapi.h"

#include "ui_frmCallerID.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QPushButton>
#include <QTextCursor>

namespace zolt::desktop {

namespace {

// Report text is built with CRLF, and AppendReport turns it into "\n" for display.
const QString kCRLF = QStringLiteral("\r\n");

} // namespace

frmCallerID::frmCallerID(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::frmCallerID>()), comm_(std::make_unique<serial::MSComm>()),
      settings_(appSettings(settings::CallerID::key)), closing_(new StepSequence(this)) {
    ui_->setupUi(this);
    setObjectName(QStringLiteral("frmCallerID"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    ApplyRTL(this);
    if (gbRTL()) {
        for (QLabel* label : {ui_->Label1, ui_->lblExplain, ui_->lblATCommands, ui_->lblTip})
            label->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    }

    // A scenario is shown only when loading yields text; otherwise the box keeps its designed
    // contents.
    if (const auto text = ATScenario::LoadScenario(ATScenario::scenarioPath()))
        ui_->txtScenario->setPlainText(*text);

    ApplyTextTable(this);
    ui_->Label1->setText(QStringLiteral("Set the Caller ID detection mode : TAPI / AT Commands."));
    ui_->lblExplain->hide();
    QFont bold = ui_->cmdTestATCommand->font();
    bold.setBold(true);
    ui_->cmdTestATCommand->setFont(bold);
    ui_->cmdClearResults->setText(QStringLiteral("Clear Results"));
    ui_->lblTip->setText(
        QStringLiteral("TIP: After you Test the scenario of the AT Commands, you can make a call to the "
                       "line and see in the Results if the Caller ID information has been detected."));
    // A pale yellow note that reads on light and dark alike.
    ui_->Shape1->setStyleSheet(
        QStringLiteral("QFrame#Shape1 { background: #fff8c4; border: 1px solid #d8c860; "
                       "border-radius: 8px; } QLabel { color: #2a2a2a; }"));
    ui_->cmdHelp->setText(QStringLiteral("Help"));
    ui_->cmbCallerIDMode->clear();
    ui_->cmbCallerIDMode->addItem(gsTextTable(617));
    ui_->cmbCallerIDMode->addItem(gsTextTable(618));

    // The mode the service works in: "1" and "" are telephony caller ID,
    // every other value the script. An untouched OK so never switches it.
    const QString mode = settings_.text(settings::CallerID::Tapi);
    ui_->cmbCallerIDMode->setCurrentIndex(mode == QLatin1String("1") || mode.isEmpty() ? 0 : 1);
    SetModeControls();

    // Each change of mode re-enables the script controls or disables them.
    connect(ui_->cmbCallerIDMode, &QComboBox::currentIndexChanged, this, [this] { SetModeControls(); });
    connect(ui_->cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(ui_->cmdCancel, &QPushButton::clicked, this, [this] { startClosing(QDialog::Rejected); });
    connect(ui_->cmdClearResults, &QPushButton::clicked, ui_->txtReport, &QPlainTextEdit::clear);
    connect(ui_->cmdTestATCommand, &QPushButton::clicked, this, [this] { cmdTestATCommand_Click(); });
    connect(ui_->cmdHelp, &QPushButton::clicked, this, [] { openHelp(QStringLiteral("CallerID.htm")); });
    connect(comm_.get(), &serial::MSComm::OnComm, this, [this] { MSComm1_OnComm(); });
}

frmCallerID::~frmCallerID() = default;

// The owner window's OK and Cancel are disabled with this dialog's own buttons while closing runs.
void frmCallerID::setOwnerButtons(QPushButton* ok, QPushButton* cancel) {
    ownerOK_ = ok;
    ownerCancel_ = cancel;
}

// This sets the StepSequence's timing unit, which the wait(10) steps in startClosing use.
void frmCallerID::setTenthMs(int ms) {
    closing_->setTenthMs(ms);
}

bool frmCallerID::isClosing() const {
    return closing_->isRunning();
}

void frmCallerID::SetModeControls() {
    const bool script = ui_->cmbCallerIDMode->currentIndex() != 0;
    for (QWidget* w : {static_cast<QWidget*>(ui_->lblATCommands), static_cast<QWidget*>(ui_->txtScenario),
                       static_cast<QWidget*>(ui_->cmdClearResults),
                       static_cast<QWidget*>(ui_->cmdTestATCommand), static_cast<QWidget*>(ui_->txtReport)})
        w->setEnabled(script);
    ui_->Shape1->setVisible(script);
    ui_->lblTip->setVisible(script);
}

void frmCallerID::cmdOK_Click() {
    // An empty script is saved as the single command "AT".
    if (ui_->txtScenario->toPlainText().isEmpty())
        ui_->txtScenario->setPlainText(QStringLiteral("AT"));
    settings_.Subkey = settings::CallerID::key;
    settings_.SetRegistryValue(settings::CallerID::Tapi, ui_->cmbCallerIDMode->currentIndex() == 0
                                                             ? QStringLiteral("1")
                                                             : QStringLiteral("0"));
    ATScenario::SaveScenario(ui_->txtScenario->toPlainText(), ATScenario::scenarioPath());
    startClosing(QDialog::Accepted);
}

void frmCallerID::FillATCommands() {
    // queue_ is replaced, not appended to, so each test starts from the script's first command.
    queue_ = ATScenario::Commands(ui_->txtScenario->toPlainText());
}

void frmCallerID::cmdTestATCommand_Click() {
    FillATCommands();
    if (queue_.isEmpty())
        return;
    // The modem is the service's while a call is on: testing now would cut
    // into the call.
    if (neighbour<ServiceLink>().sCallStatus() != QLatin1String("NOTHING")) {
        queue_.clear();
        AppendReport(kCRLF + QStringLiteral("A call is in progress. Test again when the call has ended.") +
                     kCRLF);
        return;
    }
    CommConnect(lPortNum, queue_.first());
}

void frmCallerID::CommConnect(long lPort, const QString& sCommand) {
    const auto fail = [this](long code) {
        if (code == serial::CommError::PortAlreadyOpen)
            AppendReport(kCRLF + QStringLiteral("Unable to connect to modem, port already open.") + kCRLF);
        else if (code == serial::CommError::DeviceNotOpen)
            AppendReport(kCRLF + QStringLiteral("The device already open - ") + QString::number(code) +
                         kCRLF + QStringLiteral("Make sure other application doesn't use the device.") +
                         kCRLF);
        else
            AppendReport(kCRLF + QString::number(code) + QLatin1Char(' ') + serial::MSComm::ErrorText(code) +
                         kCRLF);
    };
    // The port is closed before it is renumbered.
    if (comm_->PortOpen())
        comm_->setPortOpen(false);
    // The port number as the serial control holds it (16 bits).
    const short port = static_cast<short>(lPort);
    if (const long code = comm_->setCommPort(port); code != serial::CommError::Success)
        return fail(code);
    if (!comm_->PortOpen()) {
        if (const long code = comm_->setPortOpen(true); code != serial::CommError::Success)
            return fail(code);
    }
    // This second check reports a port that setPortOpen left closed without returning an error
    // code.
    if (!comm_->PortOpen()) {
        AppendReport(kCRLF + QStringLiteral("Cannot open comm port ") + QString::number(port) + kCRLF);
        return;
    }
    // A threshold of 1 and an input length of 1 make OnComm fire per received character and Input
    // return one character, as the loop in MSComm1_OnComm expects.
    comm_->setRThreshold(1);
    comm_->setInputLen(1);
    // Each command is ended with a carriage return; SendHead does the same.
    if (const long code = comm_->Output(sCommand + QLatin1Char('\r')); code != serial::CommError::Success)
        fail(code);
}

void frmCallerID::ClearReport() {
    ui_->txtReport->clear();
}

void frmCallerID::AppendReport(const QString& text) {
    QString shown = text;
    shown.replace(kCRLF, QStringLiteral("\n"));
    QTextCursor cursor = ui_->txtReport->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(shown);
    ui_->txtReport->setTextCursor(cursor);
    ui_->txtReport->ensureCursorVisible();
}

void frmCallerID::MSComm1_OnComm() {
    if (comm_->CommEvent() != serial::CommEvent::Receive)
        return;
    QString shown;
    // The loop reads until the buffer is empty or Input returns nothing. The whole batch is echoed
    // to the report once, after the loop.
    while (comm_->InBufferCount() > 0) {
        const QString one = comm_->Input();
        if (one.isEmpty())
            break;
        const QChar c = one.front();
        shown.append(c);
        if (reader_.feed(c))
            ParseReply();
    }
    if (!shown.isEmpty())
        AppendReport(shown);
}

// After the last reply the queue is empty and nothing more is sent. The port stays open until
// startClosing.
void frmCallerID::ParseReply() {
    if (queue_.isEmpty())
        return;
    queue_.removeFirst();
    if (!queue_.isEmpty())
        SendHead();
}

void frmCallerID::SendHead() {
    if (comm_->PortOpen())
        comm_->Output(queue_.first() + QLatin1Char('\r'));
}

void frmCallerID::setButtonsEnabled(bool enabled) {
    for (QPushButton* b : {ui_->cmdOK, ui_->cmdCancel, ownerOK_.data(), ownerCancel_.data()})
        if (b)
            b->setEnabled(enabled);
}

void frmCallerID::startClosing(int result) {
    // A second request while the sequence runs, or after it has finished, is ignored.
    if (closing_->isRunning() || closed_)
        return;
    setButtonsEnabled(false);
    if (comm_->PortOpen())
        comm_->setPortOpen(false);
    queue_.clear();
    if (tapi_) {
        tapi_->LineDrop();
        tapi_->LineShutdown();
    }
    const DesktopGlobals& g = globals();
    // The line state and times are copied now, so the restore step uses the values from when
    // closing began.
    const short state = nLineState;
    const QString on = g.gsTimeOn;
    const QString off = g.gsTimeOff;
    // The steps are: wait 10, give the service back its line mode, wait 10, then run the final
    // step.
    closing_->wait(10)
        .then([state, on, off] { neighbour<ServiceLink>().SetLineMode(state, on, off); })
        .wait(10);
    // The final step re-enables the buttons and sets closed_ before calling done, so the done
    // override passes straight through to QDialog::done.
    closing_->start([this, result] {
        setButtonsEnabled(true);
        closed_ = true;
        emit restored();
        QDialog::done(result);
    });
}

void frmCallerID::done(int result) {
    // Escape and every other way out go through the restore first.
    if (closed_)
        QDialog::done(result);
    else
        startClosing(result);
}

void frmCallerID::closeEvent(QCloseEvent* event) {
    // The close is refused for now; the dialog closes when the sequence ends.
    event->ignore();
    startClosing(QDialog::Rejected);
}

} // namespace zolt::desktop
