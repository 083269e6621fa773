// The menu commands that open other windows, change the status panels'
// switches, talk to the answering service or open the browser, the folder
// menu's commands and the calls-list menu's own, and the exit question.
#include "desktop/mainwindow/frmMain.h"

#include "common/ChannelWords.h"
#include "common/ContactRecord.h"
#include "common/SettingNames.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/DialogAnswers.h"
#include "desktop/foundation/controlpack/TrellisGrid.h"
#include "desktop/foundation/controlpack/TrellisPopupMenu.h"
#include "desktop/foundation/controlpack/TrellisStatusBar.h"
#include "desktop/foundation/controlpack/TrellisTreeView.h"
#include "desktop/foundation/frmAbout.h"
#include "desktop/foundation/frmInfo.h"
#include "desktop/foundation/frmLog.h"
#include "desktop/foundation/frmTranser.h"
#include "desktop/foundation/mdlContactList.h"
#include "desktop/foundation/mdlFunctions.h"
#include "desktop/foundation/mdlLog.h"
#include "desktop/foundation/neighbours/AnsweringSettings.h"
#include "desktop/foundation/neighbours/CallViews.h"
#include "desktop/foundation/neighbours/NotifySettings.h"
#include "desktop/foundation/neighbours/ServiceLink.h"
#include "desktop/foundation/pictures/FolderImages.h"
#include "desktop/foundation/pictures/SharedImages.h"
#include "platform/shell/Desktop.h"

#include "ui_frmMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QUrl>
#include <QUrlQuery>

namespace zolt::desktop {

namespace {

// Columns of the calls grid that createOrEditContact reads for the selected call's caller name and
// caller number.
constexpr int kColCallerName = 11;
constexpr int kColCallerNumber = 12;

// The installation's web port when the setting holds none.

bool openWithBrowser(const QUrl& url) {
    // Hands the address to shell::openLink as text and reports only whether its result is ok;
    // runMenuCommand uses it whenever no opener has been set.
    return shell::openLink(url.toString()).ok();
}

} // namespace

// The opener set here replaces openWithBrowser for the maker's pages and the About window.
// testWebServer also uses it, and falls back to mdlFunctions::OpenWebPages while it is empty.
void frmMain::setLinkOpener(LinkOpener opener) {
    linkOpener_ = std::move(opener);
}

void frmMain::tbrMenu_ButtonClick(int /*button*/) {}

// Runs the command named by a menu key and returns false for a key it does not know, so the caller
// can handle that key itself. Several keys share one action, such as a toolbar key and its
// right-click twin. The first matching branch wins.
bool frmMain::runMenuCommand(const QString& key) {
    DesktopGlobals& g = globals_;
    CallViews& views = neighbour<CallViews>();
    TrellisTreeView* tree = ui_->trlTreeView1;
    // True when the key equals one of the listed texts exactly; the comparison is case-sensitive,
    // so "Search" and "SEARCH" reach different branches.
    const auto is = [&key](std::initializer_list<const char*> keys) {
        for (const char* k : keys) {
            if (key == QLatin1String(k))
                return true;
        }
        return false;
    };
    // A set linkOpener_ takes precedence over openWithBrowser; the choice is made once, for every
    // branch below.
    const LinkOpener open = linkOpener_ ? linkOpener_ : LinkOpener(openWithBrowser);

    // The calls list's commands by their button.
    if (is({"BackMsg"})) {
        // The calls-list commands press that list's toolbar buttons by index. For example,
        // "Delete" and "RCC_DelCall" both press button 5, as the Delete key's shortcut does.
        tlbrCallsList_ButtonClick(0);
    } else if (is({"NextMsg"})) {
        tlbrCallsList_ButtonClick(1);
    } else if (is({"Edit", "RCC_CallProp"})) {
        tlbrCallsList_ButtonClick(3);
    } else if (is({"Save", "RCC_SaveMoveTo"})) {
        tlbrCallsList_ButtonClick(4);
    } else if (is({"Delete", "RCC_DelCall"})) {
        tlbrCallsList_ButtonClick(5);
    } else if (is({"RCC_MarkAsUnread"})) {
        tlbrCallsList_ButtonClick(7);
    } else if (is({"RCC_MarkAsRead"})) {
        tlbrCallsList_ButtonClick(8);
    } else if (is({"SaveToPC", "RCC_SaveToPC"})) {
        tlbrCallsList_ButtonClick(10);
    } else if (is({"RCC_Play"})) {
        pressPlayer(0);
    } else if (is({"RCC_CreateEditContact"})) {
        createOrEditContact();
    } else if (is({"Contacts", "srContacts"})) {
        cToolbar1_ButtonClick(5);

        // The folder menu, on the tree's selected node.
    } else if (is({"NewFolder", "NEW"})) {
        // Label editing is switched on before the folder is made, so the new folder's name can be
        // typed in the tree.
        tree->setLabelEdit(true);
        views.NewFolder(tree->SelectedNode());
    } else if (is({"EditFolderName", "EDIT", "PROPERTIES"})) {
        ShowFolderProperties(tree->SelectedNode());
    } else if (is({"DelFolder", "DELETE"})) {
        views.DeleteFolder(tree->SelectedNode());
    } else if (is({"EMPTYREC"})) {
        // The recycle node is emptied only after a Yes to text 31; any other answer leaves it as
        // it is.
        if (mdlFunctions::ShowMessage(gsTextTable(31), true) == vbYes)
            views.EmptyFolder(g.goRecycleNode);
    } else if (is({"SEARCH"})) {
        searchFromFolderMenu();

        // Windows.
    } else if (is({"Dialer"})) {
        neighbour<ServiceLink>().ShowDialer(QString());
    } else if (is({"Search"})) {
        // An empty request, so the search has no scope, unlike "SEARCH" from the folder menu,
        // which scopes to the selected node.
        views.ShowSearch(SearchRequest());
    } else if (is({"LineCOntrol"})) {
        neighbour<ServiceLink>().ShowLineDisplay();
    } else if (is({"Translation"})) {
        frmTranser editor(this);
        editor.exec();
    } else if (is({"mnuHelp(3)"})) {
        frmAbout about(this);
        // The About window opens its links through the same opener as the maker's pages.
        about.setUrlOpener(open);
        about.exec();
    } else if (is({"cpVoiceMenu"})) {
        neighbour<AnsweringSettings>().ShowVoiceMenu();
    } else if (is({"cpVMProp"})) {
        neighbour<NotifySettings>().ShowAccess(1);
    } else if (is({"cpPropWeb-Server"})) {
        neighbour<NotifySettings>().ShowAccess(2);
    } else if (is({"cpLogWeb-Server"})) {
        frmLog journal(this);
        journal.ShowKind(mdlLog::kWebJournals);
        journal.exec();
    } else if (is({"cpServerMailNotice"})) {
        neighbour<NotifySettings>().ShowSmtp();
    } else if (is({"cpDetailsMailNotice"})) {
        neighbour<NotifySettings>().ShowMailDetails();
    } else if (is({"cpPropMailNotice"})) {
        neighbour<NotifySettings>().ShowForward();

        // The status panels' switches.
    } else if (is({"cpOpenVoiceMail", "cpCloseVoiceMail"})) {
        // The open key switches phone access on and the close key switches it off; panel 1 shows
        // the matching image.
        setPanelSwitch(settings::TabPhoneAccess::key, settings::TabPhoneAccess::chkAllowRemoteAccess,
                       key == QLatin1String("cpOpenVoiceMail"), 1,
                       key == QLatin1String("cpOpenVoiceMail") ? SharedImage::PhoneAccessOn
                                                               : SharedImage::PhoneAccessOff,
                       "cpOpenVoiceMail", "cpCloseVoiceMail");
    } else if (is({"cpOpenWeb-Server", "cpCloseWeb-Server"})) {
        // The web switch works like the phone one but on panel 2, and the service is also told to
        // open or close the web server.
        const bool on = key == QLatin1String("cpOpenWeb-Server");
        setPanelSwitch(settings::TabInternetAccess::key, settings::TabInternetAccess::chkAllowWWWRemoteAccess,
                       on, 2, on ? SharedImage::WebOn : SharedImage::WebOff, "cpOpenWeb-Server",
                       "cpCloseWeb-Server");
        // A running service follows at once, so the menu and the service agree.
        neighbour<ServiceLink>().SendProcess(on ? channel::process::kOpenWeb : channel::process::kCloseWeb);
    } else if (is({"cpTestWeb-Server"})) {
        testWebServer();
    } else if (is({"cpOpenMailNotice"})) {
        openMailForwarding();
    } else if (is({"cpCloseMailNotice"})) {
        // Only closing is done here. Opening goes through openMailForwarding, which first checks
        // the address and the mail transport.
        setPanelSwitch(settings::ForwardMail::key, settings::ForwardMail::chkSendToMail, false, 3,
                       SharedImage::MailOff, "cpOpenMailNotice", "cpCloseMailNotice");

        // The maker's pages.
    } else if (is({"mnuHelp(1)"})) {
        open(QUrl(aboutAddresses().product));
    } else if (is({"ChkForNewVer"})) {
        // The update address keeps any query it already has, then gains Comment=menu and CurVer
        // set to gsAppVersion, for example ...?Comment=menu&CurVer=2.1.
        QUrl url(aboutAddresses().update);
        QUrlQuery query(url);
        query.addQueryItem(QStringLiteral("Comment"), QStringLiteral("menu"));
        query.addQueryItem(QStringLiteral("CurVer"), g.gsAppVersion);
        url.setQuery(query);
        open(url);
    } else {
        return false;
    }
    return true;
}

// Stores "1" or "0" under the given subkey, sets the status panel's image, then checks the open
// item and unchecks the close item, or the reverse, so only one of the two shows as checked. The
// menu step is skipped while there is no menu. m_cRegistry.Subkey stays changed afterwards.
void frmMain::setPanelSwitch(QLatin1StringView subkey, QLatin1StringView value, bool on, int panel, int image,
                             const char* openKey, const char* closeKey) {
    m_cRegistry.Subkey = subkey;
    m_cRegistry.SetRegistryValue(value, on ? QStringLiteral("1") : QStringLiteral("0"));
    ui_->trlStatusBar1->setPanelImage(panel, image);
    if (m_cMenu_) {
        m_cMenu_->setChecked(m_cMenu_->IndexForKey(QLatin1String(openKey)), on);
        m_cMenu_->setChecked(m_cMenu_->IndexForKey(QLatin1String(closeKey)), !on);
    }
}

void frmMain::exitFromMenu() {
    // Other commands leave Subkey set, so it is cleared here so that ServiceMSG is read at the
    // root.
    m_cRegistry.Subkey = QString();
    const QString asked = m_cRegistry.text(settings::Root::ServiceMSG);
    // Tell once that a system service goes on answering after the exit.
    if ((asked.isEmpty() || asked == QStringLiteral("0")) && globals_.gbServiceMode) {
        frmInfo box(this);
        box.chkDontShowAgain->setVisible(true);
        box.lblTitle->setText(gsTextTable(14));
        box.txtDetails->setPlainText(mdlFunctions::InsertParam(gsTextTable(430), globals_.gsAppTitle));
        box.sReg = settings::Root::ServiceMSG;
        box.exec();
    }
    // The application exits whether or not the notice was shown.
    ExitApp();
}

void frmMain::testWebServer() {
    m_cRegistry.Subkey = settings::TabInternetAccess::key;
    // The port the service reads, read as it reads it: one it could not
    // open is said so, and nothing is switched on.
    const QString stored = m_cRegistry.text(settings::TabInternetAccess::txtWWWPort);
    // A stored value outside 1..65535 fails; for example, 70000 shows message 878 with the stored
    // text, and nothing is written or sent.
    const long port = settingNumber(stored);
    if (port < 1 || port > 65535) {
        mdlFunctions::ShowMessage(mdlFunctions::InsertParam(gsTextTable(878), stored), false);
        return;
    }
    // The switch is stored before the service is asked to open the web server. If SendProcess
    // reports failure, the pages, panel and menu are left untouched.
    m_cRegistry.SetRegistryValue(settings::TabInternetAccess::chkAllowWWWRemoteAccess, QStringLiteral("1"));
    if (!neighbour<ServiceLink>().SendProcess(channel::process::kOpenWeb))
        return;
    const QUrl pages(QStringLiteral("http://127.0.0.1:") + QString::number(port));
    // Without an opener the pages go to OpenWebPages. With an opener, a false result shows message
    // 877 with the address.
    if (!linkOpener_)
        mdlFunctions::OpenWebPages(pages);
    else if (!linkOpener_(pages))
        mdlFunctions::ShowMessage(mdlFunctions::InsertParam(gsTextTable(877), pages.toString()), false);
    // Panel 2 and the two web items get the same state setPanelSwitch would give them; the
    // registry value was already written above.
    ui_->trlStatusBar1->setPanelImage(2, SharedImage::WebOn);
    if (m_cMenu_) {
        m_cMenu_->setChecked(m_cMenu_->IndexForKey(QStringLiteral("cpOpenWeb-Server")), true);
        m_cMenu_->setChecked(m_cMenu_->IndexForKey(QStringLiteral("cpCloseWeb-Server")), false);
    }
}

void frmMain::openMailForwarding() {
    m_cRegistry.Subkey = settings::ForwardMail::key;
    const QString mailTo = m_cRegistry.text(settings::ForwardMail::txtMailTo);
    if (!mdlFunctions::IsValidEmail(mailTo)) {
        mdlFunctions::ShowMessage(gsTextTable(380), false);
    } else {
        m_cRegistry.Subkey = settings::MailSmtp::key;
        // A transport counts as set up when MAPI is "1" or an SMTP server name is stored.
        const bool transport = m_cRegistry.text(settings::MailSmtp::MAPI) == QStringLiteral("1") ||
                               !m_cRegistry.text(settings::MailSmtp::txtSMTP).isEmpty();
        if (transport) {
            setPanelSwitch(settings::ForwardMail::key, settings::ForwardMail::chkSendToMail, true, 3,
                           SharedImage::MailOn, "cpOpenMailNotice", "cpCloseMailNotice");
            return;
        }
        mdlFunctions::ShowMessage(gsTextTable(381), false);
    }
    // The owner completes the address or the transport there; its OK stores the switch.
    neighbour<NotifySettings>().ShowForwardSendingMail();
}

void frmMain::createOrEditContact() {
    TrellisGrid* grid = ui_->trlGrid1;
    const int row = grid->SelectedRow();
    // Nothing happens when the grid is empty or no row beyond row 0 is selected.
    if (grid->Rows() == 0 || row == 0)
        return;
    const QString callerName = grid->CellText(row, kColCallerName);
    const QString callerNumber = grid->CellText(row, kColCallerNumber);
    ContactRecord record;
    // A result of -1 means no contact matched, so a new contact is made from the caller's name and
    // number. Any other result is passed to EditContact as the found contact, with its trimmed
    // name.
    const long found = mdlContactList::FindContactByNumber(callerName, callerNumber, record);
    if (found == -1)
        mdlContactList::NewContact(callerName, callerNumber, QString());
    else
        mdlContactList::EditContact(record.ContactName.text().trimmed(), found, callerName, callerNumber);
}

void frmMain::searchFromFolderMenu() {
    // With no selected node, the request goes out unscoped.
    TrellisTreeNode* node = ui_->trlTreeView1->SelectedNode();
    SearchRequest request;
    if (node) {
        const int kind = node->Image();
        // User and log folders are scoped by their key; any other node is scoped by its caption
        // text.
        if (kind == TreeImage::UserFolder || kind == TreeImage::LogFolder)
            request.scopeKey = node->Key();
        else
            // Without its unread count, so the caption can match a scope.
            request.scopeText = neighbour<CallViews>().PlainNodeText(node->Caption());
    }
    neighbour<CallViews>().ShowSearch(request);
}

} // namespace zolt::desktop
