#include "platform/telephony/LineBackend.h"
#include "platform/telephony/SimulatedBackend.h"
#include "platform/telephony/SipBackend.h"

namespace zolt::telephony {

std::vector<std::unique_ptr<LineBackend>> defaultLineBackends() {
    std::vector<std::unique_ptr<LineBackend>> backends;
    // The simulated lines come first, so their device indexes never move.
    backends.push_back(std::make_unique<SimulatedBackend>());
    backends.push_back(std::make_unique<SipBackend>());
    return backends;
}

} // namespace zolt::telephony
