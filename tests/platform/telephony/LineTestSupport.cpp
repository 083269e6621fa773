/*
 * Implements the helpers the telephony tests share. LinesimRun runs the linesim program in a given
 * home, splits its stdout into lines and gathers its stderr as signals arrive. The rest writes and
 * reads 16-bit WAV files through libsndfile, makes sweeps and sines, finds exact sample runs,
 * converts to and from μ-law bytes and detects DTMF keys with spandsp.
 */
#include "LineTestSupport.h"

#include "tests/support/Programs.h"

#include <QFile>

#include <sndfile.h>
#include <spandsp.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zolt::test {

// stdout and stderr are read from readyRead signals, so lines and errors grow only as those
// signals are delivered.
LinesimRun::LinesimRun(const QStringList& args, const QString& home) {
    process_ = startProgram(QStringLiteral("linesim"), args, home);
    QObject::connect(process_.get(), &QProcess::readyReadStandardOutput, [this] { collect(); });
    QObject::connect(process_.get(), &QProcess::readyReadStandardError,
                     [this] { errors_ += QString::fromUtf8(process_->readAllStandardError()); });
}

// A still-running linesim is killed and waited for up to 5 s, so the process does not outlive its
// test.
LinesimRun::~LinesimRun() {
    if (process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished(5000);
    }
}

// Appends new output and moves each complete line into lines_ without its newline; a trailing
// partial line stays in pending_ until more output arrives.
void LinesimRun::collect() {
    pending_ += process_->readAllStandardOutput();
    qsizetype end;
    while ((end = pending_.indexOf('\n')) >= 0) {
        lines_ << QString::fromUtf8(pending_.left(end));
        pending_.remove(0, end + 1);
    }
}

bool LinesimRun::waitFor(const QString& prefix, std::chrono::milliseconds limit) {
    return waitUntil(
        [&] {
            return std::any_of(lines_.cbegin(), lines_.cend(),
                               [&](const QString& l) { return l.startsWith(prefix); });
        },
        limit);
}

// Returns -1 if the process still runs at limit or ended by crash or kill, else its exit code,
// after draining the last stdout and stderr so lines and errors are complete.
int LinesimRun::waitExit(std::chrono::milliseconds limit) {
    if (!waitUntil([&] { return process_->state() == QProcess::NotRunning; }, limit))
        return -1;
    collect();
    errors_ += QString::fromUtf8(process_->readAllStandardError());
    return process_->exitStatus() == QProcess::NormalExit ? process_->exitCode() : -1;
}

void LinesimRun::kill() {
    process_->kill();
    process_->waitForFinished(5000);
}

QString helperPath(const QString& name) {
    return QStringLiteral(ZOLT_TEST_HELPER_DIR "/") + name;
}

bool writeWave(const QString& path, const QVector<qint16>& samples, int rate, int channels) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    // frames counts whole frames, so with 2 channels a trailing odd sample is dropped; success
    // needs every frame written.
    const sf_count_t frames = samples.size() / channels;
    const bool ok = sf_writef_short(file, samples.constData(), frames) == frames;
    sf_close(file);
    return ok;
}

WaveData readWave(const QString& path) {
    WaveData data;
    SF_INFO info{};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    // If the file cannot be opened, the WaveData is returned as default-constructed.
    if (!file)
        return data;
    data.rate = info.samplerate;
    data.channels = info.channels;
    data.format = info.format;
    // samples holds interleaved values, frames times channels.
    data.samples.resize(qsizetype(info.frames * info.channels));
    sf_readf_short(file, data.samples.data(), info.frames);
    sf_close(file);
    return data;
}

QVector<qint16> sweep(int samples, int rate, double amplitude) {
    QVector<qint16> out(samples);
    double phase = 0;
    for (int i = 0; i < samples; ++i) {
        // Frequency rises linearly from 300 Hz: with 8000 samples, sample 4000 is at 1650 Hz and
        // the last just under 3000 Hz; phase is accumulated so the rise has no jumps.
        const double hz = 300.0 + 2700.0 * i / std::max(1, samples);
        phase += 2 * std::numbers::pi * hz / rate;
        out[i] = qint16(std::lround(amplitude * std::sin(phase)));
    }
    return out;
}

QVector<qint16> sine(int samples, double hz, int rate, double amplitude) {
    QVector<qint16> out(samples);
    for (int i = 0; i < samples; ++i)
        out[i] = qint16(std::lround(amplitude * std::sin(2 * std::numbers::pi * hz * i / rate)));
    return out;
}

// Returns the index of the first exact occurrence of needle, or -1 when needle is empty, longer
// than haystack or absent.
qsizetype findSamples(const QVector<qint16>& haystack, const QVector<qint16>& needle) {
    if (needle.isEmpty() || needle.size() > haystack.size())
        return -1;
    const auto it = std::search(haystack.cbegin(), haystack.cend(), needle.cbegin(), needle.cend());
    return it == haystack.cend() ? -1 : it - haystack.cbegin();
}

// Each magnitude is clipped, biased and stored as sign, a 3-bit exponent from its highest set bit
// and the next 4 bits, all inverted: 0 becomes 0xFF, 32767 becomes 0x80.
QByteArray ulaw(const QVector<qint16>& samples) {
    QByteArray out;
    out.reserve(samples.size());
    for (const qint16 sample : samples) {
        int s = sample;
        const int sign = s < 0 ? 0x80 : 0;
        if (s < 0)
            s = -s;
        s = std::min(s, 32635) + 0x84;
        int exponent = 7;
        for (int mask = 0x4000; (s & mask) == 0 && exponent > 0; mask >>= 1)
            --exponent;
        const int mantissa = (s >> (exponent + 3)) & 0x0F;
        out.append(char(~(sign | (exponent << 4) | mantissa)));
    }
    return out;
}

// Reverses ulaw: 0xFF gives 0 and 0x80 gives 32124, so loud samples come back rounded.
QVector<qint16> fromUlaw(const QByteArray& bytes) {
    QVector<qint16> out;
    out.reserve(bytes.size());
    for (const char byte : bytes) {
        const int u = ~int(uchar(byte)) & 0xFF;
        const int exponent = (u >> 4) & 0x07;
        const int magnitude = ((((u & 0x0F) << 3) + 0x84) << exponent) - 0x84;
        out.append(qint16((u & 0x80) ? -magnitude : magnitude));
    }
    return out;
}

// Feeds the audio to a spandsp DTMF receiver in blocks of up to 160 samples and, with no callback
// given, reads out the keys detected after each block, so keys come back in the order heard.
QString detectKeys(const QVector<qint16>& audio) {
    dtmf_rx_state_t* rx = dtmf_rx_init(nullptr, nullptr, nullptr);
    QString keys;
    char buffer[128];
    for (qsizetype at = 0; at < audio.size(); at += 160) {
        const int n = int(std::min<qsizetype>(160, audio.size() - at));
        dtmf_rx(rx, audio.constData() + at, n);
        const size_t got = dtmf_rx_get(rx, buffer, sizeof(buffer));
        keys += QString::fromLatin1(buffer, qsizetype(got));
    }
    dtmf_rx_free(rx);
    return keys;
}

} // namespace zolt::test
