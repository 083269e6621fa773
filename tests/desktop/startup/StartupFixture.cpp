/*
 * Builds the startup tests' environment on top of the desktop fixture and gives tests helpers to
 * make a service-link form with short waits, read and write settings, wait on a condition and find
 * the service's unit file. SetUp adds the recorded main window and answering settings as scoped
 * neighbours after the base setup, and TearDown drops them in reverse order before the base
 * teardown.
 */
#include "tests/desktop/startup/StartupFixture.h"

#include "platform/settings/RegistryRoutines.h"
#include "tests/support/Programs.h"

#include <QFile>

namespace zolt::desktop::test {

void StartupFixture::SetUp() {
    DesktopFixture::SetUp();
    ASSERT_TRUE(systemctl_.ok());
    mainScope_ = std::make_unique<ScopedNeighbour<MainWindow>>(mainWindow_);
    answeringScope_ = std::make_unique<ScopedNeighbour<AnsweringSettings>>(answering_);
    // Sets the first-run marker to "0" so tests start as a later run unless a test sets it itself.
    setSetting(QString(), QStringLiteral("First"), QStringLiteral("0"));
}

void StartupFixture::TearDown() {
    // Scopes are released in reverse order of creation, and before the base teardown.
    answeringScope_.reset();
    mainScope_.reset();
    DesktopFixture::TearDown();
}

frmProc::Timing StartupFixture::shortTiming() {
    frmProc::Timing timing;
    timing.pollMs = 20;
    timing.stateWaitMs = 800;
    timing.absentWaitMs = 200;
    timing.bindRetryMs = 500;
    timing.restartWaitTenths = 2;
    timing.installWaitTenths = 1;
    return timing;
}

std::unique_ptr<frmProc> StartupFixture::makeForm() {
    auto form = std::make_unique<frmProc>();
    form->setTiming(shortTiming());
    form->setReactions(&reactions_);
    // The reactions keep a guarded pointer to the newest form so each recorded call can note its
    // call state; the pointer clears itself when the form is destroyed.
    reactions_.form = form.get();
    return form;
}

bool StartupFixture::linkServiceProgram() const {
    return QFile::link(zolt::test::programPath(QStringLiteral("zoltsvc")), file(QStringLiteral("zoltsvc")));
}

void StartupFixture::setSetting(const QString& subkey, const QString& name, const QString& value) {
    RegistryRoutines reg = appSettings(subkey);
    reg.SetRegistryValue(name, value);
}

QString StartupFixture::setting(const QString& subkey, const QString& name) {
    RegistryRoutines reg = appSettings(subkey);
    return reg.text(name);
}

bool StartupFixture::waitFor(const std::function<bool()>& done, int ms) {
    return zolt::test::waitUntil(done, std::chrono::milliseconds(ms));
}

QString StartupFixture::unitFile() const {
    return systemctl_.unitFolder() + QStringLiteral("/zoltsvc.service");
}

} // namespace zolt::desktop::test
