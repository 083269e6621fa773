/*
 * Gives the result codes of WaveResult.h their meaning for callers: recordingStarted tells which
 * codes leave a recording running, and ErrorText turns any code into a fixed English sentence for
 * display.
 */
#include "platform/wave/WaveResult.h"

namespace zolt::wave {

// kRecordedAsPcm counts as started: WaveWriter::create returns it only after the writer is made,
// so a caller must not treat it as a failure.
bool recordingStarted(int code) {
    return code == result::kOk || code == result::kRecordedAsPcm;
}

QString ErrorText(int code) {
    switch (code) {
    case result::kOk:
        return QStringLiteral("The operation completed successfully.");
    case result::kBusy:
        return QStringLiteral("The wave device is busy.");
    case result::kFileNotFound:
        return QStringLiteral("The wave file was not found.");
    case result::kBadFile:
        return QStringLiteral("The file is not a readable wave file.");
    case result::kUnsupportedFormat:
        return QStringLiteral("The wave file's format cannot be decoded on this system.");
    case result::kBadFormat:
        return QStringLiteral("The wave format cannot be recorded.");
    case result::kWriteFailed:
        return QStringLiteral("The wave file cannot be written.");
    case result::kNoDevice:
        return QStringLiteral("No sound device with this number.");
    case result::kDeviceFailed:
        return QStringLiteral("The sound device cannot be opened.");
    case result::kNoLine:
        return QStringLiteral("The line has no audio (no call).");
    case result::kLineClosed:
        return QStringLiteral("The line's audio ended.");
    case result::kReadFailed:
        return QStringLiteral("Reading the wave file failed.");
    case result::kNotPlaying:
        return QStringLiteral("Nothing is playing.");
    case result::kNotRecording:
        return QStringLiteral("Nothing is recording.");
    // A warning, not an error: the recording runs, and the text names the fallback so the user
    // knows the file holds PCM.
    case result::kRecordedAsPcm:
        return QStringLiteral("TrueSpeech cannot be recorded on this system; recording in 16-bit PCM.");
    case result::kResampleFailed:
        return QStringLiteral("The audio cannot be converted to the device's rate.");
    case result::kClosed:
        return QStringLiteral("The wave device was closed.");
    // The bounds in this text are written out here; they have to follow kLowestRate and
    // kHighestRate of Resampler.h if those change.
    case result::kRateOutOfRange:
        return QStringLiteral("The wave file's sample rate is outside 4 to 192 kHz.");
    case result::kTooLong:
        return QStringLiteral("The wave file plays longer than allowed here.");
    // Codes outside the table, negative ones included, still get a text, e.g. 42 gives "Unknown
    // wave error 42.".
    default:
        return QStringLiteral("Unknown wave error %1.").arg(code);
    }
}

} // namespace zolt::wave
