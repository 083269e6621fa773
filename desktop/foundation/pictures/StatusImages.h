#pragma once

#include <QIcon>
#include <QList>

namespace zolt::desktop {

// The telephone line as the service reports it, for a status panel or any
// window that shows the line's state. Open and Closed are the line button's
// pictures too.
struct LineImage {
    enum Index : int { Open = 0, Closed = 1, Auto = 2, Ringing = 3, Connected = 4, Count = 5 };
};

QList<QIcon> lineStatusImages();

// The tray's pictures. Normal is the program's own icon; Blank is the empty
// picture a blink alternates with; NewCalls marks calls not seen yet;
// Warning says that calls are not answered as the owner expects.
enum class TrayPicture { Normal, NewCalls, Blank, Warning };

QIcon trayPicture(TrayPicture which);

// Marks an entry the service cannot use as chosen (a greeting it cannot play).
QIcon faultMark();

} // namespace zolt::desktop
