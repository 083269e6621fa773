#include "desktop/foundation/controlpack/TrellisStatusBar.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>

namespace zolt::desktop {

TrellisStatusBar::TrellisStatusBar(QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(true);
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
    panel.text = new QLabel(text, frame);
    panel.text->setTextFormat(Qt::PlainText);
    alignText(panel.text);
    row->addWidget(panel.picture);
    row->addWidget(panel.text, 1);
    frame->installEventFilter(this);
    panels_.append(panel);
    addWidget(frame, stretch);
    const int number = static_cast<int>(panels_.size());
    setPanelImage(number, image);
    return number;
}

const TrellisStatusBar::Panel* TrellisStatusBar::panelAt(int panel) const {
    return panel >= 1 && panel <= panels_.size() ? &panels_.at(panel - 1) : nullptr;
}

QString TrellisStatusBar::PanelText(int panel) const {
    const Panel* p = panelAt(panel);
    return p ? p->text->text() : QString();
}

void TrellisStatusBar::setPanelText(int panel, const QString& text) {
    if (const Panel* p = panelAt(panel))
        p->text->setText(text);
}

void TrellisStatusBar::setPanelToolTip(int panel, const QString& toolTip) {
    if (const Panel* p = panelAt(panel))
        p->frame->setToolTip(toolTip);
}

void TrellisStatusBar::setPanelImage(int panel, int image) {
    if (panel < 1 || panel > panels_.size())
        return;
    Panel& p = panels_[panel - 1];
    if (image >= 0 && image < images_.size()) {
        const int side = style()->pixelMetric(QStyle::PM_SmallIconSize);
        p.picture->setPixmap(images_.at(image).pixmap(side, side));
        p.picture->show();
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
    text->setAlignment(Qt::AlignAbsolute | side | Qt::AlignVCenter);
}

void TrellisStatusBar::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LayoutDirectionChange) {
        for (const Panel& panel : panels_)
            alignText(panel.text);
    }
    QStatusBar::changeEvent(event);
}

bool TrellisStatusBar::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        for (int i = 0; i < panels_.size(); ++i) {
            if (panels_.at(i).frame != watched)
                continue;
            const auto button = static_cast<QMouseEvent*>(event)->button();
            const int code = button == Qt::LeftButton ? 1 : button == Qt::RightButton ? 2 : 4;
            emit PanelClick(i + 1, code);
            return true;
        }
    }
    return QStatusBar::eventFilter(watched, event);
}

} // namespace zolt::desktop
