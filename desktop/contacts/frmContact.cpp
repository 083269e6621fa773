/*
 * The modal contact card: one contact's caller details, answering mode, call events, actions and
 * notes on five tabs. The constructor builds the pages, lists and preview toolbars, then wires
 * each option button and check box to the Set...Enabled method that enables the controls depending
 * on it. It ends with ClearForm, which also loads the defaults from the settings store. FillNew or
 * FillEdit then put a record's fields in. Because the enabling hangs on the toggled signals,
 * setting the options from code keeps the enabled state in step as well.
 */
#include "desktop/contacts/frmContact.h"

#include "common/SettingNames.h"
#include "desktop/contacts/ContactFields.h"
#include "desktop/foundation/Captions.h"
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

// The text, HTML-escaped, inside a link with a dummy target, so that a label shows it as a link
// and emits linkActivated when clicked.
QString link(const QString& text) {
    return QStringLiteral("<a href=\"#\">") + text.toHtmlEscaped() + QStringLiteral("</a>");
}

} // namespace

frmContact::frmContact(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      ui_(std::make_unique<Ui::frmContact>()), m_cRegistry(appSettings()),
      wave_(std::make_unique<wave::Wave>()) {
    // Must come first: every later step uses the ui_ controls.
    ui_->setupUi(this);
    ApplyRTL(this);
    bindControls();
    setModal(true);

    ui_->picErgancy->setPixmap(callTypeImages().value(CallTypeImage::Emergency).pixmap(16, 16));
    // The wave player stays open for the card's life and is closed in the destructor.
    wave_->Open();
    balloon_ = new cTextBoxXP(this);

    if (gbRTL())
        alignRightToLeft();
    setTexts();
    buildTabs();
    fillMediaLists();
    // The toolbars must exist before connectHandlers connects their clicks, and before
    // SetAnsweringEnabled and SetPlayEnabled enable their buttons.
    buildPreviewToolbars();
    connectHandlers();

    // Run once directly, so the enabled state matches the options before any toggle has fired.
    SetEventsEnabled();
    SetDisplayEnabled();
    SetPlayEnabled();
    SetSayEnabled();
    SetAnsweringEnabled();
    SetActionsEnabled();
    // The handlers are connected by now, so each option that ClearForm ticks also updates the
    // enabling.
    ClearForm();
    // One size for every page: the tallest decides.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

frmContact::~frmContact() {
    wave_->Close();
}

void frmContact::bindControls() {}

void frmContact::alignRightToLeft() {
    // Reading order and alignment follow the table even for texts that hold
    // no right-to-left letters; the caller-ID, mail and program boxes keep
    // theirs, since numbers and addresses read left to right.
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter;
    for (QLabel* label : {ui_->lblSetContact, ui_->lblContactName, ui_->lblCallerName, ui_->lblCallerNumber,
                          ui_->lblAnweringMode, ui_->lblNumOfRings, ui_->lblGreeting, ui_->lblSetEvents,
                          ui_->lblSetForward, ui_->lblMailTo, ui_->lblAppPath})
        label->setAlignment(right);
    // The notes box holds a text document: its default text option, not a widget alignment, sets
    // the direction of every paragraph.
    ui_->txtContactName->setAlignment(right);
    QTextOption option = ui_->TabNotes->document()->defaultTextOption();
    option.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    option.setTextDirection(Qt::RightToLeft);
    ui_->TabNotes->document()->setDefaultTextOption(option);
}

void frmContact::setTexts() {
    setWindowTitle(QStringLiteral("Contact"));
    ApplyTextTable(this);
    // The add-picture and remove labels act as links that answer the mouse and the keyboard and
    // that Tab reaches.
    ui_->lblAddPic->setText(link(gsTextTable(455)));
    ui_->cmdRemove->setText(link(gsTextTable(456)));
    for (QLabel* label : {ui_->lblAddPic, ui_->cmdRemove}) {
        label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        label->setFocusPolicy(Qt::TabFocus);
        label->setAlignment(Qt::AlignCenter);
    }
    ui_->Image1->setCursor(Qt::PointingHandCursor);
    ui_->Image1->setToolTip(gsTextTable(455));
    // Buddies pass each label's mnemonic to the box beside it.
    ui_->lblContactName->setBuddy(ui_->txtContactName);
    ui_->lblCallerName->setBuddy(ui_->txtCallerName);
    ui_->lblCallerNumber->setBuddy(ui_->txtCallerNumber);

    ui_->lblNumOfRings->setBuddy(ui_->txtNumOfRing);
    ui_->lblGreeting->setBuddy(ui_->CmbGreetsMessages);

    ui_->lblMailTo->setBuddy(ui_->txtMailTo);
    ui_->lblAppPath->setBuddy(ui_->txtAppTo);

    // Both action lists hold texts 304 and 305 in this order; the positions stored in a record or
    // in the settings index them.
    for (QComboBox* list : {ui_->cmbActMail, ui_->cmbApp}) {
        list->clear();
        list->addItems({gsTextTable(304), gsTextTable(305)});
        list->setCurrentIndex(0);
    }
    ui_->cmbCallDisplayStyle->clear();
    ui_->cmbCallDisplayStyle->addItems({gsTextTable(281), gsTextTable(282)});
    ui_->cmbCallDisplayStyle->setCurrentIndex(0);
    ui_->txtNumOfRing->clear();
    // Ring counts run from 1 to 20, and index 2 selects "3" until a setting or a record picks
    // another entry by its text.
    for (int rings = 1; rings <= 20; ++rings)
        ui_->txtNumOfRing->addItem(QString::number(rings));
    ui_->txtNumOfRing->setCurrentIndex(2);
}

void frmContact::buildTabs() {
    // The pages come from the form; the control takes them back with keys.
    QList<QWidget*> pages;
    // Empties the control so that the five AddTab calls below make up its only tabs; each page is
    // added again through its ui_ pointer.
    while (ui_->TabControl1->count() > 0) {
        pages << ui_->TabControl1->widget(0);
        ui_->TabControl1->removeTab(0);
    }
    ui_->TabControl1->setImageList(sharedImages());
    // Every tab in sight: the card is as wide as its five tabs.
    ui_->TabControl1->setUsesScrollButtons(false);
    // General carries no image (-1). TabClick treats General to Notes as consecutive tab numbers.
    ui_->TabControl1->AddTab(QStringLiteral("General"), gsTextTable(451), -1, ui_->TabGeneral);
    ui_->TabControl1->AddTab(QStringLiteral("AnsweringMode"), gsTextTable(466), SharedImage::AnsweringMode,
                             ui_->TabAnsweringMode);
    ui_->TabControl1->AddTab(QStringLiteral("Events"), gsTextTable(481), SharedImage::CallEvents,
                             ui_->TabEvents);
    ui_->TabControl1->AddTab(QStringLiteral("Actions"), gsTextTable(491), SharedImage::Forwarding,
                             ui_->TabActions);
    ui_->TabControl1->AddTab(QStringLiteral("Notes"), gsTextTable(511), SharedImage::Notes, ui_->TabNotes);
    ui_->TabControl1->SelectTab(General);
}

void frmContact::buildPreviewToolbars() {
    // One toolbar per host: play, stop, a separator, add and delete. playText and addText pick the
    // two captions that differ between the bars.
    const auto build = [this](QWidget* host, const QList<QIcon>& images, const QString& name, long playText,
                              long addText) {
        auto* bar = new TrellisToolBar(host, QSize(16, 16), images);
        bar->setObjectName(name);
        bar->AddButton(gsTextTable(playText), PreviewImage::Play, QString());
        bar->AddButton(gsTextTable(183), PreviewImage::Stop, QString());
        // A separator has no text, no image (-1) and no key.
        bar->AddButton(QString(), -1, QString(), TrellisToolBar::kSeparator);
        bar->AddButton(gsTextTable(addText), PreviewImage::Add, QString());
        bar->AddButton(gsTextTable(640), PreviewImage::Delete, QString());
        // As tall as the list beside it, so the buttons line up with it.
        bar->setFixedHeight(ui_->CmbGreetsMessages->sizeHint().height());
        auto* layout = new QHBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(bar, 0, Qt::AlignVCenter);
        return bar;
    };
    // The greeting bar, with play caption 870 and add caption 179.
    tlbrCmbPlayerGRTN = build(ui_->tlbrHostCmbPlayerGRTN, greetingPreviewImages(),
                              QStringLiteral("tlbrCmbPlayerGRTN"), 870, 179);
    // The bar for the incoming-call sound, with its own images and captions 184 and 210.
    tlbrCmbPlayerINC =
        build(ui_->tlbrHostCmbPlayerINC, soundPreviewImages(), QStringLiteral("tlbrCmbPlayerINC"), 184, 210);
}

void frmContact::connectHandlers() {
    // Each answering option reruns SetAnsweringEnabled only when it becomes checked. The uncheck
    // of the option it replaces is ignored, so the update runs once per change.
    for (QRadioButton* option : {ui_->ptnAsDefault, ui_->ptnDrop, ui_->ptnNothing, ui_->ptnSpecAnswer}) {
        connect(option, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                SetAnsweringEnabled();
        });
    }
    for (QRadioButton* option : {ui_->ptnEventsAsDefault, ui_->ptnNothingEvents}) {
        connect(option, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                SetEventsEnabled();
        });
    }
    // SetEventsEnabled first enables the whole group, then the three narrower checks turn off what
    // their own boxes leave unticked. The reverse order would leave every control on. Leaving this
    // option needs no handler: the option then chosen runs SetEventsEnabled, which turns the
    // boxes, lists and text off.
    connect(ui_->ptnSpecificEvents, &QRadioButton::toggled, this, [this](bool on) {
        if (!on)
            return;
        SetEventsEnabled();
        SetDisplayEnabled();
        SetPlayEnabled();
        SetSayEnabled();
    });
    for (QRadioButton* option : {ui_->ptnActionAsDefault, ui_->ptnNothingActions}) {
        connect(option, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                SetActionsEnabled();
        });
    }
    // The same pattern for the actions page: the group first, then mail and program narrow it by
    // their boxes.
    connect(ui_->ptnSpecificActions, &QRadioButton::toggled, this, [this](bool on) {
        if (!on)
            return;
        SetActionsEnabled();
        SetMailEnabled();
        SetAppEnabled();
    });
    // Ticked by the owner or from code alike, so the enabling follows the value.
    connect(ui_->chkViewCD, &QCheckBox::toggled, this, &frmContact::SetDisplayEnabled);
    connect(ui_->chkPlayIn, &QCheckBox::toggled, this, &frmContact::SetPlayEnabled);
    connect(ui_->chkSayInCall, &QCheckBox::toggled, this, &frmContact::SetSayEnabled);
    connect(ui_->chkSendToMail, &QCheckBox::toggled, this, &frmContact::SetMailEnabled);
    connect(ui_->chkApp, &QCheckBox::toggled, this, &frmContact::SetAppEnabled);

    // The title follows the contact name, and an empty name shows "Contact".
    connect(ui_->txtContactName, &QLineEdit::textChanged, this, [this](const QString& text) {
        setWindowTitle(text.isEmpty() ? QStringLiteral("Contact") : text);
    });
    connect(ui_->cmdOk, &QPushButton::clicked, this, &frmContact::cmdOk_Click);
    connect(ui_->cmdCancel, &QPushButton::clicked, this, &frmContact::cmdCancel_Click);
    connect(ui_->lblAddPic, &QLabel::linkActivated, this, [this] { Image1_Click(); });
    connect(ui_->cmdRemove, &QLabel::linkActivated, this, [this] { cmdRemove_Click(); });
    connect(tlbrCmbPlayerGRTN, &TrellisToolBar::ButtonClick, this,
            &frmContact::tlbrCmbPlayerGRTN_ButtonClick);
    connect(tlbrCmbPlayerINC, &TrellisToolBar::ButtonClick, this, &frmContact::tlbrCmbPlayerINC_ButtonClick);
    // A tab click from the control shows that tab's page; a tab with no page is ignored.
    connect(ui_->TabControl1, &TrellisTabControl::TabClick, this, [this](int tab) {
        if (QWidget* page = ui_->TabControl1->TabPage(tab))
            page->show();
    });

    // Events of the name, caller and notes boxes and of the picture pass through this dialog's
    // eventFilter first.
    for (QWidget* box : std::initializer_list<QWidget*>{ui_->txtContactName, ui_->txtCallerName,
                                                        ui_->txtCallerNumber, ui_->TabNotes})
        box->installEventFilter(this);
    ui_->Image1->installEventFilter(this);
}

// The greeting list shows the titles of the .wav files in the application's Greets folder, the
// play list the files of its Sound folder.
void frmContact::fillMediaLists() {
    const QString folder = globals().gsAppFolder;
    mdlFunctions::FillCombWithFileTitles(ui_->CmbGreetsMessages, folder + QStringLiteral("/Greets/*.wav"),
                                         QString());
    mdlFunctions::FillCombWithFiles(ui_->CmbPlayWhen, folder + QStringLiteral("/Sound/*.wav"), QString());
}

// Ring count and greeting are matched by their stored text, so a value missing from the lists
// leaves the current entry.
void frmContact::SetDefaultAnswering() {
    // Subkey selects the settings group that the reads below use, so it is set before each group.
    m_cRegistry.Subkey = settings::TabAnsweringMachine::key;
    selectEntry(ui_->txtNumOfRing,
                m_cRegistry.GetRegistryValue(settings::TabAnsweringMachine::txtNumOfRing).toString());
    selectEntry(ui_->CmbGreetsMessages,
                m_cRegistry.GetRegistryValue(settings::TabAnsweringMachine::CmbGreetsMessages).toString());
    checkFromSetting(ui_->cmdRecordMessage,
                     m_cRegistry.GetRegistryValue(settings::TabAnsweringMachine::cmdRecordMessage));
}

void frmContact::SetDefaultEvents() {
    m_cRegistry.Subkey = settings::TabInCommingCall::key;
    checkFromSetting(ui_->chkViewLineControl,
                     m_cRegistry.GetRegistryValue(settings::TabInCommingCall::chkViewLineControl_IC));
    checkFromSetting(ui_->chkViewCD, m_cRegistry.GetRegistryValue(settings::TabInCommingCall::chkICViewCD));
    positionFromSetting(
        ui_->cmbCallDisplayStyle,
        m_cRegistry.GetRegistryValue(settings::TabInCommingCall::cmbCallDisplayStyleIncomming));
    checkFromSetting(ui_->chkPlayIn, m_cRegistry.GetRegistryValue(settings::TabInCommingCall::chkPlayInCall));
    selectEntry(ui_->CmbPlayWhen,
                m_cRegistry.GetRegistryValue(settings::TabInCommingCall::CmbPlayWhenCall).toString());
    checkFromSetting(ui_->chkSayInCall,
                     m_cRegistry.GetRegistryValue(settings::TabInCommingCall::chkSayInCommingCall));
    ui_->txtTTS->setPlainText(mdlFunctions::BoxLines(
        m_cRegistry.GetRegistryValue(settings::TabInCommingCall::IC_txtTTS).toString()));
}

// Mail and program defaults come from two groups, so the second Subkey switch must come before the
// program reads.
void frmContact::SetDefaultNotice() {
    m_cRegistry.Subkey = settings::ForwardMail::key;
    checkFromSetting(ui_->chkSendToMail, m_cRegistry.GetRegistryValue(settings::ForwardMail::chkSendToMail));
    positionFromSetting(ui_->cmbActMail, m_cRegistry.GetRegistryValue(settings::ForwardMail::cmbActMail));
    ui_->txtMailTo->setText(m_cRegistry.GetRegistryValue(settings::ForwardMail::txtMailTo).toString());
    m_cRegistry.Subkey = settings::ForwardApp::key;
    checkFromSetting(ui_->chkApp, m_cRegistry.GetRegistryValue(settings::ForwardApp::chkApp));
    ui_->txtAppTo->setText(m_cRegistry.GetRegistryValue(settings::ForwardApp::txtAppTo).toString());
}

void frmContact::ClearForm() {
    ui_->txtAppTo->clear();
    ui_->txtContactName->clear();
    ui_->txtCallerName->clear();
    ui_->txtCallerNumber->clear();
    ui_->chkMrakAsErgancy->setChecked(false);
    // Ticking the default option turns the specific-event controls off through its toggle handler.
    ui_->ptnEventsAsDefault->setChecked(true);

    // Refilled, so that .wav files added since the card was built appear.
    fillMediaLists();

    // Only when the folder gave entries.
    if (ui_->cmbCallDisplayStyle->count() > 0)
        ui_->cmbCallDisplayStyle->setCurrentIndex(0);
    if (ui_->CmbPlayWhen->count() > 0)
        ui_->CmbPlayWhen->setCurrentIndex(0);
    ui_->txtTTS->clear();

    ui_->ptnActionAsDefault->setChecked(true);
    ui_->cmbActMail->setCurrentIndex(0);
    ui_->chkSendToMail->setChecked(false);
    ui_->txtMailTo->clear();
    ui_->cmbApp->setCurrentIndex(0);
    ui_->chkApp->setChecked(false);
    ui_->txtAppTo->clear();
    ui_->TabNotes->clear();

    ui_->ptnAsDefault->setChecked(true);
    ui_->cmdRecordMessage->setChecked(false);
    if (ui_->CmbGreetsMessages->count() > 0)
        ui_->CmbGreetsMessages->setCurrentIndex(0);
    ui_->chkViewCD->setChecked(false);
    ui_->chkPlayIn->setChecked(false);
    ui_->chkSayInCall->setChecked(false);

    // The card opens on the General page.
    TabClick(General);

    // The picture goes and the add-picture link shows again.
    ui_->Image1->clear();
    ui_->lblAddPic->setVisible(true);

    // The original values stay empty, and the list index stays 0, until FillEdit sets them.
    OriginalContact.clear();
    OriginalCallerName.clear();
    OriginalCallerNumber.clear();
    OriginalPic.clear();
    PicFileName.clear();
    ContactListIndex = 0;

    // The settings defaults then replace the cleared values of the answering, events and notice
    // controls.
    SetDefaultAnswering();
    SetDefaultEvents();
    SetDefaultNotice();
}

// Only non-empty fields are written: a blank caller name leaves whatever the box already holds.
void frmContact::FillNew(const ContactRecord& record) {
    const QString callerName = shown(record.CallerName);
    const QString callerNumber = shown(record.CallerNumber);
    const QString contactName = shown(record.ContactName);
    if (!callerName.isEmpty())
        ui_->txtCallerName->setText(callerName);
    if (!callerNumber.isEmpty())
        ui_->txtCallerNumber->setText(callerNumber);
    if (!contactName.isEmpty())
        ui_->txtContactName->setText(contactName);
}

void frmContact::FillEdit(const ContactRecord& record, long contactListIndex) {
    // The name, caller name and number shown now are also kept in the Original fields.
    OriginalContact = shown(record.ContactName);
    ContactListIndex = contactListIndex;

    const QString picture = shown(record.PicFileName);
    // Without a stored picture, OriginalPic, PicFileName and the picture keep their earlier
    // values.
    if (!picture.isEmpty()) {
        OriginalPic = picture;
        PicFileName = picture;
        ui_->lblAddPic->setVisible(true);
        showStoredPicture(picture);
    }

    setWindowTitle(OriginalContact);
    ui_->txtContactName->setText(OriginalContact);
    ui_->txtCallerName->setText(shown(record.CallerName));
    ui_->txtCallerNumber->setText(shown(record.CallerNumber));
    OriginalCallerName = shown(record.CallerName);
    OriginalCallerNumber = shown(record.CallerNumber);

    // Each mode is compared with the ContactActionMode texts, and any other text leaves the option
    // buttons as they were. The sound file is selected only in Specific mode.
    const QString eventsMode = shown(record.EventsMode);
    if (eventsMode == ContactActionMode::AsDefault) {
        ui_->ptnEventsAsDefault->setChecked(true);
    } else if (eventsMode == ContactActionMode::Nothing) {
        ui_->ptnNothingEvents->setChecked(true);
    } else if (eventsMode == ContactActionMode::Specific) {
        selectEntry(ui_->CmbPlayWhen, shown(record.SoundFile));
        ui_->ptnSpecificEvents->setChecked(true);
    }

    // Set after the events option, so each box that toggles runs its enabling against the mode
    // just chosen.
    checkFromField(ui_->chkViewCD, shown(record.ViewCallerDetails));
    checkFromField(ui_->chkViewLineControl, shown(record.ViewLineControl));
    positionFromField(ui_->cmbCallDisplayStyle, shown(record.CallDisplayStyle));
    checkFromField(ui_->chkPlayIn, shown(record.PlaySound));
    checkFromField(ui_->chkSayInCall, shown(record.SayText));
    ui_->txtTTS->setPlainText(mdlFunctions::BoxLines(shown(record.TextToSay)));

    const QString actionsMode = shown(record.ActionsMode);
    if (actionsMode == ContactActionMode::AsDefault)
        ui_->ptnActionAsDefault->setChecked(true);
    else if (actionsMode == ContactActionMode::Nothing)
        ui_->ptnNothingActions->setChecked(true);
    else if (actionsMode == ContactActionMode::Specific)
        ui_->ptnSpecificActions->setChecked(true);

    checkFromField(ui_->chkSendToMail, shown(record.SendToMail));
    positionFromField(ui_->cmbActMail, shown(record.MailAction));
    ui_->txtMailTo->setText(shown(record.MailTo));
    checkFromField(ui_->chkApp, shown(record.NoticeApp));
    positionFromField(ui_->cmbApp, shown(record.AppAction));
    ui_->txtAppTo->setText(shown(record.AppPath));

    checkFromField(ui_->chkMrakAsErgancy, shown(record.Emergency));

    // An unknown answering mode leaves the options as they were. The greeting is selected only for
    // Specific, after its option is checked.
    const QString answeringMode = shown(record.AnsweringMode);
    if (answeringMode == ContactAnswerMode::AsDefault) {
        ui_->ptnAsDefault->setChecked(true);
    } else if (answeringMode == ContactAnswerMode::AnswerAndDrop) {
        ui_->ptnDrop->setChecked(true);
    } else if (answeringMode == ContactAnswerMode::DoNotAnswer) {
        ui_->ptnNothing->setChecked(true);
    } else if (answeringMode == ContactAnswerMode::Specific) {
        ui_->ptnSpecAnswer->setChecked(true);
        selectEntry(ui_->CmbGreetsMessages, shown(record.Greeting));
    }

    ui_->TabNotes->setPlainText(mdlFunctions::BoxLines(shown(record.Notes)));
    // The ring count is matched as text among "1" to "20".
    selectEntry(ui_->txtNumOfRing, shown(record.NumOfRings));
    checkFromField(ui_->cmdRecordMessage, shown(record.RecordMessage));

    TabClick(General);
}

// A tab from General to Notes is selected and its page shown. Any other number, such as one
// SelectTab receives for a key the control lacks, hides all five pages.
void frmContact::TabClick(int tab) {
    if (tab >= General && tab <= Notes) {
        ui_->TabControl1->SelectTab(tab);
        ui_->TabControl1->TabPage(tab)->show();
        return;
    }
    for (int page = General; page <= Notes; ++page)
        ui_->TabControl1->TabPage(page)->hide();
}

void frmContact::SelectTab(const QString& key) {
    TabClick(ui_->TabControl1->TabForKey(key));
}

// The ring, greeting and record controls and all four greeting preview buttons work only with the
// specific answering option.
void frmContact::SetAnsweringEnabled() {
    const bool on = ui_->ptnSpecAnswer->isChecked();
    for (QWidget* control :
         std::initializer_list<QWidget*>{ui_->lblNumOfRings, ui_->txtNumOfRing, ui_->lblGreeting,
                                         ui_->CmbGreetsMessages, ui_->cmdRecordMessage})
        control->setEnabled(on);
    for (int button : {Play, Stop, Add, Delete})
        tlbrCmbPlayerGRTN->setButtonEnabled(button, on);
}

// Enables the whole group regardless of the sub-boxes; the specific-events handler then runs the
// narrower checks.
void frmContact::SetEventsEnabled() {
    const bool on = ui_->ptnSpecificEvents->isChecked();
    for (QWidget* control :
         std::initializer_list<QWidget*>{ui_->chkViewCD, ui_->cmbCallDisplayStyle, ui_->chkViewLineControl,
                                         ui_->chkPlayIn, ui_->CmbPlayWhen, ui_->chkSayInCall, ui_->txtTTS})
        control->setEnabled(on);
}

// On only when the box and the specific events option are both ticked: a ticked box under the
// default option still leaves these off.
void frmContact::SetDisplayEnabled() {
    const bool on = ui_->chkViewCD->isChecked() && ui_->ptnSpecificEvents->isChecked();
    ui_->cmbCallDisplayStyle->setEnabled(on);
    ui_->chkViewLineControl->setEnabled(on);
}

// The sound list and all four sound preview buttons follow the play box, within the specific
// events option.
void frmContact::SetPlayEnabled() {
    const bool on = ui_->chkPlayIn->isChecked() && ui_->ptnSpecificEvents->isChecked();
    ui_->CmbPlayWhen->setEnabled(on);
    for (int button : {Play, Stop, Add, Delete})
        tlbrCmbPlayerINC->setButtonEnabled(button, on);
}

// The spoken text follows the say box, within the specific events option.
void frmContact::SetSayEnabled() {
    ui_->txtTTS->setEnabled(ui_->chkSayInCall->isChecked() && ui_->ptnSpecificEvents->isChecked());
}

// Mail and program controls as one group; SetMailEnabled and SetAppEnabled narrow it by their
// boxes.
void frmContact::SetActionsEnabled() {
    const bool on = ui_->ptnSpecificActions->isChecked();
    for (QWidget* control :
         std::initializer_list<QWidget*>{ui_->chkSendToMail, ui_->cmbActMail, ui_->lblMailTo, ui_->txtMailTo,
                                         ui_->chkApp, ui_->cmbApp, ui_->lblAppPath, ui_->txtAppTo})
        control->setEnabled(on);
}

void frmContact::SetMailEnabled() {
    // Both the mail box and the specific actions option must be ticked.
    const bool on = ui_->chkSendToMail->isChecked() && ui_->ptnSpecificActions->isChecked();
    for (QWidget* control : std::initializer_list<QWidget*>{ui_->cmbActMail, ui_->lblMailTo, ui_->txtMailTo})
        control->setEnabled(on);
}

void frmContact::SetAppEnabled() {
    // Both the program box and the specific actions option must be ticked.
    const bool on = ui_->chkApp->isChecked() && ui_->ptnSpecificActions->isChecked();
    for (QWidget* control : std::initializer_list<QWidget*>{ui_->cmbApp, ui_->lblAppPath, ui_->txtAppTo})
        control->setEnabled(on);
}

} // namespace zolt::desktop
