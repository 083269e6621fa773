#pragma once

#include "desktop/foundation/DeviceLists.h"

#include <QStringList>

#include <optional>

namespace zolt::desktop::test {

// Sound devices listed by name, each a stereo device offered for use.
struct ListedSounds : SoundDeviceSource {
    QStringList names;

    long deviceCount() const override { return static_cast<long>(names.size()); }
    std::optional<wave::WaveDeviceCaps> device(long i) const override {
        if (i < 0 || i >= names.size())
            return std::nullopt;
        wave::WaveDeviceCaps caps;
        caps.szPname = names.at(i);
        caps.dwChannels = 2;
        caps.dwSupport = 1;
        return caps;
    }
};

} // namespace zolt::desktop::test
