// The remote-access dialog against a real answering service: its OK reaches
// the service over the process-control channel, and the service's web server
// follows (a real HTTP client looks).

#include "desktop/notify/NotifyControls.h"
#include "desktop/notify/frmAccess.h"
#include "platform/channel/uDi.h"
#include "tests/desktop/notify/NotifyFixture.h"
#include "tests/desktop/support/Controls.h"
#include "tests/support/Ports.h"
#include "tests/support/Programs.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTcpSocket>

#include <chrono>

namespace zolt::desktop::test {
namespace {

using namespace std::chrono_literals;

const QString kWeb = QStringLiteral("RemoteAccess\\TabInternetAccess");

// The service link's process-control sends on the real channel 205.
class ChannelLink : public RecordingServiceLink {
public:
    bool SendProcess(const QString& text) override { return sender.Connect(205) && sender.Send(text); }
    uDi sender;
};

// The status code of "GET /" on the port, 0 when nothing answers.
int getStatus(quint16 port, const QByteArray& extraHeaders = {}) {
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(500))
        return 0;
    socket.write("GET / HTTP/1.0\r\nHost: 127.0.0.1\r\n" + extraHeaders + "\r\n");
    QByteArray reply;
    while (socket.waitForReadyRead(2000))
        reply += socket.readAll();
    if (reply.startsWith("HTTP/1."))
        return reply.mid(9, 3).toInt();
    return reply.isEmpty() ? 0 : 200; // pages go out bare, without a status line
}

class AccessServiceTest : public NotifyFixture {
protected:
    void SetUp() override {
        NotifyFixture::SetUp();
        linkScope_ = std::make_unique<ScopedNeighbour<ServiceLink>>(link205_);
    }
    void TearDown() override {
        if (service_ && service_->state() != QProcess::NotRunning) {
            service_->terminate();
            zolt::test::finishOrKill(*service_);
        }
        linkScope_.reset();
        NotifyFixture::TearDown();
    }

    // The service's web and system journals, for failure messages.
    std::string journals() const {
        QByteArray all;
        const QDir dir(file(QStringLiteral("Journal")));
        for (const QString& f :
             dir.entryList({QStringLiteral("*_WWW.txt"), QStringLiteral("*_Sys.txt")}, QDir::Files))
            all += read(QStringLiteral("Journal/") + f);
        return all.toStdString();
    }

    ChannelLink link205_;
    std::unique_ptr<ScopedNeighbour<ServiceLink>> linkScope_;
    std::unique_ptr<QProcess> service_;
};

TEST_F(AccessServiceTest, OkRestartsAndStopsTheServicesWebServer) {
    // The service starts with its web server on a first port, which tells us
    // it is up and listening on its channels.
    const quint16 first = zolt::test::unusedPort();
    setValue(kWeb, "chkAllowWWWRemoteAccess", "1");
    setValue(kWeb, "txtWWWPort", QString::number(first));
    setValue(kWeb, "chkWWWProtect", "0");
    service_ = zolt::test::startService(install_.path());
    ASSERT_TRUE(zolt::test::waitUntil([&] { return getStatus(first) != 0; }, 20s)) << journals();

    // The owner moves the pages to another port behind a user name and password.
    const quint16 second = zolt::test::unusedPort();
    {
        frmAccess dialog;
        control<QLineEdit>(dialog, "txtWWWPort")->setText(QString::number(second));
        control<QCheckBox>(dialog, "chkWWWProtect")->setChecked(true);
        control<QLineEdit>(dialog, "txtWWWUserName")->setText("owner");
        control<QLineEdit>(dialog, "txtWWWPass")->setText("pw");
        emit control<QLineEdit>(dialog, "txtWWWPass")->textEdited("pw");
        control<QPushButton>(dialog, "cmdOk")->click();
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_TRUE(zolt::test::waitUntil([&] { return getStatus(second) == 401; }, 10s)) << journals();
    EXPECT_EQ(getStatus(second, "Authorization: Basic " + QByteArray("owner:pw").toBase64() + "\r\n"), 200);
    EXPECT_EQ(getStatus(first), 0);

    // Switched off, the server stops and the service notes it.
    {
        frmAccess dialog;
        control<QCheckBox>(dialog, "chkAllowWWWRemoteAccess")->setChecked(false);
        control<QPushButton>(dialog, "cmdOk")->click();
    }
    EXPECT_TRUE(zolt::test::waitUntil([&] { return getStatus(second) == 0; }, 10s));
    EXPECT_TRUE(zolt::test::waitUntil([&] { return value(kWeb, "chkAllowWWWRemoteAccess") == "0"; }, 5s));
    EXPECT_EQ(service_->state(), QProcess::Running);
}

} // namespace
} // namespace zolt::desktop::test
