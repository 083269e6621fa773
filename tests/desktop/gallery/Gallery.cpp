#include "tests/desktop/gallery/Gallery.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>

namespace zolt::desktop::gallery {

std::vector<Shot> allShots() {
    std::vector<Shot> shots;
    for (auto list : {foundationShots, startupShots, callsShots, mainWindowShots, contactsShots,
                      callsListShots, notifyShots, settingsShots, answeringShots, mainWindowPlayerShots}) {
        for (Shot& shot : list())
            shots.push_back(std::move(shot));
    }
    return shots;
}

std::unique_ptr<QWidget> pictureWith(QWidget& window, QWidget& over, const QPoint& at) {
    QPixmap shot = window.grab();
    {
        // With the shadow a desktop gives a window that lies over another,
        // so that it reads as lying over, not as cutting what it covers.
        QPainter painter(&shot);
        const QRect place(at, over.size());
        for (int step = 5; step >= 1; --step)
            painter.fillRect(place.adjusted(-step, -step + 2, step, step + 2), QColor(0, 0, 0, 20));
        painter.drawPixmap(at, over.grab());
    }
    auto picture = std::make_unique<QLabel>();
    picture->setPixmap(shot);
    picture->resize(shot.size());
    return picture;
}

} // namespace zolt::desktop::gallery
