#pragma once

namespace zolt::desktop {

// Closes every modal window that is shown (a message box, a dialog), the
// topmost first, as its Cancel would; true when one was open. Each window's
// own event loop returns once control gets back to it.
bool closeModalWindows();

} // namespace zolt::desktop
