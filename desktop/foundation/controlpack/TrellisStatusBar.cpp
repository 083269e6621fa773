/*
 * Builds a status bar of numbered panels, each a framed row holding a picture label and a
 * PanelLabel. PanelLabel keeps the whole text, shows as much of it as fits with an ellipsis and
 * calls back when it starts or stops shortening; the bar then rewrites the frame's tooltip from
 * the panel's own tooltip and the whole text. The bar paints messages itself, shortened to
 * messageRect, and messageChanged puts a too-long message in the bar's tooltip. Panels are looked
 * up by number through panelAt, and an event filter on each frame turns mouse presses into
 * PanelClick.
 */
#include "desktop/foundation/controlpack/TrellisStatusBar.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <functional>

namespace zolt::desktop {

// A panel's text: it asks for the room of its whole text but takes what it
// gets, down to an ellipsis, so a long text never widens the bar and with it
// the window.
class PanelLabel : public QLabel {
public:
    // The whole text shows at first; the first resize shortens it to the room the label gets.
    explicit PanelLabel(const QString& text, QWidget* parent) : QLabel(parent), full_(text) {
        setTextFormat(Qt::PlainText);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        QLabel::setText(text);
    }
    const QString& fullText() const { return full_; }
    bool elided() const { return elided_; }
    void setFullText(const QString& text) {
        if (text == full_)
            return;
        full_ = text;
        // updateGeometry makes the layout ask for the new size hint before the text is shortened
        // to the current width.
        updateGeometry();
        shorten();
    }
    // Runs when the text starts or stops showing shortened.
    std::function<void()> elidedChanged;

    // The hint asks for the whole text's width: a text 80 pixels wide with no margins asks for 80.
    QSize sizeHint() const override {
        const QMargins m = contentsMargins();
        return QSize(fontMetrics().horizontalAdvance(full_) + m.left() + m.right() + 2 * margin(),
                     QLabel::sizeHint().height());
    }
    QSize minimumSizeHint() const override {
        const QMargins m = contentsMargins();
        // With no text width in the minimum, the layout may shrink the label to nothing but its
        // margins.
        return QSize(m.left() + m.right() + 2 * margin(), QLabel::minimumSizeHint().height());
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        shorten();
    }

private:
    void shorten() {
        // The room can go below zero when margins exceed the width, hence the clamp to 0.
        const int room = contentsRect().width() - 2 * margin();
        const QString shown = fontMetrics().elidedText(full_, Qt::ElideRight, std::max(room, 0));
        const bool elided = shown != full_;
        // setText runs only when the shown text actually changes.
        if (shown != text())
            QLabel::setText(shown);
        // The callback runs on a change of state, not on every resize.
        if (elided != elided_) {
            elided_ = elided;
            if (elidedChanged)
                elidedChanged();
        }
    }

    QString full_;
    bool elided_ = false;
};

TrellisStatusBar::TrellisStatusBar(QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(true);
    // The bar's own messageChanged reacts to each new or cleared message.
    connect(this, &QStatusBar::messageChanged, this, &TrellisStatusBar::messageChanged);
}

int TrellisStatusBar::AddPanel(const QString& text, const QString& toolTip, int image, int minWidth,
                               int stretch) {
    Panel panel;
    auto* frame = new QFrame(this);
    frame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    frame->setMinimumWidth(minWidth);
    frame->setToolTip(toolTip);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(2, 0, 2, 0);
    row->setSpacing(3);
    panel.frame = frame;
    panel.picture = new QLabel(frame);
    panel.text = new PanelLabel(text, frame);
    panel.toolTip = toolTip;
    // The alignment is set before the label goes into the row.
    alignText(panel.text);
    row->addWidget(panel.picture);
    row->addWidget(panel.text, 1);
    // Presses on the frame reach eventFilter, which turns them into PanelClick.
    frame->installEventFilter(this);
    panels_.append(panel);
    addWidget(frame, stretch);
    const int number = static_cast<int>(panels_.size());
    // The callback is set after the append and finds the panel by number, since the list may move
    // its items when it grows.
    panel.text->elidedChanged = [this, number] { showToolTip(panels_.at(number - 1)); };
    // The picture is set through the number, so the panel must already be in the list.
    setPanelImage(number, image);
    return number;
}

const TrellisStatusBar::Panel* TrellisStatusBar::panelAt(int panel) const {
    return panel >= 1 && panel <= panels_.size() ? &panels_.at(panel - 1) : nullptr;
}

QString TrellisStatusBar::PanelText(int panel) const {
    const Panel* p = panelAt(panel);
    return p ? p->text->fullText() : QString();
}

void TrellisStatusBar::setPanelText(int panel, const QString& text) {
    if (const Panel* p = panelAt(panel)) {
        // setFullText does nothing for an unchanged text, but the tooltip is rebuilt anyway.
        p->text->setFullText(text);
        showToolTip(*p);
    }
}

void TrellisStatusBar::setPanelToolTip(int panel, const QString& toolTip) {
    if (panel < 1 || panel > panels_.size())
        return;
    panels_[panel - 1].toolTip = toolTip;
    showToolTip(panels_.at(panel - 1));
}

QString TrellisStatusBar::PanelToolTip(int panel) const {
    const Panel* p = panelAt(panel);
    return p ? p->frame->toolTip() : QString();
}

void TrellisStatusBar::setPanelVisible(int panel, bool visible) {
    if (const Panel* p = panelAt(panel))
        p->frame->setVisible(visible);
}

bool TrellisStatusBar::PanelVisible(int panel) const {
    const Panel* p = panelAt(panel);
    // isHidden reports the panel's own setting, which holds even while the bar itself is hidden.
    return p && !p->frame->isHidden();
}

bool TrellisStatusBar::PanelElided(int panel) const {
    const Panel* p = panelAt(panel);
    return p && p->text->elided();
}

// A shortened text is read whole in the tooltip, after the panel's own one.
void TrellisStatusBar::showToolTip(const Panel& panel) const {
    if (!panel.text->elided())
        panel.frame->setToolTip(panel.toolTip);
    else if (panel.toolTip.isEmpty())
        panel.frame->setToolTip(panel.text->fullText());
    else
        panel.frame->setToolTip(panel.toolTip + QLatin1Char('\n') + panel.text->fullText());
}

QRect TrellisStatusBar::messageRect() const {
    // A bar 400 pixels wide writes from x 6 over 382 pixels; a bar narrower than 18 gets width 0.
    return QRect(6, 0, std::max(width() - 18, 0), height());
}

void TrellisStatusBar::messageChanged(const QString& message) {
    // This uses the same rectangle as paintEvent, so the tooltip appears exactly when the painted
    // message is cut.
    const bool elided =
        !message.isEmpty() && fontMetrics().horizontalAdvance(message) > messageRect().width();
    setToolTip(elided ? message : QString());
}

// A message across the bar as QStatusBar writes it, shortened to the bar.
void TrellisStatusBar::paintEvent(QPaintEvent* event) {
    const QString message = currentMessage();
    if (message.isEmpty()) {
        // With no message QStatusBar paints the bar and its panels as usual.
        QStatusBar::paintEvent(event);
        return;
    }
    QPainter p(this);
    QStyleOption opt;
    opt.initFrom(this);
    // Only the bar's background is drawn by the style; the message text is drawn below, shortened
    // to messageRect.
    style()->drawPrimitive(QStyle::PE_PanelStatusBar, &opt, &p, this);
    const QRect room = messageRect();
    p.setPen(palette().windowText().color());
    p.drawText(room, Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine,
               fontMetrics().elidedText(message, Qt::ElideRight, room.width()));
}

void TrellisStatusBar::setPanelImage(int panel, int image) {
    if (panel < 1 || panel > panels_.size())
        return;
    Panel& p = panels_[panel - 1];
    if (image >= 0 && image < images_.size()) {
        // Pictures are drawn at the style's small icon size.
        const int side = style()->pixelMetric(QStyle::PM_SmallIconSize);
        p.picture->setPixmap(images_.at(image).pixmap(side, side));
        p.picture->show();
        // An index outside the image list clears the picture and stores -1.
        p.image = image;
    } else {
        p.picture->clear();
        p.picture->hide();
        p.image = -1;
    }
}

int TrellisStatusBar::PanelImage(int panel) const {
    const Panel* p = panelAt(panel);
    return p ? p->image : -1;
}

QRect TrellisStatusBar::PanelRect(int panel) const {
    const Panel* p = panelAt(panel);
    return p ? p->frame->geometry() : QRect();
}

// A label lines plain text up by the text's own direction, so a time or a
// number would stick to the left of a right-to-left bar: the bar's direction
// decides instead.
void TrellisStatusBar::alignText(QLabel* text) const {
    const Qt::Alignment side = layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    // AlignAbsolute keeps left and right literal instead of mirroring them again under a
    // right-to-left direction.
    text->setAlignment(Qt::AlignAbsolute | side | Qt::AlignVCenter);
}

void TrellisStatusBar::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LayoutDirectionChange) {
        // The alignment was fixed when each panel was added, so a change of direction sets it
        // again.
        for (const Panel& panel : panels_)
            alignText(panel.text);
    }
    QStatusBar::changeEvent(event);
}

void TrellisStatusBar::resizeEvent(QResizeEvent* event) {
    QStatusBar::resizeEvent(event);
    // A resize can make the current message fit or stop fitting.
    messageChanged(currentMessage());
}

bool TrellisStatusBar::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        for (int i = 0; i < panels_.size(); ++i) {
            if (panels_.at(i).frame != watched)
                continue;
            const auto button = static_cast<QMouseEvent*>(event)->button();
            // Left gives 1, right 2, and every other button 4.
            const int code = button == Qt::LeftButton ? 1 : button == Qt::RightButton ? 2 : 4;
            emit PanelClick(i + 1, code);
            // The press is consumed once it becomes PanelClick.
            return true;
        }
    }
    return QStatusBar::eventFilter(watched, event);
}

} // namespace zolt::desktop
