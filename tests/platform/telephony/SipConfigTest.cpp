/*
 * Tests how the SIP line's settings are read from the installation's settings store and what
 * SipBackend makes of them. The fixture opens a store seeded from the installation's initial
 * settings and installs it as the SettingsStore instance for one test, restoring the previous
 * instance afterwards. The tests cover a new installation with the line off, a missing key
 * recreated by init(), values trimmed, bounded or defaulted, and an environment override of the
 * ACK wait.
 */
#include "platform/telephony/SipConfig.h"
#include "common/AppFolder.h"
#include "platform/settings/RegistryRoutines.h"
#include "platform/settings/SettingsStore.h"
#include "platform/telephony/SipBackend.h"
#include "tests/support/TempInstall.h"

#include <gtest/gtest.h>

using namespace zolt;
using namespace zolt::telephony;

namespace {

// The installation's own settings, seeded from its InitialSettings.json.
class SipSettings : public testing::Test {
protected:
    void SetUp() override {
        // A failed open ends the test here, before the instance is replaced.
        ASSERT_TRUE(store.open(settingsDatabasePath(install.path()), initialSettingsPath(install.path())))
            << store.errorText().toStdString();
        previous = settings::SettingsStore::instance();
        settings::SettingsStore::setInstance(&store);
    }
    // Restores the instance saved in SetUp, so nothing keeps pointing at this fixture's store once
    // it is destroyed.
    void TearDown() override { settings::SettingsStore::setInstance(previous); }

    test::TempInstall install;
    settings::SettingsStore store;
    settings::SettingsStore* previous = nullptr;
};

// The key exists but the line is off: no config, and init succeeds with no device.
TEST_F(SipSettings, ANewInstallationHasTheKeyWithTheLineSwitchedOff) {
    EXPECT_TRUE(appSettings(sip::kSipSettingsKey).KeyExists());
    EXPECT_FALSE(sip::readSipConfig().has_value());
    SipBackend backend;
    EXPECT_EQ(backend.init(), LineResult::Success);
    EXPECT_EQ(backend.deviceCount(), 0);
}

// init() writes the key back with Enabled "0" and ListenPort "5060", and still adds no device.
TEST_F(SipSettings, AnInstallationWithoutTheKeyGetsItOffAtInit) {
    RegistryRoutines reg = appSettings();
    reg.DeleteKey(sip::kSipSettingsKey);
    ASSERT_FALSE(appSettings(sip::kSipSettingsKey).KeyExists());
    SipBackend backend;
    EXPECT_EQ(backend.deviceCount(), 0);
    EXPECT_EQ(backend.init(), LineResult::Success);
    EXPECT_EQ(backend.deviceCount(), 0);
    RegistryRoutines sip = appSettings(sip::kSipSettingsKey);
    EXPECT_EQ(sip.text(QStringLiteral("Enabled")), QStringLiteral("0"));
    EXPECT_EQ(sip.text(QStringLiteral("ListenPort")), QStringLiteral("5060"));
}

// The address is trimmed, a ring period of 50 is raised to 100, an unreadable RtpTimeout falls
// back to 30000, and 99999999 for RegisterRetry is cut to 30 minutes (1800000 ms). With the line
// on, init gives one device.
TEST_F(SipSettings, TheLineTakesItsSettingsWhenSwitchedOn) {
    RegistryRoutines sip = appSettings(sip::kSipSettingsKey);
    sip.SetRegistryValue(QStringLiteral("Enabled"), QStringLiteral("1"));
    sip.SetRegistryValue(QStringLiteral("ListenAddress"), QStringLiteral(" 192.0.2.7 "));
    sip.SetRegistryValue(QStringLiteral("ListenPort"), QStringLiteral("5070"));
    sip.SetRegistryValue(QStringLiteral("Account"), QStringLiteral("100"));
    sip.SetRegistryValue(QStringLiteral("Registrar"), QStringLiteral("sip.example.net"));
    sip.SetRegistryValue(QStringLiteral("Password"), QStringLiteral("pw"));
    sip.SetRegistryValue(QStringLiteral("RingPeriod"), QStringLiteral("50"));
    sip.SetRegistryValue(QStringLiteral("RtpTimeout"), QStringLiteral("x"));
    sip.SetRegistryValue(QStringLiteral("RegisterRetry"), QStringLiteral("99999999"));
    const auto config = sip::readSipConfig();
    ASSERT_TRUE(config.has_value());
    EXPECT_EQ(config->listenAddress, QStringLiteral("192.0.2.7"));
    EXPECT_EQ(config->listenPort, 5070);
    EXPECT_TRUE(config->registers());
    EXPECT_EQ(config->ringPeriodMs, 100) << "bounded";
    EXPECT_EQ(config->rtpTimeoutMs, 30000) << "unreadable: the default";
    EXPECT_EQ(config->registerRetryMs, 30 * 60 * 1000) << "bounded";
    EXPECT_EQ(config->ackTimeoutMs, 32000) << "64 times T1";
    SipBackend backend;
    EXPECT_EQ(backend.init(), LineResult::Success);
    EXPECT_EQ(backend.deviceCount(), 1);
}

// Enabled must be set or there is no config; the variable is read inside readSipConfig, so it is
// unset straight after the call and later tests see the default.
TEST_F(SipSettings, TestsShortenTheWaitForAnAckThroughTheEnvironment) {
    appSettings(sip::kSipSettingsKey).SetRegistryValue(QStringLiteral("Enabled"), QStringLiteral("1"));
    qputenv("ZOLT_SIP_ACK_TIMEOUT_MS", "1500");
    const auto config = sip::readSipConfig();
    qunsetenv("ZOLT_SIP_ACK_TIMEOUT_MS");
    ASSERT_TRUE(config.has_value());
    EXPECT_EQ(config->ackTimeoutMs, 1500);
}

} // namespace
