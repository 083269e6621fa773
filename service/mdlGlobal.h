#pragma once

#include <QDate>
#include <QString>

#include <cstdint>
#include <functional>

namespace zolt {

namespace service {

// The millisecond tick counter and a pause, for WaitTenths; tests give their own.
struct TickSource {
    std::function<std::uint32_t()> now;
    std::function<void(std::uint32_t ms)> sleep;
};
TickSource systemTicks();

} // namespace service

namespace mdlGlobal {

// Creates today's year, month and day folders below base, each only where
// missing; true when all three exist afterwards, else errno says why the
// first of them failed.
bool MakeDateFolders(const QString& base);

// The day folder of day below base ("base/yyyy/MM/dd/").
QString DayFolder(const QString& base, const QDate& day);

// Stands still for about n tenths of a second, processing no events. Tick
// counter wrap-around neither shortens nor lengthens the wait.
void WaitTenths(long n);
void WaitTenths(long n, const service::TickSource& ticks);

QString YesNo(bool flag);

// Name of a sound device of a wave layer that offers DeviceCount() and
// GetDeviceCaps(index) with a szPname member.
template <typename Wave> QString GetSoundDeviceName(const Wave& wave, int index) {
    return wave.GetDeviceCaps(index).szPname;
}

// The last device index whose name equals name exactly; 0 when none does.
template <typename Wave> int GetSoundDeviceIndex(const Wave& wave, const QString& name) {
    int found = 0;
    const int count = wave.DeviceCount();
    for (int i = 0; i < count; ++i) {
        if (GetSoundDeviceName(wave, i) == name)
            found = i;
    }
    return found;
}

} // namespace mdlGlobal

} // namespace zolt
