// The caller-ID setup against a real answering service that holds the
// simulated line's modem: the tester is refused while the service holds the
// port, gets it after the setup's "OFF", runs its script against the
// simulated modem, and closing gives the line back with "ON".

#include "common/ChannelMessage.h"
#include "desktop/settings/frmCallerID.h"
#include "platform/channel/uDi.h"
#include "platform/serial/MSComm.h"
#include "platform/telephony/SimulatedBackend.h"
#include "tests/desktop/settings/PropertiesFixture.h"
#include "tests/desktop/support/Controls.h"
#include "tests/support/Programs.h"

#include <QComboBox>
#include <QDir>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>

namespace zolt::desktop::test {
namespace {

using namespace std::chrono_literals;

// Records as the fake does and sends the line commands to the service.
class LineCommandLink : public RecordingServiceLink {
public:
    LineCommandLink() { out_.Connect(kChannelLineCommand); }
    void SetLineMode(int nMode, const QString& sTimeOn, const QString& sTimeOff) override {
        RecordingServiceLink::SetLineMode(nMode, sTimeOn, sTimeOff);
        const QString crlf = QStringLiteral("\r\n");
        out_.Send(nMode == 0   ? QStringLiteral("ON")
                  : nMode == 1 ? QStringLiteral("OFF")
                               : QStringLiteral("AUTO") + crlf + sTimeOn + crlf + sTimeOff);
    }

private:
    uDi out_;
};

class CallerIdServiceTest : public PropertiesFixture {
protected:
    void SetUp() override {
        PropertiesFixture::SetUp();
        scope_ = std::make_unique<ScopedNeighbour<ServiceLink>>(link_);
    }
    void TearDown() override {
        if (svc_)
            zolt::test::stopService(*svc_);
        scope_.reset();
        PropertiesFixture::TearDown();
    }
    // How often the service's system journal says it opened the modem's port.
    int portOpenings() const { return int(install_.journal().count("Success open comm port 1")); }

    LineCommandLink link_;
    std::unique_ptr<ScopedNeighbour<ServiceLink>> scope_;
    std::unique_ptr<QProcess> svc_;
};

TEST_F(CallerIdServiceTest, TheTesterGetsTheModemOnlyAfterTheServiceLetItGo) {
    setSetting(QStringLiteral("Properties\\TabDevices\\CallerID"), QStringLiteral("Tapi"),
               QStringLiteral("0"));
    setSetting(QStringLiteral("Properties\\TabLog"), QStringLiteral("chkLogSys"), QStringLiteral("1"));
    setSetting(QStringLiteral("Properties\\TabDevices"), QStringLiteral("cmbModemDev"),
               telephony::SimulatedBackend::deviceName(0));
    write(QStringLiteral("AT_Commands_Scenario.txt"), "AT\r\n");
    svc_ = zolt::test::startService(install_.path());
    ASSERT_TRUE(zolt::test::waitForLineEngine(20s));
    ASSERT_TRUE(zolt::test::waitUntil([&] { return portOpenings() >= 1; }, 20s));

    // The service holds the modem: a tester is refused.
    {
        frmCallerID early;
        early.lPortNum = 1;
        control<QComboBox>(early, "cmbCallerIDMode")->setCurrentIndex(1);
        control<QPlainTextEdit>(early, "txtScenario")->setPlainText(QStringLiteral("AT"));
        control<QPushButton>(early, "cmdTestATCommand")->click();
        EXPECT_EQ(control<QPlainTextEdit>(early, "txtReport")->toPlainText(),
                  QStringLiteral("\nUnable to connect to modem, port already open.\n"));
        EXPECT_FALSE(early.MSComm1().PortOpen());
    }

    auto settings = load();
    ASSERT_EQ(control<QComboBox>(*settings, "cmbModemDev")->currentText(),
              telephony::SimulatedBackend::deviceName(0));
    globals().gbAutoMode = false;
    globals().gnLineState = 0;

    // While the service holds the line, the probe still finds its port.
    auto dialog = settings->PrepareCallerID();
    dialog->setTenthMs(100);
    EXPECT_EQ(dialog->lPortNum, 1);
    EXPECT_TRUE(link_.calls.contains(
        QStringLiteral("SetLineMode(1|%1|%2)").arg(globals().gsTimeOn, globals().gsTimeOff)));
    control<QComboBox>(*dialog, "cmbCallerIDMode")->setCurrentIndex(1);
    control<QPlainTextEdit>(*dialog, "txtScenario")->setPlainText(QStringLiteral("AT\nATI"));

    // The service lets go of the port after "OFF"; until then the tester is refused.
    ASSERT_TRUE(zolt::test::waitUntil(
        [&] {
            control<QPushButton>(*dialog, "cmdTestATCommand")->click();
            zolt::test::spin(300ms);
            return dialog->MSComm1().PortOpen();
        },
        15s))
        << qPrintable(control<QPlainTextEdit>(*dialog, "txtReport")->toPlainText());
    ASSERT_TRUE(zolt::test::waitUntil([&] { return dialog->commandQueue().isEmpty(); }))
        << qPrintable(control<QPlainTextEdit>(*dialog, "txtReport")->toPlainText());
    EXPECT_TRUE(
        control<QPlainTextEdit>(*dialog, "txtReport")->toPlainText().contains(QStringLiteral("\nOK")));

    // Closing hands the port back and opens the line: the service takes the modem again.
    const int before = portOpenings();
    bool restored = false;
    QObject::connect(dialog.get(), &frmCallerID::restored, [&] { restored = true; });
    control<QPushButton>(*dialog, "cmdCancel")->click();
    ASSERT_TRUE(zolt::test::waitUntil([&] { return restored; }));
    EXPECT_FALSE(dialog->MSComm1().PortOpen());
    EXPECT_EQ(link_.calls.last(),
              QStringLiteral("SetLineMode(0|%1|%2)").arg(globals().gsTimeOn, globals().gsTimeOff));
    EXPECT_TRUE(zolt::test::waitUntil([&] { return portOpenings() > before; }, 15s));
}

} // namespace
} // namespace zolt::desktop::test
