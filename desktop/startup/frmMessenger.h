#pragma once

#include "desktop/foundation/Twips.h"
#include "desktop/foundation/pictures/PopupSkin.h"

#include <QWidget>

class QFrame;
class QLabel;
class QTimer;

namespace zolt::desktop {

// The incoming-call pop-up: a small borderless window in the top-left corner
// of the screen, on top of the others without taking the focus. It slides
// down from above the screen edge (or is simply placed there), closes itself
// after a number of seconds when asked to and slides away again; a click
// closes it, a left click also opens the call controller. Building the
// window is its load: it shows, still above the screen, in the look the
// notification settings chose.
class frmMessenger : public QWidget {
    Q_OBJECT
public:
    // Every step of a slide moves this many twips, plus lAnimateFaster.
    static constexpr long kStepTwips = 50;
    // A slide step's period: what a one-millisecond timer gives on the
    // desktops this window was made for.
    static constexpr int kAnimateMs = 15;

    explicit frmMessenger(QWidget* parent = nullptr);
    ~frmMessenger() override;

    // Shows the pop-up as the options say; clears the contact picture
    // unless it shows the sample texts.
    void Display();
    // Closes it: slides it out when animated, else unloads it at once.
    void UnDisplay();
    void tmrAnimate_Timer();
    void tmrCloseAfter_Timer();

    // The contact's picture; a null pixmap clears it.
    void setContactPicture(const QPixmap& picture);

    // The options a caller sets before Display.
    bool bAnimate = false;
    long lAnimateFaster = 0;
    bool bClose = false;
    long lCloseAfter = 0;
    bool bTest = false;
    QString sStat;

    // The window's place from the top-left corner of the screen and its
    // height, in twips, as the slide moves it.
    long Left() const { return left_; }
    long Top() const { return top_; }
    long HeightTwips() const { return pixelsToTwips(height()); }
    // Seconds counted towards the self-close.
    long ticks() const { return ticks_; }
    // The plain-colour style ("Personal") is in use.
    bool personal() const { return look_.personal; }
    const PopupLook& look() const { return look_; }
    // False where the desktop places windows itself (Wayland): the slide
    // then moves nothing on the screen.
    bool placesItself() const { return placesItself_; }

    QWidget* Picture1 = nullptr;
    QLabel* imgTop = nullptr;
    QLabel* imgClose = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* imgMain = nullptr;
    QFrame* Shape1 = nullptr;
    QLabel* imgContact = nullptr;
    QLabel* lblContact = nullptr;
    QLabel* lblCallerName = nullptr;
    QLabel* lblCallerNumber = nullptr;
    QTimer* tmrAnimate = nullptr;
    QTimer* tmrCloseAfter = nullptr;

signals:
    // The window is going and will be deleted.
    void unloaded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void layOut();
    void readStyle();
    void clicked(Qt::MouseButton button);
    void moveTo(long left, long top);
    void unload();

    PopupLook look_;
    QColor textColour_;
    long left_ = 0;
    long top_ = 0;
    long ticks_ = 0;
    bool placesItself_ = true;
    bool unloaded_ = false;
};

} // namespace zolt::desktop
