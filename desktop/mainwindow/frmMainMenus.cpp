// The main window's menu object: the five menus of the menu bar and the seven
// hidden groups other handlers pop up, every item with its key.
#include "desktop/mainwindow/frmMain.h"

#include "common/SettingNames.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/controlpack/TrellisPopupMenu.h"
#include "desktop/foundation/mdlHelp.h"
#include "desktop/foundation/neighbours/ServiceLink.h"
#include "desktop/foundation/pictures/SharedImages.h"

namespace zolt::desktop {

namespace {

// One item: a text number (0 for a separator), its picture in trlImageList2
// (-1 none) and its key.
struct MenuItem {
    // Text number looked up through gsTextTable; 0 makes the item a separator, which captionOf
    // turns into "-" and CreateMenus gives no picture whatever its image says.
    long text;
    int image;
    // Key by which the menu finds the item again (IndexForKey) and by which m_cMenu_Click picks
    // the command; separators carry keys of their own, such as "mnuFile(11)".
    const char* key;
};

// A top item and the items of its group. A menu-bar group's captions carry
// an access key; a hidden group's header is never shown.
struct MenuGroup {
    // Caption number of the group's header; the hidden groups hold 0 because their header gets an
    // empty caption.
    long text;
    const char* key;
    // When true, the header is hidden after its items are added, so the group stays out of the
    // menu bar and is reached only by its key.
    bool hidden;
    std::initializer_list<MenuItem> items;
};

// Groups are added in this order, each header followed by its items, so the five shown groups make
// the menu bar left to right. The View items use folder paths as keys, which m_cMenu_Click matches
// to the tree's folder nodes.
const MenuGroup kMenus[] = {
    {21,
     "mnuFileTop",
     false,
     {{25, 20, "NewFolder"},
      {26, 21, "EditFolderName"},
      {27, 22, "DelFolder"},
      {0, -1, "mnuFile(11)"},
      {363, 17, "Dialer"},
      {0, -1, "mnuFile(7)"},
      {110, 13, "Search"},
      {0, -1, "mnuFile(4)"},
      {28, -1, "Hide"},
      {29, -1, "Exit"}}},
    {35,
     "mnuEditTop",
     false,
     {{36, 8, "BackMsg"},
      {37, 7, "NextMsg"},
      {0, -1, "mnuEdit(2)"},
      {22, 2, "Edit"},
      {23, 6, "Save"},
      {24, 4, "Delete"},
      {0, -1, "mnuEdit(7)"},
      {42, 5, "SaveToPC"}}},
    {50,
     "mnuViewTop",
     false,
     {{123, -1, "Last"},
      {125, -1, "\\Data\\Log\\"},
      {126, -1, "\\Data\\Saved\\"},
      {128, -1, "\\Data\\Recycle\\"}}},
    {60,
     "mnuToolsTop",
     false,
     {{61, 14, "AnsweringMode"},
      {0, -1, "mnuTool(1)"},
      {62, 10, "Events"},
      {63, 18, "Notice"},
      {64, 11, "Access"},
      {0, -1, "mnuTool(2)"},
      {65, 9, "Contacts"},
      {0, -1, "mnuTool(3)"},
      {66, 12, "Properties"},
      {67, -1, "Journal"},
      {68, -1, "LineCOntrol"},
      {69, -1, "Translation"}}},
    {75,
     "mnuHelpTop",
     false,
     {{76, 23, "mnuHelp(0)"},
      {80, 3, "ChkForNewVer"},
      {79, -1, "support"},
      {0, -1, "mnuHelp(support)"},
      {77, 24, "mnuHelp(1)"},
      {0, -1, "mnuHelp(2)"},
      {78, -1, "mnuHelp(3)"}}},
    {0, "mnuModemStatus", true, {{100, -1, "ON"}, {101, -1, "OFF"}, {102, -1, "AUTO"}}},
    {0,
     "mnuSysTry",
     true,
     {{347, -1, "stExit"},
      {0, -1, "st4"},
      {65, 9, "srContacts"},
      {0, -1, "st3"},
      {108, 12, "stProporties"},
      {103, 14, "srAnsweringMode"},
      {0, -1, "st2"},
      {576, 16, "stCloseLine"},
      {575, 15, "stOpenLine"},
      {0, -1, "st1"},
      {88, -1, "stShow"}}},
    {0,
     "FOLDER",
     true,
     {{151, 13, "SEARCH"},
      {0, -1, "RC_PASS1"},
      {25, 20, "NEW"},
      {26, 21, "EDIT"},
      {27, 22, "DELETE"},
      {0, -1, "RC_PASS2"},
      {43, -1, "EMPTYREC"},
      {0, -1, "RC_PASS3"},
      {32, -1, "PROPERTIES"}}},
    {0,
     "mnuCallslistRC",
     true,
     {{184, 27, "RCC_Play"},
      {0, -1, "RC_CLLS0"},
      {650, 2, "RCC_CallProp"},
      {0, -1, "RC_CLLS1"},
      {23, 6, "RCC_SaveMoveTo"},
      {24, -1, "RCC_DelCall"},
      {0, -1, "RC_CLLS2"},
      {461, 9, "RCC_CreateEditContact"},
      {0, -1, "RC_CLLS3"},
      {41, 0, "RCC_MarkAsUnread"},
      {40, 1, "RCC_MarkAsRead"},
      {0, -1, "RC_CLLS4"},
      {42, 5, "RCC_SaveToPC"}}},
    {0,
     "cpViceMail",
     true,
     {{534, 19, "cpOpenVoiceMail"},
      {535, 30, "cpCloseVoiceMail"},
      {0, -1, "cpViceMail1"},
      {349, -1, "cpVoiceMenu"},
      {32, -1, "cpVMProp"}}},
    {0,
     "cpWeb-Site",
     true,
     {{526, 11, "cpOpenWeb-Server"},
      {527, 31, "cpCloseWeb-Server"},
      {0, -1, "cpWeb-Site1"},
      {528, -1, "cpTestWeb-Server"},
      {600, 32, "cpLogWeb-Server"},
      {0, -1, "cpWeb-Site2"},
      {32, -1, "cpPropWeb-Server"}}},
    {0,
     "cpMailNotice",
     true,
     {{520, 28, "cpOpenMailNotice"},
      {521, 29, "cpCloseMailNotice"},
      {0, -1, "cpMailNotice1"},
      {522, -1, "cpServerMailNotice"},
      {319, -1, "cpDetailsMailNotice"},
      {0, -1, "cpMailNotice2"},
      {32, -1, "cpPropMailNotice"}}},
};

// The tray's exit item keeps the blanks that widen the tray menu.
QString captionOf(const MenuGroup& group, const MenuItem& item) {
    // Checked first so that separators of hidden groups also become "-" rather than an empty text.
    if (item.text == 0)
        return QStringLiteral("-");
    // Menu-bar items get the access-key prefix, as their headers do in CreateMenus.
    if (!group.hidden)
        return QStringLiteral("&") + gsTextTable(item.text);
    // Only the tray's exit item matches; 22 blanks follow its text.
    if (QLatin1String(item.key) == QLatin1String("stExit"))
        return gsTextTable(item.text) + QString(22, QLatin1Char(' '));
    return gsTextTable(item.text);
}

} // namespace

// Called by Form_Load before showMenuKeys; MakeEditMenuEna and m_cMenu_Click do nothing until it
// has set m_cMenu_.
void frmMain::CreateMenus() {
    // Parented to the window, so Qt deletes it along with the window.
    m_cMenu_ = new TrellisPopupMenu(this);
    m_cMenu_->setObjectName(QStringLiteral("m_cMenu"));
    // The desktop's own font, so the menus read like the desktop's other menus.
    m_cMenu_->setFont(font());
    // The image numbers in kMenus index this shared list.
    m_cMenu_->setImageList(sharedImages());
    for (const MenuGroup& group : kMenus) {
        const QString caption = group.hidden ? QString() : QStringLiteral("&") + gsTextTable(group.text);
        // A header is added with parent 0; the index AddItem returns is the parent for every item
        // of the group.
        const int parent =
            m_cMenu_->AddItem(caption, QString(), 0, 0, -1, false, true, QLatin1String(group.key));
        for (const MenuItem& item : group.items)
            m_cMenu_->AddItem(captionOf(group, item), QString(), 0, parent, item.text ? item.image : -1,
                              false, true, QLatin1String(item.key));
        // Hidden only after its items exist, so those items can still be popped up by key.
        if (group.hidden)
            m_cMenu_->setVisible(m_cMenu_->IndexForKey(QLatin1String(group.key)), false);
    }
    // Click passes an item index, which m_cMenu_Click turns back into a key.
    connect(m_cMenu_, &TrellisPopupMenu::Click, this, &frmMain::m_cMenu_Click);
    // Runs last, once every key above is in the menu.
    wireMenuKeys();
}

void frmMain::MakeEditMenuEna(bool bEna) {
    if (!m_cMenu_)
        return;
    // The six command items of the Edit group; its two separators are left as they are.
    for (const char* key : {"BackMsg", "NextMsg", "Edit", "Save", "Delete", "SaveToPC"})
        m_cMenu_->setEnabled(m_cMenu_->IndexForKey(QLatin1String(key)), bEna);
}

// The commands of the window's own life, the view and the toolbar's
// dialogs; the rest in runMenuCommand.
void frmMain::m_cMenu_Click(int itemNumber) {
    if (!m_cMenu_)
        return;
    // Commands go by key, so adding or reordering items in kMenus does not move a command to
    // another item.
    const QString key = m_cMenu_->KeyForIndex(itemNumber);
    DesktopGlobals& g = globals_;
    // close() reaches Form_Unload, which hides the window into the tray unless bExitApp is set, so
    // Hide never ends the program.
    if (key == QStringLiteral("Hide")) {
        close();
    } else if (key == QStringLiteral("Exit") || key == QStringLiteral("stExit")) {
        // The File menu's exit and the tray's exit take the same path.
        exitFromMenu();
    } else if (key == QStringLiteral("stShow")) {
        Show();
    } else if (key == QStringLiteral("Last")) {
        trlTreeView1_NodeClick(g.goLastNode);
    } else if (key == QStringLiteral("\\Data\\Log\\")) {
        trlTreeView1_NodeClick(g.goLogNode);
    } else if (key == QStringLiteral("\\Data\\Saved\\")) {
        trlTreeView1_NodeClick(g.goSavedNode);
    } else if (key == QStringLiteral("\\Data\\Recycle\\")) {
        trlTreeView1_NodeClick(g.goRecycleNode);
    } else if (key == QStringLiteral("AnsweringMode") || key == QStringLiteral("srAnsweringMode")) {
        // Toolbar button numbers: 1 answering, 2 events, 3 notice, 4 access, 7 properties, 8
        // journal; the tray's two items share buttons with their File and Tools twins.
        cToolbar1_ButtonClick(1);
    } else if (key == QStringLiteral("Events")) {
        cToolbar1_ButtonClick(2);
    } else if (key == QStringLiteral("Notice")) {
        cToolbar1_ButtonClick(3);
    } else if (key == QStringLiteral("Access")) {
        cToolbar1_ButtonClick(4);
    } else if (key == QStringLiteral("Properties") || key == QStringLiteral("stProporties")) {
        cToolbar1_ButtonClick(7);
    } else if (key == QStringLiteral("Journal")) {
        cToolbar1_ButtonClick(8);
    } else if (key == QStringLiteral("ON") || key == QStringLiteral("stOpenLine")) {
        // Line mode 0 opens the line, 1 closes it, and 2 switches it by the hours Form_Load read
        // into gsTimeOn and gsTimeOff.
        neighbour<ServiceLink>().SetLineMode(0, QString(), QString());
    } else if (key == QStringLiteral("OFF")) {
        // The modem menu's OFF and the tray's close-line item both send mode 1.
        neighbour<ServiceLink>().SetLineMode(1, QString(), QString());
    } else if (key == QStringLiteral("stCloseLine")) {
        neighbour<ServiceLink>().SetLineMode(1, QString(), QString());
    } else if (key == QStringLiteral("AUTO")) {
        neighbour<ServiceLink>().SetLineMode(2, g.gsTimeOn, g.gsTimeOff);
    } else if (key == QStringLiteral("mnuHelp(0)")) {
        // Help pages are opened by file name through openHelp.
        openHelp(QStringLiteral("index.htm"));
    } else if (key == QStringLiteral("support")) {
        openHelp(QStringLiteral("support.htm"));
    } else {
        // Separators and group headers name no command.
        runMenuCommand(key);
    }
}

} // namespace zolt::desktop
