/*
 * Wraps QTabWidget so callers use tab numbers from 1 while Qt uses indices from 0, converting each
 * way in every method. keys_ holds one key per tab in the order AddTab appended them, so a key's
 * position matches its tab's index.
 */
#include "desktop/foundation/controlpack/TrellisTabControl.h"

#include <QStackedWidget>

namespace zolt::desktop {

TrellisTabControl::TrellisTabControl(QWidget* parent) : QTabWidget(parent) {
    connect(this, &QTabWidget::currentChanged, this, [this](int index) {
        // Qt gives -1 when no tab is left; that raises no TabClick.
        if (index >= 0)
            emit TabClick(index + 1);
    });
}

int TrellisTabControl::AddTab(const QString& key, const QString& caption, int image, QWidget* page) {
    if (!page)
        page = new QWidget;
    // keys_ and the tabs line up because AddTab appends to both.
    keys_.append(key);
    const QIcon icon = image >= 0 && image < images_.size() ? images_.at(image) : QIcon();
    return addTab(page, icon, caption) + 1;
}

QString TrellisTabControl::TabKey(int tab) const {
    return tab >= 1 && tab <= keys_.size() ? keys_.at(tab - 1) : QString();
}

int TrellisTabControl::TabForKey(const QString& key) const {
    // indexOf's -1 for a missing key becomes 0.
    return static_cast<int>(keys_.indexOf(key)) + 1;
}

QString TrellisTabControl::TabCaption(int tab) const {
    return tabText(tab - 1);
}

void TrellisTabControl::setTabCaption(int tab, const QString& caption) {
    setTabText(tab - 1, caption);
}

QWidget* TrellisTabControl::TabPage(int tab) const {
    return widget(tab - 1);
}

int TrellisTabControl::SelectedTab() const {
    return currentIndex() + 1;
}

void TrellisTabControl::SelectTab(int tab) {
    if (tab >= 1 && tab <= count())
        setCurrentIndex(tab - 1);
}

void TrellisTabControl::SelectTab(const QString& key) {
    SelectTab(TabForKey(key));
}

QRect TrellisTabControl::ClientRect() const {
    const QStackedWidget* pages = findChild<QStackedWidget*>(QString(), Qt::FindDirectChildrenOnly);
    // QTabWidget keeps its pages in a QStackedWidget child; without one the whole control is used.
    return pages ? pages->geometry() : rect();
}

} // namespace zolt::desktop
