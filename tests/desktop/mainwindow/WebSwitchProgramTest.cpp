// The web-server switch of the status bar's menu against a real answering
// service: turning it on opens the service's web server at once, turning it
// off closes it, so the menu never disagrees with the service.

#include "desktop/foundation/controlpack/TrellisPopupMenu.h"
#include "platform/settings/RegistryRoutines.h"
#include "tests/desktop/mainwindow/ProgramFixture.h"
#include "tests/support/Ports.h"
#include "tests/support/Programs.h"

#include <QTcpSocket>

namespace zolt::desktop::test {
namespace {

using zolt::test::serviceRuns;

bool webAnswers(quint16 port) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(500);
}

class WebSwitchProgramTest : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        if (HasFatalFailure())
            return;
        RegistryRoutines web = appSettings(QStringLiteral("RemoteAccess\\TabInternetAccess"));
        port_ = zolt::test::unusedPort();
        web.SetRegistryValue(QStringLiteral("txtWWWPort"), QString::number(port_));
        web.SetRegistryValue(QStringLiteral("chkAllowWWWRemoteAccess"), QStringLiteral("0"));
    }

    quint16 port_ = 0;
};

TEST_F(WebSwitchProgramTest, TheMenuSwitchOpensAndClosesTheRunningServicesWebServer) {
    Program program;
    start(program, QString());
    ASSERT_TRUE(program.routine.hasFinished());
    ASSERT_TRUE(program.heardLineStatus());
    EXPECT_FALSE(webAnswers(port_));

    TrellisPopupMenu* menu = program.window.m_cMenu();
    program.window.m_cMenu_Click(menu->IndexForKey(QStringLiteral("cpOpenWeb-Server")));
    EXPECT_TRUE(zolt::test::waitUntil([&] { return webAnswers(port_); }));
    program.window.m_cMenu_Click(menu->IndexForKey(QStringLiteral("cpCloseWeb-Server")));
    EXPECT_TRUE(zolt::test::waitUntil([&] { return !webAnswers(port_); }));
    EXPECT_EQ(appSettings(QStringLiteral("RemoteAccess\\TabInternetAccess"))
                  .text(QStringLiteral("chkAllowWWWRemoteAccess")),
              QStringLiteral("0"));

    program.window.ExitApp();
    EXPECT_TRUE(zolt::test::waitUntil([] { return !serviceRuns(); }));
}

} // namespace
} // namespace zolt::desktop::test
