/*
 * Builds the remote-access dialog, loads its phone and web pages from the RemoteAccess settings,
 * and keeps the dependent controls enabled in step with their check boxes. The check box handlers
 * cascade: each parent rule ends by running its child rule, so a child group is enabled only when
 * both boxes are on. OK and Test validate the web page through checkPortRange and checkWebValues,
 * which report problems through refuseWebValue. Only then does writeWebValues store the page and
 * the service get told to open or close the web server.
 */
#include "desktop/notify/frmAccess.h"

#include "common/ChannelWords.h"
#include "common/SettingNames.h"
#include "desktop/foundation/Captions.h"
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

// One opener is shared by every dialog for the life of the program. While it is an empty,
// default-constructed function, cmdTest_Click uses the desktop's own link opener.
frmAccess::BrowserOpener& browserOpener() {
    static frmAccess::BrowserOpener opener;
    return opener;
}

void enableAll(const QList<QWidget*>& widgets, bool on) {
    for (QWidget* w : widgets)
        w->setEnabled(on);
}

} // namespace

// Takes effect for every later Test, also in dialogs already open, since they all read the one
// static.
void frmAccess::setBrowserOpener(BrowserOpener opener) {
    browserOpener() = std::move(opener);
}

frmAccess::frmAccess(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      ui_(std::make_unique<Ui::frmAccess>()) {
    ui_->setupUi(this);
    setObjectName(QStringLiteral("frmAccess"));

    balloon_ = new cTextBoxXP(this);
    // The two secret boxes wrap the password and digits fields; the code loads and saves these
    // fields only through load and value, not through the line edits' text.
    webPassword_ = new notify::SecretBox(ui_->txtWWWPass);
    accessDigits_ = new notify::SecretBox(ui_->txtDigitsToEnter);

    ApplyRTL(this);
    notify::alignRight({ui_->lblPhone,
                        ui_->lblDigitToEnter,
                        ui_->lblConfirmDigit,
                        ui_->lblAccessCallerName,
                        ui_->lblAccessCallerNumber,
                        ui_->lblWeb,
                        ui_->lblOpenPort,
                        ui_->lblUserName,
                        ui_->lblPass,
                        ui_->txtDigitsToEnter,
                        ui_->txtAccessCallerName,
                        ui_->txtAccessCallerNumber,
                        ui_->txtWWWPort,
                        ui_->txtWWWUserName,
                        ui_->txtWWWPass,
                        ui_->cmbConfirmDigit,
                        ui_->cmdEditVoiceMenu,
                        ui_->chkAllowRemoteAccess,
                        ui_->chkAllowCallerNameNumAccess,
                        ui_->chkAllowWWWRemoteAccess,
                        ui_->chkWWWProtect});

    ApplyTextTable(this);
    ui_->cmdHelp->setText(QStringLiteral("Help"));
    ui_->lblDigitToEnter->setBuddy(ui_->txtDigitsToEnter);
    ui_->lblConfirmDigit->setBuddy(ui_->cmbConfirmDigit);
    ui_->lblAccessCallerName->setBuddy(ui_->txtAccessCallerName);
    ui_->lblAccessCallerNumber->setBuddy(ui_->txtAccessCallerNumber);
    ui_->lblOpenPort->setBuddy(ui_->txtWWWPort);
    ui_->lblUserName->setBuddy(ui_->txtWWWUserName);
    ui_->lblPass->setBuddy(ui_->txtWWWPass);
    ui_->cmdOk->setDefault(true);
    // 80 is only the start value, because the stored port read below replaces it. Five characters
    // fit the largest port, 65535, and the box is sized for six digit widths plus 16 pixels of
    // frame.
    ui_->txtWWWPort->setText(QStringLiteral("80"));
    ui_->txtWWWPort->setMaxLength(5);
    ui_->txtWWWPort->setFixedWidth(
        ui_->txtWWWPort->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 16);
    notify::limitToDigits(ui_->txtWWWPort, balloon_);

    // Twelve choices: the digits 0 to 9, then * and #.
    ui_->cmbConfirmDigit->clear();
    for (int d = 0; d <= 9; ++d)
        ui_->cmbConfirmDigit->addItem(QString::number(d));
    ui_->cmbConfirmDigit->addItem(QStringLiteral("*"));
    ui_->cmbConfirmDigit->addItem(QStringLiteral("#"));

    TabControl1 = new TrellisTabControl(this);
    TabControl1->setObjectName(QStringLiteral("TabControl1"));
    // The main window's list is preferred; an empty list falls back to the shared images, so the
    // tab icons always come from one of the two.
    QList<QIcon> images = neighbour<MainWindow>().trlImageList2();
    if (images.isEmpty())
        images = sharedImages();
    TabControl1->setImageList(images);
    // The cast assumes the form's top layout is a vertical box; the tab control goes above the
    // pages.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, TabControl1);
    // Tabs are numbered from 1 in the order added: 1 is the phone page and 2 the internet page.
    // cmdHelp_Click and NotifySettingsImpl::ShowAccess both rely on this.
    TabControl1->AddTab(QStringLiteral("TabPhoneAccess"), gsTextTable(351), SharedImage::PhoneAccessOn,
                        ui_->TabPhone);
    TabControl1->AddTab(QStringLiteral("TabInternetAccess"), gsTextTable(350), SharedImage::WebOn,
                        ui_->TabWeb);
    TabControl1->SelectTab(1);
    setMinimumWidth(440);

    // One settings object serves both pages; its Subkey is switched from the internet key to the
    // phone key below.
    RegistryRoutines reg = appSettings(settings::TabInternetAccess::key);
    notify::readCheck(ui_->chkAllowWWWRemoteAccess, reg,
                      settings::TabInternetAccess::chkAllowWWWRemoteAccess);
    // The stored port replaces the default 80 even when it is empty; cmdOk_Click puts 80 back in
    // that case.
    ui_->txtWWWPort->setText(reg.text(settings::TabInternetAccess::txtWWWPort));
    notify::readCheck(ui_->chkWWWProtect, reg, settings::TabInternetAccess::chkWWWProtect);
    ui_->txtWWWUserName->setText(reg.text(settings::TabInternetAccess::txtWWWUserName));
    webPassword_->load(reg.text(settings::TabInternetAccess::txtWWWPass));
    reg.Subkey = settings::TabPhoneAccess::key;
    notify::readCheck(ui_->chkAllowRemoteAccess, reg, settings::TabPhoneAccess::chkAllowRemoteAccess);
    accessDigits_->load(reg.text(settings::TabPhoneAccess::txtDigitsToEnter));
    notify::readCheck(ui_->chkAllowCallerNameNumAccess, reg,
                      settings::TabPhoneAccess::chkAllowCallerNameNumAccess);
    ui_->txtAccessCallerNumber->setText(reg.text(settings::TabPhoneAccess::txtAccessCallerNumber));
    ui_->txtAccessCallerName->setText(reg.text(settings::TabPhoneAccess::txtAccessCallerName));
    // findText gives -1 for a stored value that is not in the list, which leaves the combo box
    // with no current item, so OK then stores an empty choice.
    ui_->cmbConfirmDigit->setCurrentIndex(
        ui_->cmbConfirmDigit->findText(reg.text(settings::TabPhoneAccess::cmbConfirmDigit)));

    // These run once by hand so the enabled states match the loaded values. The signals are
    // connected only afterwards, so the loading above triggers no handler.
    chkAllowRemoteAccess_Click();
    chkAllowWWWRemoteAccess_Click();

    connect(ui_->chkAllowRemoteAccess, &QCheckBox::toggled, this, &frmAccess::chkAllowRemoteAccess_Click);
    connect(ui_->chkAllowCallerNameNumAccess, &QCheckBox::toggled, this,
            &frmAccess::chkAllowCallerNameNumAccess_Click);
    connect(ui_->chkAllowWWWRemoteAccess, &QCheckBox::toggled, this,
            &frmAccess::chkAllowWWWRemoteAccess_Click);
    connect(ui_->chkWWWProtect, &QCheckBox::toggled, this, &frmAccess::chkWWWProtect_Click);
    connect(TabControl1, &TrellisTabControl::TabClick, this, &frmAccess::TabControl1_TabClick);
    connect(ui_->cmdOk, &QPushButton::clicked, this, &frmAccess::cmdOk_Click);
    connect(ui_->cmdCancel, &QPushButton::clicked, this, &frmAccess::cmdCancel_Click);
    connect(ui_->cmdTest, &QPushButton::clicked, this, &frmAccess::cmdTest_Click);
    connect(ui_->cmdHelp, &QPushButton::clicked, this, &frmAccess::cmdHelp_Click);
    connect(ui_->cmdEditVoiceMenu, &QPushButton::clicked, this, &frmAccess::cmdEditVoiceMenu_Click);
}

frmAccess::~frmAccess() = default;

// Enables the phone group, then reruns the caller name and number rule, which also depends on this
// box.
void frmAccess::chkAllowRemoteAccess_Click() {
    enableAll({ui_->lblDigitToEnter, ui_->txtDigitsToEnter, ui_->chkAllowCallerNameNumAccess,
               ui_->cmdEditVoiceMenu, ui_->lblConfirmDigit, ui_->cmbConfirmDigit},
              ui_->chkAllowRemoteAccess->isChecked());
    chkAllowCallerNameNumAccess_Click();
}

void frmAccess::chkAllowCallerNameNumAccess_Click() {
    // Both boxes must be on: with the caller box checked but remote access off, the name and
    // number fields stay disabled.
    enableAll({ui_->lblAccessCallerName, ui_->txtAccessCallerName, ui_->lblAccessCallerNumber,
               ui_->txtAccessCallerNumber},
              ui_->chkAllowCallerNameNumAccess->isChecked() && ui_->chkAllowRemoteAccess->isChecked());
}

void frmAccess::chkAllowWWWRemoteAccess_Click() {
    // cmdTest is in this group, so Test can only be pressed while web access is on.
    enableAll({ui_->lblOpenPort, ui_->txtWWWPort, ui_->chkWWWProtect, ui_->cmdTest},
              ui_->chkAllowWWWRemoteAccess->isChecked());
    chkWWWProtect_Click();
}

void frmAccess::chkWWWProtect_Click() {
    enableAll({ui_->lblUserName, ui_->txtWWWUserName, ui_->lblPass, ui_->txtWWWPass},
              ui_->chkWWWProtect->isChecked() && ui_->chkAllowWWWRemoteAccess->isChecked());
}

void frmAccess::TabControl1_TabClick(int tab) {
    // The tab control shows the page of the chosen tab itself.
    Q_UNUSED(tab);
}

// Returns false so that a check can refuse with a single return. The tab is chosen by name, which
// stays right whatever the tab order.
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
    // Both the parse flag and the range must hold. For example, '8080' passes, while '0' and
    // '70000' are refused with message 985 and focus moves to the port box.
    const long port = notify::wholeNumber(ui_->txtWWWPort->text(), &ok);
    return ok && port >= 1 && port <= 65535 ? true : refuseWebValue(985, ui_->txtWWWPort);
}

bool frmAccess::checkWebValues() {
    const auto refuse = [this](long text, QWidget* box) { return refuseWebValue(text, box); };
    // The range check runs first, so the confirmations below only ever see a port from 1 to 65535.
    if (!checkPortRange())
        return false;
    bool whole = false;
    const long port = notify::wholeNumber(ui_->txtWWWPort->text(), &whole);
    // Ports below 1024 need a Yes. For example, port 80 shows message 986 with 80 inserted, and
    // any answer but Yes returns to the port box.
    if (port < 1024 &&
        mdlFunctions::ShowMessage(mdlFunctions::InsertParam(gsTextTable(986), QString::number(port)), true) !=
            vbYes) {
        TabControl1->SelectTab(QStringLiteral("TabInternetAccess"));
        ui_->txtWWWPort->setFocus();
        return false;
    }
    // With protection on, a user name that is blank after trimming, or an empty password, is
    // refused with message 983. With protection off, message 984 must be answered Yes.
    if (ui_->chkWWWProtect->isChecked()) {
        if (ui_->txtWWWUserName->text().trimmed().isEmpty())
            return refuse(983, ui_->txtWWWUserName);
        if (webPassword_->value().isEmpty())
            return refuse(983, ui_->txtWWWPass);
    } else if (mdlFunctions::ShowMessage(gsTextTable(984), true) != vbYes) {
        TabControl1->SelectTab(QStringLiteral("TabInternetAccess"));
        ui_->chkWWWProtect->setFocus();
        return false;
    }
    return true;
}

// Writes the internet page only, always all five values together, so Test and OK store the same
// set.
void frmAccess::writeWebValues() {
    RegistryRoutines reg = appSettings(settings::TabInternetAccess::key);
    reg.SetRegistryValue(settings::TabInternetAccess::chkAllowWWWRemoteAccess,
                         notify::checkText(ui_->chkAllowWWWRemoteAccess));
    reg.SetRegistryValue(settings::TabInternetAccess::txtWWWPort, ui_->txtWWWPort->text());
    reg.SetRegistryValue(settings::TabInternetAccess::chkWWWProtect, notify::checkText(ui_->chkWWWProtect));
    reg.SetRegistryValue(settings::TabInternetAccess::txtWWWUserName, ui_->txtWWWUserName->text());
    reg.SetRegistryValue(settings::TabInternetAccess::txtWWWPass, webPassword_->value());
}

void frmAccess::cmdOk_Click() {
    // An emptied port box stands for the default 80 before any check runs.
    if (ui_->txtWWWPort->text().isEmpty())
        ui_->txtWWWPort->setText(QStringLiteral("80"));
    // With web access off, the user name, password and low-port confirmations are skipped, but the
    // port range must still hold.
    if (ui_->chkAllowWWWRemoteAccess->isChecked() ? !checkWebValues() : !checkPortRange())
        return;
    // Nothing is stored when a check fails. Past this point the web page is written before the
    // service is told to open or close the server.
    writeWebValues();
    neighbour<ServiceLink>().SendProcess(
        ui_->chkAllowWWWRemoteAccess->isChecked() ? channel::process::kOpenWeb : channel::process::kCloseWeb);

    // The phone page is stored without checks, so empty digits or caller fields are written as
    // they are.
    RegistryRoutines reg = appSettings(settings::TabPhoneAccess::key);
    reg.SetRegistryValue(settings::TabPhoneAccess::chkAllowRemoteAccess,
                         notify::checkText(ui_->chkAllowRemoteAccess));
    reg.SetRegistryValue(settings::TabPhoneAccess::txtAccessCallerName, ui_->txtAccessCallerName->text());
    reg.SetRegistryValue(settings::TabPhoneAccess::txtAccessCallerNumber, ui_->txtAccessCallerNumber->text());
    reg.SetRegistryValue(settings::TabPhoneAccess::txtDigitsToEnter, accessDigits_->value());
    reg.SetRegistryValue(settings::TabPhoneAccess::chkAllowCallerNameNumAccess,
                         notify::checkText(ui_->chkAllowCallerNameNumAccess));
    reg.SetRegistryValue(settings::TabPhoneAccess::cmbConfirmDigit, ui_->cmbConfirmDigit->currentText());

    // Indicator 2 is the web server and 1 the phone access. Each shows the on or off picture and
    // takes the first or second of its two names to match.
    notify::setMainIndicator(2, ui_->chkAllowWWWRemoteAccess->isChecked(), SharedImage::WebOn,
                             SharedImage::WebOff, QStringLiteral("cpOpenWeb-Server"),
                             QStringLiteral("cpCloseWeb-Server"));
    notify::setMainIndicator(1, ui_->chkAllowRemoteAccess->isChecked(), SharedImage::PhoneAccessOn,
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
    // A failed send ends Test quietly, before any browser is opened.
    if (!neighbour<ServiceLink>().SendProcess(channel::process::kOpenWeb))
        return;
    const QUrl pages(QStringLiteral("http://127.0.0.1:%1/").arg(ui_->txtWWWPort->text()));
    // With no custom opener, the desktop opener is used and its result is not checked. A custom
    // opener that returns false produces message 877 with the address inserted.
    if (!browserOpener())
        mdlFunctions::OpenWebPages(pages);
    else if (!browserOpener()(pages))
        mdlFunctions::ShowMessage(mdlFunctions::InsertParam(gsTextTable(877), pages.toString()), false);
}

void frmAccess::cmdHelp_Click() {
    // Tab 2 is the internet page and gets its own help page; the phone page gets the voice mailbox
    // help.
    openHelp(TabControl1->SelectedTab() == 2 ? QStringLiteral("AccessFromInternet.htm")
                                             : QStringLiteral("VoiceMailBox.htm"));
}

void frmAccess::cmdEditVoiceMenu_Click() {
    // The voice menu is edited in the answering settings, reached through the neighbour registry.
    neighbour<AnsweringSettings>().ShowVoiceMenu();
}

} // namespace zolt::desktop
