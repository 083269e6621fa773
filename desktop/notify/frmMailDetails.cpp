#include "desktop/notify/frmMailDetails.h"

#include "calldata/CallTemplates.h"
#include "common/SettingNames.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/mdlFunctions.h"
#include "desktop/foundation/mdlHelp.h"
#include "desktop/foundation/mdlTrans.h"
#include "desktop/notify/NotifyControls.h"
#include "platform/settings/RegistryRoutines.h"

#include "ui_frmMailDetails.h"

namespace zolt::desktop {

const QString frmMailDetails::kDefaultSubject = calldata::DefaultMailSubject();
const QString frmMailDetails::kDefaultBody = calldata::DefaultMailBody();

frmMailDetails::frmMailDetails(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      ui_(std::make_unique<Ui::frmMailDetails>()) {
    ui_->setupUi(this);
    setObjectName(QStringLiteral("frmMailDetails"));
    lblFromMail = ui_->lblFromMail;
    txtFromMail = ui_->txtFromMail;
    lblSubject = ui_->lblSubject;
    txtSubject = ui_->txtSubject;
    lblMailMessage = ui_->lblMailMessage;
    txtMessage = ui_->txtMessage;
    cmdParameters = ui_->cmdParameters;
    cmdDefault = ui_->cmdDefault;
    cmdOK = ui_->cmdOK;
    cmdCancel = ui_->cmdCancel;

    ApplyRTL(this);
    notify::alignRight({lblFromMail, lblSubject, lblMailMessage, cmdParameters, cmdDefault, txtSubject});
    if (gbRTL()) {
        txtMessage->setLayoutDirection(Qt::RightToLeft);
        txtFromMail->setLayoutDirection(Qt::LeftToRight);
    }

    setWindowTitle(gsTextTable(319));
    lblFromMail->setText(gsTextTable(314));
    lblSubject->setText(gsTextTable(315));
    lblMailMessage->setText(gsTextTable(316));
    notify::makeLink(cmdParameters, gsTextTable(318));
    notify::makeLink(cmdDefault, gsTextTable(317));
    cmdOK->setText(gsTextTable(11));
    cmdCancel->setText(gsTextTable(12));
    lblFromMail->setBuddy(txtFromMail);
    lblSubject->setBuddy(txtSubject);
    lblMailMessage->setBuddy(txtMessage);
    cmdOK->setDefault(true);
    txtMessage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtMessage->setTabChangesFocus(true);
    setMinimumSize(440, 380);

    RegistryRoutines reg = appSettings(settings::MailDetails::key);
    txtFromMail->setText(reg.text(settings::MailDetails::txtFromMail));
    txtSubject->setText(reg.text(settings::MailDetails::txtSubject));
    txtMessage->setPlainText(mdlFunctions::BoxLines(reg.text(settings::MailDetails::txtMessage)));

    connect(cmdDefault, &QLabel::linkActivated, this, &frmMailDetails::cmdDefault_Click);
    connect(cmdParameters, &QLabel::linkActivated, this, &frmMailDetails::cmdParameters_Click);
    connect(cmdOK, &QPushButton::clicked, this, &frmMailDetails::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmMailDetails::cmdCancel_Click);
}

frmMailDetails::~frmMailDetails() = default;

void frmMailDetails::cmdDefault_Click() {
    txtSubject->setText(kDefaultSubject);
    txtMessage->setPlainText(mdlFunctions::BoxLines(kDefaultBody));
}

void frmMailDetails::cmdParameters_Click() {
    openHelp(QStringLiteral("Parameters.htm"));
}

void frmMailDetails::cmdOK_Click() {
    RegistryRoutines reg = appSettings(settings::MailDetails::key);
    reg.SetRegistryValue(settings::MailDetails::txtFromMail, txtFromMail->text());
    reg.SetRegistryValue(settings::MailDetails::txtSubject, txtSubject->text());
    reg.SetRegistryValue(settings::MailDetails::txtMessage,
                         mdlFunctions::StoredLines(txtMessage->toPlainText()));
    accept();
}

void frmMailDetails::cmdCancel_Click() {
    reject();
}

} // namespace zolt::desktop
