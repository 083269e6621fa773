/*
 * A dialog that edits how a finished call is passed on: by mail to one address, and by starting a
 * program with a command line. The constructor builds the form, puts the tab control above the two
 * pages, and loads the Forward\Mail and Forward\App settings into the controls. Only then does it
 * connect the signals. OK checks the mail setup only when mail is ticked, writes every value back,
 * and updates the main window's mail indicator and the contact card's default notice. The test
 * mail goes through ServiceLink when the MAPI setting is "1" and through the dialog's own Mail
 * object otherwise; only the second path reports progress and emits testMailDone.
 */
#include "desktop/notify/frmForward.h"

#include "common/SettingNames.h"
#include "desktop/foundation/Captions.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/controlpack/TrellisTabControl.h"
#include "desktop/foundation/mdlFunctions.h"
#include "desktop/foundation/mdlHelp.h"
#include "desktop/foundation/mdlTrans.h"
#include "desktop/foundation/neighbours/ContactCard.h"
#include "desktop/foundation/neighbours/ServiceLink.h"
#include "desktop/foundation/pictures/SharedImages.h"
#include "desktop/notify/NotifyControls.h"
#include "desktop/notify/frmMailDetails.h"
#include "desktop/notify/frmSmtp.h"
#include "platform/mail/Mail.h"
#include "platform/settings/RegistryRoutines.h"
#include "platform/shell/CommandLine.h"
#include "platform/shell/Program.h"

#include "ui_frmForward.h"

#include <QVBoxLayout>

namespace zolt::desktop {

namespace {

const QString kMailTab = QStringLiteral("MailNotic");

// Gives every widget in the list the same enabled state; the two enabling rules below are built on
// it.
void enableAll(const QList<QWidget*>& widgets, bool on) {
    for (QWidget* w : widgets)
        w->setEnabled(on);
}

} // namespace

const QString frmForward::kTestSender = QStringLiteral("answering-service@localhost.localdomain");

frmForward::frmForward(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      ui_(std::make_unique<Ui::frmForward>()), mail_(std::make_unique<mail::Mail>()) {
    ui_->setupUi(this);
    setObjectName(QStringLiteral("frmForward"));

    // ApplyRTL mirrors the whole dialog first, and the labels and check boxes are then aligned
    // right as a group.
    ApplyRTL(this);
    notify::alignRight({ui_->lblMail, ui_->lblMailTo, ui_->lblApp, ui_->lblAppPath, ui_->lblAppParm,
                        ui_->chkSendToMail, ui_->chkApp, ui_->chkBGAPP});
    // Addresses and command lines read left to right in any language.
    ui_->txtMailTo->setLayoutDirection(Qt::LeftToRight);
    ui_->txtAppTo->setLayoutDirection(Qt::LeftToRight);

    ApplyTextTable(this);
    QFont bold = ui_->cmdSmtp->font();
    bold.setBold(true);
    ui_->cmdSmtp->setFont(bold);
    notify::makeLink(ui_->lblAppParm, gsTextTable(318));
    ui_->cmdHelp->setText(QStringLiteral("Help"));
    ui_->lblMailTo->setBuddy(ui_->txtMailTo);
    ui_->lblAppPath->setBuddy(ui_->txtAppTo);
    ui_->lblMailTester->clear();
    ui_->lblAppResults->clear();
    ui_->lblMailTester->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ui_->lblAppResults->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ui_->txtAppTo->setTabChangesFocus(true);
    // Gives the command-line box a fixed height of four text lines plus 12 pixels of frame, so it
    // neither grows nor shrinks with the dialog.
    ui_->txtAppTo->setFixedHeight(ui_->txtAppTo->fontMetrics().lineSpacing() * 4 + 12);
    ui_->cmdOK->setDefault(true);
    // Both action lists are rebuilt from texts 304 and 305, so the stored position read later
    // refers to this order.
    for (QComboBox* list : {ui_->cmbActMail, ui_->cmbActApp}) {
        list->clear();
        list->addItem(gsTextTable(304));
        list->addItem(gsTextTable(305));
        // Filled lists start without a selection, as a stored position
        // outside them leaves them.
        list->setCurrentIndex(-1);
    }

    TabControl1 = new TrellisTabControl(this);
    TabControl1->setObjectName(QStringLiteral("TabControl1"));
    // The form's top layout must be a QVBoxLayout for this cast; inserting at index 0 puts the
    // tabs above the page widgets.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, TabControl1);
    TabControl1->AddTab(kMailTab, gsTextTable(301), -1, ui_->TabMail);
    TabControl1->AddTab(QStringLiteral("AppNotic"), gsTextTable(309), -1, ui_->TabApp);
    TabControl1->SelectTab(1);
    setMinimumWidth(460);

    // A single RegistryRoutines object reads both keys: every Forward\Mail value is read first,
    // and only then is Subkey switched to Forward\App.
    RegistryRoutines reg = appSettings(settings::ForwardMail::key);
    notify::readCheck(ui_->chkSendToMail, reg, settings::ForwardMail::chkSendToMail);
    notify::readListPosition(ui_->cmbActMail, reg, settings::ForwardMail::cmbActMail);
    ui_->txtMailTo->setText(reg.text(settings::ForwardMail::txtMailTo));
    reg.Subkey = settings::ForwardApp::key;
    notify::readCheck(ui_->chkApp, reg, settings::ForwardApp::chkApp);
    notify::readListPosition(ui_->cmbActApp, reg, settings::ForwardApp::cmbActApp);
    // The stored command line is turned into box lines for the multi-line editor; cmdOK_Click
    // converts it back with StoredLines.
    ui_->txtAppTo->setPlainText(mdlFunctions::BoxLines(reg.text(settings::ForwardApp::txtAppTo)));
    notify::readCheck(ui_->chkBGAPP, reg, settings::ForwardApp::chkBGAPP);
    // The enabling rules are run once by hand because the toggled signals are not connected yet,
    // so the loaded tick states still decide which controls are enabled.
    chkSendToMail_Click();
    chkApp_Click();
    ui_->cmdCancel->setFocus();

    // The connections are made after loading, so filling the controls from the settings triggers
    // none of these slots.
    connect(ui_->chkSendToMail, &QCheckBox::toggled, this, &frmForward::chkSendToMail_Click);
    connect(ui_->chkApp, &QCheckBox::toggled, this, &frmForward::chkApp_Click);
    connect(TabControl1, &TrellisTabControl::TabClick, this, &frmForward::TabControl1_TabClick);
    connect(ui_->cmdOK, &QPushButton::clicked, this, &frmForward::cmdOK_Click);
    connect(ui_->cmdCancel, &QPushButton::clicked, this, &frmForward::cmdCancel_Click);
    connect(ui_->cmdTestMail, &QPushButton::clicked, this, &frmForward::cmdTestMail_Click);
    connect(ui_->cmdTestApp, &QPushButton::clicked, this, &frmForward::cmdTestApp_Click);
    connect(ui_->cmdHelp, &QPushButton::clicked, this, &frmForward::cmdHelp_Click);
    connect(ui_->lblAppParm, &QLabel::linkActivated, this, &frmForward::lblAppParm_Click);
    connect(ui_->cmdSmtp, &QPushButton::clicked, this, &frmForward::cmdSmtp_Click);
    connect(ui_->cmdMailDetails, &QPushButton::clicked, this, &frmForward::cmdMailDetails_Click);
    // The Mail object lives as long as the dialog, so its Progress and Done signals can still
    // arrive after cmdTestMail_Click has returned.
    connect(mail_.get(), &mail::Mail::Progress, this, &frmForward::Mail1_Progress);
    connect(mail_.get(), &mail::Mail::Done, this, &frmForward::Mail1_Done);
}

frmForward::~frmForward() = default;

void frmForward::SendToMail() {
    ui_->chkSendToMail->setChecked(true);
}

void frmForward::chkSendToMail_Click() {
    enableAll({ui_->cmbActMail, ui_->lblMailTo, ui_->txtMailTo, ui_->cmdSmtp, ui_->cmdMailDetails,
               ui_->cmdTestMail},
              ui_->chkSendToMail->isChecked());
}

void frmForward::chkApp_Click() {
    enableAll(
        {ui_->cmbActApp, ui_->lblAppPath, ui_->txtAppTo, ui_->lblAppParm, ui_->chkBGAPP, ui_->cmdTestApp},
        ui_->chkApp->isChecked());
}

void frmForward::TabControl1_TabClick(int tab) {
    // The tab control shows the page of the chosen tab itself.
    Q_UNUSED(tab);
}

// On a bad address, this shows text 380, switches to the mail tab by its name, and puts the cursor
// in the address box so it can be corrected.
bool frmForward::checkAddress() {
    if (mdlFunctions::IsValidEmail(ui_->txtMailTo->text()))
        return true;
    mdlFunctions::ShowMessage(gsTextTable(380), false);
    TabControl1->SelectTab(kMailTab);
    ui_->txtMailTo->setFocus();
    return false;
}

// Mail can go if MAPI is set to exactly "1" or an SMTP server name is stored. Otherwise text 381
// is shown and the SMTP dialog opens, but the result is still false, so the user has to press OK
// or Test again.
bool frmForward::checkTransport() {
    RegistryRoutines reg = appSettings(settings::MailSmtp::key);
    if (reg.text(settings::MailSmtp::MAPI) == QStringLiteral("1") ||
        !reg.text(settings::MailSmtp::txtSMTP).isEmpty())
        return true;
    mdlFunctions::ShowMessage(gsTextTable(381), false);
    cmdSmtp_Click();
    return false;
}

void frmForward::cmdOK_Click() {
    // The checks short-circuit: the transport is checked only after the address passes, and
    // neither is checked while mail is unticked. The program settings are never checked. On a
    // failed check nothing is written and the dialog stays open.
    if (ui_->chkSendToMail->isChecked() && (!checkAddress() || !checkTransport()))
        return;
    RegistryRoutines reg = appSettings(settings::ForwardMail::key);
    reg.SetRegistryValue(settings::ForwardMail::chkSendToMail, notify::checkText(ui_->chkSendToMail));
    reg.SetRegistryValue(settings::ForwardMail::cmbActMail, notify::positionText(ui_->cmbActMail));
    reg.SetRegistryValue(settings::ForwardMail::txtMailTo, ui_->txtMailTo->text());
    // Switching Subkey after the mail values are written sends the remaining values to
    // Forward\App, mirroring the order the constructor reads them in.
    reg.Subkey = settings::ForwardApp::key;
    reg.SetRegistryValue(settings::ForwardApp::chkApp, notify::checkText(ui_->chkApp));
    reg.SetRegistryValue(settings::ForwardApp::cmbActApp, notify::positionText(ui_->cmbActApp));
    reg.SetRegistryValue(settings::ForwardApp::txtAppTo,
                         mdlFunctions::StoredLines(ui_->txtAppTo->toPlainText()));
    reg.SetRegistryValue(settings::ForwardApp::chkBGAPP, notify::checkText(ui_->chkBGAPP));

    // Indicator 3 on the main window follows the mail tick, showing the MailOn or MailOff image
    // and the matching caption name.
    notify::setMainIndicator(3, ui_->chkSendToMail->isChecked(), SharedImage::MailOn, SharedImage::MailOff,
                             QStringLiteral("cpOpenMailNotice"), QStringLiteral("cpCloseMailNotice"));
    neighbour<ContactCard>().SetDefaultNotice();
    // accept() comes only after every value has been written and the neighbours updated.
    accept();
}

void frmForward::cmdCancel_Click() {
    reject();
}

void frmForward::cmdTestMail_Click() {
    if (!checkAddress() || !checkTransport())
        return;
    RegistryRoutines reg = appSettings(settings::MailSmtp::key);
    const QString title = globals().gsAppTitle;
    const QString to = ui_->txtMailTo->text();
    // On the MAPI path the mail is handed to ServiceLink and the method returns at once; the label
    // stays unchanged and testMailDone is not emitted.
    if (reg.text(settings::MailSmtp::MAPI) == QStringLiteral("1")) {
        neighbour<ServiceLink>().SendByQ(to, QStringLiteral("Test Mail"),
                                         QStringLiteral("Test Mail From ") + title, QString());
        return;
    }
    // The password is kept until Mail1_Done so that it can be masked in any error text that
    // reports the send.
    sentPassword_ = reg.text(settings::MailSmtp::txtSMTPPass);
    ui_->lblMailTester->setText(gsTextTable(980));
    mail_->Send(reg.text(settings::MailSmtp::txtSMTP), kTestSender, title, to,
                QStringLiteral("Test Mail From ") + title, QString(), QString(),
                reg.text(settings::MailSmtp::txtSMTPUserName), sentPassword_, title, to);
}

// Turns the byte counts into a whole percent capped at 100: 500 sent of 2000 shows 25%. A total of
// 0 or less is skipped, which also avoids a division by zero.
void frmForward::Mail1_Progress(qint64 total, qint64 sent) {
    if (total > 0)
        ui_->lblMailTester->setText(
            QStringLiteral("%1 %2%").arg(gsTextTable(980)).arg(qMin<qint64>(100, sent * 100 / total)));
}

void frmForward::Mail1_Done(bool success, const QString& error) {
    if (success) {
        ui_->lblMailTester->setText(gsTextTable(981));
    } else {
        // The mail layer keeps the password out of its texts; a server may
        // still echo it back, and it is never shown.
        QString reason = error;
        // An empty password is skipped, as there is nothing to hide in the error text.
        if (!sentPassword_.isEmpty())
            reason.replace(sentPassword_, QStringLiteral("***"));
        ui_->lblMailTester->setText(mdlFunctions::InsertParam(gsTextTable(982), reason));
    }
    // The stored password is dropped on success and on failure alike, and the signal is emitted
    // after the label has been updated.
    sentPassword_.clear();
    emit testMailDone(success);
}

// Splits the editor's text into a program and its arguments, then starts it, passing the inverse
// of the background tick as the second argument. Only a failure writes to the label, showing the
// description and the error number.
void frmForward::cmdTestApp_Click() {
    const QStringList args = shell::splitCommandLine(ui_->txtAppTo->toPlainText());
    const shell::Result result = shell::startProgram(args, !ui_->chkBGAPP->isChecked());
    if (!result.ok())
        ui_->lblAppResults->setText(QStringLiteral("%1 (%2)").arg(result.description).arg(result.number()));
}

void frmForward::cmdHelp_Click() {
    openHelp(QStringLiteral("SendCallToEmail.htm"));
}

void frmForward::lblAppParm_Click() {
    openHelp(QStringLiteral("Parameters.htm"));
}

// Both sub-dialogs are local objects run modally, so each is created fresh from its stored values
// and destroyed when it closes.
void frmForward::cmdSmtp_Click() {
    frmSmtp dialog(this);
    notify::runModal(dialog);
}

void frmForward::cmdMailDetails_Click() {
    frmMailDetails dialog(this);
    notify::runModal(dialog);
}

} // namespace zolt::desktop
