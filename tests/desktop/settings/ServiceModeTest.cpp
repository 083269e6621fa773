// OK of the settings dialog switching the answering service between the
// user service manager and a process, through the real service link against
// the stand-in systemctl, with the messages seen on the real channels.

#include "common/ChannelMessage.h"
#include "desktop/startup/CallReactions.h"
#include "desktop/startup/ServiceLinkHost.h"
#include "platform/channel/uDi.h"
#include "tests/desktop/settings/PropertiesFixture.h"
#include "tests/support/FakeSystemctl.h"
#include "tests/support/Programs.h"

#include <QCheckBox>
#include <QFile>

namespace zolt::desktop::test {
namespace {

using namespace std::chrono_literals;

using zolt::test::serviceRuns;

class ServiceModeTest : public PropertiesFixture {
protected:
    void SetUp() override {
        PropertiesFixture::SetUp();
        ASSERT_TRUE(systemctl_.ok());
        // The stand-in manager keeps its units below its own config folder.
        QString config = systemctl_.unitFolder();
        config.chop(QStringLiteral("/systemd/user").size());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
        for (auto [control, channel] :
             {std::pair{&process_, kChannelProcessControl}, std::pair{&line_, kChannelLineCommand}}) {
            ASSERT_TRUE(control->Connect(channel));
            QObject::connect(control, &uDi::MessageArrived, [this, channel](const QString& text) {
                seen_ << QString::number(channel) + QLatin1Char(' ') + text;
            });
        }
        frmProc::Timing timing;
        timing.pollMs = 20;
        timing.stateWaitMs = 2000;
        timing.absentWaitMs = 200;
        timing.bindRetryMs = 500;
        timing.restartWaitTenths = 2;
        timing.installWaitTenths = 1;
        host_ = std::make_unique<ServiceLinkHost>();
        // What sends the line commands, as in the program.
        reactions_ = std::make_unique<CallReactions>(*host_);
        host_->setTiming(timing);
        // Loaded as the program has it when the owner opens the settings.
        host_->Load();
    }
    void TearDown() override {
        // A service that started moments ago binds its channel a little
        // later: ask until it has gone.
        EXPECT_TRUE(zolt::test::unloadService(20s));
        host_->Unload();
        reactions_.reset();
        host_.reset();
        PropertiesFixture::TearDown();
    }

    zolt::test::FakeSystemctl systemctl_;
    std::unique_ptr<ServiceLinkHost> host_;
    std::unique_ptr<CallReactions> reactions_;
    uDi process_;
    uDi line_;
    QStringList seen_;
};

TEST_F(ServiceModeTest, OkMovesTheServiceIntoTheServiceManagerAndBackToAProcess) {
    ASSERT_TRUE(
        QFile::link(zolt::test::programPath(QStringLiteral("zoltsvc")), file(QStringLiteral("zoltsvc"))));
    globals().gbServiceMode = false;
    // The owner closed the line: each switch leaves it closed.
    setSetting(QStringLiteral("Properties\\TabLineStat"), QStringLiteral("cmbLineStat"), QStringLiteral("1"));
    auto dialog = load();

    control<QCheckBox>(*dialog, "ChkRunAsProc")->setChecked(true);
    ASSERT_TRUE(pressOK(*dialog));
    EXPECT_TRUE(globals().gbServiceMode);
    EXPECT_EQ(systemctl_.loadState(), QStringLiteral("loaded"));
    EXPECT_EQ(systemctl_.activeState(), QStringLiteral("active"));
    EXPECT_EQ(setting(QStringLiteral("Properties\\TabGeneral"), QStringLiteral("ChkRunAsProc")),
              QStringLiteral("1"));
    ASSERT_TRUE(zolt::test::waitUntil([&] { return seen_.contains(QStringLiteral("208 GetTTSProp")); }));
    EXPECT_EQ(seen_.mid(0, 2), QStringList({QStringLiteral("205 UNLOAD"), QStringLiteral("208 GetTTSProp")}));
    EXPECT_EQ(setting(QStringLiteral("Properties\\TabLineStat"), QStringLiteral("cmbLineStat")),
              QStringLiteral("1"));

    seen_.clear();
    control<QCheckBox>(*dialog, "ChkRunAsProc")->setChecked(false);
    ASSERT_TRUE(pressOK(*dialog));
    EXPECT_FALSE(globals().gbServiceMode);
    EXPECT_EQ(systemctl_.loadState(), QStringLiteral("not-found"));
    EXPECT_EQ(setting(QStringLiteral("Properties\\TabGeneral"), QStringLiteral("ChkRunAsProc")),
              QStringLiteral("0"));
    // The service runs as a process of this installation again.
    EXPECT_TRUE(zolt::test::waitUntil([] { return serviceRuns(); }));
    ASSERT_TRUE(zolt::test::waitUntil([&] { return seen_.contains(QStringLiteral("208 GetTTSProp")); }));
    EXPECT_EQ(seen_.mid(0, 1), QStringList({QStringLiteral("208 GetTTSProp")}));
    EXPECT_FALSE(seen_.contains(QStringLiteral("208 ON"))) << qPrintable(seen_.join('|'));
    EXPECT_EQ(setting(QStringLiteral("Properties\\TabLineStat"), QStringLiteral("cmbLineStat")),
              QStringLiteral("1"));

    // Back into the service manager at once: the process service ends first,
    // whether or not it listens yet, so two services never share the line.
    const qint64 process = host_->form()->serviceProcessId();
    ASSERT_NE(process, 0);
    // Only the service listens on the process channel, as in the program.
    process_.Disconnect();
    control<QCheckBox>(*dialog, "ChkRunAsProc")->setChecked(true);
    ASSERT_TRUE(pressOK(*dialog));
    EXPECT_EQ(systemctl_.activeState(), QStringLiteral("active"));
    EXPECT_TRUE(zolt::test::waitUntil([&] { return zolt::test::processGone(process); }));
}

} // namespace
} // namespace zolt::desktop::test
