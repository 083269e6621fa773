#include "platform/telephony/SipConfig.h"

#include "platform/settings/RegistryRoutines.h"

#include <algorithm>

namespace zolt::telephony::sip {

namespace {

// Values and their defaults, in the order a new key gets them.
struct Default {
    QLatin1StringView name;
    const char* value;
};
constexpr Default kDefaults[] = {
    {settings::Sip::Enabled, "0"},           {settings::Sip::ListenAddress, ""},
    {settings::Sip::ListenPort, "5060"},     {settings::Sip::Account, ""},
    {settings::Sip::Registrar, ""},          {settings::Sip::Password, ""},
    {settings::Sip::DisplayName, ""},        {settings::Sip::RingPeriod, "6000"},
    {settings::Sip::RtpTimeout, "30000"},    {settings::Sip::DialTimeout, "60000"},
    {settings::Sip::RegisterRetry, "60000"},
};

int bounded(long value, int low, int high, int fallback) {
    if (value <= 0)
        return fallback;
    return int(std::clamp<long>(value, low, high));
}

} // namespace

std::optional<SipConfig> readSipConfig() {
    RegistryRoutines reg = appSettings(kSipSettingsKey);
    if (!reg.KeyExists() || reg.text(settings::Sip::Enabled).trimmed() != QLatin1String("1"))
        return std::nullopt;
    SipConfig config;
    config.listenAddress = reg.text(settings::Sip::ListenAddress).trimmed();
    const long port = reg.number(settings::Sip::ListenPort);
    config.listenPort = port > 0 && port < 65536 ? quint16(port) : quint16(5060);
    config.account = reg.text(settings::Sip::Account).trimmed();
    config.registrar = reg.text(settings::Sip::Registrar).trimmed();
    config.password = reg.text(settings::Sip::Password);
    config.displayName = reg.text(settings::Sip::DisplayName).trimmed();
    config.ringPeriodMs = bounded(reg.number(settings::Sip::RingPeriod), 100, 60000, 6000);
    config.rtpTimeoutMs = bounded(reg.number(settings::Sip::RtpTimeout), 1000, 600000, 30000);
    config.dialTimeoutMs = bounded(reg.number(settings::Sip::DialTimeout), 1000, 600000, 60000);
    config.registerRetryMs =
        bounded(reg.number(settings::Sip::RegisterRetry), 100, kMaxRegisterRetryMs, 60000);
    bool ok = false;
    const int ackTimeoutMs = qEnvironmentVariableIntValue("ZOLT_SIP_ACK_TIMEOUT_MS", &ok);
    if (ok && ackTimeoutMs > 0)
        config.ackTimeoutMs = ackTimeoutMs;
    return config;
}

void ensureSipSettings() {
    RegistryRoutines reg = appSettings(kSipSettingsKey);
    if (reg.KeyExists())
        return;
    // Only an installation whose tree is there gets the key; writing never
    // creates a key, so it is created first.
    RegistryRoutines parent = appSettings(settings::TabDevices::key);
    if (!parent.KeyExists() || reg.CreateKey().isEmpty())
        return;
    for (const Default& d : kDefaults)
        reg.SetRegistryValue(d.name, QString::fromLatin1(d.value));
}

} // namespace zolt::telephony::sip
