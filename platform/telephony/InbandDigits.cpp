/*
 * Wraps a spandsp DTMF receiver: feed passes call audio to it, and its callback keys hands each
 * detected digit, one at a time, to the handler given at construction.
 */
#include "platform/telephony/InbandDigits.h"

#include <spandsp.h>

namespace zolt::telephony::sip {

InbandDigits::InbandDigits(Handler onKey) : onKey_(std::move(onKey)) {
    // this is the callback's user data; if init returns null, feed and the destructor do nothing.
    state_ = dtmf_rx_init(nullptr, &InbandDigits::keys, this);
}

InbandDigits::~InbandDigits() {
    if (state_)
        dtmf_rx_free(state_);
}

void InbandDigits::feed(const qint16* samples, int count) {
    if (state_)
        dtmf_rx(state_, const_cast<int16_t*>(samples), count);
}

void InbandDigits::keys(void* self, const char* digits, int len) {
    auto* detector = static_cast<InbandDigits*>(self);
    for (int i = 0; i < len; ++i)
        detector->onKey_(digits[i]);
}

} // namespace zolt::telephony::sip
