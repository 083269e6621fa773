#pragma once

#include <QIcon>
#include <QList>
#include <QStringList>
#include <QTabWidget>

namespace zolt::desktop {

// A tab control whose tabs are numbered from 1 in the order they were added
// and carry keys. Each tab has a page; the owner lays its controls out on the
// page, or in the client rectangle when it keeps its own panels.
class TrellisTabControl : public QTabWidget {
    Q_OBJECT
public:
    explicit TrellisTabControl(QWidget* parent = nullptr);

    void setImageList(const QList<QIcon>& images) { images_ = images; }
    // Adds a tab and returns its number. page nullptr gives an empty page;
    // image -1 shows no picture.
    int AddTab(const QString& key, const QString& caption, int image = -1, QWidget* page = nullptr);
    int TabCount() const { return count(); }
    QString TabKey(int tab) const;
    // 0 when no tab has the key (compared whole, with its case).
    int TabForKey(const QString& key) const;
    QString TabCaption(int tab) const;
    void setTabCaption(int tab, const QString& caption);
    QWidget* TabPage(int tab) const;

    // The selected tab's number, 0 when there is none.
    int SelectedTab() const;
    // A number or key not in use changes nothing.
    void SelectTab(int tab);
    void SelectTab(const QString& key);
    // Where the pages lie, in the control's own pixels.
    QRect ClientRect() const;

signals:
    // The selected tab changed, by a click or by the program.
    void TabClick(int tab);

private:
    QList<QIcon> images_;
    QStringList keys_;
};

} // namespace zolt::desktop
