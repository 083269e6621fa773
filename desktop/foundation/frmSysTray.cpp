/*
 * Owns the tray icon and rebuilds it through Load and Unload. The tooltip is the base text joined
 * with the standing notices and cut to length; the picture is the warning one while a notice marks
 * the icon, the program's own otherwise. A balloon asked for within kPlaceWaitMs of Load waits in
 * waiting_ while a 50 ms timer polls IsPlaced. File-scope overrides let tests answer TrayAvailable
 * and IsPlaced, and the tray's activation reasons become mouse signals.
 */
#include "desktop/foundation/frmSysTray.h"

#include "desktop/foundation/ProgramIcon.h"
#include "desktop/foundation/pictures/StatusImages.h"
#include "platform/settings/RegistryRoutines.h"

#include <QCursor>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

namespace zolt::desktop {

namespace {

// Shared by every instance; nullopt asks the real tray.
std::optional<bool> trayAvailableOverride;
std::optional<bool> trayPlacedOverride;

// Any eIcon other than 1, 2 or 3, 0 included, shows no icon.
QSystemTrayIcon::MessageIcon balloonIcon(long eIcon) {
    switch (eIcon) {
    case 1:
        return QSystemTrayIcon::Information;
    case 2:
        return QSystemTrayIcon::Warning;
    case 3:
        return QSystemTrayIcon::Critical;
    default:
        return QSystemTrayIcon::NoIcon;
    }
}

// What an empty place looks like: a clear picture rather than none, which
// some trays refuse.
QIcon emptyPlace() {
    QPixmap clear(16, 16);
    clear.fill(Qt::transparent);
    return QIcon(clear);
}

} // namespace

frmSysTray::frmSysTray(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("frmSysTray"));
    // Runs only while a balloon waits; Unload, also reached from the destructor and CloseBalloone,
    // stops it.
    placeCheck_ = new QTimer(this);
    placeCheck_->setInterval(kPlaceCheckMs);
    connect(placeCheck_, &QTimer::timeout, this, &frmSysTray::showWaitingWhenPlaced);
    Load();
}

frmSysTray::~frmSysTray() {
    Unload();
}

void frmSysTray::Load() {
    shown_ = Icon();
    tray_ = std::make_unique<QSystemTrayIcon>(shown_);
    connect(tray_.get(), &QSystemTrayIcon::activated, this, &frmSysTray::tray_activated);
    connect(tray_.get(), &QSystemTrayIcon::messageClicked, this, &frmSysTray::BalloonClicked);
    // The file description, which is the product title.
    setToolTip(kAppTitle);
    if (TrayAvailable())
        tray_->show();
    // Restarts the place-wait clock: a balloon within 2000 ms of this may wait.
    loadedFor_.start();
}

void frmSysTray::Unload() {
    // A balloon still waiting goes with the icon it was meant for.
    waiting_.reset();
    placeCheck_->stop();
    if (!tray_)
        return;
    tray_->hide();
    tray_.reset();
}

void frmSysTray::setToolTip(const QString& sTip) {
    base_ = sTip;
    showToolTip();
}

void frmSysTray::showToolTip() {
    QString tip = base_;
    for (const Notice& notice : notices_)
        tip += (tip.isEmpty() ? QString() : QStringLiteral("\n")) + notice.text;
    // Cut after joining, so the last notices lose their text first.
    tip_ = tip.left(kToolTipChars);
    if (tray_)
        tray_->setToolTip(tip_);
}

void frmSysTray::setStandingNotice(const QString& key, const QString& text, bool markIcon) {
    const QIcon before = Icon();
    // Cache keys tell whether the program's own picture was showing before the change; only then
    // is the picture updated.
    const bool ownShown = shown_.cacheKey() == before.cacheKey();
    // Removing by key first keeps one notice per key, moves a replaced one to the end, and lets an
    // empty text simply remove it.
    notices_.removeIf([&key](const Notice& n) { return n.key == key; });
    if (!text.isEmpty())
        notices_.append({key, text, markIcon});
    showToolTip();
    // A blink's empty place or a new-calls picture stays until it is over.
    if (ownShown)
        setIconHandle(Icon());
}

QString frmSysTray::StandingNotice(const QString& key) const {
    for (const Notice& notice : notices_) {
        if (notice.key == key)
            return notice.text;
    }
    return QString();
}

void frmSysTray::setIconHandle(const QIcon& hIcon) {
    if (hIcon.cacheKey() == shown_.cacheKey())
        return;
    shown_ = hIcon;
    if (tray_)
        tray_->setIcon(hIcon.isNull() ? emptyPlace() : hIcon);
}

QIcon frmSysTray::Icon() const {
    for (const Notice& notice : notices_) {
        if (notice.markIcon)
            return trayPicture(TrayPicture::Warning);
    }
    return programIcon();
}

void frmSysTray::ShowBalloonTip(const QString& sMessage, const QString& sTitle, long eIcon, long lTimeOutMs) {
    // Dropped without a trace: lastBalloon_ is not set.
    if (!tray_ || !TrayAvailable())
        return;
    const Balloon balloon{sMessage.left(kBalloonTextChars), sTitle.left(kBalloonTitleChars), eIcon,
                          lTimeOutMs};
    // A tray that reports no place at all (one whose notices the desktop's
    // notification server places) is waited for no longer than the bound.
    if (IsPlaced() || loadedFor_.hasExpired(kPlaceWaitMs)) {
        waiting_.reset();
        placeCheck_->stop();
        showNow(balloon);
        return;
    }
    // A newer balloon replaces the waiting one, and start restarts the 50 ms timer.
    waiting_ = balloon;
    placeCheck_->start();
}

bool frmSysTray::IsPlaced() const {
    // The placed override comes first; otherwise a test-made tray counts as placed at once.
    if (trayPlacedOverride)
        return *trayPlacedOverride;
    if (trayAvailableOverride)
        return true;
    if (!tray_)
        return false;
    const QRect place = tray_->geometry();
    // A valid rectangle at the origin, such as 0, 0, 22, 22, counts as not placed.
    return place.isValid() && place.topLeft() != QPoint(0, 0);
}

void frmSysTray::showWaitingWhenPlaced() {
    if (!waiting_) {
        placeCheck_->stop();
        return;
    }
    // Polled every 50 ms; at the deadline the balloon shows even though the icon is not placed.
    if (!IsPlaced() && !loadedFor_.hasExpired(kPlaceWaitMs))
        return;
    placeCheck_->stop();
    const Balloon balloon = *waiting_;
    waiting_.reset();
    showNow(balloon);
}

void frmSysTray::showNow(const Balloon& balloon) {
    // Recorded even where the platform shows no messages, so tests still see the request.
    lastBalloon_ = balloon;
    if (QSystemTrayIcon::supportsMessages())
        tray_->showMessage(balloon.title, balloon.message, balloonIcon(balloon.icon),
                           static_cast<int>(balloon.timeOutMs));
}

void frmSysTray::CloseBalloone() {
    // Drops a waiting balloon and restarts the clock, so a balloon right after waits for the new
    // icon's place.
    Unload();
    Load();
}

bool frmSysTray::TrayAvailable() {
    if (trayAvailableOverride)
        return *trayAvailableOverride;
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void frmSysTray::setTrayAvailableForTesting(std::optional<bool> available) {
    trayAvailableOverride = available;
}

void frmSysTray::setTrayPlacedForTesting(std::optional<bool> placed) {
    trayPlacedOverride = placed;
}

void frmSysTray::tray_activated(QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        emit SysTrayMouseDown(1);
        emit SysTrayMouseUp(1);
        break;
    case QSystemTrayIcon::Context:
        emit SysTrayMouseDown(2);
        emit SysTrayMouseUp(2);
        break;
    case QSystemTrayIcon::DoubleClick:
        emit SysTrayDoubleClick(1);
        emit SysTrayMouseUp(1);
        break;
    default:
        break;
    }
}

bool HideWindowToTray(QWidget* window) {
    if (!window)
        return false;
    if (frmSysTray::TrayAvailable()) {
        // The window is hidden only when there is a tray to show the icon in.
        window->hide();
        return true;
    }
    // Left as it is (maximised stays maximised); only a hidden one comes back.
    if (window->isHidden())
        window->show();
    return false;
}

namespace mdlMouseClick {

void GetMousePos(long& x, long& y) {
    const QPoint at = QCursor::pos();
    x = at.x();
    y = at.y();
}

} // namespace mdlMouseClick

} // namespace zolt::desktop
