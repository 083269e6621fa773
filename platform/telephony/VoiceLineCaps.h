#pragma once

#include "platform/telephony/LineTypes.h"

#include <QString>

namespace zolt::telephony {

// The capabilities every line this layer offers has: driven here, carrying
// speech, answering by itself and hearing digits, but not sending them.
// Fills caps for a device below count; a device outside gets BadDeviceId.
long voiceLineCaps(int device, int count, const QString& name, LineDevCaps& caps);

} // namespace zolt::telephony
