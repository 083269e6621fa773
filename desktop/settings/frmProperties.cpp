#include "desktop/settings/frmProperties.h"

#include "common/DateFormats.h"
#include "common/SettingNames.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/DeviceLists.h"
#include "desktop/foundation/StoredChoice.h"
#include "desktop/foundation/cSlider.h"
#include "desktop/foundation/cTextBoxXP.h"
#include "desktop/foundation/controlpack/TrellisTreeView.h"
#include "desktop/foundation/frmLog.h"
#include "desktop/foundation/mdlFunctions.h"
#include "desktop/foundation/mdlHelp.h"
#include "desktop/foundation/mdlTrans.h"
#include "desktop/foundation/neighbours/MainWindow.h"
#include "desktop/foundation/neighbours/ServiceLink.h"
#include "desktop/foundation/pictures/SettingsImages.h"
#include "desktop/settings/StepSequence.h"
#include "platform/shell/Autostart.h"

#include "ui_frmProperties.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QRegularExpressionValidator>

namespace zolt::desktop {

namespace {

// A check box takes the stored value as a number; empty is not ticked.
void setFromNumber(QCheckBox* box, RegistryRoutines& reg, const QString& name) {
    box->setChecked(reg.number(name) != 0);
}

} // namespace

namespace {

std::shared_ptr<const SoundDeviceSource> mainWindowSounds() {
    if (const wave::Wave* wave = neighbour<MainWindow>().Wave1())
        return std::make_shared<WaveSoundDevices>(*wave);
    return nullptr;
}

} // namespace

frmProperties::frmProperties(QWidget* parent)
    : frmProperties(neighbour<MainWindow>().Tapi1(), mainWindowSounds(), parent) {}

frmProperties::frmProperties(telephony::Tapi* tapi, std::shared_ptr<const SoundDeviceSource> sounds,
                             QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::frmProperties>()), textBoxXP_(new cTextBoxXP(this)),
      steps_(new StepSequence(this)), tapi_(tapi), sounds_(std::move(sounds)) {
    ui_->setupUi(this);
    setObjectName(QStringLiteral("frmProperties"));
    bindControls();
    Form_Load();
}

frmProperties::~frmProperties() = default;

void frmProperties::bindControls() {
    Ui::frmProperties& u = *ui_;
    trlTreeView1 = u.trlTreeView1;
    lblPleaseWait = u.lblPleaseWait;
    cmdOK = u.cmdOK;
    cmdCancel = u.cmdCancel;
    cmdHelp = u.cmdHelp;
    chkQuickToolBar = u.chkQuickToolBar;
    chkListMessagesOnly = u.chkListMessagesOnly;
    chkViewDiaryDir = u.chkViewDiaryDir;
    chkMarkAsReadInPlay = u.chkMarkAsReadInPlay;
    chkMoveNextMessageInPlay = u.chkMoveNextMessageInPlay;
    chkDelFromDiaryWhenDelLast = u.chkDelFromDiaryWhenDelLast;
    ClearRecycleOnExit = u.ClearRecycleOnExit;
    Check1 = u.Check1;
    txtlNumOfItemsInLast = u.txtlNumOfItemsInLast;
    cmbModemDev = u.cmbModemDev;
    cmbSoundDev = u.cmbSoundDev;
    chkDisplayRecomendedDevices = u.chkDisplayRecomendedDevices;
    lblModemDeviceDetails = u.lblModemDeviceDetails;
    cmdCallerIDfeature = u.cmdCallerIDfeature;
    grpSip = u.grpSip;
    chkSipEnabled = u.chkSipEnabled;
    txtSipListenAddress = u.txtSipListenAddress;
    txtSipListenPort = u.txtSipListenPort;
    txtSipAccount = u.txtSipAccount;
    txtSipRegistrar = u.txtSipRegistrar;
    txtSipPassword = u.txtSipPassword;
    txtSipDisplayName = u.txtSipDisplayName;
    txtSipRingPeriod = u.txtSipRingPeriod;
    txtSipRtpTimeout = u.txtSipRtpTimeout;
    txtSipDialTimeout = u.txtSipDialTimeout;
    ptnOn = u.ptnOn;
    ptnOff = u.ptnOff;
    ptnAuto = u.ptnAuto;
    txtTimeOn = u.txtTimeOn;
    txtTimeOff = u.txtTimeOff;
    TTSVoices = u.TTSVoices;
    sldrTTS = u.sldrTTS;
    txtTTS = u.txtTTS;
    cmdSay_DC = u.cmdSay_DC;
    cmdStopSay_DC = u.cmdStopSay_DC;
    chkLogSys = u.chkLogSys;
    chkLogCalls = u.chkLogCalls;
    chkLogWWW = u.chkLogWWW;
    chkWornBeforeDelete = u.chkWornBeforeDelete;
    cmbLogFor = u.cmbLogFor;
    cmdDisplayLog = u.cmdDisplayLog;
    chkModemSoundControl = u.chkModemSoundControl;
    chkReloadDev = u.chkReloadDev;
    chkRunOnStart = u.chkRunOnStart;
    ChkRunAsProc = u.ChkRunAsProc;
    chkDoEventsWhenGUI = u.chkDoEventsWhenGUI;
}

void frmProperties::Form_Load() {
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    textBoxXP_->setTextBox(txtlNumOfItemsInLast);
    ApplyRTL(this);
    if (gbRTL()) {
        // Labels and boxes follow the window; the wait label and the fixed
        // English box keep their reading order.
        lblPleaseWait->setLayoutDirection(Qt::LeftToRight);
        Check1->setLayoutDirection(Qt::LeftToRight);
        for (QLabel* label : findChildren<QLabel*>())
            if (label != lblPleaseWait)
                label->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    }
    ChkRunAsProc->setVisible(mdlFunctions::IsWinNT());
    setCaptions();

    for (QComboBox* times : {txtTimeOn, txtTimeOff}) {
        times->clear();
        for (int hour = 0; hour < 24; ++hour)
            times->addItem(systemTime(QTime(hour, 0)));
    }
    settings_ = appSettings();

    sldrTTS->setMin(-5);
    sldrTTS->setMax(5);
    sldrTTS->setValue(0);
    txtTTS->setText(QStringLiteral("This is test of text to speech"));
    txtlNumOfItemsInLast->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), txtlNumOfItemsInLast));
    txtlNumOfItemsInLast->installEventFilter(this);
    ChkRunAsProc->installEventFilter(this);
    txtSipPassword->setEchoMode(QLineEdit::Password);
    for (QLineEdit* box : {txtSipListenPort, txtSipRingPeriod, txtSipRtpTimeout, txtSipDialTimeout})
        box->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), box));

    // Only TabGeneral shows; all six share one place.
    const QList<QWidget*> pages = {ui_->TabGeneral, ui_->TabDevices, ui_->TabAuto,
                                   ui_->TabTTS,     ui_->TabLog,     ui_->TabAdvanced};
    QSize largest;
    for (QWidget* page : pages)
        largest = largest.expandedTo(page->sizeHint());
    ui_->picPages->setMinimumSize(largest + QSize(12, 12));
    for (QWidget* page : pages)
        page->setVisible(page == ui_->TabGeneral);

    TTSVoices->addItems(publishedVoices());

    FillTree();
    FillDeviceLists();

    connect(trlTreeView1, &TrellisTreeView::NodeClick, this,
            [this](TrellisTreeNode* node) { trlTreeView1_NodeClick(node); });
    // Arrow keys move through the pages as clicks do.
    connect(trlTreeView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (auto* node = dynamic_cast<TrellisTreeNode*>(item))
            trlTreeView1_NodeClick(node);
    });
    for (QRadioButton* option : {ptnOn, ptnOff, ptnAuto})
        connect(option, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                lineStateChosen();
        });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(cmdHelp, &QPushButton::clicked, this, [] { openHelp(QStringLiteral("Settings.htm")); });
    connect(cmdSay_DC, &QPushButton::clicked, this, [this] { cmdSay_DC_Click(); });
    connect(cmdStopSay_DC, &QPushButton::clicked, this, [this] { cmdStopSay_DC_Click(); });
    connect(cmdDisplayLog, &QPushButton::clicked, this, [this] { cmdDisplayLog_Click(); });
    connect(lblModemDeviceDetails, &QPushButton::clicked, this, [this] { lblModemDeviceDetails_Click(); });
    connect(cmdCallerIDfeature, &QPushButton::clicked, this, [this] { cmdCallerIDfeature_Click(); });
    connect(chkDisplayRecomendedDevices, &QCheckBox::toggled, this,
            [this] { chkDisplayRecomendedDevices_Click(); });

    GetOptions();
    adjustSize();
}

void frmProperties::setCaptions() {
    setWindowTitle(gsTextTable(108));
    cmdOK->setText(gsTextTable(11));
    cmdCancel->setText(gsTextTable(12));
    cmdHelp->setText(QStringLiteral("Help"));
    lblPleaseWait->setText(QStringLiteral("Please Wait ..."));
    lblPleaseWait->hide();

    Ui::frmProperties& u = *ui_;
    u.lblGeberal->setText(gsTextTable(541));
    chkQuickToolBar->setText(gsTextTable(542));
    chkListMessagesOnly->setText(gsTextTable(543));
    chkViewDiaryDir->setText(gsTextTable(545));
    chkMarkAsReadInPlay->setText(gsTextTable(547));
    chkMoveNextMessageInPlay->setText(gsTextTable(548));
    chkDelFromDiaryWhenDelLast->setText(gsTextTable(544));
    ClearRecycleOnExit->setText(gsTextTable(546));
    Check1->setText(QStringLiteral("Open the 'Call Details' when double click on a call"));
    u.lblNumOfItemsInLast->setText(gsTextTable(550));

    u.lblDevices->setText(gsTextTable(561));
    u.lblModemDevice->setText(gsTextTable(562));
    u.lblSoundDevice->setText(gsTextTable(564));
    u.lblCallerIDFeature->setText(gsTextTable(566));
    u.lblCallerIDFeature->hide();
    chkDisplayRecomendedDevices->setText(gsTextTable(567));
    lblModemDeviceDetails->setText(QStringLiteral("Device capabilities"));
    cmdCallerIDfeature->setText(gsTextTable(616));
    grpSip->setTitle(QStringLiteral("SIP line"));
    chkSipEnabled->setText(QStringLiteral("List the SIP line among the line devices"));
    u.lblSipListenAddress->setText(QStringLiteral("Listen address:"));
    u.lblSipListenPort->setText(QStringLiteral("Port:"));
    u.lblSipAccount->setText(QStringLiteral("Account:"));
    u.lblSipRegistrar->setText(QStringLiteral("Registrar:"));
    u.lblSipPassword->setText(QStringLiteral("Password:"));
    u.lblSipDisplayName->setText(QStringLiteral("Display name:"));
    u.lblSipRingPeriod->setText(QStringLiteral("Ring period (ms):"));
    u.lblSipRtpTimeout->setText(QStringLiteral("Silence ends call (ms):"));
    u.lblSipDialTimeout->setText(QStringLiteral("Dial time-out (ms):"));
    txtSipListenAddress->setPlaceholderText(QStringLiteral("any"));

    u.lblAuto->setText(gsTextTable(571));
    ptnOn->setText(gsTextTable(575));
    ptnOff->setText(gsTextTable(576));
    ptnAuto->setText(gsTextTable(574));
    u.lblAutoOn->setText(gsTextTable(572));
    u.lblAutoOff->setText(gsTextTable(573));

    u.lblTTS->setText(gsTextTable(581));
    u.lblVoice->setText(gsTextTable(582));
    u.lblTTSFaster->setText(gsTextTable(583));
    u.lblTTSTest->setText(gsTextTable(584));
    cmdSay_DC->setText(QStringLiteral("Say"));
    cmdStopSay_DC->setText(QStringLiteral("Stop"));

    chkLogSys->setText(gsTextTable(601));
    chkLogCalls->setText(gsTextTable(602));
    chkLogWWW->setText(gsTextTable(603));
    chkWornBeforeDelete->setText(gsTextTable(604));
    u.lblLogFor->setText(gsTextTable(605));
    cmbLogFor->clear();
    cmbLogFor->addItems({gsTextTable(606), gsTextTable(607), gsTextTable(608), gsTextTable(609)});
    cmdDisplayLog->setText(gsTextTable(610));

    chkModemSoundControl->setText(gsTextTable(591));
    chkReloadDev->setText(gsTextTable(592));
    chkRunOnStart->setText(gsTextTable(594));
    ChkRunAsProc->setText(gsTextTable(593));
    chkDoEventsWhenGUI->setText(gsTextTable(596));
}

void frmProperties::FillTree() {
    trlTreeView1->setImageList(settingsPageImages());
    const struct {
        const char* key;
        long text;
        int image;
    } nodes[] = {{"1", 541, 0}, {"2", 560, 1}, {"3", 570, 2}, {"4", 580, 3}, {"5", 600, 4}, {"6", 590, 5}};
    for (const auto& n : nodes)
        trlTreeView1->Add(nullptr, TrellisTreeView::kTopLevel, QString::fromLatin1(n.key),
                          gsTextTable(n.text), n.image, -1);
}

TrellisTreeNode* frmProperties::pageNode(const QString& key) const {
    return trlTreeView1->Item(key);
}

void frmProperties::trlTreeView1_NodeClick(TrellisTreeNode* node) {
    if (!node)
        return;
    const QList<QWidget*> pages = {ui_->TabGeneral, ui_->TabDevices, ui_->TabAuto,
                                   ui_->TabTTS,     ui_->TabLog,     ui_->TabAdvanced};
    const QString key = node->Key();
    for (QWidget* page : pages)
        page->hide();
    bool ok = false;
    const int n = key.toInt(&ok);
    if (ok && n >= 1 && n <= 6 && key == QString::number(n))
        pages[n - 1]->show();
    if (key == QLatin1String("3"))
        bModemStateClicked = true;
    if (trlTreeView1->SelectedNode() != node) {
        const QSignalBlocker quiet(trlTreeView1);
        trlTreeView1->setSelectedNode(node);
    }
}

void frmProperties::SelectLineState(int state) {
    QRadioButton* option = state == 0 ? ptnOn : state == 1 ? ptnOff : state == 2 ? ptnAuto : nullptr;
    if (!option)
        return;
    if (option->isChecked())
        lineStateChosen();
    else
        option->setChecked(true);
}

void frmProperties::lineStateChosen() {
    bModemStateClicked = true;
    SetAutoControls();
}

void frmProperties::SetAutoControls() {
    const bool autoMode = ptnAuto->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(ui_->lblAutoOn), static_cast<QWidget*>(txtTimeOn),
                       static_cast<QWidget*>(ui_->lblAutoOff), static_cast<QWidget*>(txtTimeOff)})
        w->setEnabled(autoMode);
}

QStringList frmProperties::AutorunCommand() {
    return {globals().gsAppFolder + QStringLiteral("/zoltdesk"), QStringLiteral("-st")};
}

void frmProperties::GetOptions() {
    RegistryRoutines& reg = settings_;

    reg.Subkey = settings::TabDevices::key;
    chkDisplayRecomendedDevices->setChecked(reg.number(settings::TabDevices::chkDisplayRecomendedDevices) !=
                                            0);
    showLineDevice(reg.text(settings::TabDevices::cmbModemDev));
    sOriginalModemDeviceName = storedChoice::value(cmbModemDev);
    showSoundDevice(reg.text(settings::TabDevices::cmbSoundDev));
    sOriginalSoundDeviceName = storedChoice::value(cmbSoundDev);
    GetSipOptions();

    reg.Subkey = settings::TabGeneral::key;
    setFromNumber(ClearRecycleOnExit, reg, settings::TabGeneral::ClearRecycleOnExit);
    setFromNumber(chkQuickToolBar, reg, settings::TabGeneral::chkQuickToolBar);
    setFromNumber(chkListMessagesOnly, reg, settings::TabGeneral::chkListMessagesOnly);
    setFromNumber(chkDelFromDiaryWhenDelLast, reg, settings::TabGeneral::chkDelFromDiaryWhenDelLast);
    setFromNumber(chkViewDiaryDir, reg, settings::TabGeneral::chkViewDiaryDir);
    setFromNumber(chkModemSoundControl, reg, settings::TabGeneral::chkModemSoundControl);
    setFromNumber(chkReloadDev, reg, settings::TabGeneral::chkReloadDev);
    setFromNumber(chkRunOnStart, reg, settings::TabGeneral::chkRunOnStart);
    setFromNumber(chkMarkAsReadInPlay, reg, settings::TabGeneral::chkMarkAsReadInPlay);
    setFromNumber(chkMoveNextMessageInPlay, reg, settings::TabGeneral::chkMoveNextMessageInPlay);
    txtlNumOfItemsInLast->setText(reg.text(settings::TabGeneral::txtlNumOfItemsInLast));
    setFromNumber(chkDoEventsWhenGUI, reg, settings::TabGeneral::chkDoEventsWhenGUI);
    setFromNumber(ChkRunAsProc, reg, settings::TabGeneral::ChkRunAsProc);
    setFromNumber(Check1, reg, settings::TabGeneral::bDblClickOnCallOpenCallDetails);

    reg.Subkey = settings::TabLog::key;
    setFromNumber(chkLogSys, reg, settings::TabLog::chkLogSys);
    setFromNumber(chkLogCalls, reg, settings::TabLog::chkLogCalls);
    setFromNumber(chkLogWWW, reg, settings::TabLog::chkLogWWW);
    setFromNumber(chkWornBeforeDelete, reg, settings::TabLog::chkWornBeforeDelete);
    if (const long at = reg.number(settings::TabLog::cmbLogFor); at >= 0 && at < cmbLogFor->count())
        cmbLogFor->setCurrentIndex(int(at));

    reg.Subkey = settings::TabLineStat::key;
    const QString lineState = reg.text(settings::TabLineStat::cmbLineStat);
    if (lineState == QLatin1String("0"))
        SelectLineState(0);
    else if (lineState == QLatin1String("1"))
        SelectLineState(1);
    else if (lineState == QLatin1String("2"))
        SelectLineState(2);
    SetAutoControls();
    for (auto [box, name] : {std::pair{txtTimeOn, settings::TabLineStat::txtTimeOn},
                             std::pair{txtTimeOff, settings::TabLineStat::txtTimeOff}}) {
        const QString stored = reg.text(name);
        if (stored.isEmpty())
            box->setCurrentIndex(-1);
        else if (const int at = box->findText(stored, Qt::MatchExactly); at >= 0)
            box->setCurrentIndex(at);
    }

    showStoredVoice();
    reg.Subkey = settings::TabTTS::key;
    sldrTTS->setValue(reg.number(settings::TabTTS::sldrTTS));

    const auto command = shell::autostartCommand();
    chkRunOnStart->setChecked(command && *command == AutorunCommand());

    bModemStateClicked = false;
}

void frmProperties::showStoredVoice() {
    RegistryRoutines reg = appSettings(settings::TabTTS::key);
    const QString voice = reg.text(settings::TabTTS::TTSVoices);
    // None stored: the first voice, as the list first filled shows it.
    if (voice.isEmpty()) {
        if (TTSVoices->currentIndex() < 0 && TTSVoices->count() > 0)
            TTSVoices->setCurrentIndex(0);
        return;
    }
    if (const long at = settingNumber(voice); at >= -1 && at < TTSVoices->count())
        TTSVoices->setCurrentIndex(int(at));
}

void frmProperties::showEvent(QShowEvent* event) {
    RefreshLists(true);
    QDialog::showEvent(event);
}

void frmProperties::reject() {
    if (steps_->isRunning())
        return;
    hide();
    QDialog::reject();
    GetOptions();
}

void frmProperties::closeEvent(QCloseEvent* event) {
    if (globals().gbExiting) {
        event->accept();
        return;
    }
    event->ignore();
    reject();
}

bool frmProperties::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtlNumOfItemsInLast && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        const bool typed = !text.isEmpty() && text.front().isPrint();
        if (typed &&
            !(text.size() == 1 && text.front() >= QLatin1Char('0') && text.front() <= QLatin1Char('9'))) {
            mdlFunctions::ShowTextBalloon(*textBoxXP_, gsTextTable(15), gsTextTable(16));
            return true;
        }
    }
    if (watched == ChkRunAsProc && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton && mouse->modifiers() == Qt::ShiftModifier) {
            neighbour<ServiceLink>().ShowServiceManager();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmProperties::cmdSay_DC_Click() {
    const QString crlf = QStringLiteral("\r\n");
    neighbour<ServiceLink>().SendSpeech(QStringLiteral("TestTTSSay") + crlf + txtTTS->text() + crlf +
                                        QString::number(TTSVoices->currentIndex()) + crlf +
                                        QString::number(sldrTTS->value()));
}

void frmProperties::cmdStopSay_DC_Click() {
    neighbour<ServiceLink>().SendSpeech(QStringLiteral("StopSay"));
}

void frmProperties::cmdDisplayLog_Click() {
    frmLog log(this);
    log.exec();
}

void frmProperties::setTenthMs(int ms) {
    tenthMs_ = ms;
    steps_->setTenthMs(ms);
}

bool frmProperties::isApplying() const {
    return steps_->isRunning();
}

} // namespace zolt::desktop
