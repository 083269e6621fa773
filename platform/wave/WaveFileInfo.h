#pragma once

#include <QString>

#include <cstdint>

namespace zolt::wave {

// What a wave file's header says, as FileInfo reports it: the format record's
// fields and the playing time. Read from the RIFF chunks directly, so formats
// without a decoder here (TrueSpeech) are reported too.
struct WaveFileInfo {
    std::uint16_t FormatTag = 0;
    std::uint16_t Channels = 0;
    std::uint32_t SamplesPerSec = 0;
    std::uint32_t AvgBytesPerSec = 0;
    std::uint16_t BlockAlign = 0;
    std::uint16_t BitsPerSample = 0;
    // Sample frames the file holds (a torn file counts what is there).
    std::uint32_t Frames = 0;
    // Playing time in whole seconds.
    std::uint32_t Length = 0;
};

// Reads the header of path into info; a result code of WaveResult.h
// (kFileNotFound, kBadFile), info reset on failure.
int readWaveFileInfo(const QString& path, WaveFileInfo& info);

// "h:mm:ss" ("0:00:00"); a negative number counts as 0.
QString SecondsToText(long long seconds);

} // namespace zolt::wave
