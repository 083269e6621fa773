// The menu commands by key: the windows they open, the calls-list and
// folder commands they run, the status panels' switches (and what the
// service is told), the web-server test, mail forwarding, the maker's pages,
// the About box and the exit question.

#include "common/ContactsFile.h"
#include "desktop/foundation/controlpack/TrellisPopupMenu.h"
#include "desktop/foundation/controlpack/TrellisStatusBar.h"
#include "desktop/foundation/frmAbout.h"
#include "desktop/foundation/frmInfo.h"
#include "desktop/foundation/frmLog.h"
#include "desktop/foundation/mdlFunctions.h"
#include "desktop/foundation/pictures/SharedImages.h"
#include "tests/desktop/mainwindow/CallsListFixture.h"
#include "tests/desktop/support/Controls.h"
#include "tests/support/Programs.h"
#include "tests/support/StandInOpener.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QUrlQuery>

#include <functional>

namespace zolt::desktop::test {
namespace {

// Fixture that drives the main window's popup menu by item key and reads back what the fakes and
// recorded windows were asked. Most tests first call showWithCalls() or window().Show(), then
// click(), then compare asked(), a fake's list, a setting or a status-bar panel.
class MenuCommandsTest : public CallsListFixture {
protected:
    // Looks the key up and hands its index to the window's own click handler, so each test goes
    // through the same path a real menu choice takes.
    void click(const QString& key) {
        TrellisPopupMenu* menu = window().m_cMenu();
        const int index = menu->IndexForKey(key);
        // IndexForKey gives 0 for a key it does not know (the "edit" check below shows this), so a
        // misspelt key fails here with the key in the message; the ASSERT only leaves click(), and
        // nothing is clicked.
        ASSERT_GT(index, 0) << key.toStdString();
        window().m_cMenu_Click(index);
    }
    // Reads the check mark of the item with this key; the panel-switch tests use it to see that
    // one item of a twin pair is checked and the other is not.
    bool checked(const char* key) {
        TrellisPopupMenu* menu = window().m_cMenu();
        return menu->Checked(menu->IndexForKey(QLatin1String(key)));
    }
    // Image id shown in a status-bar panel; in these tests panel 1 follows telephone access, panel
    // 2 the web server and panel 3 mail forwarding.
    int panelImage(int panel) { return window().trlStatusBar1()->PanelImage(panel); }
    // Everything the fakes and the recorded windows were asked, in one list.
    QStringList asked() {
        // Fields a new contact leaves unset hold zero bytes.
        return (link_.calls.filter(QStringLiteral("Show")) + answering_.calls.mid(1) + card_.calls.mid(1) +
                notify_.calls.mid(1) + callViews_.calls)
            .replaceInStrings(QString(QChar(0)), QString());
    }
    // Empties the records so a test sees only what its own click asked. answering_, card_ and
    // notify_ keep one empty first entry because asked() skips index 0 of each with mid(1); later
    // requests then land at index 1 onwards and are reported. link_ and callViews_ are emptied
    // outright.
    void forget() {
        link_.calls.clear();
        answering_.calls = QStringList{QString()};
        card_.calls = QStringList{QString()};
        notify_.calls = QStringList{QString()};
        callViews_.calls.clear();
    }
    // Runs what when the next modal window is up, then closes it.
    void whenModal(std::function<void(QWidget*)> what) {
        // A zero-delay timer fires from the next event loop to run, which is the modal window's
        // own loop while click() is still blocked inside it; that is why whenModal must be called
        // before the click. The ASSERT only ends the lambda, not the test.
        QTimer::singleShot(0, [what] {
            QWidget* modal = QApplication::activeModalWidget();
            ASSERT_NE(modal, nullptr);
            what(modal);
        });
    }
    // Bob's call ends up in row 1 and Ann's in row 2, as TheCallsListKeysRunTheirCommandIndex
    // shows; Bob's carries number 5550177, which the contact test matches. forget() then drops
    // whatever showing the list asked.
    void showWithCalls() {
        addCall("Bob", 10, "2", false, "5550177");
        addCall("Ann", 9, "1");
        showToday();
        forget();
    }

    // URLs passed to the link opener by tests that install a recording opener with setLinkOpener.
    QList<QUrl> opened;
};

// One menu key and the exact requests its click must make; an empty string means the click asks
// nothing at all.
struct KeyCase {
    const char* key;
    const char* asked; // what was asked of the other windows, ";" between
};

class MenuKey : public MenuCommandsTest, public testing::WithParamInterface<KeyCase> {};

// The join compares both order and count, so a key that asked twice, or asked another window as
// well, fails. For example, "Search" must yield exactly "ShowSearch(|)".
TEST_P(MenuKey, RunsItsCommand) {
    showWithCalls();
    click(QLatin1String(GetParam().key));
    // %T stands for today's folder key, known only at run time.
    EXPECT_EQ(asked().join(QLatin1Char(';')),
              QString::fromUtf8(GetParam().asked).replace(QStringLiteral("%T"), todayKey()));
}

// Several commands answer to two keys (Edit and RCC_CallProp, Save and RCC_SaveMoveTo, and so on).
// Call commands act on row 1, Bob's call. With no contacts stored, RCC_CreateEditContact opens the
// card as NEW with an empty name and 0.
INSTANTIATE_TEST_SUITE_P(
    Menus, MenuKey,
    testing::Values(KeyCase{"Dialer", "ShowDialer()"}, KeyCase{"LineCOntrol", "ShowLineDisplay()"},
                    KeyCase{"Search", "ShowSearch(|)"}, KeyCase{"cpVoiceMenu", "ShowVoiceMenu()"},
                    KeyCase{"cpVMProp", "ShowAccess(1)"}, KeyCase{"cpPropWeb-Server", "ShowAccess(2)"},
                    KeyCase{"cpServerMailNotice", "ShowSmtp()"},
                    KeyCase{"cpDetailsMailNotice", "ShowMailDetails()"},
                    KeyCase{"cpPropMailNotice", "ShowForward()"}, KeyCase{"Contacts", "ShowContactList()"},
                    KeyCase{"srContacts", "ShowContactList()"}, KeyCase{"Edit", "ShowCallDetails(Today|1)"},
                    KeyCase{"RCC_CallProp", "ShowCallDetails(Today|1)"}, KeyCase{"Save", "ShowSaveTo(1)"},
                    KeyCase{"RCC_SaveMoveTo", "ShowSaveTo(1)"}, KeyCase{"RCC_DelCall", ""},
                    KeyCase{"RCC_CreateEditContact", "Open(NEW||0)"},
                    // The folder menu acts on the tree's selected node, today's folder.
                    KeyCase{"EDIT", "ShowDirProperties(%T|Today|0)"},
                    KeyCase{"EditFolderName", "ShowDirProperties(%T|Today|0)"},
                    KeyCase{"PROPERTIES", "ShowDirProperties(%T|Today|0)"}, KeyCase{"NEW", "NewFolder(%T)"},
                    KeyCase{"NewFolder", "NewFolder(%T)"}, KeyCase{"DELETE", "DeleteFolder(%T)"},
                    KeyCase{"DelFolder", "DeleteFolder(%T)"}, KeyCase{"SEARCH", "ShowSearch(|Today)"},
                    // Separators and group headers run nothing.
                    KeyCase{"RC_CLLS1", ""}, KeyCase{"mnuFileTop", ""}, KeyCase{"mnuCallslistRC", ""},
                    KeyCase{"FOLDER", ""}),
    [](const testing::TestParamInfo<KeyCase>& testCase) {
        // Test names may hold only letters, digits and underscores, so every other character
        // becomes '_': "cpPropWeb-Server" turns into "cpPropWeb_Server". Since "Edit" and "EDIT"
        // differ by case, their names stay distinct.
        std::string name;
        for (const char c : std::string(testCase.param.key))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

// "Edit" opens the selected call's details, while "EDIT" opens today's folder properties. A
// lowercase "edit" finds no item (index 0), and clicking index 0 records no request anywhere.
TEST_F(MenuCommandsTest, EditAndEDITAreDifferentCommandsAndKeysMatchCaseSensitively) {
    showWithCalls();
    click(QStringLiteral("Edit"));
    EXPECT_EQ(callViews_.calls, QStringList{QStringLiteral("ShowCallDetails(Today|1)")});
    callViews_.calls.clear();
    click(QStringLiteral("EDIT"));
    EXPECT_EQ(callViews_.calls, QStringList{QStringLiteral("ShowDirProperties(%1|Today|0)").arg(todayKey())});
    // No item answers to another case.
    callViews_.calls.clear();
    TrellisPopupMenu* menu = window().m_cMenu();
    EXPECT_EQ(menu->IndexForKey(QStringLiteral("edit")), 0);
    window().m_cMenu_Click(0);
    EXPECT_TRUE(asked().isEmpty());
}

// From row 1, NextMsg moves the selection to row 2 and BackMsg moves it back to 1. The read mark
// is stored as "1" or "0" in call 1's record. Delete then removes Bob's call, so Ann's becomes the
// only row.
TEST_F(MenuCommandsTest, TheCallsListKeysRunTheirCommandIndex) {
    showWithCalls();
    TrellisGrid& grid = *window().trlGrid1();
    click(QStringLiteral("NextMsg"));
    EXPECT_EQ(grid.SelectedRow(), 2);
    click(QStringLiteral("BackMsg"));
    EXPECT_EQ(grid.SelectedRow(), 1);
    click(QStringLiteral("RCC_MarkAsRead"));
    EXPECT_EQ(stored(1).ReadMark.text(), QStringLiteral("1"));
    click(QStringLiteral("RCC_MarkAsUnread"));
    EXPECT_EQ(stored(1).ReadMark.text(), QStringLiteral("0"));
    // Clears earlier presses so that RCC_Play must record exactly one press, of 0.
    presses.clear();
    click(QStringLiteral("RCC_Play"));
    EXPECT_EQ(presses, QList<int>{0});
    // Each save-to-PC key asks for a file; the queued nullopt answers that question as cancelled,
    // and files() then holds both questions.
    answers_.queueFile(std::nullopt);
    click(QStringLiteral("SaveToPC"));
    answers_.queueFile(std::nullopt);
    click(QStringLiteral("RCC_SaveToPC"));
    EXPECT_EQ(answers_.files().size(), 2);
    click(QStringLiteral("Delete"));
    EXPECT_EQ(grid.Rows(), 1);
    EXPECT_EQ(caller(1), QStringLiteral("Ann"));
}

// The Work folder is made on disk before the list is shown. Once the Saved node is clicked,
// NewFolder names that node's key rather than today's folder and puts the tree into label editing
// for the new name.
TEST_F(MenuCommandsTest, ANewFolderOpensItsNameForEditing) {
    QDir().mkpath(file(QStringLiteral("Data/Saved/Work")));
    showWithCalls();
    window().trlTreeView1_NodeClick(globals().goSavedNode);
    EXPECT_FALSE(window().trlTreeView1()->LabelEdit());
    click(QStringLiteral("NewFolder"));
    EXPECT_TRUE(window().trlTreeView1()->LabelEdit());
    EXPECT_EQ(callViews_.calls, QStringList{QStringLiteral("NewFolder(\\Data\\Saved\\)")});
}

// Both contacts carry Bob's number, and append returns their record numbers 1 and 2. The card
// opens in EDIT mode on the first match, Robert as record 1, not on Bobby. Size 2 means the kept
// empty entry plus a single Open.
TEST_F(MenuCommandsTest, CreateOrEditContactEditsTheFirstContactWithTheNumber) {
    ContactRecord first;
    first.ContactName = QStringLiteral("Robert");
    first.CallerNumber = QStringLiteral("5550177");
    ContactRecord second = first;
    second.ContactName = QStringLiteral("Bobby");
    ASSERT_EQ(contacts::append(globals().gsAppFolder, first), 1);
    ASSERT_EQ(contacts::append(globals().gsAppFolder, second), 2);
    showWithCalls();
    click(QStringLiteral("RCC_CreateEditContact"));
    ASSERT_EQ(card_.calls.size(), 2);
    EXPECT_EQ(card_.calls.last(), QStringLiteral("Open(EDIT|Robert|1)"));
}

// The first click is answered No and must empty nothing; the second is answered Yes and empties
// the Recycle folder. Both clicks asked, so two messages were recorded, and the first uses text 31
// as a yes/no question.
TEST_F(MenuCommandsTest, EmptyingTheRecycleFolderAsksFirst) {
    showWithCalls();
    answers_.queueMessage(vbNo);
    click(QStringLiteral("EMPTYREC"));
    EXPECT_TRUE(callViews_.calls.isEmpty());
    answers_.queueMessage(vbYes);
    click(QStringLiteral("EMPTYREC"));
    EXPECT_EQ(callViews_.calls, QStringList{QStringLiteral("EmptyFolder(\\Data\\Recycle\\)")});
    ASSERT_EQ(answers_.messages().size(), 2);
    EXPECT_EQ(answers_.messages().first().text, gsTextTable(31));
    EXPECT_TRUE(answers_.messages().first().yesNo);
}

// From a user folder, the search gets the folder's key as its first part and leaves the second
// empty. From today's folder (the SEARCH case above) it is the other way round: "|Today".
TEST_F(MenuCommandsTest, SearchFromAUserFolderSearchesThatFolder) {
    QDir().mkpath(file(QStringLiteral("Data/Saved/Work")));
    showWithCalls();
    TrellisTreeNode* work = window().trlTreeView1()->Item(QStringLiteral("\\Data\\Saved\\Work\\"));
    ASSERT_NE(work, nullptr);
    window().trlTreeView1()->setSelectedNode(work);
    click(QStringLiteral("SEARCH"));
    EXPECT_EQ(callViews_.calls, QStringList{QStringLiteral("ShowSearch(\\Data\\Saved\\Work\\|)")});
}

// Each switch stores "0" or "1" in its setting, sets its panel image, and checks the chosen item
// while unchecking its twin.
TEST_F(MenuCommandsTest, ThePanelSwitchesStoreShowAndCheck) {
    window().Show();
    link_.calls.clear();
    click(QStringLiteral("cpCloseVoiceMail"));
    EXPECT_EQ(setting(QStringLiteral("RemoteAccess\\TabPhoneAccess"), QStringLiteral("chkAllowRemoteAccess")),
              QStringLiteral("0"));
    EXPECT_EQ(panelImage(1), SharedImage::PhoneAccessOff);
    EXPECT_TRUE(checked("cpCloseVoiceMail"));
    EXPECT_FALSE(checked("cpOpenVoiceMail"));
    click(QStringLiteral("cpOpenVoiceMail"));
    EXPECT_EQ(setting(QStringLiteral("RemoteAccess\\TabPhoneAccess"), QStringLiteral("chkAllowRemoteAccess")),
              QStringLiteral("1"));
    EXPECT_EQ(panelImage(1), SharedImage::PhoneAccessOn);
    EXPECT_TRUE(checked("cpOpenVoiceMail"));
    // The telephone access is read at every call: nothing is sent.
    EXPECT_TRUE(link_.calls.isEmpty());

    click(QStringLiteral("cpCloseMailNotice"));
    EXPECT_EQ(setting(QStringLiteral("Forward\\Mail"), QStringLiteral("chkSendToMail")), QStringLiteral("0"));
    EXPECT_EQ(panelImage(3), SharedImage::MailOff);
    EXPECT_TRUE(checked("cpCloseMailNotice"));
    EXPECT_FALSE(checked("cpOpenMailNotice"));
}

// Unlike telephone access, the web switch also tells the service: one SendProcess per click, in
// click order, CLOSE_WEB then OPEN_WEB.
TEST_F(MenuCommandsTest, TheWebServerSwitchTellsTheRunningService) {
    window().Show();
    link_.calls.clear();
    const QString key = QStringLiteral("RemoteAccess\\TabInternetAccess");
    click(QStringLiteral("cpCloseWeb-Server"));
    EXPECT_EQ(setting(key, QStringLiteral("chkAllowWWWRemoteAccess")), QStringLiteral("0"));
    EXPECT_EQ(panelImage(2), SharedImage::WebOff);
    EXPECT_TRUE(checked("cpCloseWeb-Server"));
    EXPECT_FALSE(checked("cpOpenWeb-Server"));
    click(QStringLiteral("cpOpenWeb-Server"));
    EXPECT_EQ(setting(key, QStringLiteral("chkAllowWWWRemoteAccess")), QStringLiteral("1"));
    EXPECT_EQ(panelImage(2), SharedImage::WebOn);
    EXPECT_TRUE(checked("cpOpenWeb-Server"));
    EXPECT_EQ(link_.calls, (QStringList{QStringLiteral("SendProcess(CLOSE_WEB)"),
                                        QStringLiteral("SendProcess(OPEN_WEB)")}));
}

// One stored port value and the outcome expected when the web test is run with it.
struct WebTestCase {
    const char* name;
    const char* port; // nullptr: no value
    bool serviceAttached;
    const char* browsed; // nullptr: no browser
    bool portValid;      // false: the stored port is refused, nothing changes
};

class WebServerTest : public MenuCommandsTest, public testing::WithParamInterface<WebTestCase> {};

// The server starts switched off, so a valid run must switch it on. SendProcess is sent exactly
// once, and the browser opens only if the service answered. When it did not, the setting still
// becomes "1", but the panel stays off and the Close item remains checked.
TEST_P(WebServerTest, OpensTheServerThenTheBrowserAtTheStoredPort) {
    const QString key = QStringLiteral("RemoteAccess\\TabInternetAccess");
    setSetting(key, QStringLiteral("chkAllowWWWRemoteAccess"), QStringLiteral("0"));
    if (GetParam().port)
        setSetting(key, QStringLiteral("txtWWWPort"), QLatin1String(GetParam().port));
    else
        removeSetting(key, QStringLiteral("txtWWWPort"));
    window().Show();
    window().setLinkOpener([this](const QUrl& url) {
        opened << url;
        return true;
    });
    // What the fake link returns from SendProcess, standing for whether the service was reached.
    link_.SendProcessAnswer = GetParam().serviceAttached;
    link_.calls.clear();
    click(QStringLiteral("cpTestWeb-Server"));
    if (!GetParam().portValid) {
        // The service would open no server on it: say so and change nothing.
        ASSERT_EQ(answers_.messages().size(), 1);
        EXPECT_EQ(answers_.messages().first().text,
                  mdlFunctions::InsertParam(gsTextTable(878), QLatin1String(GetParam().port)));
        EXPECT_EQ(setting(key, QStringLiteral("chkAllowWWWRemoteAccess")), QStringLiteral("0"));
        EXPECT_TRUE(link_.calls.filter(QStringLiteral("SendProcess")).isEmpty());
        EXPECT_TRUE(opened.isEmpty());
        EXPECT_EQ(panelImage(2), SharedImage::WebOff);
        return;
    }
    EXPECT_TRUE(answers_.messages().isEmpty());
    EXPECT_EQ(setting(key, QStringLiteral("chkAllowWWWRemoteAccess")), QStringLiteral("1"));
    EXPECT_EQ(link_.calls, QStringList{QStringLiteral("SendProcess(OPEN_WEB)")});
    if (GetParam().browsed) {
        EXPECT_EQ(opened, QList<QUrl>{QUrl(QLatin1String(GetParam().browsed))});
        EXPECT_EQ(panelImage(2), SharedImage::WebOn);
        EXPECT_TRUE(checked("cpOpenWeb-Server"));
        EXPECT_FALSE(checked("cpCloseWeb-Server"));
    } else {
        EXPECT_TRUE(opened.isEmpty());
        EXPECT_EQ(panelImage(2), SharedImage::WebOff);
        EXPECT_TRUE(checked("cpCloseWeb-Server"));
    }
}

// " 8123 " is trimmed to 8123 in the address. A missing value, "web" and 70000 are refused with
// text 878 and change nothing; 70000 is above the largest port number, 65535.
INSTANTIATE_TEST_SUITE_P(
    Menus, WebServerTest,
    testing::Values(WebTestCase{"configuredPort", "8123", true, "http://127.0.0.1:8123", true},
                    WebTestCase{"portWithBlanks", " 8123 ", true, "http://127.0.0.1:8123", true},
                    WebTestCase{"noPortValue", nullptr, true, nullptr, false},
                    WebTestCase{"portNotANumber", "web", true, nullptr, false},
                    WebTestCase{"portOutOfRange", "70000", true, nullptr, false},
                    WebTestCase{"serviceNotReached", "8123", false, nullptr, true}),
    [](const testing::TestParamInfo<WebTestCase>& testCase) { return std::string(testCase.param.name); });

// The opener reports failure, so text 877 is shown with the address it tried.
TEST_F(MenuCommandsTest, TheWebTestSaysSoWhenNoBrowserCouldBeOpened) {
    setSetting(QStringLiteral("RemoteAccess\\TabInternetAccess"), QStringLiteral("txtWWWPort"),
               QStringLiteral("8123"));
    window().Show();
    window().setLinkOpener([](const QUrl&) { return false; });
    link_.SendProcessAnswer = true;
    click(QStringLiteral("cpTestWeb-Server"));
    ASSERT_EQ(answers_.messages().size(), 1);
    EXPECT_EQ(answers_.messages().first().text,
              mdlFunctions::InsertParam(gsTextTable(877), QStringLiteral("http://127.0.0.1:8123")));
}

// The desktop's own opener: a web test that no browser took is said so once
// the opener has answered.
TEST_F(MenuCommandsTest, TheWebTestWaitsForTheOpenersAnswer) {
    // No opener is set, so the desktop's own opener runs, and here it exits with status 1. The
    // click returns before that answer arrives: no message yet, and the panel already shows WebOn.
    setSetting(QStringLiteral("RemoteAccess\\TabInternetAccess"), QStringLiteral("txtWWWPort"),
               QStringLiteral("8123"));
    window().Show();
    link_.SendProcessAnswer = true;
    zolt::test::StandInOpener opener;
    opener.exitWith(1);
    click(QStringLiteral("cpTestWeb-Server"));
    EXPECT_TRUE(answers_.messages().isEmpty());
    EXPECT_EQ(panelImage(2), SharedImage::WebOn);
    // Polls until the opener's exit has been handled and the message recorded; the message is text
    // 877 for the address, with the exit status added.
    ASSERT_TRUE(zolt::test::waitUntil([&] { return !answers_.messages().isEmpty(); }));
    EXPECT_EQ(opener.links(), QStringList{QStringLiteral("http://127.0.0.1:8123")});
    ASSERT_EQ(answers_.messages().size(), 1);
    EXPECT_TRUE(answers_.messages().first().text.startsWith(
        mdlFunctions::InsertParam(gsTextTable(877), QStringLiteral("http://127.0.0.1:8123"))));
    EXPECT_TRUE(answers_.messages().first().text.contains(QStringLiteral("exit status 1")));
}

// Forwarding setup (address, mail-program flag, SMTP server) and what switching forwarding on must
// do with it.
struct MailCase {
    const char* name;
    const char* mailTo;
    const char* mapi;
    const char* smtp;
    long message;    // text shown, 0 none
    bool dialog;     // the forwarding dialog opened
    const char* now; // chkSendToMail afterwards
};

class MailForwardingOn : public MenuCommandsTest, public testing::WithParamInterface<MailCase> {};

// The queued OK answers the message, if one is shown. A refused setup shows its text, opens the
// forwarding dialog and leaves the setting at "0". A valid address with either the mail program or
// an SMTP server switches forwarding on without any dialog.
TEST_P(MailForwardingOn, NeedsAnAddressAndATransport) {
    setSetting(QStringLiteral("Forward\\Mail"), QStringLiteral("chkSendToMail"), QStringLiteral("0"));
    setSetting(QStringLiteral("Forward\\Mail"), QStringLiteral("txtMailTo"),
               QLatin1String(GetParam().mailTo));
    setSetting(QStringLiteral("MailForward\\SMTP"), QStringLiteral("MAPI"), QLatin1String(GetParam().mapi));
    setSetting(QStringLiteral("MailForward\\SMTP"), QStringLiteral("txtSMTP"),
               QLatin1String(GetParam().smtp));
    window().Show();
    answers_.queueMessage(vbOK);
    click(QStringLiteral("cpOpenMailNotice"));
    if (GetParam().message) {
        ASSERT_EQ(answers_.messages().size(), 1);
        EXPECT_EQ(answers_.messages().first().text, gsTextTable(GetParam().message));
    } else {
        EXPECT_TRUE(answers_.messages().isEmpty());
    }
    EXPECT_EQ(notify_.calls.contains(QStringLiteral("ShowForwardSendingMail()")), GetParam().dialog);
    EXPECT_EQ(setting(QStringLiteral("Forward\\Mail"), QStringLiteral("chkSendToMail")),
              QLatin1String(GetParam().now));
    // The panel image and the check mark must both follow the stored value.
    const bool on = QLatin1String(GetParam().now) == QLatin1String("1");
    EXPECT_EQ(panelImage(3), on ? SharedImage::MailOn : SharedImage::MailOff);
    EXPECT_EQ(checked("cpOpenMailNotice"), on);
}

INSTANTIATE_TEST_SUITE_P(
    Menus, MailForwardingOn,
    testing::Values(MailCase{"invalidAddress", "owner-at-home", "0", "smtp.example.org", 380, true, "0"},
                    MailCase{"noTransport", "owner@example.org", "0", "", 381, true, "0"},
                    MailCase{"smtpServer", "owner@example.org", "0", "smtp.example.org", 0, false, "1"},
                    MailCase{"mailProgram", "owner@example.org", "1", "", 0, false, "1"}),
    [](const testing::TestParamInfo<MailCase>& testCase) { return std::string(testCase.param.name); });

// mnuHelp(1) opens the product page, and ChkForNewVer opens the update page, in that order.
TEST_F(MenuCommandsTest, TheMakersPagesOpenInTheBrowser) {
    globals().gsAppVersion = QStringLiteral("2.0.7");
    window().Show();
    window().setLinkOpener([this](const QUrl& url) {
        opened << url;
        return true;
    });
    click(QStringLiteral("mnuHelp(1)"));
    click(QStringLiteral("ChkForNewVer"));
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0], QUrl(aboutAddresses().product));
    // The query is removed before comparing, because the update address gains query items; those
    // are then checked: CurVer must equal gsAppVersion, and a Comment item must be present.
    EXPECT_EQ(opened[1].adjusted(QUrl::RemoveQuery),
              QUrl(aboutAddresses().update).adjusted(QUrl::RemoveQuery));
    const QUrlQuery query(opened[1]);
    EXPECT_TRUE(query.hasQueryItem(QStringLiteral("Comment")));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("CurVer")), QStringLiteral("2.0.7"));
}

// Each whenModal is set up before its click, because the click does not return until the modal
// window closes.
TEST_F(MenuCommandsTest, AboutAndTheWebJournalOpenModal) {
    window().Show();
    QString seen;
    whenModal([&seen](QWidget* modal) {
        seen = modal->objectName();
        modal->close();
    });
    click(QStringLiteral("mnuHelp(3)"));
    EXPECT_EQ(seen, QStringLiteral("frmAbout"));

    int shownKind = -1;
    whenModal([&shownKind](QWidget* modal) {
        if (auto* journal = qobject_cast<frmLog*>(modal))
            shownKind = control<QComboBox>(*journal, "cmbWhatToShow")->currentIndex();
        modal->close();
    });
    click(QStringLiteral("cpLogWeb-Server"));
    EXPECT_EQ(shownKind, 3);
}

// The Translation item shares its group with LineCOntrol, is the last action in that group, has
// the caption "&Translations" and opens frmTranser as a modal window.
TEST_F(MenuCommandsTest, TheToolsMenuOpensTheTranslationEditor) {
    window().Show();
    TrellisPopupMenu* menu = window().m_cMenu();
    const int item = menu->IndexForKey(QStringLiteral("Translation"));
    ASSERT_GT(item, 0);
    // With the other tools, last in the Tools menu.
    EXPECT_EQ(menu->groupOf(item), menu->groupOf(menu->IndexForKey(QStringLiteral("LineCOntrol"))));
    EXPECT_EQ(menu->groupOf(item)->actions().last(), menu->action(item));
    EXPECT_EQ(menu->Caption(item), QStringLiteral("&Translations"));
    QString seen;
    bool modal = false;
    whenModal([&](QWidget* window) {
        seen = window->objectName();
        modal = window->isModal();
        window->close();
    });
    click(QStringLiteral("Translation"));
    EXPECT_EQ(seen, QStringLiteral("frmTranser"));
    EXPECT_TRUE(modal);
}

// In service mode with ServiceMSG unset, Exit first shows frmInfo with the don't-show-again box
// visible. The details begin with the app title followed by a space.
TEST_F(MenuCommandsTest, ExitUnderAServiceTellsOnceThatAnsweringGoesOn) {
    removeSetting(QString(), QStringLiteral("ServiceMSG"));
    window().Show();
    globals().gbServiceMode = true;
    globals().gsAppTitle = QStringLiteral("Zolt 2.0");
    QSignalSpy ended(&window(), &frmMain::unloaded);
    QString details;
    whenModal([&details](QWidget* modal) {
        auto* box = qobject_cast<frmInfo*>(modal);
        ASSERT_NE(box, nullptr);
        // Ticking the box and pressing OK must store ServiceMSG as "1" at the root, and the window
        // still unloads exactly once.
        details = box->txtDetails->toPlainText();
        EXPECT_FALSE(box->chkDontShowAgain->isHidden());
        box->chkDontShowAgain->setChecked(true);
        box->cmdOK->click();
    });
    click(QStringLiteral("Exit"));
    EXPECT_TRUE(details.startsWith(QStringLiteral("Zolt 2.0 "))) << details.toStdString();
    EXPECT_EQ(rootValue(QStringLiteral("ServiceMSG")), QStringLiteral("1"));
    EXPECT_EQ(ended.count(), 1);
}

// Once ServiceMSG is "1", exiting under the service shows no window at all; stExit is a second key
// for the same command.
TEST_F(MenuCommandsTest, ExitAsksNothingOnceToldOrWithAServiceProcess) {
    setSetting(QString(), QStringLiteral("ServiceMSG"), QStringLiteral("1"));
    window().Show();
    globals().gbServiceMode = true;
    QSignalSpy ended(&window(), &frmMain::unloaded);
    click(QStringLiteral("stExit"));
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// When not in service mode, Exit asks nothing and unloads at once, and ServiceMSG is left unset.
TEST_F(MenuCommandsTest, ExitWithTheServiceAsAProcessGoesStraightOn) {
    removeSetting(QString(), QStringLiteral("ServiceMSG"));
    window().Show();
    globals().gbServiceMode = false;
    QSignalSpy ended(&window(), &frmMain::unloaded);
    click(QStringLiteral("Exit"));
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(rootValue(QStringLiteral("ServiceMSG")), QString());
}

} // namespace
} // namespace zolt::desktop::test
