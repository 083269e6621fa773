#include "desktop/foundation/DesktopGlobals.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    zolt::desktop::DesktopGlobals globals;
    zolt::desktop::ScopedGlobals installed(globals);
    // The start routine and the main window come next; until then the
    // program has nothing to show and ends at once.
    return 0;
}
