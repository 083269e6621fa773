/*
 * Settings dialog: a tree of six nodes picks which of six pages shows in one shared area, and the
 * controls are filled from stored settings and from the lists of line, sound and voice devices.
 * The constructor runs Form_Load, which sets the captions, fills the lists and the tree, wires the
 * controls and finally calls GetOptions, so stored values override every default set before it.
 * Each showing refreshes the device lists. Cancel or close hides the dialog and reloads the stored
 * values, so abandoned edits are gone the next time it shows. Cancel does nothing while the step
 * sequence is running.
 */
#include "desktop/settings/frmProperties.h"

#include "common/ChannelWords.h"
#include "common/DateFormats.h"
#include "common/SettingNames.h"
#include "desktop/foundation/Captions.h"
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

// Null when the main window has no Wave, so the dialog then gets no sound-device source.
std::shared_ptr<const SoundDeviceSource> mainWindowSounds() {
    if (const wave::Wave* wave = neighbour<MainWindow>().Wave1())
        return std::make_shared<WaveSoundDevices>(*wave);
    return nullptr;
}

} // namespace

// Takes the telephony control and the sound source from the main window; the other constructor
// accepts them directly.
frmProperties::frmProperties(QWidget* parent)
    : frmProperties(neighbour<MainWindow>().Tapi1(), mainWindowSounds(), parent) {}

frmProperties::frmProperties(telephony::Tapi* tapi, std::shared_ptr<const SoundDeviceSource> sounds,
                             QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::frmProperties>()), textBoxXP_(new cTextBoxXP(this)),
      steps_(new StepSequence(this)), tapi_(tapi), sounds_(std::move(sounds)) {
    ui_->setupUi(this);
    setObjectName(QStringLiteral("frmProperties"));
    // Form_Load uses ui_ widgets, so it must follow setupUi.
    Form_Load();
}

frmProperties::~frmProperties() = default;

void frmProperties::Form_Load() {
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // The balloon that eventFilter shows is tied to the count box.
    textBoxXP_->setTextBox(ui_->txtlNumOfItemsInLast);
    ApplyRTL(this);
    if (gbRTL()) {
        // Labels and boxes follow the window; the wait label and the fixed
        // English box keep their reading order.
        ui_->lblPleaseWait->setLayoutDirection(Qt::LeftToRight);
        ui_->Check1->setLayoutDirection(Qt::LeftToRight);
        for (QLabel* label : findChildren<QLabel*>())
            if (label != ui_->lblPleaseWait)
                label->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    }
    // Shown only when IsWinNT returns true.
    ui_->ChkRunAsProc->setVisible(mdlFunctions::IsWinNT());
    setCaptions();

    // Twenty-four entries, one per hour at minute zero in the system format; GetOptions matches
    // stored times against these exact texts.
    for (QComboBox* times : {ui_->txtTimeOn, ui_->txtTimeOff}) {
        times->clear();
        for (int hour = 0; hour < 24; ++hour)
            times->addItem(systemTime(QTime(hour, 0)));
    }
    settings_ = appSettings();

    // Range -5 to 5 with 0 in the middle; GetOptions overwrites the value with the stored one.
    ui_->sldrTTS->setMin(-5);
    ui_->sldrTTS->setMax(5);
    ui_->sldrTTS->setValue(0);
    ui_->txtTTS->setText(QStringLiteral("This is test of text to speech"));
    // The validator accepts digits only, or empty; eventFilter also warns about the keys it
    // rejects.
    ui_->txtlNumOfItemsInLast->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]*")), ui_->txtlNumOfItemsInLast));
    ui_->txtlNumOfItemsInLast->installEventFilter(this);
    ui_->ChkRunAsProc->installEventFilter(this);
    ui_->txtSipPassword->setEchoMode(QLineEdit::Password);
    // These SIP boxes accept up to six digits, or nothing.
    for (QLineEdit* box :
         {ui_->txtSipListenPort, ui_->txtSipRingPeriod, ui_->txtSipRtpTimeout, ui_->txtSipDialTimeout})
        box->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), box));

    // Only TabGeneral shows; all six share one place.
    const QList<QWidget*> pages = {ui_->TabGeneral, ui_->TabDevices, ui_->TabAuto,
                                   ui_->TabTTS,     ui_->TabLog,     ui_->TabAdvanced};
    // The shared area is sized to the largest page plus 12 pixels each way, so any page fits when
    // the tree switches pages.
    QSize largest;
    for (QWidget* page : pages)
        largest = largest.expandedTo(page->sizeHint());
    ui_->picPages->setMinimumSize(largest + QSize(12, 12));
    for (QWidget* page : pages)
        page->setVisible(page == ui_->TabGeneral);

    // Filled before GetOptions, because showStoredVoice selects a voice by its index in this list.
    ui_->TTSVoices->addItems(publishedVoices());

    FillTree();
    FillDeviceLists();

    connect(ui_->trlTreeView1, &TrellisTreeView::NodeClick, this,
            [this](TrellisTreeNode* node) { trlTreeView1_NodeClick(node); });
    // Arrow keys move through the pages as clicks do.
    connect(ui_->trlTreeView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // Items that are not TrellisTreeNode, and a null current item, are ignored.
        if (auto* node = dynamic_cast<TrellisTreeNode*>(item))
            trlTreeView1_NodeClick(node);
    });
    for (QRadioButton* option : {ui_->ptnOn, ui_->ptnOff, ui_->ptnAuto})
        connect(option, &QRadioButton::toggled, this, [this](bool on) {
            // A switch between options fires toggled twice, off then on; reacting only to on runs
            // SetAutoControls once.
            if (on)
                SetAutoControls();
        });
    connect(ui_->cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(ui_->cmdCancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(ui_->cmdHelp, &QPushButton::clicked, this, [] { openHelp(QStringLiteral("Settings.htm")); });
    connect(ui_->cmdSay_DC, &QPushButton::clicked, this, [this] { cmdSay_DC_Click(); });
    connect(ui_->cmdStopSay_DC, &QPushButton::clicked, this, [this] { cmdStopSay_DC_Click(); });
    connect(ui_->cmdDisplayLog, &QPushButton::clicked, this, [this] { cmdDisplayLog_Click(); });
    connect(ui_->lblModemDeviceDetails, &QPushButton::clicked, this,
            [this] { lblModemDeviceDetails_Click(); });
    connect(ui_->cmdCallerIDfeature, &QPushButton::clicked, this, [this] { cmdCallerIDfeature_Click(); });
    connect(ui_->chkDisplayRecomendedDevices, &QCheckBox::toggled, this,
            [this] { chkDisplayRecomendedDevices_Click(); });

    // Runs last so stored values replace the defaults set above; adjustSize then fits the window
    // to the filled controls.
    GetOptions();
    adjustSize();
}

void frmProperties::setCaptions() {
    ApplyTextTable(this);
    // These fixed English texts must follow ApplyTextTable, or it would overwrite them.
    ui_->cmdHelp->setText(QStringLiteral("Help"));
    ui_->lblPleaseWait->setText(QStringLiteral("Please Wait ..."));
    ui_->lblPleaseWait->hide();
    ui_->Check1->setText(QStringLiteral("Open the 'Call Details' when double click on a call"));

    ui_->lblCallerIDFeature->hide();
    ui_->lblModemDeviceDetails->setText(QStringLiteral("Device capabilities"));
    ui_->grpSip->setTitle(QStringLiteral("SIP line"));
    ui_->chkSipEnabled->setText(QStringLiteral("List the SIP line among the line devices"));
    ui_->lblSipListenAddress->setText(QStringLiteral("Listen address:"));
    ui_->lblSipListenPort->setText(QStringLiteral("Port:"));
    ui_->lblSipAccount->setText(QStringLiteral("Account:"));
    ui_->lblSipRegistrar->setText(QStringLiteral("Registrar:"));
    ui_->lblSipPassword->setText(QStringLiteral("Password:"));
    ui_->lblSipDisplayName->setText(QStringLiteral("Display name:"));
    ui_->lblSipRingPeriod->setText(QStringLiteral("Ring period (ms):"));
    ui_->lblSipRtpTimeout->setText(QStringLiteral("Silence ends call (ms):"));
    ui_->lblSipDialTimeout->setText(QStringLiteral("Dial time-out (ms):"));
    ui_->txtSipListenAddress->setPlaceholderText(QStringLiteral("any"));

    ui_->cmdSay_DC->setText(QStringLiteral("Say"));
    ui_->cmdStopSay_DC->setText(QStringLiteral("Stop"));

    // Cleared first so that a repeated call does not duplicate the four entries; GetOptions
    // selects one by its stored index.
    ui_->cmbLogFor->clear();
    ui_->cmbLogFor->addItems({gsTextTable(606), gsTextTable(607), gsTextTable(608), gsTextTable(609)});
}

void frmProperties::FillTree() {
    ui_->trlTreeView1->setImageList(settingsPageImages());
    // Keys "1" to "6" map, in trlTreeView1_NodeClick, to TabGeneral, TabDevices, TabAuto, TabTTS,
    // TabLog and TabAdvanced in that order.
    const struct {
        const char* key;
        long text;
        int image;
    } nodes[] = {{"1", 541, 0}, {"2", 560, 1}, {"3", 570, 2}, {"4", 580, 3}, {"5", 600, 4}, {"6", 590, 5}};
    for (const auto& n : nodes)
        ui_->trlTreeView1->Add(nullptr, TrellisTreeView::kTopLevel, QString::fromLatin1(n.key),
                               gsTextTable(n.text), n.image, -1);
}

TrellisTreeNode* frmProperties::pageNode(const QString& key) const {
    return ui_->trlTreeView1->Item(key);
}

void frmProperties::trlTreeView1_NodeClick(TrellisTreeNode* node) {
    if (!node)
        return;
    const QList<QWidget*> pages = {ui_->TabGeneral, ui_->TabDevices, ui_->TabAuto,
                                   ui_->TabTTS,     ui_->TabLog,     ui_->TabAdvanced};
    // Example: key "3" parses to 3 and shows pages[2], TabAuto; "03" or "+3" parse as well but
    // fail the text comparison, so every page stays hidden.
    const QString key = node->Key();
    for (QWidget* page : pages)
        page->hide();
    bool ok = false;
    const int n = key.toInt(&ok);
    if (ok && n >= 1 && n <= 6 && key == QString::number(n))
        pages[n - 1]->show();
    // Selecting the node from code would emit currentItemChanged and call this method again; the
    // blocker silences that.
    if (ui_->trlTreeView1->SelectedNode() != node) {
        const QSignalBlocker quiet(ui_->trlTreeView1);
        ui_->trlTreeView1->setSelectedNode(node);
    }
}

void frmProperties::SelectLineState(int state) {
    // 0 is ptnOn, 1 ptnOff, 2 ptnAuto; any other value leaves the options and nShownLineState
    // untouched.
    QRadioButton* option = state == 0   ? ui_->ptnOn
                           : state == 1 ? ui_->ptnOff
                           : state == 2 ? ui_->ptnAuto
                                        : nullptr;
    if (!option)
        return;
    nShownLineState = state;
    option->setChecked(true);
    SetAutoControls();
}

int frmProperties::chosenLineState() const {
    // -1 when no option is checked, as after an unrecognised stored line state.
    return ui_->ptnOn->isChecked() ? 0 : ui_->ptnOff->isChecked() ? 1 : ui_->ptnAuto->isChecked() ? 2 : -1;
}

void frmProperties::SetAutoControls() {
    const bool autoMode = ui_->ptnAuto->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(ui_->lblAutoOn), static_cast<QWidget*>(ui_->txtTimeOn),
                       static_cast<QWidget*>(ui_->lblAutoOff), static_cast<QWidget*>(ui_->txtTimeOff)})
        w->setEnabled(autoMode);
}

QStringList frmProperties::AutorunCommand() {
    // GetOptions compares this with the shell's autostart entry to decide the run-on-start box.
    return {globals().gsAppFolder + QStringLiteral("/zoltdesk"), QStringLiteral("-st")};
}

void frmProperties::GetOptions() {
    // reg refers to settings_, so each Subkey assignment below decides which section the reads
    // that follow it use.
    RegistryRoutines& reg = settings_;

    reg.Subkey = settings::TabDevices::key;
    ui_->chkDisplayRecomendedDevices->setChecked(
        reg.number(settings::TabDevices::chkDisplayRecomendedDevices) != 0);
    showLineDevice(reg.text(settings::TabDevices::cmbModemDev));
    // Read back from the combo box after showLineDevice, not taken from the raw stored text.
    sOriginalModemDeviceName = storedChoice::value(ui_->cmbModemDev);
    showSoundDevice(reg.text(settings::TabDevices::cmbSoundDev));
    sOriginalSoundDeviceName = storedChoice::value(ui_->cmbSoundDev);
    GetSipOptions();

    reg.Subkey = settings::TabGeneral::key;
    setFromNumber(ui_->ClearRecycleOnExit, reg, settings::TabGeneral::ClearRecycleOnExit);
    setFromNumber(ui_->chkQuickToolBar, reg, settings::TabGeneral::chkQuickToolBar);
    setFromNumber(ui_->chkListMessagesOnly, reg, settings::TabGeneral::chkListMessagesOnly);
    setFromNumber(ui_->chkDelFromDiaryWhenDelLast, reg, settings::TabGeneral::chkDelFromDiaryWhenDelLast);
    setFromNumber(ui_->chkViewDiaryDir, reg, settings::TabGeneral::chkViewDiaryDir);
    setFromNumber(ui_->chkModemSoundControl, reg, settings::TabGeneral::chkModemSoundControl);
    setFromNumber(ui_->chkReloadDev, reg, settings::TabGeneral::chkReloadDev);
    setFromNumber(ui_->chkRunOnStart, reg, settings::TabGeneral::chkRunOnStart);
    setFromNumber(ui_->chkMarkAsReadInPlay, reg, settings::TabGeneral::chkMarkAsReadInPlay);
    setFromNumber(ui_->chkMoveNextMessageInPlay, reg, settings::TabGeneral::chkMoveNextMessageInPlay);
    ui_->txtlNumOfItemsInLast->setText(reg.text(settings::TabGeneral::txtlNumOfItemsInLast));
    setFromNumber(ui_->chkDoEventsWhenGUI, reg, settings::TabGeneral::chkDoEventsWhenGUI);
    setFromNumber(ui_->ChkRunAsProc, reg, settings::TabGeneral::ChkRunAsProc);
    setFromNumber(ui_->Check1, reg, settings::TabGeneral::bDblClickOnCallOpenCallDetails);

    reg.Subkey = settings::TabLog::key;
    setFromNumber(ui_->chkLogSys, reg, settings::TabLog::chkLogSys);
    setFromNumber(ui_->chkLogCalls, reg, settings::TabLog::chkLogCalls);
    setFromNumber(ui_->chkLogWWW, reg, settings::TabLog::chkLogWWW);
    setFromNumber(ui_->chkWornBeforeDelete, reg, settings::TabLog::chkWornBeforeDelete);
    // Applied only when the stored index is one of the list's entries; otherwise the current
    // choice stays.
    if (const long at = reg.number(settings::TabLog::cmbLogFor); at >= 0 && at < ui_->cmbLogFor->count())
        ui_->cmbLogFor->setCurrentIndex(int(at));

    reg.Subkey = settings::TabLineStat::key;
    // Stored as text: "0", "1" or "2" select an option; anything else, empty included, leaves the
    // options as they are and sets -1.
    const QString lineState = reg.text(settings::TabLineStat::cmbLineStat);
    if (lineState == QLatin1String("0"))
        SelectLineState(0);
    else if (lineState == QLatin1String("1"))
        SelectLineState(1);
    else if (lineState == QLatin1String("2"))
        SelectLineState(2);
    else
        nShownLineState = -1;
    // Also covers the -1 case, in which SelectLineState was not called.
    SetAutoControls();
    for (auto [box, name] : {std::pair{ui_->txtTimeOn, settings::TabLineStat::txtTimeOn},
                             std::pair{ui_->txtTimeOff, settings::TabLineStat::txtTimeOff}}) {
        const QString stored = reg.text(name);
        // An empty stored time clears the choice; a text not among the 24 hours leaves the current
        // one.
        if (stored.isEmpty())
            box->setCurrentIndex(-1);
        else if (const int at = box->findText(stored, Qt::MatchExactly); at >= 0)
            box->setCurrentIndex(at);
    }

    // showStoredVoice reads its own settings object, so it does not depend on reg's Subkey.
    showStoredVoice();
    reg.Subkey = settings::TabTTS::key;
    ui_->sldrTTS->setValue(reg.number(settings::TabTTS::sldrTTS));

    const auto command = shell::autostartCommand();
    // Overrides the stored run-on-start tick: ticked only when an autostart entry exists and
    // equals AutorunCommand exactly.
    ui_->chkRunOnStart->setChecked(command && *command == AutorunCommand());
}

void frmProperties::showStoredVoice() {
    RegistryRoutines reg = appSettings(settings::TabTTS::key);
    const QString voice = reg.text(settings::TabTTS::TTSVoices);
    // None stored: the first voice, as the list first filled shows it.
    if (voice.isEmpty()) {
        if (ui_->TTSVoices->currentIndex() < 0 && ui_->TTSVoices->count() > 0)
            ui_->TTSVoices->setCurrentIndex(0);
        return;
    }
    // The stored voice is an index: -1 clears the choice, and a value outside the list leaves the
    // current voice.
    if (const long at = settingNumber(voice); at >= -1 && at < ui_->TTSVoices->count())
        ui_->TTSVoices->setCurrentIndex(int(at));
}

void frmProperties::showEvent(QShowEvent* event) {
    // Device lists are refreshed on every showing, before the base class shows the dialog.
    RefreshLists(true);
    QDialog::showEvent(event);
}

void frmProperties::reject() {
    // While steps_ runs, Cancel is ignored and the dialog stays open.
    if (steps_->isRunning())
        return;
    hide();
    QDialog::reject();
    // Reloads the stored values into the hidden controls, so that edits not applied vanish.
    GetOptions();
}

void frmProperties::closeEvent(QCloseEvent* event) {
    // Only during application exit does closing really close; otherwise it becomes a reject that
    // hides the dialog.
    if (globals().gbExiting) {
        event->accept();
        return;
    }
    event->ignore();
    reject();
}

bool frmProperties::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui_->txtlNumOfItemsInLast && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Only printable keys are checked, so Backspace, arrows and other control keys pass on to
        // the line edit.
        const bool typed = !text.isEmpty() && text.front().isPrint();
        if (typed &&
            !(text.size() == 1 && text.front() >= QLatin1Char('0') && text.front() <= QLatin1Char('9'))) {
            mdlFunctions::ShowTextBalloon(*textBoxXP_, gsTextTable(15), gsTextTable(16));
            // A printable key other than a single digit shows balloon texts 15 and 16 and is
            // swallowed.
            return true;
        }
    }
    if (watched == ui_->ChkRunAsProc && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Shift with a right-button release opens the service manager, and the box does not
        // toggle.
        if (mouse->button() == Qt::RightButton && mouse->modifiers() == Qt::ShiftModifier) {
            neighbour<ServiceLink>().ShowServiceManager();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmProperties::cmdSay_DC_Click() {
    const QString crlf = QStringLiteral("\r\n");
    // Fields separated by CR LF: the test word, the text, the voice index (-1 when none is chosen)
    // and the slider value.
    neighbour<ServiceLink>().SendSpeech(channel::speech::kTestSay + crlf + ui_->txtTTS->text() + crlf +
                                        QString::number(ui_->TTSVoices->currentIndex()) + crlf +
                                        QString::number(ui_->sldrTTS->value()));
}

void frmProperties::cmdStopSay_DC_Click() {
    neighbour<ServiceLink>().SendSpeech(channel::speech::kStopSay);
}

void frmProperties::cmdDisplayLog_Click() {
    // Shown modally, and destroyed when exec returns.
    frmLog log(this);
    log.exec();
}

void frmProperties::setTenthMs(int ms) {
    tenthMs_ = ms;
    // The step sequence uses the same tenth-of-a-second length for its waits.
    steps_->setTenthMs(ms);
}

bool frmProperties::isApplying() const {
    return steps_->isRunning();
}

} // namespace zolt::desktop
