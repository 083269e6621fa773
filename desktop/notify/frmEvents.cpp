#include "desktop/notify/frmEvents.h"

#include "common/SettingNames.h"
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

const char* const kColourProperty = "swatchColour";

void enableAll(const QList<QWidget*>& widgets, bool on) {
    for (QWidget* w : widgets)
        w->setEnabled(on);
}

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
    TabInCommingCall = ui_->TabInCommingCall;
    TabDisconnectCall = ui_->TabDisconnectCall;
    TabAdvanced = ui_->TabAdvanced;
    lblInCom = ui_->lblInCom;
    chkViewCD_IC = ui_->chkViewCD_IC;
    cmbCallDisplayStyleIncomming = ui_->cmbCallDisplayStyleIncomming;
    lblTry_IC = ui_->lblTry_IC;
    chkPlayIn_IC = ui_->chkPlayIn_IC;
    CmbPlayWhen_IC = ui_->CmbPlayWhen_IC;
    chkSayInCall_IC = ui_->chkSayInCall_IC;
    txtTTS_IC = ui_->txtTTS_IC;
    cmdSay_IC = ui_->cmdSay_IC;
    cmdStopSay_IC = ui_->cmdStopSay_IC;
    chkViewLineControl_IC = ui_->chkViewLineControl_IC;
    chkWhenCallerID = ui_->chkWhenCallerID;
    lblDis = ui_->lblDis;
    chkViewCD_DC = ui_->chkViewCD_DC;
    cmbCallDisplayStyleDiconnect = ui_->cmbCallDisplayStyleDiconnect;
    lblTry_DC = ui_->lblTry_DC;
    chkPlayIn_DC = ui_->chkPlayIn_DC;
    CmbPlayWhen_DC = ui_->CmbPlayWhen_DC;
    chkSayInCall_DC = ui_->chkSayInCall_DC;
    txtTTS_DC = ui_->txtTTS_DC;
    cmdSay_DC = ui_->cmdSay_DC;
    cmdStopSay_DC = ui_->cmdStopSay_DC;
    chkOnlyIfGotMessage = ui_->chkOnlyIfGotMessage;
    chkOpenApplication_DC = ui_->chkOpenApplication_DC;
    chkClosePersonalAfrter = ui_->chkClosePersonalAfrter;
    txtCLosePersonalAfter = ui_->txtCLosePersonalAfter;
    chkAnimate = ui_->chkAnimate;
    sldAnimateVal = ui_->sldAnimateVal;
    lblAnimateVal = ui_->lblAnimateVal;
    ptnDefault = ui_->ptnDefault;
    ptnPersonal = ui_->ptnPersonal;
    lblTitle = ui_->lblTitle;
    lblBG = ui_->lblBG;
    lblFontColor = ui_->lblFontColor;
    picTitle = ui_->picTitle;
    picBG = ui_->picBG;
    picFont = ui_->picFont;
    cndTest = ui_->cndTest;
    lblCLoseBallonAfter = ui_->lblCLoseBallonAfter;
    txtCLoseBallonAfter = ui_->txtCLoseBallonAfter;
    cmdOk = ui_->cmdOk;
    cmdCancel = ui_->cmdCancel;
    Command1 = ui_->Command1;

    wave_->Open();
    balloon_ = new cTextBoxXP(this);

    ApplyRTL(this);
    notify::alignRight({lblInCom,
                        lblDis,
                        lblTitle,
                        lblBG,
                        lblFontColor,
                        lblCLoseBallonAfter,
                        chkViewCD_IC,
                        chkPlayIn_IC,
                        chkSayInCall_IC,
                        chkViewLineControl_IC,
                        chkWhenCallerID,
                        chkViewCD_DC,
                        chkPlayIn_DC,
                        chkSayInCall_DC,
                        chkOnlyIfGotMessage,
                        chkOpenApplication_DC,
                        chkClosePersonalAfrter,
                        chkAnimate,
                        ptnDefault,
                        ptnPersonal,
                        cmbCallDisplayStyleIncomming,
                        cmbCallDisplayStyleDiconnect,
                        CmbPlayWhen_IC,
                        CmbPlayWhen_DC});

    setWindowTitle(gsTextTable(270));
    lblInCom->setText(gsTextTable(272));
    lblDis->setText(gsTextTable(278));
    for (QCheckBox* box : {chkViewCD_IC, chkViewCD_DC})
        box->setText(gsTextTable(273));
    for (QCheckBox* box : {chkPlayIn_IC, chkPlayIn_DC})
        box->setText(gsTextTable(274));
    for (QCheckBox* box : {chkSayInCall_IC, chkSayInCall_DC})
        box->setText(gsTextTable(275));
    for (QPushButton* b : {cmdSay_IC, cmdSay_DC})
        b->setText(gsTextTable(188));
    for (QPushButton* b : {cmdStopSay_IC, cmdStopSay_DC})
        b->setText(gsTextTable(189));
    notify::makeLink(lblTry_IC, gsTextTable(283));
    notify::makeLink(lblTry_DC, gsTextTable(283));
    chkViewLineControl_IC->setText(gsTextTable(280));
    chkWhenCallerID->setText(gsTextTable(276));
    chkOnlyIfGotMessage->setText(gsTextTable(279));
    chkOpenApplication_DC->setText(gsTextTable(285));
    chkClosePersonalAfrter->setText(gsTextTable(288));
    chkAnimate->setText(gsTextTable(287));
    ptnDefault->setText(gsTextTable(290));
    ptnPersonal->setText(gsTextTable(291));
    lblTitle->setText(gsTextTable(292));
    lblBG->setText(gsTextTable(293));
    lblFontColor->setText(gsTextTable(294));
    cndTest->setText(gsTextTable(321));
    lblCLoseBallonAfter->setText(gsTextTable(289));
    cmdOk->setText(gsTextTable(11));
    cmdCancel->setText(gsTextTable(12));
    Command1->setText(QStringLiteral("Help"));
    cmdOk->setDefault(true);
    lblCLoseBallonAfter->setBuddy(txtCLoseBallonAfter);
    for (QPlainTextEdit* box : {txtTTS_IC, txtTTS_DC}) {
        box->setTabChangesFocus(true);
        box->setFixedHeight(box->fontMetrics().lineSpacing() * 3 + 12);
    }
    for (QLineEdit* box : {txtCLosePersonalAfter, txtCLoseBallonAfter}) {
        box->setAlignment(Qt::AlignCenter);
        box->setFixedWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 16);
        notify::limitToDigits(box, balloon_);
    }
    for (QToolButton* swatch : {picTitle, picBG, picFont}) {
        swatch->setIconSize(QSize(56, 20));
        swatch->setAutoRaise(false);
    }
    for (QComboBox* list : {CmbPlayWhen_IC, CmbPlayWhen_DC})
        list->setMinimumWidth(200);
    sldAnimateVal->setOrientation(cSlider::kHorizontal);
    sldAnimateVal->setMin(0);
    sldAnimateVal->setMax(100);
    sldAnimateVal->setFixedSize(200, 22);
    lblAnimateVal->setMinimumWidth(lblAnimateVal->fontMetrics().horizontalAdvance(QStringLiteral("0000")));

    const QString pattern = soundFolder() + QStringLiteral("*.wav");
    mdlFunctions::FillCombWithFiles(CmbPlayWhen_DC, pattern, QString());
    mdlFunctions::FillCombWithFiles(CmbPlayWhen_IC, pattern, QString());

    TabControl1 = new TrellisTabControl(this);
    TabControl1->setObjectName(QStringLiteral("TabControl1"));
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, TabControl1);
    TabControl1->AddTab(QStringLiteral("IncommingCallEvents"), gsTextTable(271), -1, TabInCommingCall);
    TabControl1->AddTab(QStringLiteral("DisconectingCallEvents"), gsTextTable(277), -1, TabDisconnectCall);
    TabControl1->AddTab(QStringLiteral("Advanced"), gsTextTable(590), -1, TabAdvanced);
    TabControl1->SelectTab(1);

    tlbrCmbPlayerINC = soundToolBar(ui_->tlbrHostCmbPlayerINC, QStringLiteral("tlbrCmbPlayerINC"));
    tlbrCmbPlayerDIS = soundToolBar(ui_->tlbrHostCmbPlayerDIS, QStringLiteral("tlbrCmbPlayerDIS"));

    for (QComboBox* list : {cmbCallDisplayStyleIncomming, cmbCallDisplayStyleDiconnect}) {
        list->clear();
        list->addItem(gsTextTable(281));
        list->addItem(gsTextTable(282));
        // Filled lists start without a selection, as a stored position
        // outside them leaves them.
        list->setCurrentIndex(-1);
    }

    // The enabling rules follow every change, also those GetOptions makes.
    connect(chkViewCD_IC, &QCheckBox::toggled, this, &frmEvents::chkViewCD_IC_Click);
    connect(chkViewCD_DC, &QCheckBox::toggled, this, &frmEvents::chkViewCD_DC_Click);
    connect(chkPlayIn_IC, &QCheckBox::toggled, this, &frmEvents::chkPlayIn_IC_Click);
    connect(chkPlayIn_DC, &QCheckBox::toggled, this, &frmEvents::chkPlayIn_DC_Click);
    connect(chkSayInCall_IC, &QCheckBox::toggled, this, &frmEvents::chkSayInCall_IC_Click);
    connect(chkSayInCall_DC, &QCheckBox::toggled, this, &frmEvents::chkSayInCall_DC_Click);
    connect(chkAnimate, &QCheckBox::toggled, this, &frmEvents::chkAnimate_Click);
    connect(chkClosePersonalAfrter, &QCheckBox::toggled, this, &frmEvents::chkClosePersonalAfrter_Click);
    connect(ptnDefault, &QRadioButton::toggled, this, &frmEvents::SetStyleControls);
    connect(ptnPersonal, &QRadioButton::toggled, this, &frmEvents::SetStyleControls);
    connect(sldAnimateVal, &cSlider::Changed, this,
            [this] { lblAnimateVal->setText(QString::number(sldAnimateVal->value())); });

    GetOptions();
    chkSayInCall_IC_Click();
    chkPlayIn_IC_Click();
    chkViewCD_IC_Click();
    chkSayInCall_DC_Click();
    chkPlayIn_DC_Click();
    chkViewCD_DC_Click();
    chkAnimate_Click();
    chkClosePersonalAfrter_Click();
    SetStyleControls();

    connect(TabControl1, &TrellisTabControl::TabClick, this, &frmEvents::TabControl1_TabClick);
    connect(cmdOk, &QPushButton::clicked, this, &frmEvents::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmEvents::cmdCancel_Click);
    connect(Command1, &QPushButton::clicked, this, &frmEvents::Command1_Click);
    connect(lblTry_IC, &QLabel::linkActivated, this, &frmEvents::lblTry_IC_Click);
    connect(lblTry_DC, &QLabel::linkActivated, this, &frmEvents::lblTry_DC_Click);
    connect(cndTest, &QPushButton::clicked, this, &frmEvents::cndTest_Click);
    connect(cmdSay_IC, &QPushButton::clicked, this, &frmEvents::cmdSay_IC_Click);
    connect(cmdSay_DC, &QPushButton::clicked, this, &frmEvents::cmdSay_DC_Click);
    connect(cmdStopSay_IC, &QPushButton::clicked, this, &frmEvents::cmdStopSay_Click);
    connect(cmdStopSay_DC, &QPushButton::clicked, this, &frmEvents::cmdStopSay_Click);
    connect(tlbrCmbPlayerINC, &TrellisToolBar::ButtonClick, this, &frmEvents::tlbrCmbPlayerINC_ButtonClick);
    connect(tlbrCmbPlayerDIS, &TrellisToolBar::ButtonClick, this, &frmEvents::tlbrCmbPlayerDIS_ButtonClick);
    for (QToolButton* swatch : {picTitle, picBG, picFont})
        connect(swatch, &QToolButton::clicked, this, [this, swatch] { pic_Click(swatch); });
}

frmEvents::~frmEvents() {
    if (wave_)
        wave_->Close();
}

QString frmEvents::soundFolder() const {
    return globals().gsAppFolder + QStringLiteral("/Sound/");
}

long frmEvents::swatchColor(const QToolButton* swatch) const {
    return swatch->property(kColourProperty).toLongLong();
}

void frmEvents::setSwatchColor(QToolButton* swatch, long color) {
    swatch->setProperty(kColourProperty, qlonglong(color));
    QPixmap picture(swatch->iconSize());
    picture.fill(mdlCommDialog::LongToColor(color));
    QPainter p(&picture);
    p.setPen(QColor(128, 128, 128));
    p.drawRect(picture.rect().adjusted(0, 0, -1, -1));
    p.end();
    swatch->setIcon(QIcon(picture));
}

void frmEvents::GetOptions() {
    RegistryRoutines reg = appSettings(settings::TabInCommingCall::key);
    notify::readCheck(chkViewLineControl_IC, reg, settings::TabInCommingCall::chkViewLineControl_IC);
    notify::readCheck(chkViewCD_IC, reg, settings::TabInCommingCall::chkICViewCD);
    notify::readListPosition(cmbCallDisplayStyleIncomming, reg,
                             settings::TabInCommingCall::cmbCallDisplayStyleIncomming);
    notify::readCheck(chkPlayIn_IC, reg, settings::TabInCommingCall::chkPlayInCall);
    readSound(CmbPlayWhen_IC, reg, settings::TabInCommingCall::CmbPlayWhenCall);
    notify::readCheck(chkSayInCall_IC, reg, settings::TabInCommingCall::chkSayInCommingCall);
    txtTTS_IC->setPlainText(mdlFunctions::BoxLines(reg.text(settings::TabInCommingCall::IC_txtTTS)));
    notify::readCheck(chkWhenCallerID, reg, settings::TabInCommingCall::chkWhenCallerID);

    reg.Subkey = settings::TabDisconnectCall::key;
    notify::readCheck(chkViewCD_DC, reg, settings::TabDisconnectCall::chkDCViewCD);
    notify::readListPosition(cmbCallDisplayStyleDiconnect, reg,
                             settings::TabDisconnectCall::cmbCallDisplayStyleDiconnect);
    notify::readCheck(chkPlayIn_DC, reg, settings::TabDisconnectCall::chkPlayInDis);
    readSound(CmbPlayWhen_DC, reg, settings::TabDisconnectCall::CmbPlayWhenDis);
    notify::readCheck(chkSayInCall_DC, reg, settings::TabDisconnectCall::chkSayInDisCall);
    txtTTS_DC->setPlainText(mdlFunctions::BoxLines(reg.text(settings::TabDisconnectCall::DC_txtTTS)));
    notify::readCheck(chkOnlyIfGotMessage, reg, settings::TabDisconnectCall::chkOnlyIfGotMessage);
    notify::readCheck(chkOpenApplication_DC, reg, settings::TabDisconnectCall::chkOpenApplication_DC);

    reg.Subkey = settings::EventsAdvanced::key;
    notify::readCheck(chkAnimate, reg, settings::EventsAdvanced::chkAnimate);
    bool ok = true;
    const QString speed = reg.text(settings::EventsAdvanced::sldAnimateVal);
    const long value = speed.isEmpty() ? 0 : notify::wholeNumber(speed, &ok);
    if (ok)
        sldAnimateVal->setValue(value);
    notify::readCheck(chkClosePersonalAfrter, reg, settings::EventsAdvanced::chkClosePersonalAfrter);
    txtCLosePersonalAfter->setText(reg.text(settings::EventsAdvanced::txtCLosePersonalAfter));
    txtCLoseBallonAfter->setText(reg.text(settings::EventsAdvanced::txtCLoseBallonAfter));
    // The pop-up uses plain colours only for exactly "Personal"; the dialog
    // shows the same, so that a missing style does not turn into black on black.
    if (reg.text(settings::EventsAdvanced::Style) == QStringLiteral("Personal"))
        ptnPersonal->setChecked(true);
    else
        ptnDefault->setChecked(true);
    for (QToolButton* swatch : {picTitle, picBG, picFont}) {
        const QString stored = reg.text(swatch->objectName());
        const long colour = stored.isEmpty() ? 0 : notify::wholeNumber(stored, &ok);
        if (stored.isEmpty() || (ok && colour >= 0 && colour <= 0xFFFFFF))
            setSwatchColor(swatch, colour);
    }
    lblAnimateVal->setText(QString::number(sldAnimateVal->value()));
}

void frmEvents::SetStyleControls() {
    enableAll({lblTitle, lblBG, lblFontColor, picTitle, picBG, picFont}, ptnPersonal->isChecked());
}

void frmEvents::writeAdvanced() {
    RegistryRoutines reg = appSettings(settings::EventsAdvanced::key);
    reg.SetRegistryValue(settings::EventsAdvanced::chkAnimate, notify::checkText(chkAnimate));
    reg.SetRegistryValue(settings::EventsAdvanced::sldAnimateVal, QString::number(sldAnimateVal->value()));
    reg.SetRegistryValue(settings::EventsAdvanced::chkClosePersonalAfrter,
                         notify::checkText(chkClosePersonalAfrter));
    reg.SetRegistryValue(settings::EventsAdvanced::txtCLosePersonalAfter, txtCLosePersonalAfter->text());
    reg.SetRegistryValue(settings::EventsAdvanced::txtCLoseBallonAfter, txtCLoseBallonAfter->text());
    reg.SetRegistryValue(settings::EventsAdvanced::Style,
                         ptnDefault->isChecked() ? QStringLiteral("Default") : QStringLiteral("Personal"));
    for (QToolButton* swatch : {picTitle, picBG, picFont})
        reg.SetRegistryValue(swatch->objectName(), QString::number(swatchColor(swatch)));
}

void frmEvents::cmdOk_Click() {
    DesktopGlobals& g = globals();
    RegistryRoutines reg = appSettings(settings::TabInCommingCall::key);
    reg.SetRegistryValue(settings::TabInCommingCall::chkViewLineControl_IC,
                         notify::checkText(chkViewLineControl_IC));
    reg.SetRegistryValue(settings::TabInCommingCall::chkICViewCD, notify::checkText(chkViewCD_IC));
    reg.SetRegistryValue(settings::TabInCommingCall::cmbCallDisplayStyleIncomming,
                         notify::positionText(cmbCallDisplayStyleIncomming));
    reg.SetRegistryValue(settings::TabInCommingCall::chkPlayInCall, notify::checkText(chkPlayIn_IC));
    reg.SetRegistryValue(settings::TabInCommingCall::CmbPlayWhenCall, storedChoice::value(CmbPlayWhen_IC));
    reg.SetRegistryValue(settings::TabInCommingCall::chkSayInCommingCall, notify::checkText(chkSayInCall_IC));
    reg.SetRegistryValue(settings::TabInCommingCall::IC_txtTTS,
                         mdlFunctions::StoredLines(txtTTS_IC->toPlainText()));
    reg.SetRegistryValue(settings::TabInCommingCall::chkWhenCallerID, notify::checkText(chkWhenCallerID));
    g.glDisplayStyleIncoming = cmbCallDisplayStyleIncomming->currentIndex();
    g.gbViewLineControl = chkViewLineControl_IC->isChecked();
    g.gbViewCDIncoming = chkViewCD_IC->isChecked();
    g.gbActWhenCallerID = chkWhenCallerID->isChecked();

    reg.Subkey = settings::TabDisconnectCall::key;
    reg.SetRegistryValue(settings::TabDisconnectCall::chkDCViewCD, notify::checkText(chkViewCD_DC));
    reg.SetRegistryValue(settings::TabDisconnectCall::cmbCallDisplayStyleDiconnect,
                         notify::positionText(cmbCallDisplayStyleDiconnect));
    reg.SetRegistryValue(settings::TabDisconnectCall::chkPlayInDis, notify::checkText(chkPlayIn_DC));
    reg.SetRegistryValue(settings::TabDisconnectCall::CmbPlayWhenDis, storedChoice::value(CmbPlayWhen_DC));
    reg.SetRegistryValue(settings::TabDisconnectCall::chkSayInDisCall, notify::checkText(chkSayInCall_DC));
    reg.SetRegistryValue(settings::TabDisconnectCall::DC_txtTTS,
                         mdlFunctions::StoredLines(txtTTS_DC->toPlainText()));
    reg.SetRegistryValue(settings::TabDisconnectCall::chkOnlyIfGotMessage,
                         notify::checkText(chkOnlyIfGotMessage));
    reg.SetRegistryValue(settings::TabDisconnectCall::chkOpenApplication_DC,
                         notify::checkText(chkOpenApplication_DC));
    g.gbOpenAppOnDisconnect = chkOpenApplication_DC->isChecked();
    g.gbOnlyIfGotMessage = chkOnlyIfGotMessage->isChecked();
    g.gbViewCDDisconnect = chkViewCD_DC->isChecked();
    g.glDisplayStyleDisconnect = cmbCallDisplayStyleDiconnect->currentIndex();

    writeAdvanced();
    g.glAnimateSpeed = sldAnimateVal->value();
    g.gbAnimatePersonal = chkAnimate->isChecked();
    g.gbClosePersonal = chkClosePersonalAfrter->isChecked();
    bool ok = false;
    const long closeAfter = notify::wholeNumber(txtCLosePersonalAfter->text(), &ok);
    if (ok)
        g.glClosePersonalAfter = closeAfter;

    neighbour<ContactCard>().SetDefaultEvents();
    accept();
}

void frmEvents::cmdCancel_Click() {
    reject();
}

void frmEvents::done(int result) {
    QDialog::done(result);
    if (!globals().gbExiting)
        GetOptions();
}

void frmEvents::closeEvent(QCloseEvent* event) {
    if (globals().gbExiting) {
        event->accept();
        return;
    }
    event->ignore();
    cmdCancel->setFocus();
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
    enableAll({cmbCallDisplayStyleIncomming, lblTry_IC}, chkViewCD_IC->isChecked());
}

void frmEvents::chkViewCD_DC_Click() {
    enableAll({cmbCallDisplayStyleDiconnect, lblTry_DC}, chkViewCD_DC->isChecked());
}

void frmEvents::chkPlayIn_IC_Click() {
    CmbPlayWhen_IC->setEnabled(chkPlayIn_IC->isChecked());
    setToolBarEnabled(tlbrCmbPlayerINC, chkPlayIn_IC->isChecked());
}

void frmEvents::chkPlayIn_DC_Click() {
    CmbPlayWhen_DC->setEnabled(chkPlayIn_DC->isChecked());
    setToolBarEnabled(tlbrCmbPlayerDIS, chkPlayIn_DC->isChecked());
}

void frmEvents::chkSayInCall_IC_Click() {
    enableAll({txtTTS_IC, cmdSay_IC, cmdStopSay_IC}, chkSayInCall_IC->isChecked());
}

void frmEvents::chkSayInCall_DC_Click() {
    enableAll({txtTTS_DC, cmdSay_DC, cmdStopSay_DC}, chkSayInCall_DC->isChecked());
}

void frmEvents::chkAnimate_Click() {
    sldAnimateVal->setVisible(chkAnimate->isChecked());
    lblAnimateVal->setVisible(chkAnimate->isChecked());
}

void frmEvents::chkClosePersonalAfrter_Click() {
    txtCLosePersonalAfter->setEnabled(chkClosePersonalAfrter->isChecked());
}

void frmEvents::pic_Click(QToolButton* swatch) {
    const mdlCommDialog::SelectedColor chosen = mdlCommDialog::ShowColor(this, 0);
    if (!chosen.Cancelled && chosen.Color >= 0)
        setSwatchColor(swatch, chosen.Color);
}

} // namespace zolt::desktop
