/*
 * A dialog that edits the template for forwarded mail: the sender address, the subject and the
 * message body, all stored under MailDetails. The constructor loads the three stored values into
 * the form. The Default link refills only the subject and body from the calldata defaults. OK
 * writes all three back and accepts; Cancel closes without writing anything. The body is converted
 * to box lines for display and back with StoredLines when saved.
 */
#include "desktop/notify/frmMailDetails.h"

#include "calldata/CallTemplates.h"
#include "common/SettingNames.h"
#include "desktop/foundation/Captions.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/mdlFunctions.h"
#include "desktop/foundation/mdlHelp.h"
#include "desktop/foundation/mdlTrans.h"
#include "desktop/notify/NotifyControls.h"
#include "platform/settings/RegistryRoutines.h"

#include "ui_frmMailDetails.h"

namespace zolt::desktop {

// Both defaults are fetched once, during static initialisation, from calldata's built-in template.
const QString frmMailDetails::kDefaultSubject = calldata::DefaultMailSubject();
const QString frmMailDetails::kDefaultBody = calldata::DefaultMailBody();

frmMailDetails::frmMailDetails(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      ui_(std::make_unique<Ui::frmMailDetails>()) {
    ui_->setupUi(this);
    setObjectName(QStringLiteral("frmMailDetails"));

    ApplyRTL(this);
    // The subject box is aligned right together with the labels, because it holds text for the
    // reader, unlike the sender address.
    notify::alignRight({ui_->lblFromMail, ui_->lblSubject, ui_->lblMailMessage, ui_->cmdParameters,
                        ui_->cmdDefault, ui_->txtSubject});
    // In a right-to-left language the message body follows the text direction, while the sender
    // address keeps reading left to right.
    if (gbRTL()) {
        ui_->txtMessage->setLayoutDirection(Qt::RightToLeft);
        ui_->txtFromMail->setLayoutDirection(Qt::LeftToRight);
    }

    ApplyTextTable(this);
    notify::makeLink(ui_->cmdParameters, gsTextTable(318));
    notify::makeLink(ui_->cmdDefault, gsTextTable(317));
    ui_->lblFromMail->setBuddy(ui_->txtFromMail);
    ui_->lblSubject->setBuddy(ui_->txtSubject);
    ui_->lblMailMessage->setBuddy(ui_->txtMessage);
    ui_->cmdOK->setDefault(true);
    ui_->txtMessage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ui_->txtMessage->setTabChangesFocus(true);
    setMinimumSize(440, 380);

    RegistryRoutines reg = appSettings(settings::MailDetails::key);
    ui_->txtFromMail->setText(reg.text(settings::MailDetails::txtFromMail));
    ui_->txtSubject->setText(reg.text(settings::MailDetails::txtSubject));
    // The stored body is converted to box lines for the editor; cmdOK_Click converts it back with
    // StoredLines before saving.
    ui_->txtMessage->setPlainText(mdlFunctions::BoxLines(reg.text(settings::MailDetails::txtMessage)));

    connect(ui_->cmdDefault, &QLabel::linkActivated, this, &frmMailDetails::cmdDefault_Click);
    connect(ui_->cmdParameters, &QLabel::linkActivated, this, &frmMailDetails::cmdParameters_Click);
    connect(ui_->cmdOK, &QPushButton::clicked, this, &frmMailDetails::cmdOK_Click);
    connect(ui_->cmdCancel, &QPushButton::clicked, this, &frmMailDetails::cmdCancel_Click);
}

frmMailDetails::~frmMailDetails() = default;

// Changes only what is on screen and leaves the sender address alone; nothing is stored until OK.
void frmMailDetails::cmdDefault_Click() {
    ui_->txtSubject->setText(kDefaultSubject);
    ui_->txtMessage->setPlainText(mdlFunctions::BoxLines(kDefaultBody));
}

void frmMailDetails::cmdParameters_Click() {
    openHelp(QStringLiteral("Parameters.htm"));
}

// Writes all three fields, whether or not they changed, and accepts only after the last write.
void frmMailDetails::cmdOK_Click() {
    RegistryRoutines reg = appSettings(settings::MailDetails::key);
    reg.SetRegistryValue(settings::MailDetails::txtFromMail, ui_->txtFromMail->text());
    reg.SetRegistryValue(settings::MailDetails::txtSubject, ui_->txtSubject->text());
    reg.SetRegistryValue(settings::MailDetails::txtMessage,
                         mdlFunctions::StoredLines(ui_->txtMessage->toPlainText()));
    accept();
}

void frmMailDetails::cmdCancel_Click() {
    reject();
}

} // namespace zolt::desktop
