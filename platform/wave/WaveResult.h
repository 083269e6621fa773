#pragma once

#include <QString>

namespace zolt::wave {

// Result codes of the wave layer, one numbering for playing and recording.
// 0 is success; ErrorText gives the text for any of them.
namespace result {
inline constexpr int kOk = 0;
// Already playing (or recording) on this control.
inline constexpr int kBusy = 1;
// The file does not exist.
inline constexpr int kFileNotFound = 2;
// The file exists but is no wave file that can be read (empty, text, torn header).
inline constexpr int kBadFile = 3;
// The file's format has no decoder here (TrueSpeech among others).
inline constexpr int kUnsupportedFormat = 4;
// The destination format record names a format that cannot be written.
inline constexpr int kBadFormat = 5;
// The file cannot be created or written.
inline constexpr int kWriteFailed = 6;
// No sound device with that index.
inline constexpr int kNoDevice = 7;
// The sound device could not be opened or broke down.
inline constexpr int kDeviceFailed = 8;
// The wave device id names no line, or the line has no call.
inline constexpr int kNoLine = 9;
// The line's audio ended while playing or recording.
inline constexpr int kLineClosed = 10;
// Reading the file failed while it played.
inline constexpr int kReadFailed = 11;
// Nothing is playing / recording / monitoring.
inline constexpr int kNotPlaying = 12;
inline constexpr int kNotRecording = 13;
// The recording started, but in 16-bit PCM: TrueSpeech has no encoder here.
inline constexpr int kRecordedAsPcm = 14;
// A resampler could not be set up.
inline constexpr int kResampleFailed = 15;
// The control was closed (Close) while it played or recorded.
inline constexpr int kClosed = 16;
// The file's sample rate is outside what a converter takes (kLowestRate to
// kHighestRate of Resampler.h): a header claiming 1 Hz would play for hours.
inline constexpr int kRateOutOfRange = 17;
// The file plays longer than the caller allows.
inline constexpr int kTooLong = 18;
} // namespace result

// True for a result after which the recording runs (kOk and kRecordedAsPcm).
bool recordingStarted(int code);

// The text for a result code; unknown codes get a text naming the number.
QString ErrorText(int code);

} // namespace zolt::wave
