#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace zolt::desktop::gallery {

// One picture of the gallery: a window in one state worth seeing. make
// builds the window (shown offscreen by the gallery, then grabbed).
struct Shot {
    QString name;
    std::function<std::unique_ptr<QWidget>()> make;
};

// Each subsystem adds its windows in a file of its own.
std::vector<Shot> foundationShots();
std::vector<Shot> startupShots();
std::vector<Shot> callsShots();
std::vector<Shot> mainWindowShots();
std::vector<Shot> contactsShots();
std::vector<Shot> callsListShots();
std::vector<Shot> notifyShots();
std::vector<Shot> settingsShots();
std::vector<Shot> answeringShots();
std::vector<Shot> mainWindowPlayerShots();
// All of them, in the gallery's order.
std::vector<Shot> allShots();

// A picture of a shown window with another window that lies over it (a
// drop-down, a balloon) drawn in at `at`, in the window's coordinates: a grab
// holds one window only.
std::unique_ptr<QWidget> pictureWith(QWidget& window, QWidget& over, const QPoint& at);

} // namespace zolt::desktop::gallery
