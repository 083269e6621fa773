#pragma once

#include <QIcon>
#include <QList>
#include <QStatusBar>

class QLabel;

namespace zolt::desktop {

class PanelLabel;

// A status bar of panels numbered from 1, each with a text, a tooltip and an
// optional picture from the image list. No text widens the bar: a text longer
// than its panel's room, or a message longer than the bar, shows shortened
// with an ellipsis, and the whole text is the panel's (or the bar's) tooltip.
class TrellisStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit TrellisStatusBar(QWidget* parent = nullptr);

    void setImageList(const QList<QIcon>& images) { images_ = images; }
    // Adds a panel and returns its number. image -1 shows none; stretch > 0
    // lets the panel take the room left over.
    int AddPanel(const QString& text, const QString& toolTip = QString(), int image = -1, int minWidth = 0,
                 int stretch = 0);
    int PanelCount() const { return static_cast<int>(panels_.size()); }

    // The whole text, also when it shows shortened.
    QString PanelText(int panel) const;
    void setPanelText(int panel, const QString& text);
    void setPanelToolTip(int panel, const QString& toolTip);
    // The tooltip as it stands: the whole text while it shows shortened.
    QString PanelToolTip(int panel) const;
    // The text shows shortened.
    bool PanelElided(int panel) const;
    // -1 takes the picture away.
    void setPanelImage(int panel, int image);
    int PanelImage(int panel) const;
    // The panel's place on the status bar, in pixels.
    QRect PanelRect(int panel) const;
    // A panel that stands only while it has something to say.
    void setPanelVisible(int panel, bool visible);
    bool PanelVisible(int panel) const;

signals:
    // Button: 1 left, 2 right, 4 middle.
    void PanelClick(int panel, int button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Panel {
        QWidget* frame = nullptr;
        QLabel* picture = nullptr;
        PanelLabel* text = nullptr;
        QString toolTip;
        int image = -1;
    };
    const Panel* panelAt(int panel) const;
    void alignText(QLabel* text) const;
    void showToolTip(const Panel& panel) const;
    // Where a message is written across the bar.
    QRect messageRect() const;
    void messageChanged(const QString& message);

    QList<QIcon> images_;
    QList<Panel> panels_;
};

} // namespace zolt::desktop
