/*
 * Builds the call-events dialog, with pages for incoming calls, disconnected calls and advanced
 * pop-up options. It loads them from three settings keys and, on OK, saves them and copies them
 * into the program's globals. Construction runs in a fixed order: texts and sizes, sound lists,
 * tabs and tool bars, enabling rules, GetOptions, one pass of every enabling rule, and finally the
 * command signals. Because done reloads the stored options after every close, the same instance
 * can be shown again without keeping cancelled edits. closeEvent turns the window's close button
 * into Cancel unless the program is exiting.
 */
#include "desktop/notify/frmEvents.h"

#include "common/SettingNames.h"
#include "desktop/foundation/Captions.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/DeviceLists.h"
#include "desktop/foundation/StoredChoice.h"
#include "desktop/foundation/cSlider.h"
#include "desktop/foundation/cTextBoxXP.h"
#include "desktop/foundation/controlpack/TrellisTabControl.h"
#include "desktop/foundation/controlpack/TrellisToolBar.h"
#include "desktop/foundation/mdlCommDialog.h"
#include "desktop/foundation/mdlFunctions.h"
#include "desktop/foundation/mdlHelp.h"
#include "desktop/foundation/mdlTrans.h"
#include "desktop/foundation/neighbours/ContactCard.h"
#include "desktop/foundation/pictures/PlayerImages.h"
#include "desktop/notify/NotifyControls.h"
#include "platform/settings/RegistryRoutines.h"
#include "platform/wave/Wave.h"

#include "ui_frmEvents.h"

#include <QCloseEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt::desktop {

namespace {

// Name of the dynamic property that holds each swatch's colour as a number; the swatch's icon only
// displays it.
const char* const kColourProperty = "swatchColour";

void enableAll(const QList<QWidget*>& widgets, bool on) {
    for (QWidget* w : widgets)
        w->setEnabled(on);
}

// Fills the host placeholder from the form with a bar of 16 by 16 preview images: Play, Stop, a
// separator, Add and Delete, in that order. The new zero-margin layout makes the bar fill its
// host.
TrellisToolBar* soundToolBar(QWidget* host, const QString& name) {
    auto* bar = new TrellisToolBar(host, QSize(16, 16), soundPreviewImages());
    bar->setObjectName(name);
    bar->AddButton(gsTextTable(184), PreviewImage::Play, QString());
    bar->AddButton(gsTextTable(183), PreviewImage::Stop, QString());
    bar->AddButton(QString(), -1, QString(), TrellisToolBar::kSeparator);
    bar->AddButton(gsTextTable(210), PreviewImage::Add, QString());
    bar->AddButton(gsTextTable(640), PreviewImage::Delete, QString());
    auto* layout = new QHBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    return bar;
}

void setToolBarEnabled(TrellisToolBar* bar, bool on) {
    // The separator is left out; only the four action buttons follow the play check box.
    for (int button : {frmEvents::kPlay, frmEvents::kStop, frmEvents::kAdd, frmEvents::kDelete})
        bar->setButtonEnabled(button, on);
}

// The stored sound: "" is no sound, a file that is gone a marked entry.
void readSound(QComboBox* list, RegistryRoutines& reg, const QString& name) {
    storedChoice::show(list, reg.text(name), storedChoice::missing());
}

} // namespace

frmEvents::frmEvents(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      ui_(std::make_unique<Ui::frmEvents>()), wave_(std::make_unique<wave::Wave>()) {
    ui_->setupUi(this);
    setObjectName(QStringLiteral("frmEvents"));

    // The wave player is opened once for the dialog's life and closed in the destructor.
    wave_->Open();
    balloon_ = new cTextBoxXP(this);

    ApplyRTL(this);
    notify::alignRight({ui_->lblInCom,
                        ui_->lblDis,
                        ui_->lblTitle,
                        ui_->lblBG,
                        ui_->lblFontColor,
                        ui_->lblCLoseBallonAfter,
                        ui_->chkViewCD_IC,
                        ui_->chkPlayIn_IC,
                        ui_->chkSayInCall_IC,
                        ui_->chkViewLineControl_IC,
                        ui_->chkWhenCallerID,
                        ui_->chkViewCD_DC,
                        ui_->chkPlayIn_DC,
                        ui_->chkSayInCall_DC,
                        ui_->chkOnlyIfGotMessage,
                        ui_->chkOpenApplication_DC,
                        ui_->chkClosePersonalAfrter,
                        ui_->chkAnimate,
                        ui_->ptnDefault,
                        ui_->ptnPersonal,
                        ui_->cmbCallDisplayStyleIncomming,
                        ui_->cmbCallDisplayStyleDiconnect,
                        ui_->CmbPlayWhen_IC,
                        ui_->CmbPlayWhen_DC});

    setupTexts();
    sizeControls();
    // Both sound lists get the same .wav files from the Sound folder under the application folder.
    const QString pattern = soundFolder() + QStringLiteral("*.wav");
    mdlFunctions::FillCombWithFiles(ui_->CmbPlayWhen_DC, pattern, QString());
    mdlFunctions::FillCombWithFiles(ui_->CmbPlayWhen_IC, pattern, QString());

    // The tool bars must exist before the enabling rules run, since the play rules enable their
    // buttons.
    setupTabsAndLists();
    connectEnablingRules();
    // GetOptions runs after the rules are connected, and the rules are then also run by hand.
    // toggled fires only on a change, so a box whose stored value equals its starting state would
    // otherwise keep the wrong enabled state.
    GetOptions();
    chkSayInCall_IC_Click();
    chkPlayIn_IC_Click();
    chkViewCD_IC_Click();
    chkSayInCall_DC_Click();
    chkPlayIn_DC_Click();
    chkViewCD_DC_Click();
    chkAnimate_Click();
    chkClosePersonalAfrter_Click();
    // The style rule runs last, after GetOptions has checked one of the two style buttons.
    SetStyleControls();

    // The commands are connected last, so nothing in the loading above can trigger them.
    connectCommands();
}

void frmEvents::setupTexts() {
    ApplyTextTable(this);
    // Both try labels become links, and their clicks arrive through linkActivated.
    notify::makeLink(ui_->lblTry_IC, gsTextTable(283));
    notify::makeLink(ui_->lblTry_DC, gsTextTable(283));
    ui_->Command1->setText(QStringLiteral("Help"));
    ui_->cmdOk->setDefault(true);
    ui_->lblCLoseBallonAfter->setBuddy(ui_->txtCLoseBallonAfter);
}

void frmEvents::sizeControls() {
    for (QPlainTextEdit* box : {ui_->txtTTS_IC, ui_->txtTTS_DC}) {
        box->setTabChangesFocus(true);
        // Three text lines plus 12 pixels of frame; Tab moves the focus instead of typing a tab
        // into the spoken text.
        box->setFixedHeight(box->fontMetrics().lineSpacing() * 3 + 12);
    }
    for (QLineEdit* box : {ui_->txtCLosePersonalAfter, ui_->txtCLoseBallonAfter}) {
        box->setAlignment(Qt::AlignCenter);
        // Wide enough for five digits plus 16 pixels, and limited to digits, with the hints shown
        // in the shared balloon.
        box->setFixedWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 16);
        notify::limitToDigits(box, balloon_);
    }
    for (QToolButton* swatch : {ui_->picTitle, ui_->picBG, ui_->picFont}) {
        // 56 by 20 is also the size of the picture setSwatchColor paints, since it uses the icon
        // size.
        swatch->setIconSize(QSize(56, 20));
        swatch->setAutoRaise(false);
    }
    for (QComboBox* list : {ui_->CmbPlayWhen_IC, ui_->CmbPlayWhen_DC})
        list->setMinimumWidth(200);
    ui_->sldAnimateVal->setOrientation(cSlider::kHorizontal);
    // The animation speed runs from 0 to 100, and the label beside it is sized for four digits.
    ui_->sldAnimateVal->setMin(0);
    ui_->sldAnimateVal->setMax(100);
    ui_->sldAnimateVal->setFixedSize(200, 22);
    ui_->lblAnimateVal->setMinimumWidth(
        ui_->lblAnimateVal->fontMetrics().horizontalAdvance(QStringLiteral("0000")));
}

void frmEvents::setupTabsAndLists() {
    TabControl1 = new TrellisTabControl(this);
    TabControl1->setObjectName(QStringLiteral("TabControl1"));
    // The cast relies on the form's top layout being a vertical box; the tabs go above the pages.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, TabControl1);
    // These tabs have no icons (-1). Tabs count from 1, so SelectTab(1) and
    // NotifySettingsImpl::ShowEvents both open the incoming-call page.
    TabControl1->AddTab(QStringLiteral("IncommingCallEvents"), gsTextTable(271), -1, ui_->TabInCommingCall);
    TabControl1->AddTab(QStringLiteral("DisconectingCallEvents"), gsTextTable(277), -1,
                        ui_->TabDisconnectCall);
    TabControl1->AddTab(QStringLiteral("Advanced"), gsTextTable(590), -1, ui_->TabAdvanced);
    TabControl1->SelectTab(1);

    // The tool bars are kept in members because the play rules and the command connections both
    // use them.
    tlbrCmbPlayerINC = soundToolBar(ui_->tlbrHostCmbPlayerINC, QStringLiteral("tlbrCmbPlayerINC"));
    tlbrCmbPlayerDIS = soundToolBar(ui_->tlbrHostCmbPlayerDIS, QStringLiteral("tlbrCmbPlayerDIS"));

    for (QComboBox* list : {ui_->cmbCallDisplayStyleIncomming, ui_->cmbCallDisplayStyleDiconnect}) {
        list->clear();
        list->addItem(gsTextTable(281));
        list->addItem(gsTextTable(282));
        // Filled lists start without a selection, as a stored position
        // outside them leaves them.
        list->setCurrentIndex(-1);
    }
}

void frmEvents::connectEnablingRules() {
    // The enabling rules follow every change, also those GetOptions makes.
    connect(ui_->chkViewCD_IC, &QCheckBox::toggled, this, &frmEvents::chkViewCD_IC_Click);
    connect(ui_->chkViewCD_DC, &QCheckBox::toggled, this, &frmEvents::chkViewCD_DC_Click);
    connect(ui_->chkPlayIn_IC, &QCheckBox::toggled, this, &frmEvents::chkPlayIn_IC_Click);
    connect(ui_->chkPlayIn_DC, &QCheckBox::toggled, this, &frmEvents::chkPlayIn_DC_Click);
    connect(ui_->chkSayInCall_IC, &QCheckBox::toggled, this, &frmEvents::chkSayInCall_IC_Click);
    connect(ui_->chkSayInCall_DC, &QCheckBox::toggled, this, &frmEvents::chkSayInCall_DC_Click);
    connect(ui_->chkAnimate, &QCheckBox::toggled, this, &frmEvents::chkAnimate_Click);
    connect(ui_->chkClosePersonalAfrter, &QCheckBox::toggled, this, &frmEvents::chkClosePersonalAfrter_Click);
    connect(ui_->ptnDefault, &QRadioButton::toggled, this, &frmEvents::SetStyleControls);
    connect(ui_->ptnPersonal, &QRadioButton::toggled, this, &frmEvents::SetStyleControls);
    // The label follows the slider as it moves; GetOptions also sets it directly.
    connect(ui_->sldAnimateVal, &cSlider::Changed, this,
            [this] { ui_->lblAnimateVal->setText(QString::number(ui_->sldAnimateVal->value())); });
}

void frmEvents::connectCommands() {
    connect(TabControl1, &TrellisTabControl::TabClick, this, &frmEvents::TabControl1_TabClick);
    connect(ui_->cmdOk, &QPushButton::clicked, this, &frmEvents::cmdOk_Click);
    connect(ui_->cmdCancel, &QPushButton::clicked, this, &frmEvents::cmdCancel_Click);
    connect(ui_->Command1, &QPushButton::clicked, this, &frmEvents::Command1_Click);
    connect(ui_->lblTry_IC, &QLabel::linkActivated, this, &frmEvents::lblTry_IC_Click);
    connect(ui_->lblTry_DC, &QLabel::linkActivated, this, &frmEvents::lblTry_DC_Click);
    connect(ui_->cndTest, &QPushButton::clicked, this, &frmEvents::cndTest_Click);
    connect(ui_->cmdSay_IC, &QPushButton::clicked, this, &frmEvents::cmdSay_IC_Click);
    connect(ui_->cmdSay_DC, &QPushButton::clicked, this, &frmEvents::cmdSay_DC_Click);
    // Both stop buttons share one handler.
    connect(ui_->cmdStopSay_IC, &QPushButton::clicked, this, &frmEvents::cmdStopSay_Click);
    connect(ui_->cmdStopSay_DC, &QPushButton::clicked, this, &frmEvents::cmdStopSay_Click);
    connect(tlbrCmbPlayerINC, &TrellisToolBar::ButtonClick, this, &frmEvents::tlbrCmbPlayerINC_ButtonClick);
    connect(tlbrCmbPlayerDIS, &TrellisToolBar::ButtonClick, this, &frmEvents::tlbrCmbPlayerDIS_ButtonClick);
    // Each swatch is captured in its own lambda, so one handler serves all three.
    for (QToolButton* swatch : {ui_->picTitle, ui_->picBG, ui_->picFont})
        connect(swatch, &QToolButton::clicked, this, [this, swatch] { pic_Click(swatch); });
}

frmEvents::~frmEvents() {
    if (wave_)
        wave_->Close();
}

QString frmEvents::soundFolder() const {
    // The path ends with a slash so a file pattern or name can be appended, as the constructor
    // does with *.wav.
    return globals().gsAppFolder + QStringLiteral("/Sound/");
}

long frmEvents::swatchColor(const QToolButton* swatch) const {
    // A swatch never given a colour has no such property, and it reads as 0.
    return swatch->property(kColourProperty).toLongLong();
}

void frmEvents::setSwatchColor(QToolButton* swatch, long color) {
    // The colour is stored first, so swatchColor reads it back independently of the icon.
    swatch->setProperty(kColourProperty, qlonglong(color));
    // The picture has the icon's size and is filled with the colour, then framed in mid grey. The
    // rectangle is shrunk by one pixel so its right and bottom edges fall inside the picture.
    QPixmap picture(swatch->iconSize());
    picture.fill(mdlCommDialog::LongToColor(color));
    QPainter p(&picture);
    p.setPen(QColor(128, 128, 128));
    p.drawRect(picture.rect().adjusted(0, 0, -1, -1));
    p.end();
    swatch->setIcon(QIcon(picture));
}

void frmEvents::GetOptions() {
    // One settings object reads the three keys in turn by switching its Subkey: incoming calls,
    // then disconnected calls, then advanced.
    RegistryRoutines reg = appSettings(settings::TabInCommingCall::key);
    notify::readCheck(ui_->chkViewLineControl_IC, reg, settings::TabInCommingCall::chkViewLineControl_IC);
    notify::readCheck(ui_->chkViewCD_IC, reg, settings::TabInCommingCall::chkICViewCD);
    notify::readListPosition(ui_->cmbCallDisplayStyleIncomming, reg,
                             settings::TabInCommingCall::cmbCallDisplayStyleIncomming);
    notify::readCheck(ui_->chkPlayIn_IC, reg, settings::TabInCommingCall::chkPlayInCall);
    readSound(ui_->CmbPlayWhen_IC, reg, settings::TabInCommingCall::CmbPlayWhenCall);
    notify::readCheck(ui_->chkSayInCall_IC, reg, settings::TabInCommingCall::chkSayInCommingCall);
    // BoxLines turns the stored text into the lines the box shows; cmdOk_Click stores them back
    // through StoredLines.
    ui_->txtTTS_IC->setPlainText(mdlFunctions::BoxLines(reg.text(settings::TabInCommingCall::IC_txtTTS)));
    notify::readCheck(ui_->chkWhenCallerID, reg, settings::TabInCommingCall::chkWhenCallerID);

    reg.Subkey = settings::TabDisconnectCall::key;
    notify::readCheck(ui_->chkViewCD_DC, reg, settings::TabDisconnectCall::chkDCViewCD);
    notify::readListPosition(ui_->cmbCallDisplayStyleDiconnect, reg,
                             settings::TabDisconnectCall::cmbCallDisplayStyleDiconnect);
    notify::readCheck(ui_->chkPlayIn_DC, reg, settings::TabDisconnectCall::chkPlayInDis);
    readSound(ui_->CmbPlayWhen_DC, reg, settings::TabDisconnectCall::CmbPlayWhenDis);
    notify::readCheck(ui_->chkSayInCall_DC, reg, settings::TabDisconnectCall::chkSayInDisCall);
    ui_->txtTTS_DC->setPlainText(mdlFunctions::BoxLines(reg.text(settings::TabDisconnectCall::DC_txtTTS)));
    notify::readCheck(ui_->chkOnlyIfGotMessage, reg, settings::TabDisconnectCall::chkOnlyIfGotMessage);
    notify::readCheck(ui_->chkOpenApplication_DC, reg, settings::TabDisconnectCall::chkOpenApplication_DC);

    reg.Subkey = settings::EventsAdvanced::key;
    notify::readCheck(ui_->chkAnimate, reg, settings::EventsAdvanced::chkAnimate);
    bool ok = true;
    const QString speed = reg.text(settings::EventsAdvanced::sldAnimateVal);
    // An empty value means 0. A text that does not parse leaves the slider where it is; for
    // example, a stored 'fast' keeps the current speed.
    const long value = speed.isEmpty() ? 0 : notify::wholeNumber(speed, &ok);
    if (ok)
        ui_->sldAnimateVal->setValue(value);
    notify::readCheck(ui_->chkClosePersonalAfrter, reg, settings::EventsAdvanced::chkClosePersonalAfrter);
    ui_->txtCLosePersonalAfter->setText(reg.text(settings::EventsAdvanced::txtCLosePersonalAfter));
    ui_->txtCLoseBallonAfter->setText(reg.text(settings::EventsAdvanced::txtCLoseBallonAfter));
    // The pop-up uses plain colours only for exactly "Personal"; the dialog
    // shows the same, so that a missing style does not turn into black on black.
    if (reg.text(settings::EventsAdvanced::Style) == QStringLiteral("Personal"))
        ui_->ptnPersonal->setChecked(true);
    else
        ui_->ptnDefault->setChecked(true);
    for (QToolButton* swatch : {ui_->picTitle, ui_->picBG, ui_->picFont}) {
        // Each colour's key is the swatch's object name, so renaming a swatch in the form changes
        // where its colour is kept.
        const QString stored = reg.text(swatch->objectName());
        const long colour = stored.isEmpty() ? 0 : notify::wholeNumber(stored, &ok);
        // An empty value stands for 0. Otherwise only a whole number from 0 to 0xFFFFFF replaces
        // the current colour; for example, 16777215 does, while -1 or text does not.
        if (stored.isEmpty() || (ok && colour >= 0 && colour <= 0xFFFFFF))
            setSwatchColor(swatch, colour);
    }
    // The label is set directly because the stored speed may equal the slider's current value, or
    // may not have been applied at all when it did not parse.
    ui_->lblAnimateVal->setText(QString::number(ui_->sldAnimateVal->value()));
}

void frmEvents::SetStyleControls() {
    // The three colour swatches and their labels are usable only with the personal style.
    enableAll({ui_->lblTitle, ui_->lblBG, ui_->lblFontColor, ui_->picTitle, ui_->picBG, ui_->picFont},
              ui_->ptnPersonal->isChecked());
}

void frmEvents::writeAdvanced() {
    RegistryRoutines reg = appSettings(settings::EventsAdvanced::key);
    reg.SetRegistryValue(settings::EventsAdvanced::chkAnimate, notify::checkText(ui_->chkAnimate));
    reg.SetRegistryValue(settings::EventsAdvanced::sldAnimateVal,
                         QString::number(ui_->sldAnimateVal->value()));
    reg.SetRegistryValue(settings::EventsAdvanced::chkClosePersonalAfrter,
                         notify::checkText(ui_->chkClosePersonalAfrter));
    reg.SetRegistryValue(settings::EventsAdvanced::txtCLosePersonalAfter, ui_->txtCLosePersonalAfter->text());
    reg.SetRegistryValue(settings::EventsAdvanced::txtCLoseBallonAfter, ui_->txtCLoseBallonAfter->text());
    // Anything but the default button saves as Personal, the only value GetOptions reads back as
    // the personal style.
    reg.SetRegistryValue(settings::EventsAdvanced::Style, ui_->ptnDefault->isChecked()
                                                              ? QStringLiteral("Default")
                                                              : QStringLiteral("Personal"));
    // Colours are stored as decimal numbers, the form GetOptions parses.
    for (QToolButton* swatch : {ui_->picTitle, ui_->picBG, ui_->picFont})
        reg.SetRegistryValue(swatch->objectName(), QString::number(swatchColor(swatch)));
}

void frmEvents::cmdOk_Click() {
    DesktopGlobals& g = globals();
    RegistryRoutines reg = appSettings(settings::TabInCommingCall::key);
    reg.SetRegistryValue(settings::TabInCommingCall::chkViewLineControl_IC,
                         notify::checkText(ui_->chkViewLineControl_IC));
    reg.SetRegistryValue(settings::TabInCommingCall::chkICViewCD, notify::checkText(ui_->chkViewCD_IC));
    reg.SetRegistryValue(settings::TabInCommingCall::cmbCallDisplayStyleIncomming,
                         notify::positionText(ui_->cmbCallDisplayStyleIncomming));
    reg.SetRegistryValue(settings::TabInCommingCall::chkPlayInCall, notify::checkText(ui_->chkPlayIn_IC));
    reg.SetRegistryValue(settings::TabInCommingCall::CmbPlayWhenCall,
                         storedChoice::value(ui_->CmbPlayWhen_IC));
    reg.SetRegistryValue(settings::TabInCommingCall::chkSayInCommingCall,
                         notify::checkText(ui_->chkSayInCall_IC));
    reg.SetRegistryValue(settings::TabInCommingCall::IC_txtTTS,
                         mdlFunctions::StoredLines(ui_->txtTTS_IC->toPlainText()));
    reg.SetRegistryValue(settings::TabInCommingCall::chkWhenCallerID,
                         notify::checkText(ui_->chkWhenCallerID));
    // Besides the settings, the choices are copied into the globals. The display style is the list
    // position, -1 when nothing is chosen.
    g.glDisplayStyleIncoming = ui_->cmbCallDisplayStyleIncomming->currentIndex();
    g.gbViewLineControl = ui_->chkViewLineControl_IC->isChecked();
    g.gbViewCDIncoming = ui_->chkViewCD_IC->isChecked();
    g.gbActWhenCallerID = ui_->chkWhenCallerID->isChecked();

    reg.Subkey = settings::TabDisconnectCall::key;
    reg.SetRegistryValue(settings::TabDisconnectCall::chkDCViewCD, notify::checkText(ui_->chkViewCD_DC));
    reg.SetRegistryValue(settings::TabDisconnectCall::cmbCallDisplayStyleDiconnect,
                         notify::positionText(ui_->cmbCallDisplayStyleDiconnect));
    reg.SetRegistryValue(settings::TabDisconnectCall::chkPlayInDis, notify::checkText(ui_->chkPlayIn_DC));
    reg.SetRegistryValue(settings::TabDisconnectCall::CmbPlayWhenDis,
                         storedChoice::value(ui_->CmbPlayWhen_DC));
    reg.SetRegistryValue(settings::TabDisconnectCall::chkSayInDisCall,
                         notify::checkText(ui_->chkSayInCall_DC));
    reg.SetRegistryValue(settings::TabDisconnectCall::DC_txtTTS,
                         mdlFunctions::StoredLines(ui_->txtTTS_DC->toPlainText()));
    reg.SetRegistryValue(settings::TabDisconnectCall::chkOnlyIfGotMessage,
                         notify::checkText(ui_->chkOnlyIfGotMessage));
    reg.SetRegistryValue(settings::TabDisconnectCall::chkOpenApplication_DC,
                         notify::checkText(ui_->chkOpenApplication_DC));
    g.gbOpenAppOnDisconnect = ui_->chkOpenApplication_DC->isChecked();
    g.gbOnlyIfGotMessage = ui_->chkOnlyIfGotMessage->isChecked();
    g.gbViewCDDisconnect = ui_->chkViewCD_DC->isChecked();
    g.glDisplayStyleDisconnect = ui_->cmbCallDisplayStyleDiconnect->currentIndex();

    // The advanced page is stored as a whole, then copied into the globals.
    writeAdvanced();
    g.glAnimateSpeed = ui_->sldAnimateVal->value();
    g.gbAnimatePersonal = ui_->chkAnimate->isChecked();
    g.gbClosePersonal = ui_->chkClosePersonalAfrter->isChecked();
    bool ok = false;
    // The text is stored as typed, but the global changes only when it parses as a whole number;
    // otherwise the previous time stays in force.
    const long closeAfter = notify::wholeNumber(ui_->txtCLosePersonalAfter->text(), &ok);
    if (ok)
        g.glClosePersonalAfter = closeAfter;

    // Called once everything is stored and copied into the globals.
    neighbour<ContactCard>().SetDefaultEvents();
    accept();
}

void frmEvents::cmdCancel_Click() {
    reject();
}

void frmEvents::done(int result) {
    // The base class closes the dialog first. Then, unless the program is exiting, the stored
    // options are reloaded, so edits dropped by Cancel are gone the next time this kept instance
    // is shown. After OK, the reload shows the values just saved.
    QDialog::done(result);
    if (!globals().gbExiting)
        GetOptions();
}

void frmEvents::closeEvent(QCloseEvent* event) {
    // During exit the window really closes, which NotifySettingsImpl::Unload relies on when it
    // raises gbExiting.
    if (globals().gbExiting) {
        event->accept();
        return;
    }
    // Otherwise the close button acts as Cancel: the event is ignored, and reject takes the normal
    // path through done.
    event->ignore();
    ui_->cmdCancel->setFocus();
    reject();
}

void frmEvents::Command1_Click() {
    openHelp(QStringLiteral("Events.htm"));
}

void frmEvents::TabControl1_TabClick(int tab) {
    // The tab control shows the page of the chosen tab itself.
    Q_UNUSED(tab);
}

void frmEvents::chkViewCD_IC_Click() {
    // The style list and its try link follow the view check box.
    enableAll({ui_->cmbCallDisplayStyleIncomming, ui_->lblTry_IC}, ui_->chkViewCD_IC->isChecked());
}

void frmEvents::chkViewCD_DC_Click() {
    enableAll({ui_->cmbCallDisplayStyleDiconnect, ui_->lblTry_DC}, ui_->chkViewCD_DC->isChecked());
}

void frmEvents::chkPlayIn_IC_Click() {
    ui_->CmbPlayWhen_IC->setEnabled(ui_->chkPlayIn_IC->isChecked());
    // The combo box and the tool bar's four action buttons follow the play check box.
    setToolBarEnabled(tlbrCmbPlayerINC, ui_->chkPlayIn_IC->isChecked());
}

void frmEvents::chkPlayIn_DC_Click() {
    ui_->CmbPlayWhen_DC->setEnabled(ui_->chkPlayIn_DC->isChecked());
    setToolBarEnabled(tlbrCmbPlayerDIS, ui_->chkPlayIn_DC->isChecked());
}

void frmEvents::chkSayInCall_IC_Click() {
    enableAll({ui_->txtTTS_IC, ui_->cmdSay_IC, ui_->cmdStopSay_IC}, ui_->chkSayInCall_IC->isChecked());
}

void frmEvents::chkSayInCall_DC_Click() {
    enableAll({ui_->txtTTS_DC, ui_->cmdSay_DC, ui_->cmdStopSay_DC}, ui_->chkSayInCall_DC->isChecked());
}

void frmEvents::chkAnimate_Click() {
    // The speed controls are hidden, not just disabled, while animation is off.
    ui_->sldAnimateVal->setVisible(ui_->chkAnimate->isChecked());
    ui_->lblAnimateVal->setVisible(ui_->chkAnimate->isChecked());
}

void frmEvents::chkClosePersonalAfrter_Click() {
    ui_->txtCLosePersonalAfter->setEnabled(ui_->chkClosePersonalAfrter->isChecked());
}

void frmEvents::pic_Click(QToolButton* swatch) {
    // The colour dialog opens with 0 as its start value. A cancel or a negative colour leaves the
    // swatch unchanged.
    const mdlCommDialog::SelectedColor chosen = mdlCommDialog::ShowColor(this, 0);
    if (!chosen.Cancelled && chosen.Color >= 0)
        setSwatchColor(swatch, chosen.Color);
}

} // namespace zolt::desktop
