// The desktop's calls list at volume: a folder of 100,000 calls (and a
// recent-calls list naming them all) listed into the calls grid, each time
// the first listing of a fresh process, and the unread calls of a
// 1,000,000-record folder counted, beside `grep -c` reading the same file.
#include "bench/calls/SampleCalls.h"
#include "calldata/mdlCalls.h"
#include "common/AppFolder.h"
#include "desktop/calls/mdlCallsList.h"
#include "desktop/foundation/DesktopGlobals.h"
#include "desktop/foundation/controlpack/TrellisGrid.h"
#include "platform/settings/RegistryRoutines.h"
#include "platform/settings/SettingsStore.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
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

// Every call of the listed folder in the recent-calls list, newest first.
void writeLastList(int count) {
    QByteArray lines;
    for (int n = count; n >= 1; --n)
        lines += QByteArray::number(n) + ':' + kDay.toLatin1() + "\r\n";
    QFile f(gHome + QStringLiteral("/Data/Last"));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(lines);
}

// One listing in this fresh process, timed from the file's read to the
// grid painted with the first row selected; the seconds go to standard output.
int listOnce(const QString& mode) {
    TrellisGrid grid;
    grid.resize(900, 600);
    mdlCallsList::SetCallsHeaders(grid);
    grid.show();
    QCoreApplication::processEvents();
    const bool recent = mode == QStringLiteral("2");
    if (mode != QStringLiteral("0"))
        grid.SetSortKey(mdlCallsList::kColSortDate, TrellisGrid::kDescending, TrellisGrid::kSortDate);
    QElapsedTimer clock;
    clock.start();
    int rows = 0;
    if (recent) {
        mdlCallsList::LoadLastList(grid);
        rows = grid.Rows();
    } else {
        grid.setRedraw(false);
        rows = mdlCallsList::AddFolderRows(grid, kDay);
        grid.Sort();
        grid.setSelectedRow(1);
        grid.setRedraw(true);
    }
    grid.repaint();
    const qint64 ns = clock.nsecsElapsed();
    if (rows != kListed) {
        std::fprintf(stderr, "%d rows listed\n", rows);
        return 1;
    }
    std::printf("%.6f\n", double(ns) / 1e9);
    return 0;
}

// The listing as the owner meets it: the first of a fresh process, whose
// memory is not yet warm from an earlier listing. Each iteration starts this
// program again to list once (listOnce below) and takes the time it reports.
// Arg: 0 the folder in file order, 1 sorted by date, 2 the recent-calls
// list naming every call of the folder.
void BM_FirstListing(benchmark::State& state) {
    writeFolder(QStringLiteral("/Data/Log/2026/12/13"), kListed);
    writeLastList(kListed);
    const QString mode = QString::number(state.range(0));
    for (auto _ : state) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--list-once"), mode});
        if (!child.waitForFinished(120000) || child.exitCode() != 0) {
            state.SkipWithError("the listing process failed");
            break;
        }
        bool ok = false;
        const double seconds = child.readAllStandardOutput().trimmed().toDouble(&ok);
        if (!ok) {
            state.SkipWithError("no time from the listing process");
            break;
        }
        state.SetIterationTime(seconds);
    }
    state.SetItemsProcessed(state.iterations() * kListed);
}
BENCHMARK(BM_FirstListing)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(7);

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
    const bool child = argc == 3 && qstrcmp(argv[1], "--list-once") == 0;
    QTemporaryDir home;
    gHome = child ? qEnvironmentVariable("ZOLT_HOME") : home.path();
    qputenv("ZOLT_HOME", QFile::encodeName(gHome));
    // The settings the listing reads (the recent-calls list's length), made
    // once by the parent.
    settings::SettingsStore store;
    if (!store.open(settingsDatabasePath(gHome), QStringLiteral(ZOLT_RESOURCES_DIR "/InitialSettings.json")))
        return 1;
    settings::SettingsStore::setInstance(&store);
    if (!child)
        appSettings(QStringLiteral("Properties\\TabGeneral"))
            .SetRegistryValue(QStringLiteral("txtlNumOfItemsInLast"), QString::number(kListed));
    DesktopGlobals globals(gHome);
    ScopedGlobals installed(globals);
    if (child)
        return listOnce(QString::fromLatin1(argv[2]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    settings::SettingsStore::setInstance(nullptr);
    return 0;
}
