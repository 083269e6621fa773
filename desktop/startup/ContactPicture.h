#pragma once

#include <QPixmap>
#include <QString>

#include <optional>

namespace zolt::desktop {

// A contact's picture from the installation's "Pics" folder. fileName comes
// from the service, which read it from the contacts file: only one plain file
// name inside that folder is taken (found without regard to case, links that
// lead out of the installation refused); anything else, a missing file or one
// that is no picture gives nullopt.
std::optional<QPixmap> loadContactPicture(const QString& fileName);

} // namespace zolt::desktop
