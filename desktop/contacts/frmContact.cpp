#include "desktop/contacts/frmContact.h"

#include "common/SettingNames.h"
#include "desktop/contacts/ContactFields.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/DeviceLists.h"
#include "desktop/foundation/cTextBoxXP.h"
#include "desktop/foundation/controlpack/TrellisTabControl.h"
#include "desktop/foundation/controlpack/TrellisToolBar.h"
#include "desktop/foundation/mdlFunctions.h"
#include "desktop/foundation/mdlTrans.h"
#include "desktop/foundation/pictures/CallImages.h"
#include "desktop/foundation/pictures/PlayerImages.h"
#include "desktop/foundation/pictures/SharedImages.h"
#include "platform/wave/Wave.h"

#include "ui_frmContact.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextDocument>
#include <QTextOption>

namespace zolt::desktop {

using namespace contactfields;

namespace {

QString link(const QString& text) {
    return QStringLiteral("<a href=\"#\">") + text.toHtmlEscaped() + QStringLiteral("</a>");
}

} // namespace

frmContact::frmContact(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      ui_(std::make_unique<Ui::frmContact>()), m_cRegistry(appSettings()),
      wave_(std::make_unique<wave::Wave>()) {
    ui_->setupUi(this);
    ApplyRTL(this);
    bindControls();
    setModal(true);

    picErgancy->setPixmap(callTypeImages().value(CallTypeImage::Emergency).pixmap(16, 16));
    wave_->Open();
    balloon_ = new cTextBoxXP(this);

    if (gbRTL())
        alignRightToLeft();
    setTexts();
    buildTabs();
    fillMediaLists();
    buildPreviewToolbars();
    connectHandlers();

    SetEventsEnabled();
    SetDisplayEnabled();
    SetPlayEnabled();
    SetSayEnabled();
    SetAnsweringEnabled();
    SetActionsEnabled();
    ClearForm();
    // One size for every page: the tallest decides.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

frmContact::~frmContact() {
    wave_->Close();
}

void frmContact::bindControls() {
    TabControl1 = ui_->TabControl1;
    TabGeneral = ui_->TabGeneral;
    TabAnsweringMode = ui_->TabAnsweringMode;
    TabEvents = ui_->TabEvents;
    TabActions = ui_->TabActions;
    TabNotes = ui_->TabNotes;
    txtContactName = ui_->txtContactName;
    txtCallerName = ui_->txtCallerName;
    txtCallerNumber = ui_->txtCallerNumber;
    Image1 = ui_->Image1;
    picErgancy = ui_->picErgancy;
    chkMrakAsErgancy = ui_->chkMrakAsErgancy;
    lblAddPic = ui_->lblAddPic;
    cmdRemove = ui_->cmdRemove;
    ptnAsDefault = ui_->ptnAsDefault;
    ptnDrop = ui_->ptnDrop;
    ptnNothing = ui_->ptnNothing;
    ptnSpecAnswer = ui_->ptnSpecAnswer;
    lblNumOfRings = ui_->lblNumOfRings;
    txtNumOfRing = ui_->txtNumOfRing;
    lblGreeting = ui_->lblGreeting;
    CmbGreetsMessages = ui_->CmbGreetsMessages;
    cmdRecordMessage = ui_->cmdRecordMessage;
    ptnEventsAsDefault = ui_->ptnEventsAsDefault;
    ptnNothingEvents = ui_->ptnNothingEvents;
    ptnSpecificEvents = ui_->ptnSpecificEvents;
    chkViewCD = ui_->chkViewCD;
    cmbCallDisplayStyle = ui_->cmbCallDisplayStyle;
    chkViewLineControl = ui_->chkViewLineControl;
    chkPlayIn = ui_->chkPlayIn;
    CmbPlayWhen = ui_->CmbPlayWhen;
    chkSayInCall = ui_->chkSayInCall;
    txtTTS = ui_->txtTTS;
    ptnActionAsDefault = ui_->ptnActionAsDefault;
    ptnNothingActions = ui_->ptnNothingActions;
    ptnSpecificActions = ui_->ptnSpecificActions;
    chkSendToMail = ui_->chkSendToMail;
    cmbActMail = ui_->cmbActMail;
    lblMailTo = ui_->lblMailTo;
    txtMailTo = ui_->txtMailTo;
    chkApp = ui_->chkApp;
    cmbApp = ui_->cmbApp;
    lblAppPath = ui_->lblAppPath;
    txtAppTo = ui_->txtAppTo;
}

void frmContact::alignRightToLeft() {
    // Reading order and alignment follow the table even for texts that hold
    // no right-to-left letters; the caller-ID, mail and program boxes keep
    // theirs, since numbers and addresses read left to right.
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter;
    for (QLabel* label : {ui_->lblSetContact, ui_->lblContactName, ui_->lblCallerName, ui_->lblCallerNumber,
                          ui_->lblAnweringMode, lblNumOfRings, lblGreeting, ui_->lblSetEvents,
                          ui_->lblSetForward, lblMailTo, lblAppPath})
        label->setAlignment(right);
    txtContactName->setAlignment(right);
    QTextOption option = TabNotes->document()->defaultTextOption();
    option.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    option.setTextDirection(Qt::RightToLeft);
    TabNotes->document()->setDefaultTextOption(option);
}

void frmContact::setTexts() {
    setWindowTitle(QStringLiteral("Contact"));
    ui_->lblSetContact->setText(gsTextTable(452));
    ui_->lblContactName->setText(gsTextTable(453));
    ui_->lblCallerName->setText(gsTextTable(457));
    ui_->lblCallerNumber->setText(gsTextTable(458));
    chkMrakAsErgancy->setText(gsTextTable(454));
    lblAddPic->setText(link(gsTextTable(455)));
    cmdRemove->setText(link(gsTextTable(456)));
    for (QLabel* label : {lblAddPic, cmdRemove}) {
        label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        label->setFocusPolicy(Qt::TabFocus);
        label->setAlignment(Qt::AlignCenter);
    }
    Image1->setCursor(Qt::PointingHandCursor);
    Image1->setToolTip(gsTextTable(455));
    ui_->lblContactName->setBuddy(txtContactName);
    ui_->lblCallerName->setBuddy(txtCallerName);
    ui_->lblCallerNumber->setBuddy(txtCallerNumber);

    ui_->lblAnweringMode->setText(gsTextTable(467));
    ptnAsDefault->setText(gsTextTable(468));
    ptnDrop->setText(gsTextTable(469));
    ptnNothing->setText(gsTextTable(470));
    ptnSpecAnswer->setText(gsTextTable(471));
    lblNumOfRings->setText(gsTextTable(254));
    lblGreeting->setText(gsTextTable(474));
    cmdRecordMessage->setText(gsTextTable(475));
    lblNumOfRings->setBuddy(txtNumOfRing);
    lblGreeting->setBuddy(CmbGreetsMessages);

    ui_->lblSetEvents->setText(gsTextTable(482));
    ptnEventsAsDefault->setText(gsTextTable(483));
    ptnNothingEvents->setText(gsTextTable(485));
    ptnSpecificEvents->setText(gsTextTable(484));
    chkViewCD->setText(gsTextTable(273));
    chkViewLineControl->setText(gsTextTable(280));
    chkPlayIn->setText(gsTextTable(274));
    chkSayInCall->setText(gsTextTable(275));

    ui_->lblSetForward->setText(gsTextTable(492));
    ptnActionAsDefault->setText(gsTextTable(493));
    ptnNothingActions->setText(gsTextTable(495));
    ptnSpecificActions->setText(gsTextTable(494));
    chkSendToMail->setText(gsTextTable(303));
    lblMailTo->setText(gsTextTable(323));
    chkApp->setText(gsTextTable(311));
    lblAppPath->setText(gsTextTable(312));
    lblMailTo->setBuddy(txtMailTo);
    lblAppPath->setBuddy(txtAppTo);

    ui_->cmdOk->setText(gsTextTable(11));
    ui_->cmdCancel->setText(gsTextTable(12));

    for (QComboBox* list : {cmbActMail, cmbApp}) {
        list->clear();
        list->addItems({gsTextTable(304), gsTextTable(305)});
        list->setCurrentIndex(0);
    }
    cmbCallDisplayStyle->clear();
    cmbCallDisplayStyle->addItems({gsTextTable(281), gsTextTable(282)});
    cmbCallDisplayStyle->setCurrentIndex(0);
    txtNumOfRing->clear();
    for (int rings = 1; rings <= 20; ++rings)
        txtNumOfRing->addItem(QString::number(rings));
    txtNumOfRing->setCurrentIndex(2);
}

void frmContact::buildTabs() {
    // The pages come from the form; the control takes them back with keys.
    QList<QWidget*> pages;
    while (TabControl1->count() > 0) {
        pages << TabControl1->widget(0);
        TabControl1->removeTab(0);
    }
    TabControl1->setImageList(sharedImages());
    // Every tab in sight: the card is as wide as its five tabs.
    TabControl1->setUsesScrollButtons(false);
    TabControl1->AddTab(QStringLiteral("General"), gsTextTable(451), -1, TabGeneral);
    TabControl1->AddTab(QStringLiteral("AnsweringMode"), gsTextTable(466), SharedImage::AnsweringMode,
                        TabAnsweringMode);
    TabControl1->AddTab(QStringLiteral("Events"), gsTextTable(481), SharedImage::CallEvents, TabEvents);
    TabControl1->AddTab(QStringLiteral("Actions"), gsTextTable(491), SharedImage::Forwarding, TabActions);
    TabControl1->AddTab(QStringLiteral("Notes"), gsTextTable(511), SharedImage::Notes, TabNotes);
    TabControl1->SelectTab(General);
}

void frmContact::buildPreviewToolbars() {
    const auto build = [this](QWidget* host, const QList<QIcon>& images, const QString& name, long playText,
                              long addText) {
        auto* bar = new TrellisToolBar(host, QSize(16, 16), images);
        bar->setObjectName(name);
        bar->AddButton(gsTextTable(playText), PreviewImage::Play, QString());
        bar->AddButton(gsTextTable(183), PreviewImage::Stop, QString());
        bar->AddButton(QString(), -1, QString(), TrellisToolBar::kSeparator);
        bar->AddButton(gsTextTable(addText), PreviewImage::Add, QString());
        bar->AddButton(gsTextTable(640), PreviewImage::Delete, QString());
        // As tall as the list beside it, so the buttons line up with it.
        bar->setFixedHeight(CmbGreetsMessages->sizeHint().height());
        auto* layout = new QHBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(bar, 0, Qt::AlignVCenter);
        return bar;
    };
    tlbrCmbPlayerGRTN = build(ui_->tlbrHostCmbPlayerGRTN, greetingPreviewImages(),
                              QStringLiteral("tlbrCmbPlayerGRTN"), 870, 179);
    tlbrCmbPlayerINC =
        build(ui_->tlbrHostCmbPlayerINC, soundPreviewImages(), QStringLiteral("tlbrCmbPlayerINC"), 184, 210);
}

void frmContact::connectHandlers() {
    for (QRadioButton* option : {ptnAsDefault, ptnDrop, ptnNothing, ptnSpecAnswer}) {
        connect(option, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                SetAnsweringEnabled();
        });
    }
    for (QRadioButton* option : {ptnEventsAsDefault, ptnNothingEvents}) {
        connect(option, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                SetEventsEnabled();
        });
    }
    connect(ptnSpecificEvents, &QRadioButton::toggled, this, [this](bool on) {
        if (!on)
            return;
        SetEventsEnabled();
        SetDisplayEnabled();
        SetPlayEnabled();
        SetSayEnabled();
    });
    for (QRadioButton* option : {ptnActionAsDefault, ptnNothingActions}) {
        connect(option, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                SetActionsEnabled();
        });
    }
    connect(ptnSpecificActions, &QRadioButton::toggled, this, [this](bool on) {
        if (!on)
            return;
        SetActionsEnabled();
        SetMailEnabled();
        SetAppEnabled();
    });
    // Ticked by the owner or from code alike, so the enabling follows the value.
    connect(chkViewCD, &QCheckBox::toggled, this, &frmContact::SetDisplayEnabled);
    connect(chkPlayIn, &QCheckBox::toggled, this, &frmContact::SetPlayEnabled);
    connect(chkSayInCall, &QCheckBox::toggled, this, &frmContact::SetSayEnabled);
    connect(chkSendToMail, &QCheckBox::toggled, this, &frmContact::SetMailEnabled);
    connect(chkApp, &QCheckBox::toggled, this, &frmContact::SetAppEnabled);

    connect(txtContactName, &QLineEdit::textChanged, this, [this](const QString& text) {
        setWindowTitle(text.isEmpty() ? QStringLiteral("Contact") : text);
    });
    connect(ui_->cmdOk, &QPushButton::clicked, this, &frmContact::cmdOk_Click);
    connect(ui_->cmdCancel, &QPushButton::clicked, this, &frmContact::cmdCancel_Click);
    connect(lblAddPic, &QLabel::linkActivated, this, [this] { Image1_Click(); });
    connect(cmdRemove, &QLabel::linkActivated, this, [this] { cmdRemove_Click(); });
    connect(tlbrCmbPlayerGRTN, &TrellisToolBar::ButtonClick, this,
            &frmContact::tlbrCmbPlayerGRTN_ButtonClick);
    connect(tlbrCmbPlayerINC, &TrellisToolBar::ButtonClick, this, &frmContact::tlbrCmbPlayerINC_ButtonClick);
    connect(TabControl1, &TrellisTabControl::TabClick, this, [this](int tab) {
        if (QWidget* page = TabControl1->TabPage(tab))
            page->show();
    });

    for (QWidget* box :
         std::initializer_list<QWidget*>{txtContactName, txtCallerName, txtCallerNumber, TabNotes})
        box->installEventFilter(this);
    Image1->installEventFilter(this);
}

void frmContact::fillMediaLists() {
    const QString folder = globals().gsAppFolder;
    mdlFunctions::FillCombWithFileTitles(CmbGreetsMessages, folder + QStringLiteral("/Greets/*.wav"),
                                         QString());
    mdlFunctions::FillCombWithFiles(CmbPlayWhen, folder + QStringLiteral("/Sound/*.wav"), QString());
}

void frmContact::SetDefaultAnswering() {
    m_cRegistry.Subkey = settings::TabAnsweringMachine::key;
    selectEntry(txtNumOfRing,
                m_cRegistry.GetRegistryValue(settings::TabAnsweringMachine::txtNumOfRing).toString());
    selectEntry(CmbGreetsMessages,
                m_cRegistry.GetRegistryValue(settings::TabAnsweringMachine::CmbGreetsMessages).toString());
    checkFromSetting(cmdRecordMessage,
                     m_cRegistry.GetRegistryValue(settings::TabAnsweringMachine::cmdRecordMessage));
}

void frmContact::SetDefaultEvents() {
    m_cRegistry.Subkey = settings::TabInCommingCall::key;
    checkFromSetting(chkViewLineControl,
                     m_cRegistry.GetRegistryValue(settings::TabInCommingCall::chkViewLineControl_IC));
    checkFromSetting(chkViewCD, m_cRegistry.GetRegistryValue(settings::TabInCommingCall::chkICViewCD));
    positionFromSetting(cmbCallDisplayStyle, m_cRegistry.GetRegistryValue(
                                                 settings::TabInCommingCall::cmbCallDisplayStyleIncomming));
    checkFromSetting(chkPlayIn, m_cRegistry.GetRegistryValue(settings::TabInCommingCall::chkPlayInCall));
    selectEntry(CmbPlayWhen,
                m_cRegistry.GetRegistryValue(settings::TabInCommingCall::CmbPlayWhenCall).toString());
    checkFromSetting(chkSayInCall,
                     m_cRegistry.GetRegistryValue(settings::TabInCommingCall::chkSayInCommingCall));
    txtTTS->setPlainText(mdlFunctions::BoxLines(
        m_cRegistry.GetRegistryValue(settings::TabInCommingCall::IC_txtTTS).toString()));
}

void frmContact::SetDefaultNotice() {
    m_cRegistry.Subkey = settings::ForwardMail::key;
    checkFromSetting(chkSendToMail, m_cRegistry.GetRegistryValue(settings::ForwardMail::chkSendToMail));
    positionFromSetting(cmbActMail, m_cRegistry.GetRegistryValue(settings::ForwardMail::cmbActMail));
    txtMailTo->setText(m_cRegistry.GetRegistryValue(settings::ForwardMail::txtMailTo).toString());
    m_cRegistry.Subkey = settings::ForwardApp::key;
    checkFromSetting(chkApp, m_cRegistry.GetRegistryValue(settings::ForwardApp::chkApp));
    txtAppTo->setText(m_cRegistry.GetRegistryValue(settings::ForwardApp::txtAppTo).toString());
}

void frmContact::ClearForm() {
    txtAppTo->clear();
    txtContactName->clear();
    txtCallerName->clear();
    txtCallerNumber->clear();
    chkMrakAsErgancy->setChecked(false);
    ptnEventsAsDefault->setChecked(true);

    fillMediaLists();

    if (cmbCallDisplayStyle->count() > 0)
        cmbCallDisplayStyle->setCurrentIndex(0);
    if (CmbPlayWhen->count() > 0)
        CmbPlayWhen->setCurrentIndex(0);
    txtTTS->clear();

    ptnActionAsDefault->setChecked(true);
    cmbActMail->setCurrentIndex(0);
    chkSendToMail->setChecked(false);
    txtMailTo->clear();
    cmbApp->setCurrentIndex(0);
    chkApp->setChecked(false);
    txtAppTo->clear();
    TabNotes->clear();

    ptnAsDefault->setChecked(true);
    cmdRecordMessage->setChecked(false);
    if (CmbGreetsMessages->count() > 0)
        CmbGreetsMessages->setCurrentIndex(0);
    chkViewCD->setChecked(false);
    chkPlayIn->setChecked(false);
    chkSayInCall->setChecked(false);

    TabClick(General);

    Image1->clear();
    lblAddPic->setVisible(true);

    OriginalContact.clear();
    OriginalCallerName.clear();
    OriginalCallerNumber.clear();
    OriginalPic.clear();
    PicFileName.clear();
    ContactListIndex = 0;

    SetDefaultAnswering();
    SetDefaultEvents();
    SetDefaultNotice();
}

void frmContact::FillNew(const ContactRecord& record) {
    const QString callerName = shown(record.CallerName);
    const QString callerNumber = shown(record.CallerNumber);
    const QString contactName = shown(record.ContactName);
    if (!callerName.isEmpty())
        txtCallerName->setText(callerName);
    if (!callerNumber.isEmpty())
        txtCallerNumber->setText(callerNumber);
    if (!contactName.isEmpty())
        txtContactName->setText(contactName);
}

void frmContact::FillEdit(const ContactRecord& record, long contactListIndex) {
    OriginalContact = shown(record.ContactName);
    ContactListIndex = contactListIndex;

    const QString picture = shown(record.PicFileName);
    if (!picture.isEmpty()) {
        OriginalPic = picture;
        PicFileName = picture;
        lblAddPic->setVisible(true);
        showStoredPicture(picture);
    }

    setWindowTitle(OriginalContact);
    txtContactName->setText(OriginalContact);
    txtCallerName->setText(shown(record.CallerName));
    txtCallerNumber->setText(shown(record.CallerNumber));
    OriginalCallerName = shown(record.CallerName);
    OriginalCallerNumber = shown(record.CallerNumber);

    const QString eventsMode = shown(record.EventsMode);
    if (eventsMode == ContactActionMode::AsDefault) {
        ptnEventsAsDefault->setChecked(true);
    } else if (eventsMode == ContactActionMode::Nothing) {
        ptnNothingEvents->setChecked(true);
    } else if (eventsMode == ContactActionMode::Specific) {
        selectEntry(CmbPlayWhen, shown(record.SoundFile));
        ptnSpecificEvents->setChecked(true);
    }

    checkFromField(chkViewCD, shown(record.ViewCallerDetails));
    checkFromField(chkViewLineControl, shown(record.ViewLineControl));
    positionFromField(cmbCallDisplayStyle, shown(record.CallDisplayStyle));
    checkFromField(chkPlayIn, shown(record.PlaySound));
    checkFromField(chkSayInCall, shown(record.SayText));
    txtTTS->setPlainText(mdlFunctions::BoxLines(shown(record.TextToSay)));

    const QString actionsMode = shown(record.ActionsMode);
    if (actionsMode == ContactActionMode::AsDefault)
        ptnActionAsDefault->setChecked(true);
    else if (actionsMode == ContactActionMode::Nothing)
        ptnNothingActions->setChecked(true);
    else if (actionsMode == ContactActionMode::Specific)
        ptnSpecificActions->setChecked(true);

    checkFromField(chkSendToMail, shown(record.SendToMail));
    positionFromField(cmbActMail, shown(record.MailAction));
    txtMailTo->setText(shown(record.MailTo));
    checkFromField(chkApp, shown(record.NoticeApp));
    positionFromField(cmbApp, shown(record.AppAction));
    txtAppTo->setText(shown(record.AppPath));

    checkFromField(chkMrakAsErgancy, shown(record.Emergency));

    const QString answeringMode = shown(record.AnsweringMode);
    if (answeringMode == ContactAnswerMode::AsDefault) {
        ptnAsDefault->setChecked(true);
    } else if (answeringMode == ContactAnswerMode::AnswerAndDrop) {
        ptnDrop->setChecked(true);
    } else if (answeringMode == ContactAnswerMode::DoNotAnswer) {
        ptnNothing->setChecked(true);
    } else if (answeringMode == ContactAnswerMode::Specific) {
        ptnSpecAnswer->setChecked(true);
        selectEntry(CmbGreetsMessages, shown(record.Greeting));
    }

    TabNotes->setPlainText(mdlFunctions::BoxLines(shown(record.Notes)));
    selectEntry(txtNumOfRing, shown(record.NumOfRings));
    checkFromField(cmdRecordMessage, shown(record.RecordMessage));

    TabClick(General);
}

void frmContact::TabClick(int tab) {
    if (tab >= General && tab <= Notes) {
        TabControl1->SelectTab(tab);
        TabControl1->TabPage(tab)->show();
        return;
    }
    for (int page = General; page <= Notes; ++page)
        TabControl1->TabPage(page)->hide();
}

void frmContact::SelectTab(const QString& key) {
    TabClick(TabControl1->TabForKey(key));
}

void frmContact::SetAnsweringEnabled() {
    const bool on = ptnSpecAnswer->isChecked();
    for (QWidget* control : std::initializer_list<QWidget*>{lblNumOfRings, txtNumOfRing, lblGreeting,
                                                            CmbGreetsMessages, cmdRecordMessage})
        control->setEnabled(on);
    for (int button : {Play, Stop, Add, Delete})
        tlbrCmbPlayerGRTN->setButtonEnabled(button, on);
}

void frmContact::SetEventsEnabled() {
    const bool on = ptnSpecificEvents->isChecked();
    for (QWidget* control :
         std::initializer_list<QWidget*>{chkViewCD, cmbCallDisplayStyle, chkViewLineControl, chkPlayIn,
                                         CmbPlayWhen, chkSayInCall, txtTTS})
        control->setEnabled(on);
}

void frmContact::SetDisplayEnabled() {
    const bool on = chkViewCD->isChecked() && ptnSpecificEvents->isChecked();
    cmbCallDisplayStyle->setEnabled(on);
    chkViewLineControl->setEnabled(on);
}

void frmContact::SetPlayEnabled() {
    const bool on = chkPlayIn->isChecked() && ptnSpecificEvents->isChecked();
    CmbPlayWhen->setEnabled(on);
    for (int button : {Play, Stop, Add, Delete})
        tlbrCmbPlayerINC->setButtonEnabled(button, on);
}

void frmContact::SetSayEnabled() {
    txtTTS->setEnabled(chkSayInCall->isChecked() && ptnSpecificEvents->isChecked());
}

void frmContact::SetActionsEnabled() {
    const bool on = ptnSpecificActions->isChecked();
    for (QWidget* control : std::initializer_list<QWidget*>{chkSendToMail, cmbActMail, lblMailTo, txtMailTo,
                                                            chkApp, cmbApp, lblAppPath, txtAppTo})
        control->setEnabled(on);
}

void frmContact::SetMailEnabled() {
    const bool on = chkSendToMail->isChecked() && ptnSpecificActions->isChecked();
    for (QWidget* control : std::initializer_list<QWidget*>{cmbActMail, lblMailTo, txtMailTo})
        control->setEnabled(on);
}

void frmContact::SetAppEnabled() {
    const bool on = chkApp->isChecked() && ptnSpecificActions->isChecked();
    for (QWidget* control : std::initializer_list<QWidget*>{cmbApp, lblAppPath, txtAppTo})
        control->setEnabled(on);
}

} // namespace zolt::desktop
