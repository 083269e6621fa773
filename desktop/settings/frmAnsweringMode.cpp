/*
 * Shows, edits and stores the default answering rules on two pages: answering and recording, and
 * when to end a call. The constructor lays out the controls, fills the ring and greeting lists,
 * loads the stored values through GetOptions, then builds the greeting toolbar and wires the
 * signals. All reads and writes share reg_, and each group of keys needs reg_.Subkey set to its
 * own key first. Every way out (OK, Cancel, Escape, the close box) passes through hideAndReload,
 * which ends the dialog and rereads the stored values. The toolbar plays, stops, creates and
 * deletes greeting .wav files and keeps the main window's quick bar list in step.
 */
#include "desktop/settings/frmAnsweringMode.h"

#include "common/SettingNames.h"
#include "desktop/foundation/Captions.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/DeviceLists.h"
#include "desktop/foundation/DialogAnswers.h"
#include "desktop/foundation/Twips.h"
#include "desktop/foundation/cSlider.h"
#include "desktop/foundation/cTextBoxXP.h"
#include "desktop/foundation/controlpack/TrellisToolBar.h"
#include "desktop/foundation/mdlContactList.h"
#include "desktop/foundation/mdlFunctions.h"
#include "desktop/foundation/mdlHelp.h"
#include "desktop/foundation/mdlTrans.h"
#include "desktop/foundation/neighbours/ContactCard.h"
#include "desktop/foundation/neighbours/MainWindow.h"
#include "desktop/foundation/pictures/PlayerImages.h"
#include "desktop/foundation/pictures/StatusImages.h"
#include "desktop/settings/KeyFilters.h"
#include "desktop/settings/frmGreetCreator.h"
#include "platform/wave/Wave.h"

#include "ui_frmAnsweringMode.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>

#include <algorithm>

namespace zolt::desktop {

namespace {

// Stored flags are the text "1" or "0"; GetOptions reads them back as number(...) == 1.
QString flagText(const QCheckBox* box) {
    return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
}

// A drop-down list's entry of that text; a text no entry has leaves it as it was.
void selectText(QComboBox* list, const QString& text) {
    // The match is exact and case-sensitive, so "hello" does not select "Hello".
    const int at = list->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (at >= 0)
        list->setCurrentIndex(at);
}

} // namespace

frmAnsweringMode::frmAnsweringMode(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      ui_(std::make_unique<Ui::frmAnsweringMode>()), wave_(std::make_unique<wave::Wave>()) {
    ui_->setupUi(this);
    setObjectName(QStringLiteral("frmAnsweringMode"));

    // The wave control stays open for the dialog's life. It is closed in the destructor, and in
    // closeEvent when the program is exiting.
    wave_->Open();
    balloon_ = new cTextBoxXP(this);
    // One digit filter, given the balloon, watches all five seconds and count boxes.
    digits_ = new DigitKeyFilter(*balloon_, this);
    for (QLineEdit* box : {ui_->txtRecLong, ui_->txtSilenceSec, ui_->txtDropIfDigit, ui_->txtSilenceSecRec,
                           ui_->txtListRecMoreThen})
        digits_->watch(box);

    ApplyRTL(this);
    // AlignAbsolute keeps the right alignment on the right even when the layout direction is
    // mirrored.
    if (gbRTL()) {
        for (QLabel* label : {ui_->lblSetAnswering, ui_->lblNumOfRings, ui_->lblGreeting,
                              ui_->lblRecAnsweringMachineFormat, ui_->lblSetDis, ui_->lblSilenceSens,
                              ui_->lblSetDisRec, ui_->lblListRecMoreThen, ui_->lblSilenceSensRec})
            label->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    }

    ApplyTextTable(this);
    // The four text-table entries are refilled in a fixed order, so a stored format number 0 to 3
    // means the same position on every load.
    ui_->cmbAnsweringFormatRec->clear();
    for (long n : {236, 237, 238, 239})
        ui_->cmbAnsweringFormatRec->addItem(gsTextTable(n));
    // The buddies send each label's mnemonic to its control.
    ui_->lblNumOfRings->setBuddy(ui_->txtNumOfRing);
    ui_->lblGreeting->setBuddy(ui_->CmbGreetsMessages);
    ui_->lblRecAnsweringMachineFormat->setBuddy(ui_->cmbAnsweringFormatRec);
    ui_->lblListRecMoreThen->setBuddy(ui_->txtListRecMoreThen);
    QFont heading = ui_->lblSetAnswering->font();
    heading.setBold(true);
    ui_->lblSetAnswering->setFont(heading);
    ui_->lblSetDis->setFont(heading);
    ui_->lblSetDisRec->setFont(heading);

    reg_ = appSettings();

    // The greetings must be listed before GetOptions, which selects the stored greeting by name.
    fillGreetings(ui_->CmbGreetsMessages);
    ui_->txtNumOfRing->clear();
    for (int n = 1; n <= 20; ++n)
        ui_->txtNumOfRing->addItem(QString::number(n));
    // Qt chooses the first entry added; a count the list lacks shows no choice.
    ui_->txtNumOfRing->setCurrentIndex(-1);

    ui_->TabControl1->setTabText(0, gsTextTable(61));
    ui_->TabControl1->setTabText(1, gsTextTable(262));
    ui_->TabControl1->setCurrentIndex(0);

    // Small boxes: wide enough for a few digits, not the whole row.
    const int digitWidth = fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 16;
    // For example, if "00000" measures 40 px, each box is fixed at 56 px.
    for (QLineEdit* box : {ui_->txtRecLong, ui_->txtSilenceSec, ui_->txtDropIfDigit, ui_->txtSilenceSecRec,
                           ui_->txtListRecMoreThen})
        box->setFixedWidth(digitWidth);
    ui_->txtNumOfRing->setMinimumContentsLength(3);
    for (cSlider* slider : {ui_->cSliderSilence, ui_->cSliderSilenceRec}) {
        slider->setMinimumHeight(25);
        slider->setMinimumWidth(240);
    }
    // The seconds boxes of both groups line up in one column.
    int labelColumn = 0;
    // The widest of the four captions becomes the minimum width of column 0 in both grids, so the
    // boxes after them start at the same x.
    for (QWidget* w : std::initializer_list<QWidget*>{ui_->chkDropIfDigit, ui_->chkDropIfSilnce,
                                                      ui_->lblListRecMoreThen, ui_->chkDropIfSilnceRec})
        labelColumn = std::max(labelColumn, w->sizeHint().width());
    for (QGridLayout* grid : {ui_->dropGrid, ui_->dropRecGrid})
        grid->setColumnMinimumWidth(0, labelColumn);

    // The signals are connected only after this first load, so setting the boxes here does not run
    // applyEnabling part way through. It runs once, at the end of the constructor.
    GetOptions();

    // The buttons are added in index order: Play 0, Stop 1, separator 2, Add 3, Delete 4. This
    // order must match kPlay, kStop, kNewGreeting and kDelete.
    tlbrCmbPlayerGRTN =
        new TrellisToolBar(ui_->tlbrHostCmbPlayerGRTN, QSize(16, 16), greetingPreviewImages());
    tlbrCmbPlayerGRTN->setObjectName(QStringLiteral("tlbrCmbPlayerGRTN"));
    tlbrCmbPlayerGRTN->AddButton(gsTextTable(870), PreviewImage::Play, QString());
    tlbrCmbPlayerGRTN->AddButton(gsTextTable(183), PreviewImage::Stop, QString());
    tlbrCmbPlayerGRTN->AddButton(QString(), -1, QString(), TrellisToolBar::kSeparator);
    tlbrCmbPlayerGRTN->AddButton(gsTextTable(179), PreviewImage::Add, QString());
    tlbrCmbPlayerGRTN->AddButton(gsTextTable(640), PreviewImage::Delete, QString());
    auto* hostLayout = new QHBoxLayout(ui_->tlbrHostCmbPlayerGRTN);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    hostLayout->addWidget(tlbrCmbPlayerGRTN);
    hostLayout->addStretch();
    // The host's height is 360 twips in pixels, plus 4.
    ui_->tlbrHostCmbPlayerGRTN->setFixedHeight(360 / kTwipsPerPixel + 4);

    connect(ui_->chkRunAnsIfNotAnswered, &QCheckBox::toggled, this, &frmAnsweringMode::applyEnabling);
    connect(ui_->cmdRecordMessage, &QCheckBox::toggled, this, &frmAnsweringMode::applyEnabling);
    connect(ui_->cSliderSilence, &cSlider::Changed, this,
            [this] { ui_->lblSilenceVal->setText(QString::number(ui_->cSliderSilence->value())); });
    connect(ui_->cSliderSilenceRec, &cSlider::Changed, this,
            [this] { ui_->lblSilenceValRec->setText(QString::number(ui_->cSliderSilenceRec->value())); });
    connect(ui_->chkDropIfSilnceRec, &QCheckBox::toggled, this, &frmAnsweringMode::applyEnabling);
    connect(tlbrCmbPlayerGRTN, &TrellisToolBar::ButtonClick, this,
            &frmAnsweringMode::tlbrCmbPlayerGRTN_ButtonClick);
    connect(ui_->cmdOK, &QPushButton::clicked, this, &frmAnsweringMode::cmdOK_Click);
    // activated fires only when the user picks an entry, not on setCurrentIndex. So
    // greetingChosen_ records only an owner's choice.
    connect(ui_->CmbGreetsMessages, &QComboBox::activated, this, [this] { greetingChosen_ = true; });
    // Listed afresh (a greeting made or deleted), the list keeps its mark.
    connect(ui_->CmbGreetsMessages->model(), &QAbstractItemModel::rowsInserted, this,
            &frmAnsweringMode::showGreetingMark);
    connect(ui_->cmdCancel, &QPushButton::clicked, this, &frmAnsweringMode::cmdCancel_Click);
    connect(ui_->cmdHelp, &QPushButton::clicked, this, &frmAnsweringMode::cmdHelp_Click);

    // This is the first enabling pass; the toolbar already exists, so its buttons are included.
    applyEnabling();
    // As large as the larger page, so the dialog keeps its size across tabs.
    ui_->TabControl1->setCurrentIndex(1);
    // Each page is measured while it is current. The tab's minimum becomes the larger of the two
    // sizes, and SetFixedSize then fixes the dialog to it.
    const QSize dropPage = ui_->TabControl1->sizeHint();
    ui_->TabControl1->setCurrentIndex(0);
    ui_->TabControl1->setMinimumSize(dropPage.expandedTo(ui_->TabControl1->sizeHint()));
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    ui_->cmdCancel->setFocus();
}

frmAnsweringMode::~frmAnsweringMode() {
    wave_->Close();
}

void frmAnsweringMode::GetOptions() {
    reg_.Subkey = settings::TabAnsweringMachine::key;
    ui_->chkRunAnsIfNotAnswered->setChecked(
        reg_.number(settings::TabAnsweringMachine::chkRunAnsIfNotAnswered) == 1);
    const QString rings = reg_.text(settings::TabAnsweringMachine::txtNumOfRing);
    // findText returns -1 for a stored count that is not in 1 to 20, which clears the choice.
    // cmdOK_Click then writes the stored text back unchanged.
    ui_->txtNumOfRing->setCurrentIndex(
        ui_->txtNumOfRing->findText(rings, Qt::MatchExactly | Qt::MatchCaseSensitive));
    // A stored greeting whose file is gone leaves the list's current entry as it was.
    selectText(ui_->CmbGreetsMessages, reg_.text(settings::TabAnsweringMachine::CmbGreetsMessages));
    ui_->cmdRecordMessage->setChecked(reg_.number(settings::TabAnsweringMachine::cmdRecordMessage) == 1);
    {
        const QString stored = reg_.text(settings::TabAnsweringMachine::cmbAnsweringFormatRec);
        bool whole = false;
        // An empty value means the first format. For example, " 2 " is trimmed and selects the
        // third entry. "x" (not whole) or "7" (with four entries) leaves the current choice alone.
        const int position = stored.isEmpty() ? 0 : stored.trimmed().toInt(&whole);
        if ((stored.isEmpty() || whole) && position >= 0 && position < ui_->cmbAnsweringFormatRec->count())
            ui_->cmbAnsweringFormatRec->setCurrentIndex(position);
    }
    ui_->chkPreScreen->setChecked(reg_.number(settings::TabAnsweringMachine::chkPreScreen) == 1);
    ui_->chkMaxRec->setChecked(reg_.number(settings::TabAnsweringMachine::chkMaxRec) == 1);
    ui_->txtRecLong->setText(reg_.text(settings::TabAnsweringMachine::txtRecLong));

    reg_.Subkey = settings::TabDisconnectMode::key;
    ui_->chkDropIfSilnce->setChecked(reg_.number(settings::TabDisconnectMode::chkDropIfSilnce) == 1);
    ui_->txtSilenceSec->setText(reg_.text(settings::TabDisconnectMode::txtSilenceSec));
    ui_->cSliderSilence->setValue(reg_.number(settings::TabDisconnectMode::cSliderSilence));
    ui_->chkCutTheSilense->setChecked(reg_.number(settings::TabDisconnectMode::chkCutTheSilense) == 1);
    ui_->chkDropIfDigit->setChecked(reg_.number(settings::TabDisconnectMode::chkDropIfDigit) == 1);
    ui_->txtDropIfDigit->setText(reg_.text(settings::TabDisconnectMode::txtDropIfDigit));
    // The label is set directly because on the first load Changed is not yet connected.
    ui_->lblSilenceVal->setText(QString::number(ui_->cSliderSilence->value()));
    ui_->chkDropIfSilnceRec->setChecked(reg_.number(settings::TabDisconnectMode::chkDropIfSilnceRec) == 1);
    ui_->txtSilenceSecRec->setText(reg_.text(settings::TabDisconnectMode::txtSilenceSecRec));
    ui_->cSliderSilenceRec->setValue(reg_.number(settings::TabDisconnectMode::cSliderSilenceRec));
    ui_->lblSilenceValRec->setText(QString::number(ui_->cSliderSilenceRec->value()));
    ui_->chkRecCutTheSilense->setChecked(reg_.number(settings::TabDisconnectMode::chkRecCutTheSilense) == 1);
    ui_->txtListRecMoreThen->setText(reg_.text(settings::TabDisconnectMode::txtListRecMoreThen));
}

int frmAnsweringMode::ShowModal() {
    ui_->TabControl1->setCurrentIndex(0);
    // Only a greeting picked during this showing counts as the owner's answer to the mark.
    greetingChosen_ = false;
    return exec();
}

void frmAnsweringMode::SetNumOfRing(const QString& text) {
    selectText(ui_->txtNumOfRing, text);
}

void frmAnsweringMode::SetGreetsMessage(const QString& text) {
    // A greeting made from the quick answering bar is new to this list.
    if (ui_->CmbGreetsMessages->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) {
        const QString shown = ui_->CmbGreetsMessages->currentText();
        fillGreetings(ui_->CmbGreetsMessages);
        selectText(ui_->CmbGreetsMessages, shown);
    }
    selectText(ui_->CmbGreetsMessages, text);
}

void frmAnsweringMode::MarkGreeting(const QString& name, const QString& text) {
    markedGreeting_ = name;
    markText_ = text;
    showGreetingMark();
}

// Every entry whose name equals markedGreeting_, ignoring case, gets the fault icon and markText_
// as its tooltip. All other entries lose both. An empty name clears every entry.
void frmAnsweringMode::showGreetingMark() {
    QComboBox* list = ui_->CmbGreetsMessages;
    for (int i = 0; i < list->count(); ++i) {
        const bool marked = !markedGreeting_.isEmpty() &&
                            list->itemText(i).compare(markedGreeting_, Qt::CaseInsensitive) == 0;
        list->setItemIcon(i, marked ? faultMark() : QIcon());
        list->setItemData(i, marked ? QVariant(markText_) : QVariant(), Qt::ToolTipRole);
    }
    // The list's own tooltip follows markText_ even when no entry matches.
    list->setToolTip(markText_);
}

void frmAnsweringMode::SetRecordMessage(bool on) {
    ui_->cmdRecordMessage->setChecked(on);
}

void frmAnsweringMode::applyEnabling() {
    const bool answering = ui_->chkRunAnsIfNotAnswered->isChecked();
    // Recording settings apply only while answering is on. The whole-call silence group depends
    // only on its own drop box.
    const bool recording = answering && ui_->cmdRecordMessage->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{ui_->lblNumOfRings, ui_->txtNumOfRing, ui_->lblGreeting,
                                                      ui_->CmbGreetsMessages, ui_->cmdRecordMessage})
        w->setEnabled(answering);
    // The toolbar is skipped while it is still null.
    if (tlbrCmbPlayerGRTN != nullptr) {
        for (int button : {kPlay, kStop, kNewGreeting, kDelete})
            tlbrCmbPlayerGRTN->setButtonEnabled(button, answering);
    }
    for (QWidget* w :
         std::initializer_list<QWidget*>{ui_->lblRecAnsweringMachineFormat, ui_->cmbAnsweringFormatRec,
                                         ui_->chkPreScreen, ui_->chkMaxRec, ui_->txtRecLong})
        w->setEnabled(recording);
    // Silence only ends or trims a recorded whole call when its drop box is ticked.
    const bool silenceRec = ui_->chkDropIfSilnceRec->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{ui_->txtSilenceSecRec, ui_->lblSilenceSensRec,
                                                      ui_->cSliderSilenceRec, ui_->lblSilenceValRec,
                                                      ui_->chkRecCutTheSilense})
        w->setEnabled(silenceRec);
}

QString frmAnsweringMode::greetingFile(const QString& name) const {
    // For example, "Hello" gives <app folder>/Greets/Hello.wav.
    return globals().gsAppFolder + QStringLiteral("/Greets/") + name + QStringLiteral(".wav");
}

// A null list is ignored.
void frmAnsweringMode::fillGreetings(QComboBox* list) {
    if (list != nullptr)
        mdlFunctions::FillCombWithFileTitles(list, globals().gsAppFolder + QStringLiteral("/Greets/*.wav"),
                                             QString());
}

void frmAnsweringMode::refreshQuickBarGreetings() {
    QComboBox* bar = neighbour<MainWindow>().cmbGreets();
    if (bar == nullptr)
        return;
    // This changes the shared reg_.Subkey, so a caller that reads or writes afterwards must set
    // its own Subkey again.
    reg_.Subkey = settings::TabAnsweringMachine::key;
    const QString stored = reg_.text(settings::TabAnsweringMachine::CmbGreetsMessages);
    // Showing the stored greeting is no choice of the owner's.
    const QSignalBlocker quiet(bar);
    fillGreetings(bar);
    // The bar shows the stored greeting, not this dialog's unsaved choice. A stored name that is
    // no longer listed leaves the bar with no selection (-1).
    bar->setCurrentIndex(bar->findText(stored, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void frmAnsweringMode::stopPlaying() {
    if (wave_->IsPlaying())
        wave_->StopPlay();
}

void frmAnsweringMode::tlbrCmbPlayerGRTN_ButtonClick(int button) {
    switch (button) {
    case kPlay:
        // A name with a folder in it plays nothing: greetings live in the folder itself.
        if (!wave_->IsPlaying() && mdlFunctions::IsValidFileName(ui_->CmbGreetsMessages->currentText()))
            wave_->Play(greetingFile(ui_->CmbGreetsMessages->currentText()), int(globals().gnSoundDevice));
        break;
    case kStop:
        wave_->StopPlay();
        break;
    case kNewGreeting: {
        stopPlaying();
        // The creator is given this dialog's list. The quick bar is relisted only when a greeting
        // was actually made (Accepted).
        frmGreetCreator maker(this);
        maker.sGREET_OR_LEGAL = QStringLiteral("GREET");
        maker.SetCombList(ui_->CmbGreetsMessages);
        if (maker.exec() == QDialog::Accepted)
            refreshQuickBarGreetings();
        break;
    }
    case kDelete:
        stopPlaying();
        deleteGreeting();
        break;
    default:
        break;
    }
}

// The checks run in this order: the only remaining greeting is refused; a greeting in use by a
// contact is refused, naming that contact; then the owner must confirm with Yes.
void frmAnsweringMode::deleteGreeting() {
    const QString name = ui_->CmbGreetsMessages->currentText();
    if (ui_->CmbGreetsMessages->count() == 1) {
        mdlFunctions::ShowMessage(gsTextTable(831), false);
        return;
    }
    const QString contact = mdlContactList::GetContactByGreeting(name);
    if (!contact.isEmpty()) {
        mdlFunctions::ShowMessage(mdlFunctions::InsertParam(gsTextTable(832), contact), false);
        return;
    }
    if (mdlFunctions::ShowMessage(mdlFunctions::InsertParam(gsTextTable(833), name), true) != vbYes)
        return;
    if (name.isEmpty())
        return;
    // A name with folder parts deletes no file, but both lists are still refilled.
    if (mdlFunctions::IsValidFileName(name))
        QFile::remove(greetingFile(name));
    fillGreetings(ui_->CmbGreetsMessages);
    refreshQuickBarGreetings();
}

void frmAnsweringMode::cmdOK_Click() {
    // The five empty boxes get the defaults 5, 0, 10, 10 and 0 before saving, so they are never
    // written empty.
    if (ui_->txtRecLong->text().isEmpty())
        ui_->txtRecLong->setText(QStringLiteral("5"));
    if (ui_->txtDropIfDigit->text().isEmpty())
        ui_->txtDropIfDigit->setText(QStringLiteral("0"));
    if (ui_->txtSilenceSec->text().isEmpty())
        ui_->txtSilenceSec->setText(QStringLiteral("10"));
    if (ui_->txtSilenceSecRec->text().isEmpty())
        ui_->txtSilenceSecRec->setText(QStringLiteral("10"));
    if (ui_->txtListRecMoreThen->text().isEmpty())
        ui_->txtListRecMoreThen->setText(QStringLiteral("0"));

    MainWindow& main = neighbour<MainWindow>();
    reg_.Subkey = settings::TabAnsweringMachine::key;
    reg_.SetRegistryValue(settings::TabAnsweringMachine::chkRunAnsIfNotAnswered,
                          flagText(ui_->chkRunAnsIfNotAnswered));
    // No count chosen (the stored one is not in the list): it stays as stored.
    if (ui_->txtNumOfRing->currentIndex() >= 0)
        reg_.SetRegistryValue(settings::TabAnsweringMachine::txtNumOfRing, ui_->txtNumOfRing->currentText());
    else
        reg_.SetRegistryValue(settings::TabAnsweringMachine::txtNumOfRing,
                              reg_.text(settings::TabAnsweringMachine::txtNumOfRing));
    // The main window's rings and greeting lists mirror the choice. selectText leaves them
    // unchanged if they lack the entry.
    if (QComboBox* rings = main.cmbRings())
        selectText(rings, ui_->txtNumOfRing->currentText());
    reg_.SetRegistryValue(settings::TabAnsweringMachine::CmbGreetsMessages,
                          ui_->CmbGreetsMessages->currentText());
    if (QComboBox* greets = main.cmbGreets())
        selectText(greets, ui_->CmbGreetsMessages->currentText());
    // The owner chose a greeting here: the mark has been seen.
    if (greetingChosen_ && !markedGreeting_.isEmpty())
        main.ShowGreetingFault(QString(), QString(), QString());
    greetingChosen_ = false;
    reg_.SetRegistryValue(settings::TabAnsweringMachine::cmdRecordMessage, flagText(ui_->cmdRecordMessage));
    // The main window's take-messages box follows the record choice.
    if (QCheckBox* take = main.chkGetMessages())
        take->setChecked(ui_->cmdRecordMessage->isChecked());
    // The format is stored as its position, or -1 when nothing is chosen.
    reg_.SetRegistryValue(settings::TabAnsweringMachine::cmbAnsweringFormatRec,
                          QString::number(ui_->cmbAnsweringFormatRec->currentIndex()));
    reg_.SetRegistryValue(settings::TabAnsweringMachine::chkPreScreen, flagText(ui_->chkPreScreen));
    reg_.SetRegistryValue(settings::TabAnsweringMachine::chkMaxRec, flagText(ui_->chkMaxRec));
    reg_.SetRegistryValue(settings::TabAnsweringMachine::txtRecLong, ui_->txtRecLong->text());

    reg_.Subkey = settings::TabDisconnectMode::key;
    reg_.SetRegistryValue(settings::TabDisconnectMode::chkDropIfSilnce, flagText(ui_->chkDropIfSilnce));
    reg_.SetRegistryValue(settings::TabDisconnectMode::txtSilenceSec, ui_->txtSilenceSec->text());
    reg_.SetRegistryValue(settings::TabDisconnectMode::cSliderSilence,
                          QString::number(ui_->cSliderSilence->value()));
    reg_.SetRegistryValue(settings::TabDisconnectMode::chkCutTheSilense, flagText(ui_->chkCutTheSilense));
    reg_.SetRegistryValue(settings::TabDisconnectMode::chkDropIfDigit, flagText(ui_->chkDropIfDigit));
    reg_.SetRegistryValue(settings::TabDisconnectMode::txtDropIfDigit, ui_->txtDropIfDigit->text());
    reg_.SetRegistryValue(settings::TabDisconnectMode::chkDropIfSilnceRec, flagText(ui_->chkDropIfSilnceRec));
    reg_.SetRegistryValue(settings::TabDisconnectMode::txtSilenceSecRec, ui_->txtSilenceSecRec->text());
    reg_.SetRegistryValue(settings::TabDisconnectMode::cSliderSilenceRec,
                          QString::number(ui_->cSliderSilenceRec->value()));
    reg_.SetRegistryValue(settings::TabDisconnectMode::chkRecCutTheSilense,
                          flagText(ui_->chkRecCutTheSilense));
    reg_.SetRegistryValue(settings::TabDisconnectMode::txtListRecMoreThen, ui_->txtListRecMoreThen->text());

    // The contact card is told only after both groups of keys are written.
    neighbour<ContactCard>().SetDefaultAnswering();
    hideAndReload();
}

void frmAnsweringMode::cmdCancel_Click() {
    hideAndReload();
}

void frmAnsweringMode::cmdHelp_Click() {
    openHelp(QStringLiteral("AnsweringMachine.htm"));
}

void frmAnsweringMode::reject() {
    hideAndReload();
}

void frmAnsweringMode::hideAndReload() {
    ui_->cmdCancel->setFocus();
    // QDialog::done is called directly because reject() leads back here. done(Rejected) hides the
    // dialog and ends exec; OK ends it as Rejected too. The reread afterwards drops any unsaved
    // edits.
    QDialog::done(QDialog::Rejected);
    GetOptions();
}

// Outside of exit, closing is refused and handled as Cancel, so the dialog stays loaded for its
// next showing.
void frmAnsweringMode::closeEvent(QCloseEvent* event) {
    if (globals().gbExiting) {
        wave_->Close();
        event->accept();
        return;
    }
    event->ignore();
    hideAndReload();
}

} // namespace zolt::desktop
