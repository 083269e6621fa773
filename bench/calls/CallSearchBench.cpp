// The call search at volume: 100,000 calls in 1,000 day folders, searched
// for a caller name that 1 % of them carry, beside `grep -r -c` over the same
// folders. Prints both times and their ratio at the end.
#include "bench/calls/SampleCalls.h"
#include "desktop/calls/CallSearch.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/controlpack/TrellisGrid.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

using namespace zolt;
using namespace zolt::desktop;

namespace {

// 1,000 folders of 100 calls give the 100,000 calls counted as items processed by both benchmarks.
constexpr int kFolders = 1000;
constexpr int kPerFolder = 100;
constexpr int kCalls = kFolders * kPerFolder;
// Every hundredth call comes from the shop the search looks for.
constexpr int kEvery = 100;
// With grep -F this fixed text matches inside "Garden Shop". No other text that sampleCall writes
// contains it.
const QString kName = QStringLiteral("Garden");
// main sets this to the temporary folder before any benchmark runs.
QString gHome;

// The date is written M/d/yyyy without padding, so 2024-01-05 becomes "1/5/2024". Calls 0, 100,
// 200 and so on carry "Garden Shop", which is kCalls / kEvery = 1,000 of them.
CallRecord record(int i, const QDate& day) {
    CallRecord r =
        bench::sampleCall(i, QStringLiteral("%1/%2/%3").arg(day.month()).arg(day.day()).arg(day.year()));
    if (i % kEvery == 0)
        r.CallerName = QStringLiteral("Garden Shop");
    return r;
}

// The call log as the service leaves it: Data\Log\yyyy\MM\dd\Data, one day
// folder for each of 1,000 days.
void writeStore() {
    // Both benchmarks call this, and the store is written once per process. The flag is set before
    // writing, so a failed write is not tried again.
    static bool written = false;
    if (written)
        return;
    written = true;
    QDate day(2024, 1, 1);
    int i = 0;
    // i keeps counting across folders, so folder f holds calls f*100 to f*100+99, and only its
    // first call is a Garden Shop call. The path is zero-padded, as in 2024/01/05.
    for (int f = 0; f < kFolders; ++f, day = day.addDays(1)) {
        const QString dir = gHome + QStringLiteral("/Data/Log/%1/%2/%3")
                                        .arg(day.year(), 4, 10, QLatin1Char('0'))
                                        .arg(day.month(), 2, 10, QLatin1Char('0'))
                                        .arg(day.day(), 2, 10, QLatin1Char('0'));
        QDir().mkpath(dir);
        QByteArray block;
        for (int n = 0; n < kPerFolder; ++n)
            block += record(i++, day).encode();
        QFile file(dir + QStringLiteral("/Data"));
        // A failed open is skipped silently, and the search benchmark's count check then reports
        // the shortfall.
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(block);
    }
}

void BM_SearchCallStore(benchmark::State& state) {
    writeStore();
    TrellisGrid grid;
    grid.resize(900, 600);
    mdlCallsList::SetSearchHeaders(grid);
    mdlCallsList::CallSearch search(grid);
    mdlCallsList::SearchCriteria criteria;
    criteria.callerName = kName;
    int found = 0;
    for (auto _ : state) {
        // Clearing outside the timed part starts each search on an empty grid. Without it rows
        // would pile up and the Rows() check below would fail.
        state.PauseTiming();
        grid.Clear();
        state.ResumeTiming();
        // A fresh loop each iteration: start() returns at once, and exec() blocks until finished
        // quits it. The connection has &loop as its context, so it ends when loop is destroyed.
        QEventLoop loop;
        QObject::connect(&search, &mdlCallsList::CallSearch::finished, &loop, [&](int count) {
            found = count;
            loop.quit();
        });
        search.start(QStringLiteral("\\Data"), criteria);
        loop.exec();
    }
    // Checked once, on the last iteration: 1,000 calls reported and the same number of rows in the
    // grid.
    if (found != kCalls / kEvery || grid.Rows() != found)
        state.SkipWithError("wrong number of calls found");
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_SearchCallStore)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void BM_GrepCallStore(benchmark::State& state) {
    writeStore();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The C locale makes grep compare plain bytes, with no locale-dependent character handling.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    for (auto _ : state) {
        QProcess grep;
        grep.setProcessEnvironment(env);
        grep.start(QStringLiteral("grep"),
                   {QStringLiteral("-r"), QStringLiteral("-c"), QStringLiteral("-F"), kName,
                    QDir::toNativeSeparators(gHome + QStringLiteral("/Data"))});
        // After 120 s the run is marked as failed, but the loop still goes on.
        if (!grep.waitForFinished(120000))
            state.SkipWithError("grep did not end");
        benchmark::DoNotOptimize(grep.readAllStandardOutput());
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_GrepCallStore)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// The console report, and the search's time against grep's at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Only iteration runs with iterations are kept, not aggregates. The time is converted
            // from the run's unit to ms: 250000 µs gives 250000 × 1e3 / 1e6 = 250. A later run of
            // the same function overwrites the earlier one.
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                msPerRun_[run.run_name.function_name] =
                    run.GetAdjustedRealTime() * benchmark::GetTimeUnitMultiplier(benchmark::kMillisecond) /
                    benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        // The base table is printed first, so the ratio line comes after it.
        ConsoleReporter::Finalize();
        const auto search = msPerRun_.find("BM_SearchCallStore");
        const auto grep = msPerRun_.find("BM_GrepCallStore");
        // The ratio is skipped when a benchmark was filtered out or grep's time is zero, which
        // would divide by zero.
        if (search == msPerRun_.end() || grep == msPerRun_.end() || grep->second <= 0)
            return;
        std::printf("search %.1f ms, grep -r -c %.1f ms, search / grep = %.2f\n", search->second,
                    grep->second, search->second / grep->second);
    }

private:
    std::map<std::string, double> msPerRun_;
};

} // namespace

int main(int argc, char** argv) {
    // Offscreen unless a platform is already chosen, so the grid can be built without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    gHome = home.path();
    // ZOLT_HOME and the globals point at the temporary folder, which is removed when home goes out
    // of scope at the end of main.
    qputenv("ZOLT_HOME", QFile::encodeName(gHome));
    DesktopGlobals globals(gHome);
    ScopedGlobals installed(globals);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
