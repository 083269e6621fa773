#include "tests/tts/WaveReader.h"

#include <QFile>

#include <cmath>
#include <sndfile.h>

namespace zolt::tts::test {

WaveContent readWave(const QString& path) {
    WaveContent out;
    SF_INFO info{};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (file == nullptr)
        return out;
    out.opened = true;
    out.sampleRate = info.samplerate;
    out.channels = info.channels;
    out.format = info.format;
    out.samples.resize(qsizetype(info.frames) * info.channels);
    const sf_count_t got = sf_read_short(file, out.samples.data(), out.samples.size());
    out.samples.resize(qsizetype(got));
    sf_close(file);
    return out;
}

double rms(const QVector<qint16>& samples) {
    if (samples.isEmpty())
        return 0;
    double sum = 0;
    for (const qint16 s : samples)
        sum += double(s) * double(s);
    return std::sqrt(sum / double(samples.size()));
}

} // namespace zolt::tts::test
