// The recent-calls page of a list naming 100,000 calls of one folder, built
// as the service builds it on a change (read, rows, the page's file), beside
// the desktop's listing of the same calls (calls_grid_bench,
// BM_FirstListing/2). The fastest of several builds is the figure to read on
// a busy machine.
#include "bench/calls/SampleCalls.h"
#include "common/CallRecord.h"
#include "web/CallsPage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

using namespace zolt;

namespace {

const QString kDay = QStringLiteral("\\Data\\Log\\2026\\12\\13\\");

// The calls of calls_grid_bench: a month's mix, every fiftieth call urgent.
bool writeCalls(const QString& home, int kListed) {
    QDir().mkpath(home + QStringLiteral("/Data/Log/2026/12/13"));
    QByteArray records;
    QByteArray lines;
    for (int i = 0; i < kListed; ++i) {
        CallRecord r = bench::sampleCall(i, QStringLiteral("12/%1/2026").arg(1 + i / 8000 % 28));
        if (i % 50 == 0)
            r.Emergency = QStringLiteral("1");
        records += r.encode();
    }
    for (int n = kListed; n >= 1; --n)
        lines += QByteArray::number(n) + ':' + kDay.toLatin1() + "\r\n";
    QFile data(home + QStringLiteral("/Data/Log/2026/12/13/Data"));
    QFile last(home + QStringLiteral("/Data/Last"));
    return data.open(QIODevice::WriteOnly) && data.write(records) == records.size() &&
           last.open(QIODevice::WriteOnly) && last.write(lines) == lines.size();
}

void BM_CallsPageBuild(benchmark::State& state) {
    const int kListed = int(state.range(0));
    QTemporaryDir home;
    qputenv("ZOLT_HOME", QFile::encodeName(home.path()));
    if (!writeCalls(home.path(), kListed)) {
        state.SkipWithError("cannot write the calls");
        return;
    }
    qint64 bytes = 0;
    for (auto _ : state) {
        const auto page = web::buildCallsPage(home.path(), "</html>", kListed);
        if (!page || page->tail->size() < kListed * 500) {
            state.SkipWithError("the page is not whole");
            break;
        }
        bytes = page->tail->size();
    }
    state.SetItemsProcessed(state.iterations() * kListed);
    state.counters["page_MB"] = double(bytes) / 1e6;
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = double(usage.ru_maxrss) / 1024;
}
BENCHMARK(BM_CallsPageBuild)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->Iterations(1)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("min",
                        [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
