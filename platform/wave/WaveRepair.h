#pragma once

#include <QString>

namespace zolt::wave {

// Makes the header of a wave file that was cut off while it was written (the
// recording process died) match the data it holds: the data chunk is taken to
// run to the end of the file, a torn last block is cut off, and the RIFF,
// data and fact sizes are written anew. A result code of WaveResult.h: kOk,
// kFileNotFound, kBadFile (no RIFF header with a format and a data chunk:
// nothing to repair), kWriteFailed.
int repairWaveFile(const QString& path);

} // namespace zolt::wave
