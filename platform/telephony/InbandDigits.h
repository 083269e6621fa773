#pragma once

#include <QtGlobal>

#include <functional>

struct dtmf_rx_state_s;

namespace zolt::telephony::sip {

// Touch-tone keys heard in 8 kHz call audio (spandsp's receiver), for calls
// whose far end sends no telephone events.
class InbandDigits {
public:
    using Handler = std::function<void(char key)>;

    explicit InbandDigits(Handler onKey);
    ~InbandDigits();
    InbandDigits(const InbandDigits&) = delete;
    InbandDigits& operator=(const InbandDigits&) = delete;

    void feed(const qint16* samples, int count);

private:
    static void keys(void* self, const char* digits, int len);

    Handler onKey_;
    dtmf_rx_state_s* state_ = nullptr;
};

} // namespace zolt::telephony::sip
