/*
 * Shows balloon hints as frameless tool-tip windows parented to a line edit, and binds a cue
 * banner and balloon settings to one such edit. cTextBoxXP holds only a guarded pointer to the
 * box. ShowBalloonTip builds a fresh BalloonTip from the current title, text and icon. Existing
 * balloons are found by searching the box's children rather than through a stored pointer.
 */
#include "desktop/foundation/cTextBoxXP.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace zolt::desktop {

namespace {

constexpr int kWrapChars = 40;

QStyle::StandardPixmap iconPixmap(long icon) {
    switch (icon) {
    case cTextBoxXP::kIconWarning:
        return QStyle::SP_MessageBoxWarning;
    case cTextBoxXP::kIconError:
        return QStyle::SP_MessageBoxCritical;
    default:
        return QStyle::SP_MessageBoxInformation;
    }
}

} // namespace

BalloonTip::BalloonTip(QLineEdit* box, const QString& title, const QString& text, long icon)
    : QFrame(box, Qt::ToolTip | Qt::FramelessWindowHint), box_(box), iconLabel_(new QLabel(this)),
      titleLabel_(new QLabel(title, this)), textLabel_(new QLabel(text, this)), timer_(new QTimer(this)),
      icon_(icon) {
    // Closing deletes the balloon, so the timer, a click and an edit all end with it removed.
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::Box);
    setBackgroundRole(QPalette::ToolTipBase);
    setAutoFillBackground(true);
    setForegroundRole(QPalette::ToolTipText);

    QFont bold = titleLabel_->font();
    bold.setBold(true);
    titleLabel_->setFont(bold);
    titleLabel_->setTextFormat(Qt::PlainText);
    textLabel_->setTextFormat(Qt::PlainText);
    textLabel_->setWordWrap(true);
    // A short text on one line; a long one wraps at about forty characters.
    const QFontMetrics metrics = textLabel_->fontMetrics();
    textLabel_->setMinimumWidth(
        std::min(metrics.horizontalAdvance(text), metrics.averageCharWidth() * kWrapChars) + 1);
    const int side = style()->pixelMetric(QStyle::PM_SmallIconSize);
    if (icon == cTextBoxXP::kIconNone)
        iconLabel_->hide();
    else
        iconLabel_->setPixmap(style()->standardIcon(iconPixmap(icon)).pixmap(side, side));

    auto* head = new QHBoxLayout;
    head->addWidget(iconLabel_);
    head->addWidget(titleLabel_, 1);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 6, 8, 6);
    column->addLayout(head);
    column->addWidget(textLabel_);

    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &QWidget::close);
    // textEdited fires only for the user's typing, so text set by code leaves the balloon up.
    connect(box, &QLineEdit::textEdited, this, &QWidget::close);
}

QString BalloonTip::title() const {
    return titleLabel_->text();
}

QString BalloonTip::text() const {
    return textLabel_->text();
}

void BalloonTip::popUp() {
    if (!box_)
        return;
    adjustSize();
    // Under the box's reading start.
    const int inset = qMin(box_->width() / 2, 16);
    const int x = box_->isRightToLeft() ? box_->width() - inset - width() : inset;
    move(box_->mapToGlobal(QPoint(x, box_->height())));
    show();
    timer_->start(kShownMs);
}

void BalloonTip::mousePressEvent(QMouseEvent*) {
    close();
}

cTextBoxXP::cTextBoxXP(QObject* parent) : QObject(parent) {}

void cTextBoxXP::setTextBox(QLineEdit* box) {
    box_ = box;
}

void cTextBoxXP::setCueBanner(const QString& text) {
    cueBanner_ = text;
    if (box_)
        box_->setPlaceholderText(text);
}

void cTextBoxXP::ShowBalloonTip() {
    if (!box_)
        return;
    // The old balloon is closed first so that balloon() afterwards finds only the new one.
    HideBalloonTip();
    auto* tip = new BalloonTip(box_, balloonTitle_, balloonText_, balloonIcon_);
    tip->popUp();
}

void cTextBoxXP::HideBalloonTip() {
    if (BalloonTip* tip = balloon())
        tip->close();
}

BalloonTip* cTextBoxXP::balloon() const {
    if (!box_)
        return nullptr;
    for (BalloonTip* tip : box_->findChildren<BalloonTip*>(QString(), Qt::FindDirectChildrenOnly)) {
        // A closed balloon can stay a child until its deferred deletion, so only visible ones
        // count.
        if (tip->isVisible())
            return tip;
    }
    return nullptr;
}

} // namespace zolt::desktop
