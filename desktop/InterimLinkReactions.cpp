/*
 * Records the reported line state and automatic mode in the shared globals, relabels the toolbar's
 * first button and logs the change.
 */
#include "desktop/InterimLinkReactions.h"

#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/controlpack/TrellisToolBar.h"
#include "desktop/foundation/neighbours/MainWindow.h"

#include <cstdio>

namespace zolt::desktop {

void InterimLinkReactions::HandleLineStatus(long, short state, bool autoMode) {
    globals().gnLineState = state;
    globals().gbAutoMode = autoMode;
    if (TrellisToolBar* toolbar = neighbour<MainWindow>().cToolbar1())
        toolbar->setButtonCaption(0, gsTextTable(autoMode ? 102 : state == 0 ? 100 : 101));
    std::printf("zoltdesk: the answering service reports the line %s, automatic mode %s\n",
                state == 0 ? "open" : "closed", autoMode ? "on" : "off");
    std::fflush(stdout);
}

} // namespace zolt::desktop
