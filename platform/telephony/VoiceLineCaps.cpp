/*
 * Fills the capability flags common to every voice line after checking the device index against
 * count; an index outside leaves caps untouched.
 */
#include "platform/telephony/VoiceLineCaps.h"

namespace zolt::telephony {

long voiceLineCaps(int device, int count, const QString& name, LineDevCaps& caps) {
    if (device < 0 || device >= count)
        return LineResult::BadDeviceId;
    caps.DeviceName = name;
    caps.TapiCapable = true;
    caps.VoiceCapable = true;
    caps.AnswerCapable = true;
    caps.MonitorDigits = true;
    caps.GenerateDigits = false;
    return LineResult::Success;
}

} // namespace zolt::telephony
