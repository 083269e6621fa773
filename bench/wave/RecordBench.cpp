// CPU cost of recording a minute of line audio in each format of the table.
#include "common/WaveFormats.h"
#include "platform/wave/CaptureSource.h"
#include "platform/wave/Recorder.h"
#include "platform/wave/WaveResult.h"
#include "platform/wave/WaveWriter.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

namespace {

using namespace zolt;
using namespace zolt::wave;

// A line whose far end is the benchmark loop.
class PushSource : public CaptureSource {
public:
    // Nothing is opened; samples reach listeners only through push, called by the benchmark loop.
    int start() override { return result::kOk; }
    void stop() override {}
    bool isLine() const override { return true; }
    void push(const QVector<qint16>& frame) { emit samples(frame); }
};

// 60 s of speech-like audio in 20 ms frames: two tones with a pause every second.
const std::vector<QVector<qint16>>& minuteOfFrames() {
    // Built once, on the first call, which recordMinute makes before its timed loop, so generating
    // the audio is never timed.
    static const std::vector<QVector<qint16>> frames = [] {
        std::vector<QVector<qint16>> out;
        int n = 0;
        // 3000 frames of 160 samples at 8000 Hz make 480,000 samples, or 60 s, each frame 20 ms.
        for (int f = 0; f < 3000; ++f) {
            QVector<qint16> frame(160);
            for (auto& s : frame) {
                // n runs across frames, so both tones stay continuous over frame boundaries.
                const double t = n++ / 8000.0;
                // The last 0.3 s of each second is silence: at t = 1.75, fmod gives 0.75 > 0.7.
                const bool pause = std::fmod(t, 1.0) > 0.7;
                // The two amplitudes peak at 8000 + 4000 = 12000, inside the qint16 range.
                s = pause ? 0
                          : static_cast<qint16>(8000 * std::sin(2 * std::numbers::pi * 310 * t) +
                                                4000 * std::sin(2 * std::numbers::pi * 1130 * t));
            }
            out.push_back(frame);
        }
        return out;
    }();
    return frames;
}

void recordMinute(benchmark::State& state, const WaveFormatRecord& format, bool analyse) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.wav"));
    const auto& frames = minuteOfFrames();
    for (auto _ : state) {
        std::unique_ptr<WaveWriter> writer;
        // Ends the whole benchmark run, not just the iteration, when the writer cannot be created.
        if (!recordingStarted(WaveWriter::create(path, format, writer))) {
            state.SkipWithError("cannot create the file");
            return;
        }
        auto source = std::make_unique<PushSource>();
        // Kept before ownership moves into the recorder; it stays valid as long as the recorder
        // lives.
        PushSource* line = source.get();
        Recorder recorder(std::move(source), std::move(writer));
        // The analysed variants switch all three on together; the silence level is set either way.
        recorder.setSilenceDetect(analyse);
        recorder.setToneDetect(analyse);
        recorder.setCutSilence(analyse);
        recorder.setSilenceLevel(30);
        recorder.start();
        for (const auto& frame : frames)
            line->push(frame);
        // Keeps the result of stop from being optimised away.
        benchmark::DoNotOptimize(recorder.stop());
    }
    // kIsRate divides by CPU time: 10 iterations in 2 CPU s give 600 / 2 = 300 seconds of audio
    // per CPU second.
    state.counters["audio_s_per_cpu_s"] =
        benchmark::Counter(60.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

const mdlWaveFormats::WaveFormatTable& t() {
    return mdlWaveFormats::table();
}

void BM_RecordMinute_PCM(benchmark::State& s) {
    recordMinute(s, t().gwfPCM, false);
}
void BM_RecordMinute_MuLaw(benchmark::State& s) {
    recordMinute(s, t().gwfMuLaw, false);
}
void BM_RecordMinute_GSM610(benchmark::State& s) {
    recordMinute(s, t().gwfGSM610, false);
}
void BM_RecordMinute_IMAADPCM(benchmark::State& s) {
    recordMinute(s, t().gwfIMAADPCM, false);
}
void BM_RecordMinute_TrueSpeechAsPCM(benchmark::State& s) {
    recordMinute(s, t().gwfTrueSpeech, false);
}
// With level, touch-tone detection and silence cutting switched on.
void BM_RecordMinute_MuLaw_Analysed(benchmark::State& s) {
    recordMinute(s, t().gwfMuLaw, true);
}
void BM_RecordMinute_GSM610_Analysed(benchmark::State& s) {
    recordMinute(s, t().gwfGSM610, true);
}

BENCHMARK(BM_RecordMinute_PCM)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordMinute_MuLaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordMinute_GSM610)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordMinute_IMAADPCM)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordMinute_TrueSpeechAsPCM)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordMinute_MuLaw_Analysed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordMinute_GSM610_Analysed)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
