/*
 * Lays bands out as horizontal rows stacked in a vertical layout. Each band records its child, its
 * tag, the row it went into and the extension button of its toolbar or menu bar, if any. Band ids
 * are positions in bands_, counted from 0. The rebar filters events on those buttons, turns a
 * press into ChevronClick with the button's screen rectangle in twips and swallows the release.
 * resizeEvent reports each change of height.
 */
#include "desktop/foundation/controlpack/TrellisReBar.h"

#include "desktop/foundation/Twips.h"

#include <QBoxLayout>
#include <QEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QToolBar>
#include <QToolButton>

namespace zolt::desktop {

namespace {

// The extension buttons Qt's toolbars and menu bars show when their items do
// not fit: the chevron of a band.
QToolButton* chevronOf(QWidget* child) {
    // Only toolbars and menu bars are looked at; any other child gets no chevron.
    const char* name = nullptr;
    if (qobject_cast<QToolBar*>(child))
        name = "qt_toolbar_ext_button";
    else if (qobject_cast<QMenuBar*>(child))
        name = "qt_menubar_ext_button";
    if (!name)
        return nullptr;
    // The button is looked up among the child's direct children by the object name Qt gives it.
    return child->findChild<QToolButton*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
}

} // namespace

TrellisReBar::TrellisReBar(QWidget* parent) : QWidget(parent), rows_(new QVBoxLayout(this)) {
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    // A fixed vertical policy makes the rebar's height follow the rows' size hint.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

int TrellisReBar::AddBand(QWidget* child, const QString& tag, bool newRow, bool fixedSize) {
    Band band;
    band.child = child;
    band.tag = tag;
    // The first band always starts a row, even with newRow false, since there is no row before it
    // to share.
    if (newRow || bands_.isEmpty()) {
        band.row = new QHBoxLayout;
        band.row->setContentsMargins(0, 0, 0, 0);
        band.row->setSpacing(0);
        rows_->addLayout(band.row);
    } else {
        band.row = bands_.last().row;
    }
    if (child) {
        // A stretch of 0 keeps a fixed band at its own width; bands with 1 split what is left.
        band.row->addWidget(child, fixedSize ? 0 : 1);
        band.chevron = chevronOf(child);
        if (band.chevron)
            band.chevron->installEventFilter(this);
    }
    bands_.append(band);
    // Ids run from 0: the first band gets 0, the third gets 2.
    return static_cast<int>(bands_.size()) - 1;
}

QString TrellisReBar::BandTag(int bandId) const {
    return bandId >= 0 && bandId < bands_.size() ? bands_.at(bandId).tag : QString();
}

QWidget* TrellisReBar::BandChild(int bandId) const {
    return bandId >= 0 && bandId < bands_.size() ? bands_.at(bandId).child.data() : nullptr;
}

QToolButton* TrellisReBar::Chevron(int bandId) const {
    return bandId >= 0 && bandId < bands_.size() ? bands_.at(bandId).chevron.data() : nullptr;
}

int TrellisReBar::BandOfChevron(const QToolButton* chevron) const {
    for (int i = 0; i < bands_.size(); ++i) {
        // The null check keeps a null pointer from matching a band whose child has no chevron.
        if (chevron && bands_.at(i).chevron == chevron)
            return i;
    }
    return -1;
}

int TrellisReBar::RebarHeight() const {
    // Before its first layout the rebar goes by the height it asks for.
    return height() > 0 ? height() : sizeHint().height();
}

void TrellisReBar::FitToParent() {
    if (QWidget* parent = parentWidget())
        setGeometry(0, 0, parent->width(), sizeHint().height());
}

bool TrellisReBar::eventFilter(QObject* watched, QEvent* event) {
    auto* chevron = qobject_cast<QToolButton*>(watched);
    // Events on objects that are not a band's chevron go through unchanged.
    const int band = BandOfChevron(chevron);
    if (band < 0)
        return QWidget::eventFilter(watched, event);
    bool pressed = false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // Only the left button counts; any other press goes on to the button.
        pressed = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        break;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        pressed = key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
        break;
    }
    case QEvent::MouseButtonRelease:
        // The toolbar's own drop-down never opens: the owner shows its menu.
        return static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    default:
        return QWidget::eventFilter(watched, event);
    }
    if (!pressed)
        return QWidget::eventFilter(watched, event);
    // The chevron's rectangle in screen pixels.
    const QRect onScreen(chevron->mapToGlobal(QPoint(0, 0)), chevron->size());
    const QRect twips = pixelsToTwips(onScreen);
    // right and bottom are x + width and y + height, one past QRect::right() and QRect::bottom().
    emit ChevronClick(band, twips.left(), twips.top(), twips.x() + twips.width(), twips.y() + twips.height());
    return true;
}

void TrellisReBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // lastHeight_ starts at -1, so the first resize always emits.
    if (height() != lastHeight_) {
        lastHeight_ = height();
        emit HeightChanged(lastHeight_);
    }
}

} // namespace zolt::desktop
