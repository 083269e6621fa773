// Unread counts after the folder names of the main window's tree.
#include "desktop/calls/mdlCallsList.h"
#include "desktop/calls/mdlLog.h"

#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/controlpack/TrellisTreeView.h"
#include "desktop/foundation/neighbours/MainWindow.h"

#include <QRegularExpression>

namespace zolt::desktop {

namespace {

// A count suffix: two blanks and digits in parentheses at the very end.
// Names the owner gives folders may hold parentheses of their own.
qsizetype suffixStart(const QString& caption) {
    static const QRegularExpression suffix(QStringLiteral("  \\([0-9]+\\)$"));
    const QRegularExpressionMatch m = suffix.match(caption);
    return m.hasMatch() ? m.capturedStart() : -1;
}

} // namespace

QString mdlCallsList::PlainNodeText(const QString& caption) {
    const qsizetype at = suffixStart(caption);
    return at < 0 ? caption : caption.left(at);
}

void mdlLog::UpdateFolderCount(const QString& folderKey) {
    const bool recent = folderKey == QLatin1String("Last");
    const long unread =
        recent ? mdlCallsList::CountUnreadInLast() : mdlCallsList::CountUnreadInFolder(folderKey);
    TrellisTreeNode* node = recent ? globals().goLastNode : nullptr;
    if (!node) {
        if (TrellisTreeView* tree = neighbour<MainWindow>().trlTreeView1())
            node = tree->Item(folderKey);
    }
    if (!node)
        return;
    const QString caption = node->Caption();
    const bool hasSuffix = suffixStart(caption) >= 0;
    if (unread > 0) {
        node->setCaption(mdlCallsList::PlainNodeText(caption) + QStringLiteral("  (") +
                         QString::number(unread) + QLatin1Char(')'));
        node->setBold(true);
    } else if (hasSuffix) {
        node->setBold(false);
        node->setCaption(mdlCallsList::PlainNodeText(caption));
    }
}

} // namespace zolt::desktop
