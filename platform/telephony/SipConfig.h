#pragma once

#include "common/SettingNames.h"

#include <QString>

#include <optional>

namespace zolt::telephony::sip {

// The settings of the SIP line, under "Properties\TabDevices\SIP".
inline constexpr QLatin1StringView kSipSettingsKey = settings::Sip::key;

// The registration is renewed at nine tenths of the time granted, and at
// least kRenewLeadMs before the binding lapses: time for the registrar's
// challenge and a datagram sent again. Never sooner than kRenewFloorMs after
// the last, so grants from 5 s on are kept while a registrar sees no more than
// twenty renewals a minute. A grant too short to keep that way is renewed
// every kShortGrantRenewMs only (three renewals a minute against a
// registrar that grants a second), and the line does not count as registered.
inline constexpr int kRenewLeadMs = 2000;
inline constexpr int kRenewFloorMs = 3000;
inline constexpr int kShortGrantRenewMs = 20000;

struct SipConfig {
    // Address and UDP port the line listens on; an empty or any address
    // means the machine's address towards its default route.
    QString listenAddress;
    quint16 listenPort = 5060;
    // With an account and a registrar the line registers as
    // sip:account@registrar; the password answers digest challenges only.
    QString account;
    QString registrar;
    QString password;
    QString displayName;
    int ringPeriodMs = 6000;
    // A connected call whose far end sends no audio for this long is over.
    int rtpTimeoutMs = 30000;
    // How long an outgoing call may ring before it is given up.
    int dialTimeoutMs = 60000;
    // After the registrar refused the account and password, the line waits
    // this long before it tries again, twice as long after each refusal in
    // a row, up to kMaxRegisterRetryMs.
    int registerRetryMs = 60000;
    // How long an answered call waits for the caller's ACK: the standard 64
    // times T1; ZOLT_SIP_ACK_TIMEOUT_MS shortens it for tests.
    int ackTimeoutMs = 32000;
    // The registration is never renewed sooner than this after the last;
    // a grant too short to keep then is renewed after shortGrantRenewMs.
    // Tests shorten both.
    int renewFloorMs = kRenewFloorMs;
    int shortGrantRenewMs = kShortGrantRenewMs;

    bool registers() const { return !account.isEmpty() && !registrar.isEmpty(); }
    bool operator==(const SipConfig&) const = default;
};

inline constexpr int kMaxRegisterRetryMs = 30 * 60 * 1000;

// The SIP line's settings, or nullopt when there is no SIP line: the key is
// missing or its "Enabled" value is not "1".
std::optional<SipConfig> readSipConfig();

// Creates the key with the line switched off when an installation lacks it.
void ensureSipSettings();

} // namespace zolt::telephony::sip
