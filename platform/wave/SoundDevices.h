#pragma once

#include <QAudioDevice>
#include <QAudioFormat>
#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace zolt::wave {

// What GetDeviceCaps reports for a sound device: its name first, then its
// system id, the largest channel count and whether the lists offer it
// (non-zero for every device that exists).
struct WaveDeviceCaps {
    QString szPname;
    QString szDeviceId;
    std::uint32_t dwChannels = 0;
    std::uint32_t dwSupport = 0;
};

// The computer's sound devices, in the order the system lists them.
// The first look at them (by any of these) connects to the sound system; what
// the sound library says about that is kept instead of being printed.
QList<QAudioDevice> soundOutputs();
QList<QAudioDevice> soundInputs();
std::optional<QAudioDevice> soundOutput(int index);
std::optional<QAudioDevice> soundInput(int index);
WaveDeviceCaps capsOf(const QAudioDevice& device);

// Why the computer offers no sound device ("no sound server answers", with
// what the sound library said); empty when it offers one.
QString soundSystemProblem();

// The format to open a device with: the wanted rate and channels as 16-bit
// samples when the device takes them, else the device's own; nullopt when
// the device offers no usable format.
std::optional<QAudioFormat> deviceFormat(const QAudioDevice& device, int rate, int channels);

// Interleaved float samples to and from a device's sample format.
QByteArray encodeSamples(const float* samples, std::size_t count, QAudioFormat::SampleFormat format);
std::vector<float> decodeSamples(const QByteArray& bytes, QAudioFormat::SampleFormat format);

} // namespace zolt::wave
