#pragma once

#include <QApplication>

namespace zolt::desktop {

// The hourglass while a slow step runs (reading a file, sorting rows); the
// pointer comes back however the step ends.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace zolt::desktop
