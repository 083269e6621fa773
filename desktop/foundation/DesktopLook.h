#pragma once

#include <Qt>

class QApplication;

namespace zolt::desktop {

// What every window of the desktop shares, set once on the application:
// - the program's icon in the title bar of every window without one of its own;
// - dialogs and message boxes that say they are dialogs: a title and a close
//   button, no minimise, maximise or help button (the window manager draws
//   the buttons; some draw every button whatever a window asks);
// - where Qt draws with its own style, outlines of check boxes, radio buttons
//   and disabled line edits that read on light and dark palettes;
// - disabled texts that read on their backgrounds, kept so when the palette
//   changes.
void installDesktopLook(QApplication& app);

// The flags a dialog's window gets: its own, without minimise, maximise and
// help buttons, with a title and a close button.
Qt::WindowFlags dialogWindowFlags(Qt::WindowFlags flags);

} // namespace zolt::desktop
