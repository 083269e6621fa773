#include "desktop/settings/frmAccessPhoneProp.h"

#include "common/SettingNames.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/cTextBoxXP.h"
#include "desktop/foundation/mdlFunctions.h"
#include "desktop/foundation/mdlHelp.h"
#include "desktop/foundation/mdlPhoeTTS.h"
#include "desktop/foundation/mdlTrans.h"
#include "desktop/foundation/neighbours/ServiceLink.h"
#include "desktop/settings/KeyFilters.h"

#include "ui_frmAccessPhoneProp.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace zolt::desktop {

namespace {

// Settings keep a prompt's line breaks as CR LF; the box works with LF.
QString boxText(const QPlainTextEdit* box) {
    return mdlFunctions::StoredLines(box->toPlainText());
}

void setBoxText(QPlainTextEdit* box, const QString& text) {
    box->setPlainText(mdlFunctions::BoxLines(text));
}

// The service speaks the first line of a "Say": the preview stops there too.
QString firstLine(const QString& text) {
    const qsizetype end = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    return end < 0 ? text : text.left(end);
}

} // namespace

const QString frmAccessPhoneProp::kDefaultWelcome =
    QStringLiteral("<NUM_CALLS> calls Listed, <NUM_MSG> messages Listed, <NUM_NEW_MSG> new messages, "
                   "<NUM_NEW_CALLS> new calls.");
const QString frmAccessPhoneProp::kDefaultBefore = QStringLiteral(
    "<READ> <MESSAGEORCALL> from <CALLER_NAME> <CALLER_NUMBER>. recieve in: <DATE>. at: <TIME>");
const QString frmAccessPhoneProp::kDefaultAfter = QStringLiteral(
    "To play this <MESSAGEORCALL> again, press <PLAY>. To go the next call, press <NEXT>. To go the previous "
    "call, press <PREV>. To delete this call press <DELETE>. for exit press <EXIT>");

frmAccessPhoneProp::frmAccessPhoneProp(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      ui_(std::make_unique<Ui::frmAccessPhoneProp>()) {
    ui_->setupUi(this);
    setObjectName(QStringLiteral("frmAccessPhoneProp"));
    lblWellcomeMessage = ui_->lblWellcomeMessage;
    txtRCTTSWllcome = ui_->txtRCTTSWllcome;
    cmdSay_Wellcome = ui_->cmdSay_Wellcome;
    cmdStopSay_Wellcome = ui_->cmdStopSay_Wellcome;
    lblBeforeCallMessage = ui_->lblBeforeCallMessage;
    txtRCTTSBefore = ui_->txtRCTTSBefore;
    cmdSay_Before = ui_->cmdSay_Before;
    cmdStopSay_Before = ui_->cmdStopSay_Before;
    lblAfterCallMessages = ui_->lblAfterCallMessages;
    txtRCTTSAfter = ui_->txtRCTTSAfter;
    cmdSay_After = ui_->cmdSay_After;
    cmdStopSay_After = ui_->cmdStopSay_After;
    lblParameters = ui_->lblParameters;
    lblNevigationDigits = ui_->lblNevigationDigits;
    lblFirst = ui_->lblFirst;
    lblNext = ui_->lblNext;
    lblPrev = ui_->lblPrev;
    lblPlay = ui_->lblPlay;
    lblDel = ui_->lblDel;
    lblExit = ui_->lblExit;
    cmbFirstMessageDigit = ui_->cmbFirstMessageDigit;
    cmbNextMessageDigit = ui_->cmbNextMessageDigit;
    cmbPrevMessageDigit = ui_->cmbPrevMessageDigit;
    cmbPlayMessageDigit = ui_->cmbPlayMessageDigit;
    cmbDelRCDigit = ui_->cmbDelRCDigit;
    cmbCloseRCDigit = ui_->cmbCloseRCDigit;
    cmdOK = ui_->cmdOK;
    cmdCancel = ui_->cmdCancel;

    balloon_ = new cTextBoxXP(this);
    keys_ = new TelephoneKeyFilter(*balloon_, this);
    reg_ = appSettings();

    const std::array<QLineEdit*, 6> keys{cmbFirstMessageDigit, cmbNextMessageDigit, cmbPrevMessageDigit,
                                         cmbPlayMessageDigit,  cmbDelRCDigit,       cmbCloseRCDigit};
    const int keyWidth = fontMetrics().horizontalAdvance(QStringLiteral("00")) + 24;
    for (QLineEdit* box : keys) {
        box->setMaxLength(1);
        box->setAlignment(Qt::AlignCenter);
        box->setFixedWidth(keyWidth);
        // One telephone key each: the service's voice mailbox acts on * and # too.
        keys_->watch(box);
    }
    for (QLabel* label : {lblFirst, lblNext, lblPrev, lblPlay, lblDel, lblExit})
        label->setMinimumWidth(keyWidth);

    ApplyRTL(this);
    if (gbRTL()) {
        for (QLabel* label :
             {lblNevigationDigits, lblWellcomeMessage, lblBeforeCallMessage, lblAfterCallMessages})
            label->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    }

    setWindowTitle(gsTextTable(349));
    lblWellcomeMessage->setText(gsTextTable(352));
    lblBeforeCallMessage->setText(gsTextTable(353));
    lblAfterCallMessages->setText(gsTextTable(354));
    for (QPushButton* test : {cmdSay_Wellcome, cmdSay_Before, cmdSay_After})
        test->setText(gsTextTable(321));
    for (QPushButton* stop : {cmdStopSay_Wellcome, cmdStopSay_Before, cmdStopSay_After})
        stop->setText(gsTextTable(159));
    lblNevigationDigits->setText(gsTextTable(342));
    lblFirst->setText(gsTextTable(343));
    lblNext->setText(gsTextTable(345));
    lblPrev->setText(gsTextTable(344));
    lblPlay->setText(gsTextTable(346));
    lblDel->setText(gsTextTable(403));
    lblExit->setText(gsTextTable(347));
    cmdOK->setText(gsTextTable(11));
    cmdCancel->setText(gsTextTable(12));
    lblParameters->setText(QStringLiteral("<a href=\"Parameters.htm\">Learn about parameters</a>"));
    lblParameters->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    lblParameters->setCursor(Qt::PointingHandCursor);
    if (palette().color(QPalette::Window).lightness() < 128) {
        // The usual link blue is unreadable on a dark window.
        QPalette link = lblParameters->palette();
        link.setColor(QPalette::Link, QColor(0x80, 0xb0, 0xff));
        lblParameters->setPalette(link);
    }
    if (gbRTL())
        lblParameters->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    QFont heading = lblNevigationDigits->font();
    heading.setBold(true);
    lblNevigationDigits->setFont(heading);

    const int boxHeight = fontMetrics().lineSpacing() * 4 + 12;
    for (QPlainTextEdit* box : {txtRCTTSWllcome, txtRCTTSBefore, txtRCTTSAfter}) {
        box->setFixedHeight(boxHeight);
        box->setMinimumWidth(340);
    }

    reg_.Subkey = settings::PhoneMessages::key;
    setBoxText(txtRCTTSWllcome, reg_.text(settings::PhoneMessages::txtRCTTSWllcome));
    setBoxText(txtRCTTSBefore, reg_.text(settings::PhoneMessages::txtRCTTSBefore));
    setBoxText(txtRCTTSAfter, reg_.text(settings::PhoneMessages::txtRCTTSAfter));
    reg_.Subkey = settings::PhoneDigits::key;
    cmbFirstMessageDigit->setText(reg_.text(settings::PhoneDigits::cmbFirstMessageDigit));
    cmbNextMessageDigit->setText(reg_.text(settings::PhoneDigits::cmbNextMessageDigit));
    cmbPrevMessageDigit->setText(reg_.text(settings::PhoneDigits::cmbPrevMessageDigit));
    cmbPlayMessageDigit->setText(reg_.text(settings::PhoneDigits::cmbPlayMessageDigit));
    cmbCloseRCDigit->setText(reg_.text(settings::PhoneDigits::cmbCloseRCDigit));
    cmbDelRCDigit->setText(reg_.text(settings::PhoneDigits::cmbDelRCDigit));

    // While loaded, previews use the keys as the boxes hold them now.
    mdlPhoeTTS::setKeySource([this] {
        mdlPhoeTTS::MailboxKeys k;
        k.first = cmbFirstMessageDigit->text();
        k.next = cmbNextMessageDigit->text();
        k.prev = cmbPrevMessageDigit->text();
        k.play = cmbPlayMessageDigit->text();
        k.del = cmbDelRCDigit->text();
        k.exit = cmbCloseRCDigit->text();
        return k;
    });

    connect(cmdOK, &QPushButton::clicked, this, &frmAccessPhoneProp::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmAccessPhoneProp::cmdCancel_Click);
    connect(cmdSay_Wellcome, &QPushButton::clicked, this, &frmAccessPhoneProp::cmdSay_Wellcome_Click);
    connect(cmdSay_Before, &QPushButton::clicked, this, &frmAccessPhoneProp::cmdSay_Before_Click);
    connect(cmdSay_After, &QPushButton::clicked, this, &frmAccessPhoneProp::cmdSay_After_Click);
    for (QPushButton* stop : {cmdStopSay_Wellcome, cmdStopSay_Before, cmdStopSay_After})
        connect(stop, &QPushButton::clicked, this, &frmAccessPhoneProp::cmdStopSay_Click);
    connect(lblParameters, &QLabel::linkActivated, this, &frmAccessPhoneProp::lblParameters_Click);

    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

frmAccessPhoneProp::~frmAccessPhoneProp() {
    if (!unloaded_)
        mdlPhoeTTS::setKeySource({});
}

void frmAccessPhoneProp::say(const QString& text) {
    neighbour<ServiceLink>().SendSpeech(QStringLiteral("Say\r\n") + firstLine(text));
}

void frmAccessPhoneProp::cmdSay_Wellcome_Click() {
    say(mdlPhoeTTS::FillCountsTemplate(boxText(txtRCTTSWllcome)));
}

void frmAccessPhoneProp::cmdSay_Before_Click() {
    say(mdlPhoeTTS::FillCallTemplate(boxText(txtRCTTSBefore), mdlPhoeTTS::SampleCall()));
}

void frmAccessPhoneProp::cmdSay_After_Click() {
    say(mdlPhoeTTS::FillCallTemplate(boxText(txtRCTTSAfter), mdlPhoeTTS::SampleCall()));
}

void frmAccessPhoneProp::cmdStopSay_Click() {
    neighbour<ServiceLink>().SendSpeech(QStringLiteral("StopSay"));
}

void frmAccessPhoneProp::lblParameters_Click() {
    openHelp(QStringLiteral("Parameters.htm"));
}

void frmAccessPhoneProp::cmdOK_Click() {
    if (txtRCTTSWllcome->toPlainText().isEmpty())
        setBoxText(txtRCTTSWllcome, kDefaultWelcome);
    if (txtRCTTSBefore->toPlainText().isEmpty())
        setBoxText(txtRCTTSBefore, kDefaultBefore);
    if (txtRCTTSAfter->toPlainText().isEmpty())
        setBoxText(txtRCTTSAfter, kDefaultAfter);
    const std::array<QLineEdit*, 6> keys{cmbFirstMessageDigit, cmbNextMessageDigit, cmbPrevMessageDigit,
                                         cmbPlayMessageDigit,  cmbDelRCDigit,       cmbCloseRCDigit};
    if (std::any_of(keys.begin(), keys.end(), [](const QLineEdit* box) { return box->text().isEmpty(); })) {
        cmbFirstMessageDigit->setText(QStringLiteral("1"));
        cmbNextMessageDigit->setText(QStringLiteral("2"));
        cmbPrevMessageDigit->setText(QStringLiteral("3"));
        cmbPlayMessageDigit->setText(QStringLiteral("4"));
        cmbDelRCDigit->setText(QStringLiteral("5"));
        cmbCloseRCDigit->setText(QStringLiteral("6"));
    }
    reg_.Subkey = settings::PhoneMessages::key;
    reg_.SetRegistryValue(settings::PhoneMessages::txtRCTTSWllcome, boxText(txtRCTTSWllcome));
    reg_.SetRegistryValue(settings::PhoneMessages::txtRCTTSBefore, boxText(txtRCTTSBefore));
    reg_.SetRegistryValue(settings::PhoneMessages::txtRCTTSAfter, boxText(txtRCTTSAfter));
    reg_.Subkey = settings::PhoneDigits::key;
    reg_.SetRegistryValue(settings::PhoneDigits::cmbFirstMessageDigit, cmbFirstMessageDigit->text());
    reg_.SetRegistryValue(settings::PhoneDigits::cmbNextMessageDigit, cmbNextMessageDigit->text());
    reg_.SetRegistryValue(settings::PhoneDigits::cmbPrevMessageDigit, cmbPrevMessageDigit->text());
    reg_.SetRegistryValue(settings::PhoneDigits::cmbPlayMessageDigit, cmbPlayMessageDigit->text());
    reg_.SetRegistryValue(settings::PhoneDigits::cmbCloseRCDigit, cmbCloseRCDigit->text());
    reg_.SetRegistryValue(settings::PhoneDigits::cmbDelRCDigit, cmbDelRCDigit->text());
    accept();
}

void frmAccessPhoneProp::cmdCancel_Click() {
    reject();
}

void frmAccessPhoneProp::done(int result) {
    if (!unloaded_) {
        unloaded_ = true;
        neighbour<ServiceLink>().SendSpeech(QStringLiteral("StopSay"));
        mdlPhoeTTS::setKeySource({});
    }
    QDialog::done(result);
}

} // namespace zolt::desktop
