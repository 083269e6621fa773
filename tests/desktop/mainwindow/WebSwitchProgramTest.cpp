// The web-server switch of the status bar's menu against a real answering
// service: turning it on opens the service's web server at once, turning it
// off closes it, so the menu never disagrees with the service.

#include "desktop/foundation/controlpack/TrellisPopupMenu.h"
#include "desktop/foundation/frmSysTray.h"
#include "desktop/mainwindow/frmMain.h"
#include "desktop/startup/ServiceLinkHost.h"
#include "desktop/startup/mdlMain.h"
#include "platform/settings/RegistryRoutines.h"
#include "tests/desktop/startup/StartupFixture.h"
#include "tests/support/FakeSystemctl.h"
#include "tests/support/Ports.h"
#include "tests/support/Programs.h"

#include <QFile>
#include <QTcpSocket>

namespace zolt::desktop::test {
namespace {

using zolt::test::serviceRuns;

bool webAnswers(quint16 port) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(500);
}

class WebSwitchProgramTest : public DesktopFixture {
protected:
    void SetUp() override {
        DesktopFixture::SetUp();
        ASSERT_TRUE(systemctl_.ok());
        ASSERT_TRUE(
            QFile::link(zolt::test::programPath(QStringLiteral("zoltsvc")), file(QStringLiteral("zoltsvc"))));
        RegistryRoutines reg = appSettings();
        reg.SetRegistryValue(QStringLiteral("First"), QStringLiteral("0"));
        RegistryRoutines web = appSettings(QStringLiteral("RemoteAccess\\TabInternetAccess"));
        port_ = zolt::test::unusedPort();
        web.SetRegistryValue(QStringLiteral("txtWWWPort"), QString::number(port_));
        web.SetRegistryValue(QStringLiteral("chkAllowWWWRemoteAccess"), QStringLiteral("0"));
        frmSysTray::setTrayAvailableForTesting(false);
    }
    void TearDown() override {
        zolt::test::unloadService();
        frmSysTray::setTrayAvailableForTesting(std::nullopt);
        DesktopFixture::TearDown();
    }

    zolt::test::FakeSystemctl systemctl_;
    quint16 port_ = 0;
};

TEST_F(WebSwitchProgramTest, TheMenuSwitchOpensAndClosesTheRunningServicesWebServer) {
    RecordingLinkReactions reactions;
    ServiceLinkHost link(&reactions);
    frmMain window;
    StartRoutine routine(link);
    StartRoutine::Seams seams;
    seams.speechInstalled = [] { return true; };
    seams.firstSoundDevice = [] { return QString(); };
    routine.setSeams(seams);
    routine.Main(QString());
    ASSERT_TRUE(routine.hasFinished());
    ASSERT_TRUE(zolt::test::waitUntil([&] { return reactions.count(QStringLiteral("HandleLineStatus")) > 0; },
                                      std::chrono::seconds(20)));
    EXPECT_FALSE(webAnswers(port_));

    TrellisPopupMenu* menu = window.m_cMenu();
    window.m_cMenu_Click(menu->IndexForKey(QStringLiteral("cpOpenWeb-Server")));
    EXPECT_TRUE(zolt::test::waitUntil([&] { return webAnswers(port_); }));
    window.m_cMenu_Click(menu->IndexForKey(QStringLiteral("cpCloseWeb-Server")));
    EXPECT_TRUE(zolt::test::waitUntil([&] { return !webAnswers(port_); }));
    EXPECT_EQ(appSettings(QStringLiteral("RemoteAccess\\TabInternetAccess"))
                  .text(QStringLiteral("chkAllowWWWRemoteAccess")),
              QStringLiteral("0"));

    window.ExitApp();
    EXPECT_TRUE(zolt::test::waitUntil([] { return !serviceRuns(); }));
}

} // namespace
} // namespace zolt::desktop::test
