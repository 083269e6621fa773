#pragma once

#include <QString>

namespace zolt::desktop {

// The format of a drag of calls out of the main window's calls list. It
// carries nothing of its own: the dropped calls are the list's selected rows
// at the drop, and frmMain::DragSourceKind tells the folder they come from.
inline const QString kCallsDragFormat = QStringLiteral("application/x-zolt-calls");

} // namespace zolt::desktop
