#pragma once

#include "platform/telephony/LineBackend.h"
#include "platform/telephony/SipAgent.h"
#include "platform/telephony/SipConfig.h"

#include <memory>
#include <optional>

namespace zolt::telephony {

// The SIP line: one line device, "SIP Line 1", present when the settings
// switch it on. It answers calls sent to its listening address (and to its
// account, when it registers with a provider) and dials out through them.
// One process holds it at a time (a lock file in the Ports folder).
class SipBackend : public LineBackend {
public:
    // Reads the line's settings now and again at every open.
    SipBackend();
    // A line with these settings, whatever the settings say (tests).
    explicit SipBackend(const sip::SipConfig& config);

    long init() override;
    void shutdown() override {}
    int deviceCount() const override { return config_ ? 1 : 0; }
    long devCaps(int device, LineDevCaps& caps) const override;
    long serialPort(int device) const override;
    long open(int device, long privileges, long mediaModes, std::unique_ptr<LineSession>* session) override;

    static QString deviceName(int device);

private:
    std::optional<sip::SipConfig> config_;
    bool fixed_ = false;
    // Kept across openings: a reopened line spares the registrar a 423.
    std::shared_ptr<sip::RegistrarMinimum> minimum_ = std::make_shared<sip::RegistrarMinimum>();
};

} // namespace zolt::telephony
