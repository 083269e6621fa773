#include "desktop/notify/frmForward.h"

#include "common/SettingNames.h"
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
    TabMail = ui_->TabMail;
    TabApp = ui_->TabApp;
    lblMail = ui_->lblMail;
    chkSendToMail = ui_->chkSendToMail;
    cmbActMail = ui_->cmbActMail;
    lblMailTo = ui_->lblMailTo;
    txtMailTo = ui_->txtMailTo;
    cmdSmtp = ui_->cmdSmtp;
    cmdMailDetails = ui_->cmdMailDetails;
    cmdTestMail = ui_->cmdTestMail;
    lblMailTester = ui_->lblMailTester;
    lblApp = ui_->lblApp;
    chkApp = ui_->chkApp;
    cmbActApp = ui_->cmbActApp;
    lblAppPath = ui_->lblAppPath;
    txtAppTo = ui_->txtAppTo;
    lblAppParm = ui_->lblAppParm;
    chkBGAPP = ui_->chkBGAPP;
    cmdTestApp = ui_->cmdTestApp;
    lblAppResults = ui_->lblAppResults;
    cmdOK = ui_->cmdOK;
    cmdCancel = ui_->cmdCancel;
    cmdHelp = ui_->cmdHelp;

    ApplyRTL(this);
    notify::alignRight({lblMail, lblMailTo, lblApp, lblAppPath, lblAppParm, chkSendToMail, chkApp, chkBGAPP});
    // Addresses and command lines read left to right in any language.
    txtMailTo->setLayoutDirection(Qt::LeftToRight);
    txtAppTo->setLayoutDirection(Qt::LeftToRight);

    setWindowTitle(gsTextTable(105));
    lblMail->setText(gsTextTable(302));
    chkSendToMail->setText(gsTextTable(303));
    lblMailTo->setText(gsTextTable(323));
    cmdSmtp->setText(gsTextTable(320));
    QFont bold = cmdSmtp->font();
    bold.setBold(true);
    cmdSmtp->setFont(bold);
    cmdMailDetails->setText(gsTextTable(319));
    cmdTestMail->setText(gsTextTable(321));
    lblApp->setText(gsTextTable(310));
    chkApp->setText(gsTextTable(311));
    lblAppPath->setText(gsTextTable(312));
    notify::makeLink(lblAppParm, gsTextTable(318));
    chkBGAPP->setText(gsTextTable(313));
    cmdTestApp->setText(gsTextTable(321));
    cmdOK->setText(gsTextTable(11));
    cmdCancel->setText(gsTextTable(12));
    cmdHelp->setText(QStringLiteral("Help"));
    lblMailTo->setBuddy(txtMailTo);
    lblAppPath->setBuddy(txtAppTo);
    lblMailTester->clear();
    lblAppResults->clear();
    lblMailTester->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblAppResults->setTextInteractionFlags(Qt::TextSelectableByMouse);
    txtAppTo->setTabChangesFocus(true);
    txtAppTo->setFixedHeight(txtAppTo->fontMetrics().lineSpacing() * 4 + 12);
    cmdOK->setDefault(true);
    for (QComboBox* list : {cmbActMail, cmbActApp}) {
        list->clear();
        list->addItem(gsTextTable(304));
        list->addItem(gsTextTable(305));
        // Filled lists start without a selection, as a stored position
        // outside them leaves them.
        list->setCurrentIndex(-1);
    }

    TabControl1 = new TrellisTabControl(this);
    TabControl1->setObjectName(QStringLiteral("TabControl1"));
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, TabControl1);
    TabControl1->AddTab(kMailTab, gsTextTable(301), -1, TabMail);
    TabControl1->AddTab(QStringLiteral("AppNotic"), gsTextTable(309), -1, TabApp);
    TabControl1->SelectTab(1);
    setMinimumWidth(460);

    RegistryRoutines reg = appSettings(settings::ForwardMail::key);
    notify::readCheck(chkSendToMail, reg, settings::ForwardMail::chkSendToMail);
    notify::readListPosition(cmbActMail, reg, settings::ForwardMail::cmbActMail);
    txtMailTo->setText(reg.text(settings::ForwardMail::txtMailTo));
    reg.Subkey = settings::ForwardApp::key;
    notify::readCheck(chkApp, reg, settings::ForwardApp::chkApp);
    notify::readListPosition(cmbActApp, reg, settings::ForwardApp::cmbActApp);
    txtAppTo->setPlainText(mdlFunctions::BoxLines(reg.text(settings::ForwardApp::txtAppTo)));
    notify::readCheck(chkBGAPP, reg, settings::ForwardApp::chkBGAPP);
    chkSendToMail_Click();
    chkApp_Click();
    cmdCancel->setFocus();

    connect(chkSendToMail, &QCheckBox::toggled, this, &frmForward::chkSendToMail_Click);
    connect(chkApp, &QCheckBox::toggled, this, &frmForward::chkApp_Click);
    connect(TabControl1, &TrellisTabControl::TabClick, this, &frmForward::TabControl1_TabClick);
    connect(cmdOK, &QPushButton::clicked, this, &frmForward::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmForward::cmdCancel_Click);
    connect(cmdTestMail, &QPushButton::clicked, this, &frmForward::cmdTestMail_Click);
    connect(cmdTestApp, &QPushButton::clicked, this, &frmForward::cmdTestApp_Click);
    connect(cmdHelp, &QPushButton::clicked, this, &frmForward::cmdHelp_Click);
    connect(lblAppParm, &QLabel::linkActivated, this, &frmForward::lblAppParm_Click);
    connect(cmdSmtp, &QPushButton::clicked, this, &frmForward::cmdSmtp_Click);
    connect(cmdMailDetails, &QPushButton::clicked, this, &frmForward::cmdMailDetails_Click);
    connect(mail_.get(), &mail::Mail::Progress, this, &frmForward::Mail1_Progress);
    connect(mail_.get(), &mail::Mail::Done, this, &frmForward::Mail1_Done);
}

frmForward::~frmForward() = default;

void frmForward::chkSendToMail_Click() {
    enableAll({cmbActMail, lblMailTo, txtMailTo, cmdSmtp, cmdMailDetails, cmdTestMail},
              chkSendToMail->isChecked());
}

void frmForward::chkApp_Click() {
    enableAll({cmbActApp, lblAppPath, txtAppTo, lblAppParm, chkBGAPP, cmdTestApp}, chkApp->isChecked());
}

void frmForward::TabControl1_TabClick(int tab) {
    // The tab control shows the page of the chosen tab itself.
    Q_UNUSED(tab);
}

bool frmForward::checkAddress() {
    if (mdlFunctions::IsValidEmail(txtMailTo->text()))
        return true;
    mdlFunctions::ShowMessage(gsTextTable(380), false);
    TabControl1->SelectTab(kMailTab);
    txtMailTo->setFocus();
    return false;
}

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
    if (chkSendToMail->isChecked() && (!checkAddress() || !checkTransport()))
        return;
    RegistryRoutines reg = appSettings(settings::ForwardMail::key);
    reg.SetRegistryValue(settings::ForwardMail::chkSendToMail, notify::checkText(chkSendToMail));
    reg.SetRegistryValue(settings::ForwardMail::cmbActMail, notify::positionText(cmbActMail));
    reg.SetRegistryValue(settings::ForwardMail::txtMailTo, txtMailTo->text());
    reg.Subkey = settings::ForwardApp::key;
    reg.SetRegistryValue(settings::ForwardApp::chkApp, notify::checkText(chkApp));
    reg.SetRegistryValue(settings::ForwardApp::cmbActApp, notify::positionText(cmbActApp));
    reg.SetRegistryValue(settings::ForwardApp::txtAppTo, mdlFunctions::StoredLines(txtAppTo->toPlainText()));
    reg.SetRegistryValue(settings::ForwardApp::chkBGAPP, notify::checkText(chkBGAPP));

    notify::setMainIndicator(3, chkSendToMail->isChecked(), SharedImage::MailOn, SharedImage::MailOff,
                             QStringLiteral("cpOpenMailNotice"), QStringLiteral("cpCloseMailNotice"));
    neighbour<ContactCard>().SetDefaultNotice();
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
    const QString to = txtMailTo->text();
    if (reg.text(settings::MailSmtp::MAPI) == QStringLiteral("1")) {
        neighbour<ServiceLink>().SendByQ(to, QStringLiteral("Test Mail"),
                                         QStringLiteral("Test Mail From ") + title, QString());
        return;
    }
    sentPassword_ = reg.text(settings::MailSmtp::txtSMTPPass);
    lblMailTester->setText(gsTextTable(980));
    mail_->Send(reg.text(settings::MailSmtp::txtSMTP), kTestSender, title, to,
                QStringLiteral("Test Mail From ") + title, QString(), QString(),
                reg.text(settings::MailSmtp::txtSMTPUserName), sentPassword_, title, to);
}

void frmForward::Mail1_Progress(qint64 total, qint64 sent) {
    if (total > 0)
        lblMailTester->setText(
            QStringLiteral("%1 %2%").arg(gsTextTable(980)).arg(qMin<qint64>(100, sent * 100 / total)));
}

void frmForward::Mail1_Done(bool success, const QString& error) {
    if (success) {
        lblMailTester->setText(gsTextTable(981));
    } else {
        // The mail layer keeps the password out of its texts; a server may
        // still echo it back, and it is never shown.
        QString reason = error;
        if (!sentPassword_.isEmpty())
            reason.replace(sentPassword_, QStringLiteral("***"));
        lblMailTester->setText(mdlFunctions::InsertParam(gsTextTable(982), reason));
    }
    sentPassword_.clear();
    emit testMailDone(success);
}

void frmForward::cmdTestApp_Click() {
    const QStringList args = shell::splitCommandLine(txtAppTo->toPlainText());
    const shell::Result result = shell::startProgram(args, !chkBGAPP->isChecked());
    if (!result.ok())
        lblAppResults->setText(QStringLiteral("%1 (%2)").arg(result.description).arg(result.number()));
}

void frmForward::cmdHelp_Click() {
    openHelp(QStringLiteral("SendCallToEmail.htm"));
}

void frmForward::lblAppParm_Click() {
    openHelp(QStringLiteral("Parameters.htm"));
}

void frmForward::cmdSmtp_Click() {
    frmSmtp dialog(this);
    notify::runModal(dialog);
}

void frmForward::cmdMailDetails_Click() {
    frmMailDetails dialog(this);
    notify::runModal(dialog);
}

} // namespace zolt::desktop
