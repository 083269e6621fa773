/*
 * Edits the spoken prompts of the phone mailbox and the six keys that steer it. The constructor
 * reads both from the PhoneMessages and PhoneDigits settings into the boxes. It also registers a
 * key source, so previews use the keys as they are typed now. The Say buttons fill a prompt's
 * placeholders with counts or a sample call and send its first line to the service. OK fills empty
 * prompts and keys with defaults and saves them. done stops speech and clears the key source once,
 * however the dialog closes, and the destructor clears it if done never ran.
 */
#include "desktop/settings/frmAccessPhoneProp.h"

#include "common/ChannelWords.h"
#include "common/SettingNames.h"
#include "desktop/foundation/Captions.h"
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
    // Either CR or LF ends the line: "Hello\r\nthere" gives "Hello", and text with no break is
    // returned whole.
    const qsizetype end = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    return end < 0 ? text : text.left(end);
}

} // namespace

// These defaults are written into empty boxes by OK, placeholders included, and then saved like
// typed text.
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

    balloon_ = new cTextBoxXP(this);
    // keys_ gets this dialog as its QObject parent, so Qt deletes it with the dialog. The balloon
    // is made first because the filter keeps a reference to it.
    keys_ = new TelephoneKeyFilter(*balloon_, this);
    // Kept for the dialog's life; its Subkey is switched between the two settings keys before each
    // group of reads and writes.
    reg_ = appSettings();

    const std::array<QLineEdit*, 6> keys{ui_->cmbFirstMessageDigit, ui_->cmbNextMessageDigit,
                                         ui_->cmbPrevMessageDigit,  ui_->cmbPlayMessageDigit,
                                         ui_->cmbDelRCDigit,        ui_->cmbCloseRCDigit};
    // Room for two digits plus margin, so a single centred key fits; the six labels get the same
    // minimum width so they line up with the boxes.
    const int keyWidth = fontMetrics().horizontalAdvance(QStringLiteral("00")) + 24;
    for (QLineEdit* box : keys) {
        // The length limit and the filter together hold each box to one of 0 to 9, * or #.
        box->setMaxLength(1);
        box->setAlignment(Qt::AlignCenter);
        box->setFixedWidth(keyWidth);
        // One telephone key each: the service's voice mailbox acts on * and # too.
        keys_->watch(box);
    }
    for (QLabel* label : {ui_->lblFirst, ui_->lblNext, ui_->lblPrev, ui_->lblPlay, ui_->lblDel, ui_->lblExit})
        label->setMinimumWidth(keyWidth);

    ApplyRTL(this);
    if (gbRTL()) {
        // AlignAbsolute keeps right meaning the right edge, whatever the layout direction.
        for (QLabel* label : {ui_->lblNevigationDigits, ui_->lblWellcomeMessage, ui_->lblBeforeCallMessage,
                              ui_->lblAfterCallMessages})
            label->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    }

    ApplyTextTable(this);
    ui_->lblParameters->setText(QStringLiteral("<a href=\"Parameters.htm\">Learn about parameters</a>"));
    ui_->lblParameters->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    ui_->lblParameters->setCursor(Qt::PointingHandCursor);
    // A window colour with lightness under 128 out of 255 counts as a dark theme.
    if (palette().color(QPalette::Window).lightness() < 128) {
        // The usual link blue is unreadable on a dark window.
        QPalette link = ui_->lblParameters->palette();
        link.setColor(QPalette::Link, QColor(0x80, 0xb0, 0xff));
        ui_->lblParameters->setPalette(link);
    }
    if (gbRTL())
        ui_->lblParameters->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    QFont heading = ui_->lblNevigationDigits->font();
    heading.setBold(true);
    ui_->lblNevigationDigits->setFont(heading);

    // Room for four text lines plus 12 pixels of frame and margin.
    const int boxHeight = fontMetrics().lineSpacing() * 4 + 12;
    for (QPlainTextEdit* box : {ui_->txtRCTTSWllcome, ui_->txtRCTTSBefore, ui_->txtRCTTSAfter}) {
        box->setFixedHeight(boxHeight);
        box->setMinimumWidth(340);
    }

    // Prompts and keys are kept under different keys, so Subkey is set before each group is read.
    reg_.Subkey = settings::PhoneMessages::key;
    setBoxText(ui_->txtRCTTSWllcome, reg_.text(settings::PhoneMessages::txtRCTTSWllcome));
    setBoxText(ui_->txtRCTTSBefore, reg_.text(settings::PhoneMessages::txtRCTTSBefore));
    setBoxText(ui_->txtRCTTSAfter, reg_.text(settings::PhoneMessages::txtRCTTSAfter));
    reg_.Subkey = settings::PhoneDigits::key;
    ui_->cmbFirstMessageDigit->setText(reg_.text(settings::PhoneDigits::cmbFirstMessageDigit));
    ui_->cmbNextMessageDigit->setText(reg_.text(settings::PhoneDigits::cmbNextMessageDigit));
    ui_->cmbPrevMessageDigit->setText(reg_.text(settings::PhoneDigits::cmbPrevMessageDigit));
    ui_->cmbPlayMessageDigit->setText(reg_.text(settings::PhoneDigits::cmbPlayMessageDigit));
    ui_->cmbCloseRCDigit->setText(reg_.text(settings::PhoneDigits::cmbCloseRCDigit));
    ui_->cmbDelRCDigit->setText(reg_.text(settings::PhoneDigits::cmbDelRCDigit));

    // While loaded, previews use the keys as the boxes hold them now.
    mdlPhoeTTS::setKeySource([this] {
        mdlPhoeTTS::MailboxKeys k;
        k.first = ui_->cmbFirstMessageDigit->text();
        k.next = ui_->cmbNextMessageDigit->text();
        k.prev = ui_->cmbPrevMessageDigit->text();
        k.play = ui_->cmbPlayMessageDigit->text();
        k.del = ui_->cmbDelRCDigit->text();
        k.exit = ui_->cmbCloseRCDigit->text();
        return k;
    });

    connect(ui_->cmdOK, &QPushButton::clicked, this, &frmAccessPhoneProp::cmdOK_Click);
    connect(ui_->cmdCancel, &QPushButton::clicked, this, &frmAccessPhoneProp::cmdCancel_Click);
    connect(ui_->cmdSay_Wellcome, &QPushButton::clicked, this, &frmAccessPhoneProp::cmdSay_Wellcome_Click);
    connect(ui_->cmdSay_Before, &QPushButton::clicked, this, &frmAccessPhoneProp::cmdSay_Before_Click);
    connect(ui_->cmdSay_After, &QPushButton::clicked, this, &frmAccessPhoneProp::cmdSay_After_Click);
    for (QPushButton* stop : {ui_->cmdStopSay_Wellcome, ui_->cmdStopSay_Before, ui_->cmdStopSay_After})
        connect(stop, &QPushButton::clicked, this, &frmAccessPhoneProp::cmdStopSay_Click);
    // The href that linkActivated passes is ignored; the slot opens the same page itself.
    connect(ui_->lblParameters, &QLabel::linkActivated, this, &frmAccessPhoneProp::lblParameters_Click);

    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

frmAccessPhoneProp::~frmAccessPhoneProp() {
    // Only when done never ran, for example when the dialog is destroyed without being closed.
    if (!unloaded_)
        mdlPhoeTTS::setKeySource({});
}

void frmAccessPhoneProp::say(const QString& text) {
    // The speech command and the text are joined by CR LF, and only the text's first line is sent.
    neighbour<ServiceLink>().SendSpeech(channel::speech::kSay + QStringLiteral("\r\n") + firstLine(text));
}

void frmAccessPhoneProp::cmdSay_Wellcome_Click() {
    // The box is read in stored form (CR LF), the same form OK saves, before the counts are filled
    // in.
    say(mdlPhoeTTS::FillCountsTemplate(boxText(ui_->txtRCTTSWllcome)));
}

void frmAccessPhoneProp::cmdSay_Before_Click() {
    // SampleCall supplies the call whose details fill the call placeholders for the preview.
    say(mdlPhoeTTS::FillCallTemplate(boxText(ui_->txtRCTTSBefore), mdlPhoeTTS::SampleCall()));
}

void frmAccessPhoneProp::cmdSay_After_Click() {
    say(mdlPhoeTTS::FillCallTemplate(boxText(ui_->txtRCTTSAfter), mdlPhoeTTS::SampleCall()));
}

void frmAccessPhoneProp::cmdStopSay_Click() {
    neighbour<ServiceLink>().SendSpeech(channel::speech::kStopSay);
}

void frmAccessPhoneProp::lblParameters_Click() {
    openHelp(QStringLiteral("Parameters.htm"));
}

void frmAccessPhoneProp::cmdOK_Click() {
    // The default goes into the box itself, so the saved text and the box agree.
    if (ui_->txtRCTTSWllcome->toPlainText().isEmpty())
        setBoxText(ui_->txtRCTTSWllcome, kDefaultWelcome);
    if (ui_->txtRCTTSBefore->toPlainText().isEmpty())
        setBoxText(ui_->txtRCTTSBefore, kDefaultBefore);
    if (ui_->txtRCTTSAfter->toPlainText().isEmpty())
        setBoxText(ui_->txtRCTTSAfter, kDefaultAfter);
    const std::array<QLineEdit*, 6> keys{ui_->cmbFirstMessageDigit, ui_->cmbNextMessageDigit,
                                         ui_->cmbPrevMessageDigit,  ui_->cmbPlayMessageDigit,
                                         ui_->cmbDelRCDigit,        ui_->cmbCloseRCDigit};
    // One empty key resets all six keys to 1 through 6, not only the empty one, so a default
    // cannot repeat a key that was kept. For example, 7, 8, 9, *, # and an empty box become 1, 2,
    // 3, 4, 5 and 6.
    if (std::any_of(keys.begin(), keys.end(), [](const QLineEdit* box) { return box->text().isEmpty(); })) {
        ui_->cmbFirstMessageDigit->setText(QStringLiteral("1"));
        ui_->cmbNextMessageDigit->setText(QStringLiteral("2"));
        ui_->cmbPrevMessageDigit->setText(QStringLiteral("3"));
        ui_->cmbPlayMessageDigit->setText(QStringLiteral("4"));
        ui_->cmbDelRCDigit->setText(QStringLiteral("5"));
        ui_->cmbCloseRCDigit->setText(QStringLiteral("6"));
    }
    reg_.Subkey = settings::PhoneMessages::key;
    reg_.SetRegistryValue(settings::PhoneMessages::txtRCTTSWllcome, boxText(ui_->txtRCTTSWllcome));
    reg_.SetRegistryValue(settings::PhoneMessages::txtRCTTSBefore, boxText(ui_->txtRCTTSBefore));
    reg_.SetRegistryValue(settings::PhoneMessages::txtRCTTSAfter, boxText(ui_->txtRCTTSAfter));
    // Switched back to the keys' settings key before the six keys are written.
    reg_.Subkey = settings::PhoneDigits::key;
    reg_.SetRegistryValue(settings::PhoneDigits::cmbFirstMessageDigit, ui_->cmbFirstMessageDigit->text());
    reg_.SetRegistryValue(settings::PhoneDigits::cmbNextMessageDigit, ui_->cmbNextMessageDigit->text());
    reg_.SetRegistryValue(settings::PhoneDigits::cmbPrevMessageDigit, ui_->cmbPrevMessageDigit->text());
    reg_.SetRegistryValue(settings::PhoneDigits::cmbPlayMessageDigit, ui_->cmbPlayMessageDigit->text());
    reg_.SetRegistryValue(settings::PhoneDigits::cmbCloseRCDigit, ui_->cmbCloseRCDigit->text());
    reg_.SetRegistryValue(settings::PhoneDigits::cmbDelRCDigit, ui_->cmbDelRCDigit->text());
    accept();
}

void frmAccessPhoneProp::cmdCancel_Click() {
    reject();
}

// Accept, reject, Escape and the close button all end here, so the cleanup runs on every close;
// unloaded_ keeps it to once and tells the destructor it is done.
void frmAccessPhoneProp::done(int result) {
    if (!unloaded_) {
        unloaded_ = true;
        neighbour<ServiceLink>().SendSpeech(channel::speech::kStopSay);
        mdlPhoeTTS::setKeySource({});
    }
    QDialog::done(result);
}

} // namespace zolt::desktop
