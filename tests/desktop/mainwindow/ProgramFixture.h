#pragma once

#include "desktop/calls/CallViewsImpl.h"
#include "desktop/foundation/frmSysTray.h"
#include "desktop/mainwindow/frmMain.h"
#include "desktop/settings/AnsweringSettingsImpl.h"
#include "desktop/startup/CallReactions.h"
#include "desktop/startup/ServiceLinkHost.h"
#include "desktop/startup/mdlMain.h"
#include "platform/settings/RegistryRoutines.h"
#include "tests/desktop/startup/StartupFixture.h"
#include "tests/desktop/support/RecordingNeighbours.h"
#include "tests/support/FakeSystemctl.h"
#include "tests/support/Programs.h"

#include <QFile>

#include <chrono>
#include <optional>

namespace zolt::desktop::test {

// The program as its start routine meets it: the service link with its
// recorded reactions, the main window and the routine itself.
struct Program {
    RecordingLinkReactions reactions;
    ServiceLinkHost link{&reactions};
    frmMain window;
    StartRoutine routine{link};

    // The service answers the link's greeting with its line status.
    bool heardLineStatus(std::chrono::seconds within = std::chrono::seconds(20)) {
        return zolt::test::waitUntil([&] { return reactions.count(QStringLiteral("HandleLineStatus")) > 0; },
                                     within);
    }
};

// The program as desktop/main.cpp puts it together, with its real reactions
// to the service and its calls views.
struct WholeProgram {
    CallViewsImpl callViews;
    ScopedNeighbour<CallViews> registered{callViews};
    AnsweringSettingsImpl answeringSettings;
    ScopedNeighbour<AnsweringSettings> answering{answeringSettings};
    ServiceLinkHost link;
    CallReactions reactions{link};
    frmMain window;
    StartRoutine routine{link};
};

// The program's own start in a temporary installation past its first run,
// with the real answering service, a stand-in service manager and no tray.
class ProgramFixture : public DesktopFixture {
protected:
    void SetUp() override {
        DesktopFixture::SetUp();
        ASSERT_TRUE(systemctl_.ok());
        ASSERT_TRUE(
            QFile::link(zolt::test::programPath(QStringLiteral("zoltsvc")), file(QStringLiteral("zoltsvc"))));
        RegistryRoutines reg = appSettings();
        reg.SetRegistryValue(QStringLiteral("First"), QStringLiteral("0"));
        frmSysTray::setTrayAvailableForTesting(false);
    }
    void TearDown() override {
        // A service left behind by a failed test ends with its "UNLOAD", or
        // with its unit.
        systemctl_.stopUnit();
        zolt::test::unloadService();
        frmSysTray::setTrayAvailableForTesting(std::nullopt);
        DesktopFixture::TearDown();
    }

    // Runs the start routine with the speech engine present.
    template <typename AnyProgram>
    void start(AnyProgram& program, const QString& commandLine, int waitDivisor = 1) {
        StartRoutine::Seams seams;
        seams.speechInstalled = [] { return true; };
        seams.firstSoundDevice = [] { return QString(); };
        seams.waitDivisor = waitDivisor;
        program.routine.setSeams(seams);
        program.routine.Main(commandLine);
    }

    zolt::test::FakeSystemctl systemctl_;
};

} // namespace zolt::desktop::test
