/*
 * Shared helpers for the wave tests: they generate sine samples, write and read WAV files through
 * libsndfile, build raw RIFF/WAVE bytes with a chosen header, and measure signal level and
 * similarity. Tests use readWave's samples and format together with rms and bestCorrelation to
 * compare a recording with what was sent.
 */
#include "tests/platform/wave/WaveTestFiles.h"

#include <QFile>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zolt::wave::fixtures {

std::vector<short> sine(int rate, double seconds, double freq, double amplitude) {
    // The sample count is rounded, e.g. 8000 Hz × 7999/8000 s gives exactly 7999 samples.
    const auto n = static_cast<std::size_t>(std::lround(rate * seconds));
    std::vector<short> out(n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<short>(std::lround(
            amplitude * 32767.0 * std::sin(2 * std::numbers::pi * freq * static_cast<double>(i) / rate)));
    return out;
}

bool writeWave(const QString& path, int rate, int channels, int subtype, const std::vector<short>& samples) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | subtype;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    // The samples are interleaved, so the frame count is the sample count divided by channels; a
    // remainder is dropped.
    const auto frames = static_cast<sf_count_t>(samples.size() / static_cast<std::size_t>(channels));
    const bool ok = sf_writef_short(file, samples.data(), frames) == frames;
    // The file is closed even after a short write; success needs both a full write and a clean
    // close.
    return sf_close(file) == 0 && ok;
}

ReadBack readWave(const QString& path) {
    ReadBack back;
    SF_INFO info{};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    // On a failed open, back is returned without setting ok.
    if (!file)
        return back;
    back.samples.resize(static_cast<std::size_t>(info.frames * info.channels));
    const sf_count_t got = sf_readf_short(file, back.samples.data(), info.frames);
    // Trims the buffer if fewer frames were read than the header claimed.
    back.samples.resize(static_cast<std::size_t>(got * info.channels));
    sf_close(file);
    back.ok = true;
    back.rate = info.samplerate;
    back.channels = info.channels;
    back.format = info.format;
    return back;
}

QByteArray rawWave(int tag, int channels, int rate, int avgBytes, int blockAlign, int bits,
                   const QByteArray& data, qint64 claimedDataBytes) {
    const auto put16 = [](QByteArray& b, int v) {
        b.append(static_cast<char>(v & 0xFF));
        b.append(static_cast<char>((v >> 8) & 0xFF));
    };
    const auto put32 = [&](QByteArray& b, qint64 v) {
        put16(b, static_cast<int>(v & 0xFFFF));
        put16(b, static_cast<int>((v >> 16) & 0xFFFF));
    };
    // A negative claimedDataBytes means the real data size; any other value lets a test write a
    // header that misstates the data length.
    const qint64 claimed = claimedDataBytes < 0 ? data.size() : claimedDataBytes;
    QByteArray b("RIFF");
    // The RIFF size counts "WAVE" (4), the fmt chunk header (8) and body (18), and the data chunk
    // header (8), plus the data: 100 data bytes give 138.
    put32(b, 4 + 8 + 18 + 8 + claimed);
    b.append("WAVEfmt ");
    put32(b, 18);
    put16(b, tag);
    put16(b, channels);
    put32(b, rate);
    put32(b, avgBytes);
    put16(b, blockAlign);
    put16(b, bits);
    // The fmt extension size is 0, which makes the fmt chunk 18 bytes.
    put16(b, 0);
    b.append("data");
    put32(b, claimed);
    b.append(data);
    return b;
}

double rms(const short* samples, std::size_t count) {
    if (count == 0)
        return 0;
    double sum = 0;
    for (std::size_t i = 0; i < count; ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    // Root mean square; a half-scale sine gives about 0.354 × 32767.
    return std::sqrt(sum / static_cast<double>(count));
}

// Normalised cross-correlation of a against b shifted by each lag from -maxLag to maxLag; the best
// value is returned, or -1 when no lag has energy in both signals.
double bestCorrelation(const std::vector<short>& a, const std::vector<short>& b, int maxLag) {
    double best = -1;
    for (int lag = -maxLag; lag <= maxLag; ++lag) {
        double ab = 0, aa = 0, bb = 0;
        for (std::size_t i = 0; i < a.size(); ++i) {
            const auto j = static_cast<std::ptrdiff_t>(i) + lag;
            // Pairs that would fall outside b are skipped, so each lag is scored only over the
            // samples where the two overlap.
            if (j < 0 || j >= static_cast<std::ptrdiff_t>(b.size()))
                continue;
            const double x = a[i];
            const double y = b[static_cast<std::size_t>(j)];
            ab += x * y;
            aa += x * x;
            bb += y * y;
        }
        if (aa > 0 && bb > 0)
            best = std::max(best, ab / std::sqrt(aa * bb));
    }
    return best;
}

} // namespace zolt::wave::fixtures
