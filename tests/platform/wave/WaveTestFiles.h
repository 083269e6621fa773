#pragma once

#include <QString>

#include <vector>

namespace zolt::wave::fixtures {

// A tone of freq Hz at amplitude (0..1 of full scale), as 16-bit samples.
std::vector<short> sine(int rate, double seconds, double freq, double amplitude);

// Writes samples (interleaved) into a wave file with libsndfile; subtype is
// one of SF_FORMAT_PCM_16, SF_FORMAT_ULAW, ...
bool writeWave(const QString& path, int rate, int channels, int subtype, const std::vector<short>& samples);

// A wave file as libsndfile reads it back.
struct ReadBack {
    bool ok = false;
    int rate = 0;
    int channels = 0;
    int format = 0; // SF_FORMAT_WAV | subtype
    std::vector<short> samples;
};
ReadBack readWave(const QString& path);

// A hand-made wave header around data bytes: for formats libsndfile cannot
// write (TrueSpeech), and for torn files (claimedDataBytes beyond the data).
QByteArray rawWave(int tag, int channels, int rate, int avgBytes, int blockAlign, int bits,
                   const QByteArray& data, qint64 claimedDataBytes = -1);

double rms(const short* samples, std::size_t count);
// Largest normalised cross-correlation of b against a within +-maxLag samples.
double bestCorrelation(const std::vector<short>& a, const std::vector<short>& b, int maxLag);

} // namespace zolt::wave::fixtures
