#pragma once

#include <QIcon>
#include <QList>
#include <QStatusBar>

class QLabel;

namespace zolt::desktop {

// A status bar of panels numbered from 1, each with a text, a tooltip and an
// optional picture from the image list.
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

    QString PanelText(int panel) const;
    void setPanelText(int panel, const QString& text);
    void setPanelToolTip(int panel, const QString& toolTip);
    // -1 takes the picture away.
    void setPanelImage(int panel, int image);
    int PanelImage(int panel) const;
    // The panel's place on the status bar, in pixels.
    QRect PanelRect(int panel) const;

signals:
    // Button: 1 left, 2 right, 4 middle.
    void PanelClick(int panel, int button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Panel {
        QWidget* frame = nullptr;
        QLabel* picture = nullptr;
        QLabel* text = nullptr;
        int image = -1;
    };
    const Panel* panelAt(int panel) const;
    void alignText(QLabel* text) const;

    QList<QIcon> images_;
    QList<Panel> panels_;
};

} // namespace zolt::desktop
