#pragma once

#include <QIcon>
#include <QPixmap>

namespace zolt::desktop {

// The program's own picture: the main window's icon and the tray picture.
QIcon programIcon();
// The same picture drawn at one size, for pictures bigger than the icon
// keeps (the application menu's).
QPixmap programPicture(int side);

} // namespace zolt::desktop
