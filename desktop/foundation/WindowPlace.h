#pragma once

#include "desktop/foundation/Twips.h"
#include "platform/settings/RegistryRoutines.h"

#include <QPoint>
#include <QString>

namespace zolt::desktop {

// Keeps where a window stands, in twips as its place is read back at the next
// start, under the value names given in the key reg is on.
inline void saveWindowPlace(RegistryRoutines& reg, const QPoint& place,
                            const QString& leftName = QStringLiteral("Left"),
                            const QString& topName = QStringLiteral("Top")) {
    const QPoint twips = pixelsToTwips(place);
    reg.SetRegistryValue(leftName, QString::number(twips.x()));
    reg.SetRegistryValue(topName, QString::number(twips.y()));
}

} // namespace zolt::desktop
