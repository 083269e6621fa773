// The desktop's calls list at volume: a folder of 100,000 calls listed into
// the calls grid, and the unread calls of a 1,000,000-record folder counted,
// beside `grep -c` reading the same file.
#include "calldata/mdlCalls.h"
#include "bench/calls/SampleCalls.h"
#include "desktop/calls/mdlCallsList.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/controlpack/TrellisGrid.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <malloc.h>

using namespace zolt;
using namespace zolt::desktop;

namespace {

constexpr int kListed = 100000;
constexpr int kCounted = 1000000;
const QString kDay = QStringLiteral("\\Data\\Log\\2026\\12\\13\\");
const QString kBig = QStringLiteral("\\Data\\Saved\\Big\\");
QString gHome;

QString dataFile(const QString& relative) {
    return gHome + relative + QStringLiteral("/Data");
}

// A month's mix, every fiftieth call urgent.
CallRecord record(int i) {
    CallRecord r = bench::sampleCall(i, QStringLiteral("12/%1/2026").arg(1 + i / 8000 % 28));
    if (i % 50 == 0)
        r.Emergency = QStringLiteral("1");
    return r;
}

// Written once, by the first benchmark that needs it.
void writeFolder(const QString& relative, int count) {
    static QStringList written;
    if (written.contains(relative))
        return;
    written << relative;
    QDir().mkpath(gHome + relative);
    QFile f(dataFile(relative));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    QByteArray block;
    for (int i = 0; i < count; ++i) {
        block += record(i).encode();
        if (block.size() > (8 << 20)) {
            f.write(block);
            block.clear();
        }
    }
    f.write(block);
}

void BM_ListFolderIntoGrid(benchmark::State& state) {
    writeFolder(QStringLiteral("/Data/Log/2026/12/13"), kListed);
    TrellisGrid grid;
    grid.resize(900, 600);
    mdlCallsList::SetCallsHeaders(grid);
    const bool sorted = state.range(0) != 0;
    if (sorted)
        grid.SetSortKey(mdlCallsList::kColSortDate, TrellisGrid::kDescending, TrellisGrid::kSortDate);
    for (auto _ : state) {
        state.PauseTiming();
        // The previous listing goes, and so does what freeing it left to do
        // (BM_ClearListing times that).
        grid.Clear();
        if (std::getenv("NOTRIM") == nullptr)
            malloc_trim(0);
        state.ResumeTiming();
        grid.setRedraw(false);
        const int rows = mdlCallsList::AddFolderRows(grid, kDay);
        if (sorted)
            grid.Sort();
        grid.setSelectedRow(1);
        grid.setRedraw(true);
        if (rows != kListed)
            state.SkipWithError("rows lost");
    }
    state.SetItemsProcessed(state.iterations() * kListed);
}
BENCHMARK(BM_ListFolderIntoGrid)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

// Taking a 100,000-row listing out of the grid, as the next listing does
// first, with the memory it frees.
void BM_ClearListing(benchmark::State& state) {
    writeFolder(QStringLiteral("/Data/Log/2026/12/13"), kListed);
    TrellisGrid grid;
    grid.resize(900, 600);
    mdlCallsList::SetCallsHeaders(grid);
    for (auto _ : state) {
        state.PauseTiming();
        mdlCallsList::AddFolderRows(grid, kDay);
        grid.setRedraw(true);
        state.ResumeTiming();
        grid.Clear();
        malloc_trim(0);
    }
}
BENCHMARK(BM_ClearListing)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CountUnreadInFolder(benchmark::State& state) {
    writeFolder(QStringLiteral("/Data/Saved/Big"), kCounted);
    int unread = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(unread = mdlCalls::CountUnreadInFolder(kBig));
    if (unread != (kCounted + 2) / 3)
        state.SkipWithError("wrong count");
    state.SetBytesProcessed(state.iterations() * qint64(kCounted) * CallRecord::kSize);
}
BENCHMARK(BM_CountUnreadInFolder)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// grep -c over the same file: the unread calls' mark and response, and a
// text found nowhere (a full scan).
void BM_GrepCount(benchmark::State& state) {
    const QString pattern =
        state.range(0) == 0 ? QStringLiteral("0Answering machine") : QStringLiteral("no such text anywhere");
    writeFolder(QStringLiteral("/Data/Saved/Big"), kCounted);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    for (auto _ : state) {
        QProcess grep;
        grep.setProcessEnvironment(env);
        grep.start(QStringLiteral("grep"),
                   {QStringLiteral("-c"), QStringLiteral("-a"), QStringLiteral("-F"), pattern,
                    QDir::toNativeSeparators(dataFile(QStringLiteral("/Data/Saved/Big")))});
        if (!grep.waitForFinished(60000))
            state.SkipWithError("grep did not end");
        benchmark::DoNotOptimize(grep.readAllStandardOutput());
    }
    state.SetBytesProcessed(state.iterations() * qint64(kCounted) * CallRecord::kSize);
}
BENCHMARK(BM_GrepCount)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    gHome = home.path();
    qputenv("ZOLT_HOME", QFile::encodeName(gHome));
    DesktopGlobals globals(gHome);
    ScopedGlobals installed(globals);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
