#include "tests/desktop/gallery/Gallery.h"

namespace zolt::desktop::gallery {

std::vector<Shot> allShots() {
    std::vector<Shot> shots;
    for (auto list : {foundationShots, startupShots, callsShots, mainWindowShots, contactsShots, callsListShots,
                      notifyShots, settingsShots, answeringShots, mainWindowPlayerShots}) {
        for (Shot& shot : list())
            shots.push_back(std::move(shot));
    }
    return shots;
}

} // namespace zolt::desktop::gallery
