/*
 * Reads the SIP line's settings into a SipConfig and seeds a missing settings key with defaults.
 * readSipConfig returns nothing unless the key exists and its Enabled value is 1. Each timing
 * value then passes through bounded, and an environment variable may replace the ACK wait.
 * ensureSipSettings writes kDefaults in order, and only under an existing parent key.
 */
#include "platform/telephony/SipConfig.h"

#include "platform/settings/RegistryRoutines.h"

#include <algorithm>

namespace zolt::telephony::sip {

namespace {

// Values and their defaults, in the order a new key gets them.
struct Default {
    const char* name;
    const char* value;
};
constexpr Default kDefaults[] = {
    {"Enabled", "0"},        {"ListenAddress", ""},    {"ListenPort", "5060"},     {"Account", ""},
    {"Registrar", ""},       {"Password", ""},         {"DisplayName", ""},        {"RingPeriod", "6000"},
    {"RtpTimeout", "30000"}, {"DialTimeout", "60000"}, {"RegisterRetry", "60000"},
};

// Zero or negative counts as unset and gives the fallback; anything else is clamped, so a
// RingPeriod of 50 becomes 100 and 90000 becomes 60000.
int bounded(long value, int low, int high, int fallback) {
    if (value <= 0)
        return fallback;
    return int(std::clamp<long>(value, low, high));
}

} // namespace

std::optional<SipConfig> readSipConfig() {
    RegistryRoutines reg = appSettings(kSipSettingsKey);
    if (!reg.KeyExists() || reg.text(QStringLiteral("Enabled")).trimmed() != QLatin1String("1"))
        return std::nullopt;
    SipConfig config;
    config.listenAddress = reg.text(QStringLiteral("ListenAddress")).trimmed();
    const long port = reg.number(QStringLiteral("ListenPort"));
    // Ports 1 to 65535 are kept; 0, negatives and 70000 all give 5060.
    config.listenPort = port > 0 && port < 65536 ? quint16(port) : quint16(5060);
    config.account = reg.text(QStringLiteral("Account")).trimmed();
    config.registrar = reg.text(QStringLiteral("Registrar")).trimmed();
    // Unlike the other texts, the password is not trimmed.
    config.password = reg.text(QStringLiteral("Password"));
    config.displayName = reg.text(QStringLiteral("DisplayName")).trimmed();
    config.ringPeriodMs = bounded(reg.number(QStringLiteral("RingPeriod")), 100, 60000, 6000);
    config.rtpTimeoutMs = bounded(reg.number(QStringLiteral("RtpTimeout")), 1000, 600000, 30000);
    config.dialTimeoutMs = bounded(reg.number(QStringLiteral("DialTimeout")), 1000, 600000, 60000);
    config.registerRetryMs =
        bounded(reg.number(QStringLiteral("RegisterRetry")), 100, kMaxRegisterRetryMs, 60000);
    bool ok = false;
    // An unset, unparsable or non-positive value leaves the default of 32000 ms.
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
    RegistryRoutines parent = appSettings(QStringLiteral("Properties\\TabDevices"));
    // An empty result from CreateKey stops before any value is written, so the key stays absent
    // and the next call tries again.
    if (!parent.KeyExists() || reg.CreateKey().isEmpty())
        return;
    for (const Default& d : kDefaults)
        reg.SetRegistryValue(QString::fromLatin1(d.name), QString::fromLatin1(d.value));
}

} // namespace zolt::telephony::sip
