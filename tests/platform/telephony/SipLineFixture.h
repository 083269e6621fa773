/*
 * Builds the loopback SIP line that the SIP tests drive. lineConfig picks a free loopback port and
 * a 300 ms ring period, and backends lists the simulated line before the SIP line. SipLine keeps
 * that config from SetUp until a test calls open(), which builds a Tapi over those backends,
 * attaches LineEvents, initialises, selects device 1 and opens it.
 */
#pragma once

#include "LineEvents.h"
#include "SipPeers.h"

#include "platform/telephony/SimulatedBackend.h"
#include "platform/telephony/SipBackend.h"
#include "platform/telephony/Tapi.h"
#include "tests/support/TempInstall.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace zolt::test {

inline telephony::sip::SipConfig lineConfig() {
    telephony::sip::SipConfig config;
    config.listenAddress = QStringLiteral("127.0.0.1");
    config.listenPort = freePort();
    config.ringPeriodMs = 300;
    return config;
}

// The simulated line first, as in every build; the SIP line is device 1.
inline std::vector<std::unique_ptr<telephony::LineBackend>>
backends(const telephony::sip::SipConfig& config) {
    std::vector<std::unique_ptr<telephony::LineBackend>> list;
    list.push_back(std::make_unique<telephony::SimulatedBackend>());
    list.push_back(std::make_unique<telephony::SipBackend>(config));
    return list;
}

// The SIP line, device 1 after the simulated line, opened on loopback.
class SipLine : public testing::Test {
protected:
    void SetUp() override {
        config = lineConfig();
        // freePort returns 0 when every attempt fails, which would leave the line with no port to
        // listen on.
        ASSERT_NE(config.listenPort, 0);
    }
    void open() {
        tapi = std::make_unique<telephony::Tapi>(backends(config));
        events = std::make_unique<LineEvents>(tapi.get());
        ASSERT_EQ(tapi->Init(), telephony::LineResult::Success);
        tapi->setLineIndex(1);
        ASSERT_EQ(tapi->LineOpen(6, 6), telephony::LineResult::Success);
    }
    // Joins the recorded events with '|' for failure messages; it is empty before open() has made
    // events.
    QString trace() const { return events ? events->events.join(QLatin1Char('|')) : QString(); }

    TempInstall install;
    telephony::sip::SipConfig config;
    std::unique_ptr<telephony::Tapi> tapi;
    std::unique_ptr<LineEvents> events;
};

} // namespace zolt::test
