#pragma once

#include <QIcon>

namespace zolt::desktop {

// The program's own picture: the main window's icon and the tray picture.
QIcon programIcon();

} // namespace zolt::desktop
