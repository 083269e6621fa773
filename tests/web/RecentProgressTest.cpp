// What a reply's client took over the last few seconds, counted from the
// first moment it took nothing, and judged to be nothing only over a whole
// window.
#include "web/RecentProgress.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using zolt::web::RecentProgress;

namespace {

constexpr qint64 kMs = 1'000'000;

struct ProgressCase {
    const char* name;
    // Bytes taken in all by a time in ms since the reply began, sampled
    // every 250 ms up to untilMs and asked for 100 ms later.
    std::function<qint64(qint64)> taken;
    qint64 untilMs;
    std::optional<qint64> over;
};

void PrintTo(const ProgressCase& progress, std::ostream* out) {
    *out << progress.name;
}

class WebRecentProgress : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(WebRecentProgress, OverTheLastFewSeconds) {
    RecentProgress recent;
    const qint64 begun = 7000 * kMs;
    recent.start(begun);
    for (qint64 ms = 0; ms <= GetParam().untilMs; ms += 250)
        recent.sample(begun + ms * kMs, GetParam().taken(ms));
    const qint64 ms = GetParam().untilMs + 100;
    EXPECT_EQ(recent.over(begun + ms * kMs, GetParam().taken(ms)), GetParam().over);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WebRecentProgress,
    ::testing::Values(
        // Its buffers took 4 MB at once, and it read nothing since.
        ProgressCase{"ABurstAndNothingSince", [](qint64 ms) { return ms < 300 ? ms * 10'000 : 3'000'000; },
                     10'000, 0},
        // 64 KB every two seconds after its buffers were full: the window
        // holds the steps at 6, 8 and 10 s.
        ProgressCase{"StepsAfterTheBuffersWereFull",
                     [](qint64 ms) { return 128 * 1024 + ms / 2000 * 64 * 1024; }, 10'000, 3 * 64 * 1024},
        // It never stood still: it counts once it has gone on for the window;
        // by 10.1 s, from the first sample within it, at 5.25 s.
        ProgressCase{"NeverStill", [](qint64 ms) { return ms * 100; }, 10'000, (10'100 - 5'250) * 100},
        // Just as it starts to count, having never stood still: all it took
        // within the window, from the sample at 0.25 s.
        ProgressCase{"NeverStillAndJustCounting", [](qint64 ms) { return ms * 100; }, 5'000,
                     (5'100 - 250) * 100},
        // Its buffers took 64 KB at once, and for less than the window it
        // took nothing since: it is not judged yet.
        ProgressCase{"StillForLessThanTheWindow", [](qint64 ms) { return ms < 300 ? ms * 200 : 60'000; },
                     3'000, std::nullopt},
        // Its window opened 64 KB at once two seconds after its buffers were
        // full, as over the loopback device: what it took counts at once.
        ProgressCase{"AStepSoonAfterTheBuffersWereFull",
                     [](qint64 ms) { return 64 * 1024 + (ms >= 2'000 ? 64 * 1024 : 0); }, 2'500, 64 * 1024},
        // Less than a window old and never still: nothing counts yet.
        ProgressCase{"YoungAndNeverStill", [](qint64 ms) { return ms * 100; }, 3'000, std::nullopt}),
    [](const ::testing::TestParamInfo<ProgressCase>& progress) { return std::string(progress.param.name); });

} // namespace
