#pragma once

#include "platform/telephony/LineTypes.h"
#include "platform/wave/SoundDevices.h"

#include <QString>

#include <optional>

class QComboBox;

namespace zolt::telephony {
class Tapi;
}
namespace zolt::wave {
class Wave;
}

namespace zolt::desktop {

// The members of the telephony control the device lists use.
class LineDeviceSource {
public:
    virtual ~LineDeviceSource() = default;
    virtual long deviceCount() const = 0;
    virtual void setLineIndex(long index) = 0;
    // Capabilities of the line at the current line index; nullopt on failure.
    virtual std::optional<telephony::LineDevCaps> GetDevCaps() = 0;
};

// The members of the wave control the device lists use.
class SoundDeviceSource {
public:
    virtual ~SoundDeviceSource() = default;
    virtual long deviceCount() const = 0;
    // nullopt when the device cannot be read.
    virtual std::optional<wave::WaveDeviceCaps> device(long index) const = 0;
};

// The real controls behind those members.
class TapiLineDevices : public LineDeviceSource {
public:
    explicit TapiLineDevices(telephony::Tapi& tapi) : tapi_(tapi) {}
    long deviceCount() const override;
    void setLineIndex(long index) override;
    std::optional<telephony::LineDevCaps> GetDevCaps() override;

private:
    telephony::Tapi& tapi_;
};

class WaveSoundDevices : public SoundDeviceSource {
public:
    explicit WaveSoundDevices(const wave::Wave& wave) : wave_(wave) {}
    long deviceCount() const override;
    std::optional<wave::WaveDeviceCaps> device(long index) const override;

private:
    const wave::Wave& wave_;
};

namespace mdlFunctions {

// Fill a drop-down list (no typing) with the files matching pattern, a native
// folder path ending in a wildcard ("<folder>/Greets/*.wav", matched without
// regard to case, listed by name). FileTitles drops each name's last four
// characters (names shorter than that are left out). Then selectText is
// selected (nothing when it is not listed), or the first entry when
// selectText is empty. FillCombWithFiles looks selectText up even in an
// empty list. A failing step (a missing folder, a name too short for a title,
// a selection not listed) goes to the system journal as "ErrGreetFilFile " or
// "errFilFile ", the error number and its text; the list goes on.
void FillCombWithFileTitles(QComboBox* listBox, const QString& pattern, const QString& selectText);
void FillCombWithFiles(QComboBox* listBox, const QString& pattern, const QString& selectText);

// The line devices, or only those both TAPI-capable and able to answer;
// selects the remembered position again. False when the list stays empty.
// The line index is left at the last device read.
bool FillCombWithLines(LineDeviceSource& tapi, QComboBox* listBox, bool bRecommendedOnly);
bool FillCombWithLines(telephony::Tapi& tapi, QComboBox* listBox, bool bRecommendedOnly);
// The sound devices the lists offer; the first is selected.
void FillCombWithSoundDevices(const SoundDeviceSource& wave, QComboBox* listBox);
void FillCombWithSoundDevices(const wave::Wave& wave, QComboBox* listBox);
// The name of the device at index (offered or not); "" on failure.
QString GetSoundDeviceName(const SoundDeviceSource& wave, long index);
QString GetSoundDeviceName(const wave::Wave& wave, long index);
// The last device index with exactly that name, counting every device; 0 when none.
long GetSoundDeviceIndex(const SoundDeviceSource& wave, const QString& name);
long GetSoundDeviceIndex(const wave::Wave& wave, const QString& name);
// The first line index with exactly that name, which stays selected; -1 when none.
long GetLineDeviceIndex(LineDeviceSource& tapi, const QString& name);
long GetLineDeviceIndex(telephony::Tapi& tapi, const QString& name);

} // namespace mdlFunctions

} // namespace zolt::desktop
