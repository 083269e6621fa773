#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QBoxLayout;
class QToolButton;
class QVBoxLayout;

namespace zolt::desktop {

// A strip of bands laid out in rows, each band holding one toolbar, menu bar
// or panel and carrying a text tag that tells its owner which one it is.
// A toolbar or menu bar that is too narrow for its buttons shows a chevron;
// pressing it raises ChevronClick and shows nothing by itself, so the owner
// decides what drops down (TrellisToolBar::ShowChevron, say).
class TrellisReBar : public QWidget {
    Q_OBJECT
public:
    explicit TrellisReBar(QWidget* parent = nullptr);

    // Adds a band holding child (which the rebar takes over) and returns its
    // identifier, counted from 0. newRow starts a new row; otherwise the band
    // shares the row of the band before it. A fixed-size band keeps its own
    // width; the others share the room their row leaves.
    int AddBand(QWidget* child, const QString& tag, bool newRow = true, bool fixedSize = false);
    int BandCount() const { return static_cast<int>(bands_.size()); }
    // "" for a band without a tag or an identifier not in use.
    QString BandTag(int bandId) const;
    QWidget* BandChild(int bandId) const;
    // The band holding the chevron button, -1 when none does.
    int BandOfChevron(const QToolButton* chevron) const;
    // The band's chevron, nullptr for a band whose child has none.
    QToolButton* Chevron(int bandId) const;

    // The height the rebar takes, in pixels.
    int RebarHeight() const;
    // Takes the parent's width and its own height, as its parent asks when it
    // is resized.
    void FitToParent();

signals:
    // The rebar's height changed, in pixels.
    void HeightChanged(int newHeight);
    // The chevron of a band was pressed; its rectangle on the screen, in twips.
    void ChevronClick(int bandId, int left, int top, int right, int bottom);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Band {
        QPointer<QWidget> child;
        QString tag;
        QPointer<QToolButton> chevron;
        QBoxLayout* row = nullptr;
    };

    QVBoxLayout* rows_;
    QList<Band> bands_;
    int lastHeight_ = -1;
};

} // namespace zolt::desktop
