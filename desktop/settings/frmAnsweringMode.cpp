#include "desktop/settings/frmAnsweringMode.h"

#include "common/SettingNames.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/DeviceLists.h"
#include "desktop/foundation/DialogAnswers.h"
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

constexpr int kTwipsPerPixel = 15;

QString flagText(const QCheckBox* box) {
    return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
}

// A drop-down list's entry of that text; a text no entry has leaves it as it was.
void selectText(QComboBox* list, const QString& text) {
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
    TabControl1 = ui_->TabControl1;
    TabAnsweringMachine = ui_->TabAnsweringMachine;
    TabDisconnect = ui_->TabDisconnect;
    lblSetAnswering = ui_->lblSetAnswering;
    chkRunAnsIfNotAnswered = ui_->chkRunAnsIfNotAnswered;
    lblNumOfRings = ui_->lblNumOfRings;
    txtNumOfRing = ui_->txtNumOfRing;
    lblGreeting = ui_->lblGreeting;
    CmbGreetsMessages = ui_->CmbGreetsMessages;
    tlbrHostCmbPlayerGRTN = ui_->tlbrHostCmbPlayerGRTN;
    cmdRecordMessage = ui_->cmdRecordMessage;
    lblRecAnsweringMachineFormat = ui_->lblRecAnsweringMachineFormat;
    cmbAnsweringFormatRec = ui_->cmbAnsweringFormatRec;
    chkPreScreen = ui_->chkPreScreen;
    chkMaxRec = ui_->chkMaxRec;
    txtRecLong = ui_->txtRecLong;
    lblSetDis = ui_->lblSetDis;
    chkDropIfDigit = ui_->chkDropIfDigit;
    txtDropIfDigit = ui_->txtDropIfDigit;
    chkDropIfSilnce = ui_->chkDropIfSilnce;
    txtSilenceSec = ui_->txtSilenceSec;
    lblSilenceSens = ui_->lblSilenceSens;
    cSliderSilence = ui_->cSliderSilence;
    lblSilenceVal = ui_->lblSilenceVal;
    chkCutTheSilense = ui_->chkCutTheSilense;
    lblSetDisRec = ui_->lblSetDisRec;
    lblListRecMoreThen = ui_->lblListRecMoreThen;
    txtListRecMoreThen = ui_->txtListRecMoreThen;
    chkDropIfSilnceRec = ui_->chkDropIfSilnceRec;
    txtSilenceSecRec = ui_->txtSilenceSecRec;
    lblSilenceSensRec = ui_->lblSilenceSensRec;
    cSliderSilenceRec = ui_->cSliderSilenceRec;
    lblSilenceValRec = ui_->lblSilenceValRec;
    chkRecCutTheSilense = ui_->chkRecCutTheSilense;
    cmdOK = ui_->cmdOK;
    cmdCancel = ui_->cmdCancel;
    cmdHelp = ui_->cmdHelp;

    wave_->Open();
    balloon_ = new cTextBoxXP(this);
    digits_ = new DigitKeyFilter(*balloon_, this);
    for (QLineEdit* box : {txtRecLong, txtSilenceSec, txtDropIfDigit, txtSilenceSecRec, txtListRecMoreThen})
        digits_->watch(box);

    ApplyRTL(this);
    if (gbRTL()) {
        for (QLabel* label : {lblSetAnswering, lblNumOfRings, lblGreeting, lblRecAnsweringMachineFormat,
                              lblSetDis, lblSilenceSens, lblSetDisRec, lblListRecMoreThen, lblSilenceSensRec})
            label->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    }

    setWindowTitle(gsTextTable(103));
    cmdOK->setText(gsTextTable(11));
    cmdCancel->setText(gsTextTable(12));
    lblSetAnswering->setText(gsTextTable(252));
    chkRunAnsIfNotAnswered->setText(gsTextTable(253));
    lblNumOfRings->setText(gsTextTable(254));
    lblGreeting->setText(gsTextTable(255));
    cmdRecordMessage->setText(gsTextTable(256));
    lblRecAnsweringMachineFormat->setText(gsTextTable(257));
    chkPreScreen->setText(gsTextTable(258));
    chkCutTheSilense->setText(gsTextTable(259));
    lblSetDis->setText(gsTextTable(263));
    chkMaxRec->setText(gsTextTable(264));
    chkDropIfDigit->setText(gsTextTable(265));
    chkDropIfSilnce->setText(gsTextTable(266));
    lblSilenceSens->setText(gsTextTable(267));
    lblSetDisRec->setText(gsTextTable(260));
    lblListRecMoreThen->setText(gsTextTable(268));
    chkDropIfSilnceRec->setText(gsTextTable(261));
    lblSilenceSensRec->setText(gsTextTable(267));
    chkRecCutTheSilense->setText(gsTextTable(259));
    cmbAnsweringFormatRec->clear();
    for (long n : {236, 237, 238, 239})
        cmbAnsweringFormatRec->addItem(gsTextTable(n));
    lblNumOfRings->setBuddy(txtNumOfRing);
    lblGreeting->setBuddy(CmbGreetsMessages);
    lblRecAnsweringMachineFormat->setBuddy(cmbAnsweringFormatRec);
    lblListRecMoreThen->setBuddy(txtListRecMoreThen);
    QFont heading = lblSetAnswering->font();
    heading.setBold(true);
    lblSetAnswering->setFont(heading);
    lblSetDis->setFont(heading);
    lblSetDisRec->setFont(heading);

    reg_ = appSettings();

    fillGreetings(CmbGreetsMessages);
    txtNumOfRing->clear();
    for (int n = 1; n <= 20; ++n)
        txtNumOfRing->addItem(QString::number(n));
    // Qt chooses the first entry added; a count the list lacks shows no choice.
    txtNumOfRing->setCurrentIndex(-1);

    TabControl1->setTabText(0, gsTextTable(61));
    TabControl1->setTabText(1, gsTextTable(262));
    TabControl1->setCurrentIndex(0);

    // Small boxes: wide enough for a few digits, not the whole row.
    const int digitWidth = fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 16;
    for (QLineEdit* box : {txtRecLong, txtSilenceSec, txtDropIfDigit, txtSilenceSecRec, txtListRecMoreThen})
        box->setFixedWidth(digitWidth);
    txtNumOfRing->setMinimumContentsLength(3);
    for (cSlider* slider : {cSliderSilence, cSliderSilenceRec}) {
        slider->setMinimumHeight(25);
        slider->setMinimumWidth(240);
    }
    // The seconds boxes of both groups line up in one column.
    int labelColumn = 0;
    for (QWidget* w : std::initializer_list<QWidget*>{chkDropIfDigit, chkDropIfSilnce, lblListRecMoreThen,
                                                      chkDropIfSilnceRec})
        labelColumn = std::max(labelColumn, w->sizeHint().width());
    for (QGridLayout* grid : {ui_->dropGrid, ui_->dropRecGrid})
        grid->setColumnMinimumWidth(0, labelColumn);

    GetOptions();

    tlbrCmbPlayerGRTN = new TrellisToolBar(tlbrHostCmbPlayerGRTN, QSize(16, 16), greetingPreviewImages());
    tlbrCmbPlayerGRTN->setObjectName(QStringLiteral("tlbrCmbPlayerGRTN"));
    tlbrCmbPlayerGRTN->AddButton(gsTextTable(870), PreviewImage::Play, QString());
    tlbrCmbPlayerGRTN->AddButton(gsTextTable(183), PreviewImage::Stop, QString());
    tlbrCmbPlayerGRTN->AddButton(QString(), -1, QString(), TrellisToolBar::kSeparator);
    tlbrCmbPlayerGRTN->AddButton(gsTextTable(179), PreviewImage::Add, QString());
    tlbrCmbPlayerGRTN->AddButton(gsTextTable(640), PreviewImage::Delete, QString());
    auto* hostLayout = new QHBoxLayout(tlbrHostCmbPlayerGRTN);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    hostLayout->addWidget(tlbrCmbPlayerGRTN);
    hostLayout->addStretch();
    tlbrHostCmbPlayerGRTN->setFixedHeight(360 / kTwipsPerPixel + 4);

    connect(chkRunAnsIfNotAnswered, &QCheckBox::toggled, this, &frmAnsweringMode::applyEnabling);
    connect(cmdRecordMessage, &QCheckBox::toggled, this, &frmAnsweringMode::applyEnabling);
    connect(cSliderSilence, &cSlider::Changed, this,
            [this] { lblSilenceVal->setText(QString::number(cSliderSilence->value())); });
    connect(cSliderSilenceRec, &cSlider::Changed, this,
            [this] { lblSilenceValRec->setText(QString::number(cSliderSilenceRec->value())); });
    connect(chkDropIfSilnceRec, &QCheckBox::toggled, this, &frmAnsweringMode::applyEnabling);
    connect(tlbrCmbPlayerGRTN, &TrellisToolBar::ButtonClick, this,
            &frmAnsweringMode::tlbrCmbPlayerGRTN_ButtonClick);
    connect(cmdOK, &QPushButton::clicked, this, &frmAnsweringMode::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmAnsweringMode::cmdCancel_Click);
    connect(cmdHelp, &QPushButton::clicked, this, &frmAnsweringMode::cmdHelp_Click);

    applyEnabling();
    // As large as the larger page, so the dialog keeps its size across tabs.
    TabControl1->setCurrentIndex(1);
    const QSize dropPage = TabControl1->sizeHint();
    TabControl1->setCurrentIndex(0);
    TabControl1->setMinimumSize(dropPage.expandedTo(TabControl1->sizeHint()));
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    cmdCancel->setFocus();
}

frmAnsweringMode::~frmAnsweringMode() {
    wave_->Close();
}

void frmAnsweringMode::GetOptions() {
    reg_.Subkey = settings::TabAnsweringMachine::key;
    chkRunAnsIfNotAnswered->setChecked(reg_.number(settings::TabAnsweringMachine::chkRunAnsIfNotAnswered) ==
                                       1);
    const QString rings = reg_.text(settings::TabAnsweringMachine::txtNumOfRing);
    txtNumOfRing->setCurrentIndex(txtNumOfRing->findText(rings, Qt::MatchExactly | Qt::MatchCaseSensitive));
    selectText(CmbGreetsMessages, reg_.text(settings::TabAnsweringMachine::CmbGreetsMessages));
    cmdRecordMessage->setChecked(reg_.number(settings::TabAnsweringMachine::cmdRecordMessage) == 1);
    {
        const QString stored = reg_.text(settings::TabAnsweringMachine::cmbAnsweringFormatRec);
        bool whole = false;
        const int position = stored.isEmpty() ? 0 : stored.trimmed().toInt(&whole);
        if ((stored.isEmpty() || whole) && position >= 0 && position < cmbAnsweringFormatRec->count())
            cmbAnsweringFormatRec->setCurrentIndex(position);
    }
    chkPreScreen->setChecked(reg_.number(settings::TabAnsweringMachine::chkPreScreen) == 1);
    chkMaxRec->setChecked(reg_.number(settings::TabAnsweringMachine::chkMaxRec) == 1);
    txtRecLong->setText(reg_.text(settings::TabAnsweringMachine::txtRecLong));

    reg_.Subkey = settings::TabDisconnectMode::key;
    chkDropIfSilnce->setChecked(reg_.number(settings::TabDisconnectMode::chkDropIfSilnce) == 1);
    txtSilenceSec->setText(reg_.text(settings::TabDisconnectMode::txtSilenceSec));
    cSliderSilence->setValue(reg_.number(settings::TabDisconnectMode::cSliderSilence));
    chkCutTheSilense->setChecked(reg_.number(settings::TabDisconnectMode::chkCutTheSilense) == 1);
    chkDropIfDigit->setChecked(reg_.number(settings::TabDisconnectMode::chkDropIfDigit) == 1);
    txtDropIfDigit->setText(reg_.text(settings::TabDisconnectMode::txtDropIfDigit));
    lblSilenceVal->setText(QString::number(cSliderSilence->value()));
    chkDropIfSilnceRec->setChecked(reg_.number(settings::TabDisconnectMode::chkDropIfSilnceRec) == 1);
    txtSilenceSecRec->setText(reg_.text(settings::TabDisconnectMode::txtSilenceSecRec));
    cSliderSilenceRec->setValue(reg_.number(settings::TabDisconnectMode::cSliderSilenceRec));
    lblSilenceValRec->setText(QString::number(cSliderSilenceRec->value()));
    chkRecCutTheSilense->setChecked(reg_.number(settings::TabDisconnectMode::chkRecCutTheSilense) == 1);
    txtListRecMoreThen->setText(reg_.text(settings::TabDisconnectMode::txtListRecMoreThen));
}

int frmAnsweringMode::ShowModal() {
    TabControl1->setCurrentIndex(0);
    return exec();
}

void frmAnsweringMode::SetNumOfRing(const QString& text) {
    selectText(txtNumOfRing, text);
}

void frmAnsweringMode::SetGreetsMessage(const QString& text) {
    // A greeting made from the quick answering bar is new to this list.
    if (CmbGreetsMessages->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) {
        const QString shown = CmbGreetsMessages->currentText();
        fillGreetings(CmbGreetsMessages);
        selectText(CmbGreetsMessages, shown);
    }
    selectText(CmbGreetsMessages, text);
}

void frmAnsweringMode::SetRecordMessage(bool on) {
    cmdRecordMessage->setChecked(on);
}

void frmAnsweringMode::applyEnabling() {
    const bool answering = chkRunAnsIfNotAnswered->isChecked();
    const bool recording = answering && cmdRecordMessage->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{lblNumOfRings, txtNumOfRing, lblGreeting,
                                                      CmbGreetsMessages, cmdRecordMessage})
        w->setEnabled(answering);
    if (tlbrCmbPlayerGRTN != nullptr) {
        for (int button : {kPlay, kStop, kNewGreeting, kDelete})
            tlbrCmbPlayerGRTN->setButtonEnabled(button, answering);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{lblRecAnsweringMachineFormat, cmbAnsweringFormatRec,
                                                      chkPreScreen, chkMaxRec, txtRecLong})
        w->setEnabled(recording);
    // Silence only ends or trims a recorded whole call when its drop box is ticked.
    const bool silenceRec = chkDropIfSilnceRec->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{txtSilenceSecRec, lblSilenceSensRec, cSliderSilenceRec,
                                                      lblSilenceValRec, chkRecCutTheSilense})
        w->setEnabled(silenceRec);
}

QString frmAnsweringMode::greetingFile(const QString& name) const {
    return globals().gsAppFolder + QStringLiteral("/Greets/") + name + QStringLiteral(".wav");
}

void frmAnsweringMode::fillGreetings(QComboBox* list) {
    if (list != nullptr)
        mdlFunctions::FillCombWithFileTitles(list, globals().gsAppFolder + QStringLiteral("/Greets/*.wav"),
                                             QString());
}

void frmAnsweringMode::refreshQuickBarGreetings() {
    QComboBox* bar = neighbour<MainWindow>().cmbGreets();
    if (bar == nullptr)
        return;
    reg_.Subkey = settings::TabAnsweringMachine::key;
    const QString stored = reg_.text(settings::TabAnsweringMachine::CmbGreetsMessages);
    // Showing the stored greeting is no choice of the owner's.
    const QSignalBlocker quiet(bar);
    fillGreetings(bar);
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
        if (!wave_->IsPlaying() && mdlFunctions::IsValidFileName(CmbGreetsMessages->currentText()))
            wave_->Play(greetingFile(CmbGreetsMessages->currentText()), int(globals().gnSoundDevice));
        break;
    case kStop:
        wave_->StopPlay();
        break;
    case kNewGreeting: {
        stopPlaying();
        frmGreetCreator maker(this);
        maker.sGREET_OR_LEGAL = QStringLiteral("GREET");
        maker.SetCombList(CmbGreetsMessages);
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

void frmAnsweringMode::deleteGreeting() {
    const QString name = CmbGreetsMessages->currentText();
    if (CmbGreetsMessages->count() == 1) {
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
    if (mdlFunctions::IsValidFileName(name))
        QFile::remove(greetingFile(name));
    fillGreetings(CmbGreetsMessages);
    refreshQuickBarGreetings();
}

void frmAnsweringMode::cmdOK_Click() {
    if (txtRecLong->text().isEmpty())
        txtRecLong->setText(QStringLiteral("5"));
    if (txtDropIfDigit->text().isEmpty())
        txtDropIfDigit->setText(QStringLiteral("0"));
    if (txtSilenceSec->text().isEmpty())
        txtSilenceSec->setText(QStringLiteral("10"));
    if (txtSilenceSecRec->text().isEmpty())
        txtSilenceSecRec->setText(QStringLiteral("10"));
    if (txtListRecMoreThen->text().isEmpty())
        txtListRecMoreThen->setText(QStringLiteral("0"));

    MainWindow& main = neighbour<MainWindow>();
    reg_.Subkey = settings::TabAnsweringMachine::key;
    reg_.SetRegistryValue(settings::TabAnsweringMachine::chkRunAnsIfNotAnswered,
                          flagText(chkRunAnsIfNotAnswered));
    // No count chosen (the stored one is not in the list): it stays as stored.
    if (txtNumOfRing->currentIndex() >= 0)
        reg_.SetRegistryValue(settings::TabAnsweringMachine::txtNumOfRing, txtNumOfRing->currentText());
    else
        reg_.SetRegistryValue(settings::TabAnsweringMachine::txtNumOfRing,
                              reg_.text(settings::TabAnsweringMachine::txtNumOfRing));
    if (QComboBox* rings = main.cmbRings())
        selectText(rings, txtNumOfRing->currentText());
    reg_.SetRegistryValue(settings::TabAnsweringMachine::CmbGreetsMessages, CmbGreetsMessages->currentText());
    if (QComboBox* greets = main.cmbGreets())
        selectText(greets, CmbGreetsMessages->currentText());
    reg_.SetRegistryValue(settings::TabAnsweringMachine::cmdRecordMessage, flagText(cmdRecordMessage));
    if (QCheckBox* take = main.chkGetMessages())
        take->setChecked(cmdRecordMessage->isChecked());
    reg_.SetRegistryValue(settings::TabAnsweringMachine::cmbAnsweringFormatRec,
                          QString::number(cmbAnsweringFormatRec->currentIndex()));
    reg_.SetRegistryValue(settings::TabAnsweringMachine::chkPreScreen, flagText(chkPreScreen));
    reg_.SetRegistryValue(settings::TabAnsweringMachine::chkMaxRec, flagText(chkMaxRec));
    reg_.SetRegistryValue(settings::TabAnsweringMachine::txtRecLong, txtRecLong->text());

    reg_.Subkey = settings::TabDisconnectMode::key;
    reg_.SetRegistryValue(settings::TabDisconnectMode::chkDropIfSilnce, flagText(chkDropIfSilnce));
    reg_.SetRegistryValue(settings::TabDisconnectMode::txtSilenceSec, txtSilenceSec->text());
    reg_.SetRegistryValue(settings::TabDisconnectMode::cSliderSilence,
                          QString::number(cSliderSilence->value()));
    reg_.SetRegistryValue(settings::TabDisconnectMode::chkCutTheSilense, flagText(chkCutTheSilense));
    reg_.SetRegistryValue(settings::TabDisconnectMode::chkDropIfDigit, flagText(chkDropIfDigit));
    reg_.SetRegistryValue(settings::TabDisconnectMode::txtDropIfDigit, txtDropIfDigit->text());
    reg_.SetRegistryValue(settings::TabDisconnectMode::chkDropIfSilnceRec, flagText(chkDropIfSilnceRec));
    reg_.SetRegistryValue(settings::TabDisconnectMode::txtSilenceSecRec, txtSilenceSecRec->text());
    reg_.SetRegistryValue(settings::TabDisconnectMode::cSliderSilenceRec,
                          QString::number(cSliderSilenceRec->value()));
    reg_.SetRegistryValue(settings::TabDisconnectMode::chkRecCutTheSilense, flagText(chkRecCutTheSilense));
    reg_.SetRegistryValue(settings::TabDisconnectMode::txtListRecMoreThen, txtListRecMoreThen->text());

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
    cmdCancel->setFocus();
    QDialog::done(QDialog::Rejected);
    GetOptions();
}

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
