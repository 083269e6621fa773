// The call store at volume: appending and reading back 100,000 records, and
// counting the unread records of a 100,000-record folder.
#include "bench/calls/SampleCalls.h"
#include "calldata/RecentCalls.h"
#include "calldata/mdlCalls.h"
#include "common/RecordFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace zolt;

namespace {

// The day key is the backslash form of the folder dataFile() names, which main creates.
constexpr int kRecords = 100000;
const QString kDay = QStringLiteral("\\Data\\Log\\2026\\12\\13\\");
QString gHome;

QString dataFile() {
    return gHome + QStringLiteral("/Data/Log/2026/12/13/Data");
}

CallRecord record(int i) {
    return bench::sampleCall(i, QStringLiteral("12/13/2026"));
}

// A folder of kRecords records, written in one go.
void makeFullFolder() {
    QByteArray bytes;
    // The whole folder's bytes are reserved in one allocation before the 100,000 encodes.
    bytes.reserve(qsizetype(kRecords) * CallRecord::kSize);
    for (int i = 0; i < kRecords; ++i)
        bytes += record(i).encode();
    // Every benchmark that needs a full folder rewrites it. That way it does not depend on what
    // the append benchmarks earlier left in the file.
    QFile f(dataFile());
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

void BM_AppendRecords(benchmark::State& state) {
    const CallRecord r = record(1);
    for (auto _ : state) {
        state.PauseTiming();
        // The file is removed outside the timed part, so each iteration appends 100,000 records to
        // an empty folder.
        QFile::remove(dataFile());
        state.ResumeTiming();
        for (int i = 0; i < kRecords; ++i)
            benchmark::DoNotOptimize(mdlCalls::AddCallRecord(r, kDay, true, 30));
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_AppendRecords)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadRecordsOneByOne(benchmark::State& state) {
    makeFullFolder();
    for (auto _ : state) {
        int valid = 0;
        CallRecord r;
        // Record numbers run from 1 to kRecords. Each call reads one record by its number.
        for (int n = 1; n <= kRecords; ++n)
            valid += mdlCalls::ReadCallRecord(r, kDay, n) ? 1 : 0;
        if (valid != kRecords)
            state.SkipWithError("records lost");
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_ReadRecordsOneByOne)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadRecordsInOneGo(benchmark::State& state) {
    makeFullFolder();
    for (auto _ : state) {
        using records::LockedFile;
        // One shared-locked read of the whole file. Record n is the kSize-byte slice starting at n
        // × kSize, so n = 2 starts at 2 × kSize.
        const auto file = LockedFile::open(dataFile(), LockedFile::Open::Existing, LockedFile::Lock::Shared);
        const auto bytes = records::readRecords(*file, CallRecord::kSize);
        int valid = 0;
        for (int n = 0; n < kRecords; ++n) {
            const auto r =
                CallRecord::decode(bytes->mid(qsizetype(n) * CallRecord::kSize, CallRecord::kSize));
            // A record counts only when it decodes and is valid.
            valid += r && r->isValid() ? 1 : 0;
        }
        if (valid != kRecords)
            state.SkipWithError("records lost");
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_ReadRecordsInOneGo)->Unit(benchmark::kMillisecond);

void BM_CountUnread(benchmark::State& state) {
    makeFullFolder();
    for (auto _ : state) {
        using records::LockedFile;
        const auto file = LockedFile::open(dataFile(), LockedFile::Open::Existing, LockedFile::Lock::Shared);
        const auto bytes = records::readRecords(*file, CallRecord::kSize);
        int unread = 0;
        for (int n = 0; n < kRecords; ++n) {
            const auto r =
                CallRecord::decode(bytes->mid(qsizetype(n) * CallRecord::kSize, CallRecord::kSize));
            // sampleCall marks i % 3 == 0 as unread with "0", so 33,334 of the 100,000 records.
            // The count is not checked, only kept from being optimized away.
            unread += r && r->isValid() && r->ReadMark.text() == QStringLiteral("0") ? 1 : 0;
        }
        benchmark::DoNotOptimize(unread);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_CountUnread)->Unit(benchmark::kMillisecond);

// The recent-calls list naming every call of the folder, newest first, read
// with its calls and counted (what the desktop's recent-calls node shows).
void BM_ReadRecentCalls(benchmark::State& state) {
    makeFullFolder();
    QByteArray lines;
    // One line per record, "n:" plus the day key and CRLF, from 100000 down to 1.
    for (int n = kRecords; n >= 1; --n)
        lines += QByteArray::number(n) + ':' + kDay.toLatin1() + "\r\n";
    QFile last(gHome + QStringLiteral("/Data/Last"));
    if (last.open(QIODevice::WriteOnly | QIODevice::Truncate))
        last.write(lines);
    last.close();
    for (auto _ : state) {
        const auto counts = mdlCalls::RecentCalls::read()->counts();
        // Every line must be counted as a call.
        if (counts.NumOfCalls != kRecords)
            state.SkipWithError("lines lost");
    }
    // Removed afterwards, so later benchmarks run without a recent-calls list.
    QFile::remove(gHome + QStringLiteral("/Data/Last"));
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_ReadRecentCalls)->Unit(benchmark::kMillisecond);

// One end of call: the record appended and the recent-calls list rewritten.
void BM_AddCallWithRecentList(benchmark::State& state) {
    // Removed once, before the loop, so the file grows by one record with each iteration.
    QFile::remove(dataFile());
    const CallRecord r = record(2);
    for (auto _ : state)
        benchmark::DoNotOptimize(mdlCalls::AddCallRecord(r, kDay, false, 30));
}
BENCHMARK(BM_AddCallWithRecentList)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    gHome = home.path();
    // The day folder must exist before makeFullFolder, because opening the file for writing does
    // not create folders.
    QDir().mkpath(gHome + QStringLiteral("/Data/Log/2026/12/13"));
    qputenv("ZOLT_HOME", QFile::encodeName(gHome));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
