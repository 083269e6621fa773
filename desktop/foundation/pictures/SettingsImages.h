#pragma once

#include <QIcon>
#include <QList>

namespace zolt::desktop {

// The program settings dialog's page tree (trlImageListTree), in the order of
// its pages. The answering-mode, call-events, forwarding and remote-access
// dialogs take their pictures from the shared set (SharedImage).
struct SettingsPageImage {
    enum Index : int {
        General = 0,
        Devices = 1,
        LineSchedule = 2,
        Speech = 3,
        Journal = 4,
        Advanced = 5,
        Count = 6
    };
};

QList<QIcon> settingsPageImages();

} // namespace zolt::desktop
