#pragma once

#include <QString>

namespace zolt::desktop {

// The data format of calls dragged from the calls list, which the folder
// tree takes as drops. The data holds the key of the folder the calls come
// from; the dropped calls are the list's selected rows at the drop.
inline QString callsDragFormat() {
    return QStringLiteral("application/x-zolt-calls");
}

} // namespace zolt::desktop
