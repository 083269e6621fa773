// The main window's bars and panels: the toolbars numbered from 0, the two
// rebars, the menu bar and the six status panels numbered from 1, as other
// windows address them; the toolbar's buttons and the panels' clicks.
#include "desktop/mainwindow/frmMain.h"

#include "common/SettingNames.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/Twips.h"
#include "desktop/foundation/controlpack/TrellisPopupMenu.h"
#include "desktop/foundation/controlpack/TrellisReBar.h"
#include "desktop/foundation/controlpack/TrellisStatusBar.h"
#include "desktop/foundation/controlpack/TrellisToolBar.h"
#include "desktop/foundation/frmLog.h"
#include "desktop/foundation/neighbours/AnsweringSettings.h"
#include "desktop/foundation/neighbours/CallViews.h"
#include "desktop/foundation/neighbours/ContactCard.h"
#include "desktop/foundation/neighbours/NotifySettings.h"
#include "desktop/foundation/neighbours/ServiceLink.h"
#include "desktop/foundation/pictures/PlayerImages.h"
#include "desktop/foundation/pictures/SharedImages.h"
#include "desktop/foundation/pictures/ToolbarImages.h"

#include "ui_frmMain.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>

#include <algorithm>

namespace zolt::desktop {

namespace {

// One toolbar button as addButtons reads it. image is an index into the bar's image list, and
// style is one of the three TrellisToolBar styles below. A separator ignores both tip and image.
struct ButtonSpec {
    long tip; // text number; 0 none
    int image;
    int style;
};

constexpr int kButton = TrellisToolBar::kButton;
constexpr int kSeparator = TrellisToolBar::kSeparator;
constexpr int kDropDown = TrellisToolBar::kDropDown;

// Makes a toolbar with square buttons of buttonSize that cannot be moved or floated off. captions
// chooses text under the icon or the icon alone. Bars made with a nullptr parent are the ones
// later put into a rebar band.
TrellisToolBar* makeToolBar(QWidget* parent, const char* name, int buttonSize, const QList<QIcon>& images,
                            bool captions) {
    auto* bar = new TrellisToolBar(parent, QSize(buttonSize, buttonSize), images);
    bar->setObjectName(QLatin1String(name));
    bar->setToolButtonStyle(captions ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    bar->setMovable(false);
    bar->setFloatable(false);
    return bar;
}

// Adds the buttons in list order, so a button's number is its place in the list, separators
// included. A separator always gets image -1 and no tooltip, whatever its spec holds.
void addButtons(TrellisToolBar* bar, std::initializer_list<ButtonSpec> buttons) {
    for (const ButtonSpec& b : buttons) {
        if (b.style == kSeparator)
            bar->AddButton(QString(), -1, QString(), kSeparator);
        else
            bar->AddButton(b.tip ? gsTextTable(b.tip) : QString(), b.image, QString(), b.style);
    }
}

} // namespace

// Zero margins and spacing put the bar flush at the host's start. The stretch after it takes the
// rest of the host's width, so the bar keeps its own width instead of spreading.
void frmMain::hostToolBar(QWidget* host, TrellisToolBar* bar) {
    auto* row = new QHBoxLayout(host);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(bar);
    row->addStretch(1);
}

// Builds every bar the load needs. m_cMenu_ must already exist, or the menu bar stays empty. If no
// design place was recorded for cToolbarHost1, the design_ lookup inserts an empty rect, so the
// player host gets height 860 and the buttons' own width.
void frmMain::buildBars() {
    // Calls-list toolbar: 2, 6, 9 and 11 are separators, so the commands keep
    // the numbers the calls-list handler knows.
    tlbrCallsList = makeToolBar(nullptr, "tlbrCallsList", 16, sharedImages(), false);
    // Numbering example: 0 Previous, 1 Next, 2 separator, 3 details, 4 move, 5 delete, 6
    // separator, 7 mark unread, 8 mark read. 8 is the number the calls list's mouse release passes
    // to mark a call read.
    addButtons(tlbrCallsList, {{36, SharedImage::Previous, kButton},
                               {37, SharedImage::Next, kButton},
                               {0, -1, kSeparator},
                               {650, SharedImage::CallDetails, kButton},
                               {23, SharedImage::MoveToFolder, kButton},
                               {24, SharedImage::Delete, kButton},
                               {0, -1, kSeparator},
                               {41, SharedImage::MarkUnread, kButton},
                               {40, SharedImage::MarkRead, kButton},
                               {0, -1, kSeparator},
                               {42, SharedImage::SaveToComputer, kButton},
                               {0, -1, kSeparator},
                               {363, SharedImage::Dial, kButton}});
    connect(tlbrCallsList, &TrellisToolBar::ButtonClick, this, &frmMain::tlbrCallsList_ButtonClick);

    // Main toolbar: captions, no tooltips; the line button shows text 101
    // until the service reports the line.
    cToolbar1_ = makeToolBar(nullptr, "cToolbar1", 24, mainToolbarImages(), true);
    const auto caption = [](long n) { return gsTextTable(n); };
    // The buttons are numbered 0 to 8 in the order they are added here, the numbers
    // cToolbar1_ButtonClick switches on. The line button, 0, is the only drop-down, so its arrow
    // reaches cToolbar1_DropDownClick.
    cToolbar1_->AddButton(QString(), MainToolImage::LineClosed, caption(101), kDropDown);
    cToolbar1_->AddButton(QString(), MainToolImage::AnsweringMode,
                          QStringLiteral(" ") + caption(103) + QStringLiteral(" "));
    cToolbar1_->AddButton(QString(), MainToolImage::CallEvents, caption(104));
    cToolbar1_->AddButton(QString(), MainToolImage::Forwarding, caption(105));
    cToolbar1_->AddButton(QString(), MainToolImage::RemoteAccess, caption(106));
    cToolbar1_->AddButton(QString(), MainToolImage::Contacts, caption(107));
    cToolbar1_->AddButton(QString(), MainToolImage::Search, caption(110));
    cToolbar1_->AddButton(QString(), MainToolImage::Settings, caption(108));
    cToolbar1_->AddButton(QString(), MainToolImage::Journal, caption(109));
    connect(cToolbar1_, &TrellisToolBar::ButtonClick, this, &frmMain::cToolbar1_ButtonClick);
    connect(cToolbar1_, &TrellisToolBar::DropDownClick, this, &frmMain::cToolbar1_DropDownClick);

    // Greeting preview beside the greeting list.
    tlbrCmbPlayerGRTN =
        makeToolBar(ui_->tlbrHostCmbPlayerGRTN, "tlbrCmbPlayerGRTN", 16, greetingPreviewImages(), false);
    addButtons(tlbrCmbPlayerGRTN, {{0, PreviewImage::Play, kButton},
                                   {0, PreviewImage::Stop, kButton},
                                   {0, -1, kSeparator},
                                   {0, PreviewImage::Add, kButton}});
    hostToolBar(ui_->tlbrHostCmbPlayerGRTN, tlbrCmbPlayerGRTN);

    // The message player's buttons.
    tlbrPlayButtons = makeToolBar(ui_->cToolbarHost1, "tlbrPlayButtons", 40, playerImages(), false);
    addButtons(tlbrPlayButtons, {{0, PlayerImage::Play, kButton}, {0, PlayerImage::Stop, kButton}});
    hostToolBar(ui_->cToolbarHost1, tlbrPlayButtons);
    // As high as the load makes it; as wide as both buttons need.
    QRect& playerHost = design_[ui_->cToolbarHost1];
    // Height in twips, like every rect in design_.
    playerHost.setHeight(860);
    // The design width is kept if it is wider; otherwise the bar's preferred width, converted from
    // pixels to twips, is used, so both player buttons always fit.
    playerHost.setWidth(std::max(playerHost.width(), pixelsToTwips(tlbrPlayButtons->sizeHint().width())));

    // The menu bar: the menu object's visible top items open their menus.
    tbrMenu = new QMenuBar;
    tbrMenu->setObjectName(QStringLiteral("tbrMenu"));
    if (m_cMenu_)
        m_cMenu_->fillMenuBar(tbrMenu);

    // The top strip: menu bar and main toolbar, a row each.
    picHolder = new QWidget(this);
    picHolder->setObjectName(QStringLiteral("picHolder"));
    // The strip takes QMainWindow's menu-bar slot, above the central widget.
    setMenuWidget(picHolder);
    cReBar1 = new TrellisReBar(picHolder);
    cReBar1->setObjectName(QStringLiteral("cReBar1"));
    cReBar1->AddBand(tbrMenu, QStringLiteral("MenuBar"), true, false);
    cReBar1->AddBand(cToolbar1_, QStringLiteral("Toolbar1"), true, false);
    connect(cReBar1, &TrellisReBar::HeightChanged, this, &frmMain::cReBar1_HeightChanged);
    connect(cReBar1, &TrellisReBar::ChevronClick, this, &frmMain::cReBar1_ChevronClick);
    // picHolder's events now reach eventFilter. picHolder_Resize runs once here so the rebar is
    // fitted before any resize event arrives.
    picHolder->installEventFilter(this);
    picHolder_Resize();

    // The player strip's rebar with the calls-list toolbar.
    cReBar2 = new TrellisReBar(ui_->PicPlayer);
    cReBar2->setObjectName(QStringLiteral("cReBar2"));
    cReBar2->AddBand(tlbrCallsList, QStringLiteral("CallList"), true, false);
}

// Panels are numbered from 1 in the order added: 1 phone access, 2 web, 3 mail, 4 and 5 fixed at
// 150, 6 line and call status, and 7 the settings notice. Panels 1 to 3 are the ones
// SetStatusBarMode and trlStatusBar1_PanelClick address.
void frmMain::buildStatusBar() {
    TrellisStatusBar* bar = ui_->trlStatusBar1;
    bar->setImageList(sharedImages());
    bar->AddPanel(QString(), gsTextTable(351), SharedImage::PhoneAccessOn, 20);
    bar->AddPanel(QString(), gsTextTable(350), SharedImage::WebOn, 20);
    bar->AddPanel(QString(), gsTextTable(105), SharedImage::MailOn, 20);
    bar->AddPanel(QString(), QString(), -1, 150);
    bar->AddPanel(QString(), QString(), -1, 150);
    // The line and call status takes the room that is left.
    bar->AddPanel(QString(), QString(), -1, 0, 1);
    // Beside it, while choices of the owner wait for room on the disk.
    bar->AddPanel(QString(), QString(), -1, 0, 1);
    // Panel 7 stays hidden until ShowSettingsNotice has a notice for it.
    bar->setPanelVisible(kSettingsNoticePanel, false);
    // raise puts the progress bar above its sibling widgets, so the status bar built before it
    // does not hide it.
    trlProgressBar1_->raise();
}

// Reads three on/off settings into panels 3, 2 and 1. Only the text "1" counts as on; an empty or
// missing value shows the off picture. Subkey is shared state of m_cRegistry, so it must be set
// before each text() read. The open item is checked and the close item unchecked, so exactly one
// of each pair shows a check.
void frmMain::SetStatusBarMode() {
    TrellisStatusBar* bar = ui_->trlStatusBar1;
    const auto show = [&](QLatin1StringView subkey, QLatin1StringView value, int panel, int onImage,
                          int offImage, const char* openKey, const char* closeKey) {
        m_cRegistry.Subkey = subkey;
        const bool on = m_cRegistry.text(value) == QStringLiteral("1");
        bar->setPanelImage(panel, on ? onImage : offImage);
        if (m_cMenu_) {
            m_cMenu_->setChecked(m_cMenu_->IndexForKey(QLatin1String(openKey)), on);
            m_cMenu_->setChecked(m_cMenu_->IndexForKey(QLatin1String(closeKey)), !on);
        }
    };
    show(settings::ForwardMail::key, settings::ForwardMail::chkSendToMail, 3, SharedImage::MailOn,
         SharedImage::MailOff, "cpOpenMailNotice", "cpCloseMailNotice");
    show(settings::TabInternetAccess::key, settings::TabInternetAccess::chkAllowWWWRemoteAccess, 2,
         SharedImage::WebOn, SharedImage::WebOff, "cpOpenWeb-Server", "cpCloseWeb-Server");
    show(settings::TabPhoneAccess::key, settings::TabPhoneAccess::chkAllowRemoteAccess, 1,
         SharedImage::PhoneAccessOn, SharedImage::PhoneAccessOff, "cpOpenVoiceMail", "cpCloseVoiceMail");
}

// In automatic mode the line button opens page 3 of the answering properties instead of switching
// the line. Otherwise line state 0 asks for mode 1, and any other state asks for mode 0. The
// journal (8) is modal: exec returns only when it closes.
void frmMain::cToolbar1_ButtonClick(int button) {
    DesktopGlobals& g = globals_;
    switch (button) {
    case 0:
        if (g.gbAutoMode)
            neighbour<AnsweringSettings>().ShowProperties(3);
        else if (g.gnLineState == 0)
            neighbour<ServiceLink>().SetLineMode(1, QString(), QString());
        else
            neighbour<ServiceLink>().SetLineMode(0, QString(), QString());
        break;
    case 1:
        neighbour<AnsweringSettings>().ShowAnsweringMode();
        break;
    case 2:
        neighbour<NotifySettings>().ShowEvents();
        break;
    case 3:
        neighbour<NotifySettings>().ShowForward();
        break;
    case 4:
        neighbour<NotifySettings>().ShowAccess(1);
        break;
    case 5:
        neighbour<ContactCard>().ShowContactList();
        break;
    case 6:
        neighbour<CallViews>().ShowSearch(SearchRequest());
        break;
    case 7:
        neighbour<AnsweringSettings>().ShowProperties(1);
        break;
    case 8: {
        frmLog journal(this);
        journal.exec();
        break;
    }
    default:
        break;
    }
}

// The line button's arrow offers the line-mode group of the menus.
void frmMain::cToolbar1_DropDownClick(int button) {
    if (!cToolbar1_ || !m_cMenu_)
        return;
    // The drop-down is refilled on every click from the group holding the "ON" item, so it always
    // shows the menu's current items and checks. If either the drop-down or the group is missing,
    // nothing changes.
    QMenu* dropDown = cToolbar1_->DropDownMenu(button);
    QMenu* group = m_cMenu_->groupOf(m_cMenu_->IndexForKey(QStringLiteral("ON")));
    if (!dropDown || !group)
        return;
    // The items stay the menu object's: a choice arrives in m_cMenu_Click.
    dropDown->clear();
    dropDown->addActions(group->actions());
}

// Only a left click (1) on panels 1 to 3 opens a menu. bStatusMenuShown is true only while
// ShowPopupMenu runs, so a click arriving meanwhile, or any other button, just clears it and gives
// the status bar focus. Example: panel 2 uses panel 1's rect and offset 600 twips, so its web menu
// opens 600 twips in from the reading side's edge of panel 1 and 300 twips below its top. Panel 3
// uses its own rect and offset 1100.
void frmMain::trlStatusBar1_PanelClick(int panel, int mouseButton) {
    TrellisStatusBar* bar = ui_->trlStatusBar1;
    if (panel >= 1 && panel <= 3) {
        if (mouseButton != 1 || bStatusMenuShown || !m_cMenu_) {
            bStatusMenuShown = false;
            bar->setFocus();
            return;
        }
        bStatusMenuShown = true;
        const char* keys[] = {"cpOpenVoiceMail", "cpOpenWeb-Server", "cpOpenMailNotice"};
        const int offsets[] = {100, 600, 1100};
        const QRect reference = bar->PanelRect(panel == 3 ? 3 : 1);
        const int across = twipsToPixels(offsets[panel - 1]);
        const int x = isRightToLeft() ? reference.x() + reference.width() - across : reference.x() + across;
        const QPoint at = bar->mapToGlobal(QPoint(x, reference.y() + twipsToPixels(300)));
        m_cMenu_->ShowPopupMenu(m_cMenu_->IndexForKey(QLatin1String(keys[panel - 1])), at);
        bStatusMenuShown = false;
    } else if (panel == 6) {
        DisplayCallControl(false);
    }
}

} // namespace zolt::desktop
