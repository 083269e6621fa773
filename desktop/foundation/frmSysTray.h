#pragma once

#include <QElapsedTimer>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>

#include <memory>
#include <optional>

class QTimer;
class QWidget;

namespace zolt::desktop {

// The program's icon in the tray. Making an instance puts the icon up with
// the program's own picture and the product title as tooltip; destroying it
// takes the icon down. Where the desktop has no tray the icon never shows
// (TrayAvailable() answers false), and the main window stays shown instead of
// hiding into it.
class frmSysTray : public QObject {
    Q_OBJECT
public:
    // The longest texts that show.
    static constexpr int kToolTipChars = 127;
    static constexpr int kBalloonTextChars = 255;
    static constexpr int kBalloonTitleChars = 63;

    explicit frmSysTray(QObject* parent = nullptr);
    ~frmSysTray() override;

    // The tooltip, cut to 127 characters, with the standing notices under it.
    void setToolTip(const QString& sTip);
    QString ToolTip() const { return tip_; }
    // A notice that stays in the tooltip, under whatever is set there, until
    // an empty text takes it away: what the owner must learn even when away
    // from the screen while a balloon shows. markIcon also shows the icon's
    // warning picture as the program's own (Icon()) while it stands.
    void setStandingNotice(const QString& key, const QString& text, bool markIcon = false);
    QString StandingNotice(const QString& key) const;
    // The picture shown; a null icon leaves an empty place. Writing the
    // picture already shown changes nothing.
    void setIconHandle(const QIcon& hIcon);
    QIcon IconHandle() const { return shown_; }
    // The program's own tray picture (the warning one while a marking
    // notice stands); writing it back restores the icon.
    QIcon Icon() const;

    // How long a balloon waits for the tray to place a new icon, and how
    // often it looks.
    static constexpr int kPlaceWaitMs = 2000;
    static constexpr int kPlaceCheckMs = 50;

    // A balloon at the icon: message cut to 255 and title to 63 characters,
    // eIcon 0 none, 1 information, 2 warning, 3 error, shown for lTimeOutMs
    // (the tray may keep it longer or shorter). Does nothing without a tray.
    // A balloon asked for before the tray has placed a new icon waits until
    // it has (at most kPlaceWaitMs), so it points at the icon rather than at
    // the corner of the screen; a later one replaces it.
    void ShowBalloonTip(const QString& sMessage, const QString& sTitle, long eIcon, long lTimeOutMs);
    // The tray has placed the icon: it reports where, and not the screen's
    // origin, where an icon it has not docked yet stands.
    bool IsPlaced() const;
    // A balloon waits for the icon's place.
    bool balloonWaiting() const { return waiting_.has_value(); }
    // What the last ShowBalloonTip handed to the tray (tests read it).
    struct Balloon {
        QString message;
        QString title;
        long icon = 0;
        long timeOutMs = 0;
    };
    const std::optional<Balloon>& lastBalloon() const { return lastBalloon_; }
    // Removes a balloon that shows by taking the icon down and putting it up
    // afresh (own picture, product title as tooltip).
    void CloseBalloone();

    // The desktop has a tray to show the icon in.
    static bool TrayAvailable();
    // Tests only: answers TrayAvailable() with the given value; nullopt restores it.
    static void setTrayAvailableForTesting(std::optional<bool> available);
    // Tests only: answers IsPlaced() with the given value, as a tray host
    // that docks the icon when the test says so; nullopt restores it. A tray
    // made available by the test above places its icons at once.
    static void setTrayPlacedForTesting(std::optional<bool> placed);

    // The icon as it stands (tests read it).
    const QSystemTrayIcon* trayIcon() const { return tray_.get(); }

signals:
    // eButton: 1 left, 2 right. A left click gives MouseDown(1) and
    // MouseUp(1); a right click MouseDown(2) and MouseUp(2); a double click
    // SysTrayDoubleClick(1) then MouseUp(1). The tray reports no moves, no
    // middle clicks and no balloon showing, hiding or timing out.
    void SysTrayMouseDown(long eButton);
    void SysTrayMouseUp(long eButton);
    void SysTrayDoubleClick(long eButton);
    void BalloonClicked();

private:
    void Load();
    void Unload();
    void tray_activated(QSystemTrayIcon::ActivationReason reason);
    void showNow(const Balloon& balloon);
    void showWaitingWhenPlaced();
    void showToolTip();

    struct Notice {
        QString key;
        QString text;
        bool markIcon = false;
    };

    std::unique_ptr<QSystemTrayIcon> tray_;
    QString base_;
    QString tip_;
    QList<Notice> notices_;
    QIcon shown_;
    std::optional<Balloon> lastBalloon_;
    // Since the icon was put up; a balloon waiting for its place; the look.
    QElapsedTimer loadedFor_;
    std::optional<Balloon> waiting_;
    QTimer* placeCheck_ = nullptr;
};

// Hides window into the tray when there is one; otherwise leaves it shown as
// it is (a hidden one is shown) and returns false, so the program is never
// left without a window.
bool HideWindowToTray(QWidget* window);

namespace mdlMouseClick {

// The cursor's position in screen pixels; 0 and 0 when it cannot be read.
void GetMousePos(long& x, long& y);

} // namespace mdlMouseClick

} // namespace zolt::desktop
