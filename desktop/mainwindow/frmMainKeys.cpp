// The keys of the main window's commands, as Linux desktop programs use
// them: Delete and Enter on the calls list, Ctrl+F and F5 anywhere in the
// window. The menus show them beside their items.
#include "desktop/mainwindow/frmMain.h"

#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/controlpack/TrellisGrid.h"
#include "desktop/foundation/controlpack/TrellisPopupMenu.h"
#include "desktop/foundation/neighbours/CallViews.h"

#include "ui_frmMain.h"

#include <QMenu>
#include <QShortcut>

namespace zolt::desktop {

namespace {

QString keyText(const QKeySequence& keys) {
    return keys.toString(QKeySequence::NativeText);
}

} // namespace

void frmMain::wireKeys() {
    // Delete and Enter act on the calls list only while it has the focus:
    // elsewhere (a folder's name being edited, a list of the quick answering
    // bar) they keep their own meaning.
    TrellisGrid* list = ui_->trlGrid1;
    new QShortcut(
        QKeySequence::Delete, list, this, [this] { tlbrCallsList_ButtonClick(5); },
        Qt::WidgetWithChildrenShortcut);
    for (const Qt::Key enter : {Qt::Key_Return, Qt::Key_Enter}) {
        new QShortcut(
            QKeySequence(enter), list, this,
            [this] {
                // As a double click on the selected call does.
                if (ui_->trlGrid1->SelectedRow() > 0)
                    trlGrid1_RowDoubleClick();
            },
            Qt::WidgetWithChildrenShortcut);
    }
    new QShortcut(QKeySequence::Find, this, this, [this] { runMenuCommand(QStringLiteral("Search")); });
    new QShortcut(QKeySequence::Refresh, this, this, &frmMain::RefreshCallsList);
}

void frmMain::showMenuKeys() {
    if (!m_cMenu_)
        return;
    const auto show = [this](const char* key, const QString& keys) {
        m_cMenu_->setKeyText(m_cMenu_->IndexForKey(QLatin1String(key)), keys);
    };
    show("Delete", keyText(QKeySequence::Delete));
    show("RCC_DelCall", keyText(QKeySequence::Delete));
    show("Search", keyText(QKeySequence::Find));
    // Enter does what a double click does, which the settings choose.
    const QString enter = keyText(QKeySequence(Qt::Key_Enter));
    const bool details = globals_.gbDblClickOnCallOpenCallDetails;
    show("Edit", details ? enter : QString());
    show("RCC_CallProp", details ? enter : QString());
    show("RCC_Play", details ? QString() : enter);
}

void frmMain::wireMenuKeys() {
    // The settings dialog may change what a double click does at any time.
    for (const char* item : {"Edit", "RCC_CallProp"}) {
        if (QMenu* group = m_cMenu_->groupOf(m_cMenu_->IndexForKey(QLatin1String(item))))
            connect(group, &QMenu::aboutToShow, this, &frmMain::showMenuKeys, Qt::UniqueConnection);
    }
}

void frmMain::RefreshCallsList() {
    if (!loaded_ || busy())
        return;
    DesktopGlobals& g = globals_;
    CallViews& views = neighbour<CallViews>();
    if (g.gsCurrentFolder == QStringLiteral("Last"))
        views.LoadLastList(*ui_->trlGrid1);
    else
        CreateCallsList(g.gsAppFolder + g.gsCurrentFolder);
    views.UpdateFolderCount(g.gsCurrentFolder);
    views.UpdateFolderCount(QStringLiteral("Last"));
    if (g.goTodayNode)
        views.UpdateFolderCount(g.goTodayNode->Key());
}

} // namespace zolt::desktop
