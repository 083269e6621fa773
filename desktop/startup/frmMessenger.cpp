/*
 * Runs the incoming-call pop-up. The constructor creates the child labels, the title strip and two
 * timers, lays them out, reads the style and shows the window above the screen. Callers set the
 * public options and call Display, which fills or clears the texts, may start the self-close
 * count, and either places the window or lets tmrAnimate slide it down. UnDisplay slides it back
 * out or unloads it. Positions live in twips in left_ and top_ and become pixels in moveTo. Clicks
 * reach clicked through the event filter or mouseReleaseEvent. Closing runs through unload and
 * closeEvent, which emits unloaded only once.
 */
#include "desktop/startup/frmMessenger.h"

#include "common/SettingNames.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/Twips.h"
#include "desktop/foundation/mdlTrans.h"
#include "desktop/foundation/neighbours/MainWindow.h"
#include "platform/settings/RegistryRoutines.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace zolt::desktop {

namespace {

// The window's size at the design font, in pixels.
constexpr int kWidth = 2640 / kTwipsPerPixel;
// The twip sizes are divided with integer division, so pixel sizes round down. kHeight is only a
// minimum: layOut grows the height to fit the font.
constexpr int kHeight = 2805 / kTwipsPerPixel;
constexpr int kStripHeight = 375 / kTwipsPerPixel;
constexpr int kPicture = 1335 / kTwipsPerPixel;
// Where the window is designed: wholly above the screen.
constexpr long kDesignTop = -2850;

// A colour as the settings keep it: a number whose low byte is red, then
// green, then blue.
QColor settingColour(RegistryRoutines& reg, const QString& name) {
    // For example, a stored 0x336699 gives red 0x99, green 0x66 and blue 0x33; bits above the
    // third byte are ignored.
    const long value = settingNumber(reg.text(name));
    return QColor(int(value & 0xff), int((value >> 8) & 0xff), int((value >> 16) & 0xff));
}

void setTextColour(QLabel* label, const QColor& colour) {
    // The WindowText role is changed on a copy of the label's palette, then set back, so the
    // label's other palette roles stay as they were.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

// The title strip takes no click of its own: nothing reaches the window
// behind it either.
bool isSilentClick(QEvent* event) {
    // Press, release and double-click are consumed; other events such as enter and leave still
    // pass.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return true;
    default:
        return false;
    }
}

} // namespace

// Qt::Tool with WindowDoesNotAcceptFocus, together with WA_ShowWithoutActivating below, keeps the
// pop-up from taking the focus from the window in use.
frmMessenger::frmMessenger(QWidget* parent)
    : QWidget(parent,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus) {
    setObjectName(QStringLiteral("frmMessenger"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    ApplyRTL(this);
    // Where the desktop places windows itself, the pop-up takes the place it gets.
    placesItself_ = !QGuiApplication::platformName().startsWith(QStringLiteral("wayland"));

    // Makes a label named for lookup by object name, owned by the given parent.
    const auto label = [this](QWidget* owner, const char* name) {
        auto* l = new QLabel(owner);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    imgMain = label(this, "imgMain");
    imgMain->setScaledContents(true);
    Picture1 = new QWidget(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    imgTop = label(Picture1, "imgTop");
    imgTop->setScaledContents(true);
    lblTitle = label(Picture1, "lblTitle");
    lblTitle->setAlignment(Qt::AlignCenter);
    imgClose = label(Picture1, "imgClose");
    imgClose->setCursor(Qt::PointingHandCursor);
    imgClose->setToolTip(QStringLiteral("Close"));
    Shape1 = new QFrame(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    // The dotted frame around the picture lets mouse events through to whatever lies below it.
    Shape1->setAttribute(Qt::WA_TransparentForMouseEvents);
    Shape1->setStyleSheet(
        QStringLiteral("QFrame#Shape1 { border: 1px dotted #c0c0c0; background: transparent; }"));
    imgContact = label(this, "imgContact");
    imgContact->setScaledContents(true);
    lblContact = label(this, "lblContact");
    lblCallerName = label(this, "lblCallerName");
    lblCallerNumber = label(this, "lblCallerNumber");
    QFont bold = font();
    bold.setBold(true);
    lblTitle->setFont(bold);
    lblCallerName->setFont(bold);
    for (QLabel* l : {lblContact, lblCallerName, lblCallerNumber})
        l->setAlignment(Qt::AlignCenter);
    setTextColour(lblTitle, popupTitleTextColour());

    // These children get their clicks checked here. Picture1 swallows clicks on the strip,
    // imgClose closes the pop-up, and the rest count as a click on the pop-up.
    for (QObject* o : {static_cast<QObject*>(imgMain), static_cast<QObject*>(imgContact),
                       static_cast<QObject*>(lblContact), static_cast<QObject*>(lblCallerName),
                       static_cast<QObject*>(lblCallerNumber), static_cast<QObject*>(imgClose),
                       static_cast<QObject*>(Picture1)})
        o->installEventFilter(this);

    tmrAnimate = new QTimer(this);
    tmrAnimate->setObjectName(QStringLiteral("tmrAnimate"));
    tmrAnimate->setInterval(kAnimateMs);
    tmrCloseAfter = new QTimer(this);
    tmrCloseAfter->setObjectName(QStringLiteral("tmrCloseAfter"));
    // One tick per second: lCloseAfter and ticks_ count seconds.
    tmrCloseAfter->setInterval(1000);
    connect(tmrAnimate, &QTimer::timeout, this, &frmMessenger::tmrAnimate_Timer);
    connect(tmrCloseAfter, &QTimer::timeout, this, &frmMessenger::tmrCloseAfter_Timer);

    layOut();
    readStyle();
    // Loading shows the window at its design place, above the screen.
    ticks_ = 0;
    moveTo(0, kDesignTop);
    // Shown at construction at kDesignTop, above the screen, so that Display later only has to
    // move it.
    show();
}

frmMessenger::~frmMessenger() = default;

void frmMessenger::layOut() {
    const int line = fontMetrics().height();
    // The title strip is at least kStripHeight, and taller when the font line plus 8 px needs
    // more.
    const int strip = std::max(kStripHeight, line + 8);
    const int pictureTop = strip + 7;
    const int textTop = pictureTop + kPicture + 7;
    // The three text lines take line+2 px each plus 6 px below textTop. With a 16 px line that is
    // 3*18+6 = 60 px, and the window grows if kHeight is shorter than that.
    const int height = std::max(kHeight, textTop + 3 * (line + 2) + 6);
    setFixedSize(kWidth, height);

    const QRectF stripRect(0, 0, kWidth, strip);
    Picture1->setGeometry(0, 0, kWidth, strip);
    imgTop->setGeometry(0, 0, kWidth, strip);
    imgTop->setPixmap(popupTitlePixmap(QSize(kWidth, strip), devicePixelRatioF()));
    // The title starts 8 px in and stops 12 px before the close button's left edge, so long titles
    // never run under it.
    const QRect close = popupCloseArea(stripRect).toAlignedRect();
    imgClose->setGeometry(close);
    lblTitle->setGeometry(8, 0, close.left() - 12, strip);
    // The skin inside a thin frame that the window paints.
    imgMain->setGeometry(1, strip, kWidth - 2, height - strip - 1);
    imgMain->setPixmap(popupBackgroundPixmap(imgMain->size(), devicePixelRatioF()));
    // The picture is centred horizontally. imgContact sits 1 px inside Shape1 so the dotted border
    // stays visible.
    const int pictureLeft = (kWidth - kPicture) / 2;
    Shape1->setGeometry(pictureLeft, pictureTop, kPicture, kPicture);
    imgContact->setGeometry(pictureLeft + 1, pictureTop + 1, kPicture - 2, kPicture - 2);
    int y = textTop;
    // The labels stack line+2 px apart, with 10 px margins on each side.
    for (QLabel* l : {lblContact, lblCallerName, lblCallerNumber}) {
        l->setGeometry(10, y, kWidth - 20, line);
        y += line + 2;
    }
}

void frmMessenger::readStyle() {
    RegistryRoutines reg = appSettings(settings::EventsAdvanced::key);
    // Only the exact text "Personal" selects plain colours from the settings; any other value uses
    // the skin pixmaps.
    look_.personal = reg.text(settings::EventsAdvanced::Style) == QStringLiteral("Personal");
    if (look_.personal) {
        imgTop->hide();
        imgMain->hide();
        // The title and background colours go into look_ for paintPopup. The text colour goes to
        // the three caller labels only, while lblTitle keeps the colour set in the constructor.
        look_.title = settingColour(reg, settings::EventsAdvanced::picTitle);
        look_.background = settingColour(reg, settings::EventsAdvanced::picBG);
        textColour_ = settingColour(reg, settings::EventsAdvanced::picFont);
    } else {
        imgTop->show();
        imgMain->show();
        textColour_ = popupSkinTextColour();
    }
    for (QLabel* l : {lblContact, lblCallerName, lblCallerNumber})
        setTextColour(l, textColour_);
    // A repaint is needed because paintEvent depends on look_.personal.
    update();
}

void frmMessenger::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (look_.personal) {
        paintPopup(p, QRectF(rect()), Picture1->height(), look_);
        return;
    }
    // In skin mode this fill shows only as the 1 px frame that imgMain leaves uncovered.
    p.fillRect(rect(), QColor(0x3c, 0x4f, 0x66));
}

void frmMessenger::Display() {
    // A test showing puts sample texts and a tooltip from the text table on the pop-up. Clearing
    // bTest makes the next Display a real call unless a caller sets it again.
    if (bTest) {
        for (QWidget* w : {static_cast<QWidget*>(imgMain), static_cast<QWidget*>(imgContact),
                           static_cast<QWidget*>(lblContact), static_cast<QWidget*>(lblCallerName),
                           static_cast<QWidget*>(lblCallerNumber), static_cast<QWidget*>(lblTitle),
                           static_cast<QWidget*>(imgTop)})
            w->setToolTip(gsTextTable(286));
        lblContact->setText(gsTextTable(404));
        lblCallerName->setText(gsTextTable(153));
        lblCallerNumber->setText(gsTextTable(154));
        bTest = false;
    } else {
        // A real call after a test showing is no test.
        for (QWidget* w : {static_cast<QWidget*>(imgMain), static_cast<QWidget*>(imgContact),
                           static_cast<QWidget*>(lblContact), static_cast<QWidget*>(lblCallerName),
                           static_cast<QWidget*>(lblCallerNumber), static_cast<QWidget*>(lblTitle),
                           static_cast<QWidget*>(imgTop)})
            w->setToolTip(QString());
        // On a real call the label texts are left as they are; only the tooltips and the contact
        // picture are cleared.
        setContactPicture(QPixmap());
    }
    // Once ticks_ reaches lCloseAfter, the next tick calls UnDisplay. For example, with
    // lCloseAfter 5 and ticks_ 0, ticks one to five count up and the sixth tick, about 6 s in,
    // closes the pop-up.
    if (bClose)
        tmrCloseAfter->start();
    if (bAnimate) {
        sStat = QStringLiteral("ON");
        // An animated showing starts a full window height above the screen. sStat "ON" tells
        // tmrAnimate_Timer to slide it down.
        moveTo(0, -HeightTwips());
        tmrAnimate->start();
    } else {
        moveTo(0, 0);
    }
    if (!isVisible())
        show();
    // raise runs even when the window is already visible, so a repeat showing comes back on top.
    raise();
}

void frmMessenger::UnDisplay() {
    if (bAnimate) {
        // Sliding out reuses tmrAnimate with sStat "OFF"; the unload follows once the window is
        // fully above the screen.
        sStat = QStringLiteral("OFF");
        tmrAnimate->start();
    } else {
        unload();
    }
}

void frmMessenger::tmrAnimate_Timer() {
    // For example, with lAnimateFaster 0 the step is 50. If HeightTwips() is 2805, a slide in from
    // -2805 makes 56 moves to reach -5, and the 57th tick snaps it to 0 and stops, about 57 × 15
    // ms.
    const long step = lAnimateFaster + kStepTwips;
    if (sStat == QStringLiteral("ON")) {
        // A window already at or below the top only stops the timer.
        if (top_ >= 0) {
            tmrAnimate->stop();
            return;
        }
        if (-top_ > step) {
            moveTo(left_, top_ + step);
        } else {
            moveTo(left_, 0);
            tmrAnimate->stop();
        }
    } else if (sStat == QStringLiteral("OFF")) {
        // Sliding out moves up by step each tick. The tick after top_ passes -HeightTwips snaps it
        // there and unloads.
        if (top_ <= -HeightTwips()) {
            moveTo(left_, -HeightTwips());
            unload();
        } else {
            moveTo(left_, top_ - step);
        }
    }
}

void frmMessenger::tmrCloseAfter_Timer() {
    if (ticks_ < lCloseAfter)
        ++ticks_;
    else
        UnDisplay();
}

void frmMessenger::setContactPicture(const QPixmap& picture) {
    imgContact->setPixmap(picture);
}

void frmMessenger::moveTo(long left, long top) {
    // left_ and top_ are updated even where the desktop places the window, so the slide's
    // arithmetic and its end conditions still work.
    left_ = left;
    top_ = top;
    if (!placesItself_)
        return;
    QPoint origin;
    // The origin is the primary screen's available area, so panels are avoided. With no screen,
    // the origin stays at (0,0).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        origin = screen->availableGeometry().topLeft();
    move(origin + QPoint(twipsToPixels(left), twipsToPixels(top)));
}

bool frmMessenger::eventFilter(QObject* watched, QEvent* event) {
    if (watched == imgClose) {
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // Only a left release still inside the button closes the pop-up, so dragging off it
            // cancels. Every click on the button is consumed, so it never also counts as a click
            // on the pop-up.
            if (mouse->button() == Qt::LeftButton && imgClose->rect().contains(mouse->position().toPoint()))
                UnDisplay();
        }
        return isSilentClick(event);
    }
    if (watched == Picture1)
        return isSilentClick(event);
    // A release on any other filtered child counts as a click on the pop-up and is consumed;
    // presses pass on.
    if (event->type() == QEvent::MouseButtonRelease) {
        clicked(static_cast<QMouseEvent*>(event)->button());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void frmMessenger::mouseReleaseEvent(QMouseEvent* event) {
    // Releases that reach the window itself, outside the filtered children, count the same way.
    clicked(event->button());
}

void frmMessenger::clicked(Qt::MouseButton button) {
    // Any button closes the pop-up. Every button except the right one also opens the call control.
    UnDisplay();
    if (button != Qt::RightButton)
        neighbour<MainWindow>().DisplayCallControl(false);
}

void frmMessenger::unload() {
    // The flag stops a second close once closeEvent has run, for example when an animation and a
    // click both end the window.
    if (unloaded_)
        return;
    close();
}

void frmMessenger::closeEvent(QCloseEvent* event) {
    // A close from unload or from the window system both land here. The timers stop and unloaded
    // is emitted only on the first; the event is always accepted.
    if (!unloaded_) {
        unloaded_ = true;
        tmrAnimate->stop();
        tmrCloseAfter->stop();
        emit unloaded();
    }
    event->accept();
}

} // namespace zolt::desktop
