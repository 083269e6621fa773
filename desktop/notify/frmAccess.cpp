#include "desktop/notify/frmAccess.h"

#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/DialogAnswers.h"
#include "desktop/foundation/cTextBoxXP.h"
#include "desktop/foundation/controlpack/TrellisTabControl.h"
#include "desktop/foundation/mdlFunctions.h"
#include "desktop/foundation/mdlHelp.h"
#include "desktop/foundation/mdlTrans.h"
#include "desktop/foundation/neighbours/AnsweringSettings.h"
#include "desktop/foundation/neighbours/MainWindow.h"
#include "desktop/foundation/neighbours/ServiceLink.h"
#include "desktop/foundation/pictures/SharedImages.h"
#include "desktop/notify/NotifyControls.h"
#include "platform/settings/RegistryRoutines.h"

#include "ui_frmAccess.h"

#include <QVBoxLayout>

namespace zolt::desktop {

namespace {

const QString kWeb = QStringLiteral("RemoteAccess\\TabInternetAccess");
const QString kPhone = QStringLiteral("RemoteAccess\\TabPhoneAccess");

frmAccess::BrowserOpener& browserOpener() {
    static frmAccess::BrowserOpener opener;
    return opener;
}

void enableAll(const QList<QWidget*>& widgets, bool on) {
    for (QWidget* w : widgets)
        w->setEnabled(on);
}

} // namespace

void frmAccess::setBrowserOpener(BrowserOpener opener) {
    browserOpener() = std::move(opener);
}

frmAccess::frmAccess(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      ui_(std::make_unique<Ui::frmAccess>()) {
    ui_->setupUi(this);
    setObjectName(QStringLiteral("frmAccess"));
    TabPhone = ui_->TabPhone;
    lblPhone = ui_->lblPhone;
    chkAllowRemoteAccess = ui_->chkAllowRemoteAccess;
    lblDigitToEnter = ui_->lblDigitToEnter;
    txtDigitsToEnter = ui_->txtDigitsToEnter;
    lblConfirmDigit = ui_->lblConfirmDigit;
    cmbConfirmDigit = ui_->cmbConfirmDigit;
    cmdEditVoiceMenu = ui_->cmdEditVoiceMenu;
    chkAllowCallerNameNumAccess = ui_->chkAllowCallerNameNumAccess;
    lblAccessCallerName = ui_->lblAccessCallerName;
    txtAccessCallerName = ui_->txtAccessCallerName;
    lblAccessCallerNumber = ui_->lblAccessCallerNumber;
    txtAccessCallerNumber = ui_->txtAccessCallerNumber;
    TabWeb = ui_->TabWeb;
    lblWeb = ui_->lblWeb;
    chkAllowWWWRemoteAccess = ui_->chkAllowWWWRemoteAccess;
    lblOpenPort = ui_->lblOpenPort;
    txtWWWPort = ui_->txtWWWPort;
    chkWWWProtect = ui_->chkWWWProtect;
    lblUserName = ui_->lblUserName;
    txtWWWUserName = ui_->txtWWWUserName;
    lblPass = ui_->lblPass;
    txtWWWPass = ui_->txtWWWPass;
    cmdTest = ui_->cmdTest;
    cmdOk = ui_->cmdOk;
    cmdCancel = ui_->cmdCancel;
    cmdHelp = ui_->cmdHelp;

    balloon_ = new cTextBoxXP(this);
    webPassword_ = new notify::SecretBox(txtWWWPass);
    accessDigits_ = new notify::SecretBox(txtDigitsToEnter);

    ApplyRTL(this);
    notify::alignRight({lblPhone,
                        lblDigitToEnter,
                        lblConfirmDigit,
                        lblAccessCallerName,
                        lblAccessCallerNumber,
                        lblWeb,
                        lblOpenPort,
                        lblUserName,
                        lblPass,
                        txtDigitsToEnter,
                        txtAccessCallerName,
                        txtAccessCallerNumber,
                        txtWWWPort,
                        txtWWWUserName,
                        txtWWWPass,
                        cmbConfirmDigit,
                        cmdEditVoiceMenu,
                        chkAllowRemoteAccess,
                        chkAllowCallerNameNumAccess,
                        chkAllowWWWRemoteAccess,
                        chkWWWProtect});

    setWindowTitle(gsTextTable(106));
    lblPhone->setText(gsTextTable(339));
    chkAllowRemoteAccess->setText(gsTextTable(340));
    lblDigitToEnter->setText(gsTextTable(341));
    lblConfirmDigit->setText(gsTextTable(358));
    cmdEditVoiceMenu->setText(gsTextTable(349));
    chkAllowCallerNameNumAccess->setText(gsTextTable(355));
    lblAccessCallerName->setText(gsTextTable(356));
    lblAccessCallerNumber->setText(gsTextTable(357));
    lblWeb->setText(gsTextTable(331));
    chkAllowWWWRemoteAccess->setText(gsTextTable(332));
    lblOpenPort->setText(gsTextTable(333));
    chkWWWProtect->setText(gsTextTable(334));
    lblUserName->setText(gsTextTable(335));
    lblPass->setText(gsTextTable(336));
    cmdTest->setText(gsTextTable(337));
    cmdOk->setText(gsTextTable(11));
    cmdCancel->setText(gsTextTable(12));
    cmdHelp->setText(QStringLiteral("Help"));
    lblDigitToEnter->setBuddy(txtDigitsToEnter);
    lblConfirmDigit->setBuddy(cmbConfirmDigit);
    lblAccessCallerName->setBuddy(txtAccessCallerName);
    lblAccessCallerNumber->setBuddy(txtAccessCallerNumber);
    lblOpenPort->setBuddy(txtWWWPort);
    lblUserName->setBuddy(txtWWWUserName);
    lblPass->setBuddy(txtWWWPass);
    cmdOk->setDefault(true);
    txtWWWPort->setText(QStringLiteral("80"));
    txtWWWPort->setMaxLength(5);
    txtWWWPort->setFixedWidth(txtWWWPort->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 16);
    notify::limitToDigits(txtWWWPort, balloon_);

    cmbConfirmDigit->clear();
    for (int d = 0; d <= 9; ++d)
        cmbConfirmDigit->addItem(QString::number(d));
    cmbConfirmDigit->addItem(QStringLiteral("*"));
    cmbConfirmDigit->addItem(QStringLiteral("#"));

    TabControl1 = new TrellisTabControl(this);
    TabControl1->setObjectName(QStringLiteral("TabControl1"));
    QList<QIcon> images = neighbour<MainWindow>().trlImageList2();
    if (images.isEmpty())
        images = sharedImages();
    TabControl1->setImageList(images);
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, TabControl1);
    TabControl1->AddTab(QStringLiteral("TabPhoneAccess"), gsTextTable(351), SharedImage::PhoneAccessOn,
                        TabPhone);
    TabControl1->AddTab(QStringLiteral("TabInternetAccess"), gsTextTable(350), SharedImage::WebOn, TabWeb);
    TabControl1->SelectTab(1);
    setMinimumWidth(440);

    RegistryRoutines reg = appSettings(kWeb);
    notify::readCheck(chkAllowWWWRemoteAccess, reg, QStringLiteral("chkAllowWWWRemoteAccess"));
    txtWWWPort->setText(reg.text(QStringLiteral("txtWWWPort")));
    notify::readCheck(chkWWWProtect, reg, QStringLiteral("chkWWWProtect"));
    txtWWWUserName->setText(reg.text(QStringLiteral("txtWWWUserName")));
    webPassword_->load(reg.text(QStringLiteral("txtWWWPass")));
    reg.Subkey = kPhone;
    notify::readCheck(chkAllowRemoteAccess, reg, QStringLiteral("chkAllowRemoteAccess"));
    accessDigits_->load(reg.text(QStringLiteral("txtDigitsToEnter")));
    notify::readCheck(chkAllowCallerNameNumAccess, reg, QStringLiteral("chkAllowCallerNameNumAccess"));
    txtAccessCallerNumber->setText(reg.text(QStringLiteral("txtAccessCallerNumber")));
    txtAccessCallerName->setText(reg.text(QStringLiteral("txtAccessCallerName")));
    cmbConfirmDigit->setCurrentIndex(cmbConfirmDigit->findText(reg.text(QStringLiteral("cmbConfirmDigit"))));

    chkAllowRemoteAccess_Click();
    chkAllowWWWRemoteAccess_Click();

    connect(chkAllowRemoteAccess, &QCheckBox::toggled, this, &frmAccess::chkAllowRemoteAccess_Click);
    connect(chkAllowCallerNameNumAccess, &QCheckBox::toggled, this,
            &frmAccess::chkAllowCallerNameNumAccess_Click);
    connect(chkAllowWWWRemoteAccess, &QCheckBox::toggled, this, &frmAccess::chkAllowWWWRemoteAccess_Click);
    connect(chkWWWProtect, &QCheckBox::toggled, this, &frmAccess::chkWWWProtect_Click);
    connect(TabControl1, &TrellisTabControl::TabClick, this, &frmAccess::TabControl1_TabClick);
    connect(cmdOk, &QPushButton::clicked, this, &frmAccess::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmAccess::cmdCancel_Click);
    connect(cmdTest, &QPushButton::clicked, this, &frmAccess::cmdTest_Click);
    connect(cmdHelp, &QPushButton::clicked, this, &frmAccess::cmdHelp_Click);
    connect(cmdEditVoiceMenu, &QPushButton::clicked, this, &frmAccess::cmdEditVoiceMenu_Click);
}

frmAccess::~frmAccess() = default;

void frmAccess::chkAllowRemoteAccess_Click() {
    enableAll({lblDigitToEnter, txtDigitsToEnter, chkAllowCallerNameNumAccess, cmdEditVoiceMenu,
               lblConfirmDigit, cmbConfirmDigit},
              chkAllowRemoteAccess->isChecked());
    chkAllowCallerNameNumAccess_Click();
}

void frmAccess::chkAllowCallerNameNumAccess_Click() {
    enableAll({lblAccessCallerName, txtAccessCallerName, lblAccessCallerNumber, txtAccessCallerNumber},
              chkAllowCallerNameNumAccess->isChecked() && chkAllowRemoteAccess->isChecked());
}

void frmAccess::chkAllowWWWRemoteAccess_Click() {
    enableAll({lblOpenPort, txtWWWPort, chkWWWProtect, cmdTest}, chkAllowWWWRemoteAccess->isChecked());
    chkWWWProtect_Click();
}

void frmAccess::chkWWWProtect_Click() {
    enableAll({lblUserName, txtWWWUserName, lblPass, txtWWWPass},
              chkWWWProtect->isChecked() && chkAllowWWWRemoteAccess->isChecked());
}

void frmAccess::TabControl1_TabClick(int tab) {
    // The tab control shows the page of the chosen tab itself.
    Q_UNUSED(tab);
}

bool frmAccess::refuseWebValue(long text, QWidget* box) {
    mdlFunctions::ShowMessage(gsTextTable(text), false);
    TabControl1->SelectTab(QStringLiteral("TabInternetAccess"));
    box->setFocus();
    return false;
}

// The service opens the web server on whatever port is stored, whenever it
// is switched on (also from the status bar): a port is always a valid one.
bool frmAccess::checkPortRange() {
    bool ok = false;
    const long port = notify::wholeNumber(txtWWWPort->text(), &ok);
    return ok && port >= 1 && port <= 65535 ? true : refuseWebValue(985, txtWWWPort);
}

bool frmAccess::checkWebValues() {
    const auto refuse = [this](long text, QWidget* box) { return refuseWebValue(text, box); };
    if (!checkPortRange())
        return false;
    bool whole = false;
    const long port = notify::wholeNumber(txtWWWPort->text(), &whole);
    if (port < 1024 &&
        mdlFunctions::ShowMessage(mdlFunctions::InsertParam(gsTextTable(986), QString::number(port)), true) !=
            vbYes) {
        TabControl1->SelectTab(QStringLiteral("TabInternetAccess"));
        txtWWWPort->setFocus();
        return false;
    }
    if (chkWWWProtect->isChecked()) {
        if (txtWWWUserName->text().trimmed().isEmpty())
            return refuse(983, txtWWWUserName);
        if (webPassword_->value().isEmpty())
            return refuse(983, txtWWWPass);
    } else if (mdlFunctions::ShowMessage(gsTextTable(984), true) != vbYes) {
        TabControl1->SelectTab(QStringLiteral("TabInternetAccess"));
        chkWWWProtect->setFocus();
        return false;
    }
    return true;
}

void frmAccess::writeWebValues() {
    RegistryRoutines reg = appSettings(kWeb);
    reg.SetRegistryValue(QStringLiteral("chkAllowWWWRemoteAccess"),
                         notify::checkText(chkAllowWWWRemoteAccess));
    reg.SetRegistryValue(QStringLiteral("txtWWWPort"), txtWWWPort->text());
    reg.SetRegistryValue(QStringLiteral("chkWWWProtect"), notify::checkText(chkWWWProtect));
    reg.SetRegistryValue(QStringLiteral("txtWWWUserName"), txtWWWUserName->text());
    reg.SetRegistryValue(QStringLiteral("txtWWWPass"), webPassword_->value());
}

void frmAccess::cmdOk_Click() {
    if (txtWWWPort->text().isEmpty())
        txtWWWPort->setText(QStringLiteral("80"));
    if (chkAllowWWWRemoteAccess->isChecked() ? !checkWebValues() : !checkPortRange())
        return;
    writeWebValues();
    neighbour<ServiceLink>().SendProcess(chkAllowWWWRemoteAccess->isChecked() ? QStringLiteral("OPEN_WEB")
                                                                              : QStringLiteral("CLOSE_WEB"));

    RegistryRoutines reg = appSettings(kPhone);
    reg.SetRegistryValue(QStringLiteral("chkAllowRemoteAccess"), notify::checkText(chkAllowRemoteAccess));
    reg.SetRegistryValue(QStringLiteral("txtAccessCallerName"), txtAccessCallerName->text());
    reg.SetRegistryValue(QStringLiteral("txtAccessCallerNumber"), txtAccessCallerNumber->text());
    reg.SetRegistryValue(QStringLiteral("txtDigitsToEnter"), accessDigits_->value());
    reg.SetRegistryValue(QStringLiteral("chkAllowCallerNameNumAccess"),
                         notify::checkText(chkAllowCallerNameNumAccess));
    reg.SetRegistryValue(QStringLiteral("cmbConfirmDigit"), cmbConfirmDigit->currentText());

    notify::setMainIndicator(2, chkAllowWWWRemoteAccess->isChecked(), SharedImage::WebOn, SharedImage::WebOff,
                             QStringLiteral("cpOpenWeb-Server"), QStringLiteral("cpCloseWeb-Server"));
    notify::setMainIndicator(1, chkAllowRemoteAccess->isChecked(), SharedImage::PhoneAccessOn,
                             SharedImage::PhoneAccessOff, QStringLiteral("cpOpenVoiceMail"),
                             QStringLiteral("cpCloseVoiceMail"));
    accept();
}

void frmAccess::cmdCancel_Click() {
    reject();
}

void frmAccess::cmdTest_Click() {
    if (!checkWebValues())
        return;
    writeWebValues();
    if (!neighbour<ServiceLink>().SendProcess(QStringLiteral("OPEN_WEB")))
        return;
    const QUrl pages(QStringLiteral("http://127.0.0.1:%1/").arg(txtWWWPort->text()));
    if (!browserOpener())
        mdlFunctions::OpenWebPages(pages);
    else if (!browserOpener()(pages))
        mdlFunctions::ShowMessage(mdlFunctions::InsertParam(gsTextTable(877), pages.toString()), false);
}

void frmAccess::cmdHelp_Click() {
    openHelp(TabControl1->SelectedTab() == 2 ? QStringLiteral("AccessFromInternet.htm")
                                             : QStringLiteral("VoiceMailBox.htm"));
}

void frmAccess::cmdEditVoiceMenu_Click() {
    neighbour<AnsweringSettings>().ShowVoiceMenu();
}

} // namespace zolt::desktop
