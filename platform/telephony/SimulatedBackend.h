#pragma once

#include "platform/telephony/LineBackend.h"

namespace zolt::telephony {

// The simulated lines: always present, their far end driven by tools/linesim
// through a socket in the installation folder's Ports/ folder, and each with
// a simulated voice modem as serial port N (Ports/COMN) for line N.
// ZOLT_SIM_LINES sets how many there are (1 to 8, default 1).
class SimulatedBackend : public LineBackend {
public:
    SimulatedBackend();

    long init() override;
    void shutdown() override {}
    int deviceCount() const override { return lines_; }
    long devCaps(int device, LineDevCaps& caps) const override;
    long serialPort(int device) const override;
    long open(int device, long privileges, long mediaModes, std::unique_ptr<LineSession>* session) override;

    static QString deviceName(int device);

private:
    int lines_ = 1;
};

} // namespace zolt::telephony
