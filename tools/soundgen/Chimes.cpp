#include "tools/soundgen/Chimes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zolt::soundgen {

namespace {

constexpr double kRate = kEventSoundRate;

// One sine partial: frequency, start level and the time its level falls to 1/e.
struct Partial {
    double frequency;
    double level;
    double decaySeconds;
};

// Adds a struck note at start: the partials, a short rise against clicks.
void strike(std::vector<double>& mix, double start, const std::vector<Partial>& partials) {
    const auto first = std::size_t(std::lround(start * kRate));
    const double rise = 0.004 * kRate;
    for (std::size_t i = first; i < mix.size(); ++i) {
        const double t = double(i - first) / kRate;
        const double attack = std::min(1.0, double(i - first) / rise);
        double sum = 0;
        for (const Partial& p : partials)
            sum += p.level * std::exp(-t / p.decaySeconds) * std::sin(2 * std::numbers::pi * p.frequency * t);
        mix[i] += attack * sum;
    }
}

// Scaled to a peak of 0.6 of full scale, the tail faded to silence.
QVector<qint16> finish(std::vector<double> mix, double fadeSeconds) {
    const std::size_t fade = std::min<std::size_t>(mix.size(), std::size_t(fadeSeconds * kRate));
    for (std::size_t i = 0; i < fade; ++i)
        mix[mix.size() - 1 - i] *= 0.5 - 0.5 * std::cos(std::numbers::pi * double(i) / double(fade));
    double peak = 0;
    for (const double v : mix)
        peak = std::max(peak, std::abs(v));
    const double gain = peak > 0 ? 0.6 / peak : 0;
    QVector<qint16> samples(qsizetype(mix.size()));
    for (std::size_t i = 0; i < mix.size(); ++i)
        samples[qsizetype(i)] = qint16(std::lround(std::clamp(mix[i] * gain, -1.0, 1.0) * 32767.0));
    return samples;
}

std::vector<double> silence(double seconds) {
    return std::vector<double>(std::size_t(std::lround(seconds * kRate)), 0.0);
}

// A small bell: hum, prime, minor third, fifth and nominal of C5, the higher
// partials dying first.
QVector<qint16> bell() {
    std::vector<double> mix = silence(2.0);
    const double f = 523.25;
    strike(mix, 0.0,
           {{0.5 * f, 0.35, 0.9},
            {f, 1.0, 0.7},
            {1.19 * f, 0.45, 0.5},
            {1.5 * f, 0.3, 0.4},
            {2.0 * f, 0.5, 0.35},
            {2.52 * f, 0.18, 0.22},
            {3.0 * f, 0.12, 0.18}});
    return finish(std::move(mix), 0.5);
}

// A door chime: E5 then C5, each a soft tone with two quiet overtones.
QVector<qint16> chime() {
    std::vector<double> mix = silence(2.0);
    const auto note = [](double f) {
        return std::vector<Partial>{{f, 1.0, 0.6}, {2 * f, 0.25, 0.35}, {3 * f, 0.08, 0.2}};
    };
    strike(mix, 0.0, note(659.25));
    strike(mix, 0.45, note(523.25));
    return finish(std::move(mix), 0.5);
}

// A soft ring: two bursts of a major third (A5 and C#6) warbling at 20 Hz.
QVector<qint16> ring() {
    std::vector<double> mix = silence(1.4);
    const double burst = 0.5;
    const double ramp = 0.015;
    for (const double start : {0.0, 0.75}) {
        const auto first = std::size_t(std::lround(start * kRate));
        const auto count = std::size_t(std::lround(burst * kRate));
        for (std::size_t n = 0; n < count && first + n < mix.size(); ++n) {
            const double t = double(n) / kRate;
            const double edge = std::min(t, burst - t);
            const double envelope = edge < ramp ? 0.5 - 0.5 * std::cos(std::numbers::pi * edge / ramp) : 1.0;
            const double warble = 0.7 + 0.3 * std::sin(2 * std::numbers::pi * 20.0 * t);
            const double tone = std::sin(2 * std::numbers::pi * 880.0 * t) +
                                0.8 * std::sin(2 * std::numbers::pi * 1108.73 * t);
            mix[first + n] += envelope * warble * tone;
        }
    }
    return finish(std::move(mix), 0.06);
}

} // namespace

std::vector<NamedSound> eventSounds() {
    return {{QStringLiteral("Bell.wav"), bell()},
            {QStringLiteral("Chime.wav"), chime()},
            {QStringLiteral("Ring.wav"), ring()}};
}

} // namespace zolt::soundgen
