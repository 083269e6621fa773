#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/startup/frmProc.h"
#include "tests/desktop/gallery/Gallery.h"
#include "tests/support/FakeSystemctl.h"

namespace zolt::desktop::gallery {

namespace {

// A stand-in service manager for the service window's states; it lives as
// long as the gallery runs.
zolt::test::FakeSystemctl& serviceManager() {
    static zolt::test::FakeSystemctl fake;
    return fake;
}

std::unique_ptr<QWidget> serviceWindow(const QString& loadState, const QString& activeState) {
    zolt::test::FakeSystemctl& fake = serviceManager();
    if (loadState == QStringLiteral("loaded"))
        fake.installUnitFor(globals().gsAppFolder, activeState);
    else
        fake.setLoadState(loadState);
    auto window = std::make_unique<frmProc>();
    globals().gsInstallFolder = globals().gsAppFolder + QLatin1Char('/');
    window->chkSystem_Click();
    window->RefreshServiceButtons();
    return window;
}

} // namespace

std::vector<Shot> startupShots() {
    return {
        {QStringLiteral("frmProc"),
         [] { return serviceWindow(QStringLiteral("not-found"), QStringLiteral("inactive")); }},
        {QStringLiteral("frmProc-stopped"),
         [] { return serviceWindow(QStringLiteral("loaded"), QStringLiteral("inactive")); }},
        {QStringLiteral("frmProc-running"),
         [] { return serviceWindow(QStringLiteral("loaded"), QStringLiteral("active")); }},
    };
}

} // namespace zolt::desktop::gallery
