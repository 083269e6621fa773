// The end of a call: from the caller's hang-up to the call record, the
// recent-calls list and the journal lines being written, beside the floor of
// the same durable writes on the same disk with nothing around them: with a
// message, a new file of its size written and fdatasync'd; a record appended
// and fdatasync'd; with a message, its folder's entries fsync'd; then a small
// file written, fdatasync'd and renamed over its old self.
//
// The line engine runs in this process on a temporary installation (on the
// disk TMPDIR names). Each iteration is one call: answered and kept pending
// on disk, with (range 1) or without (range 0) a two-second message recorded
// through the wave layer from the line's audio; then the line reports the
// hang-up and the idle line, timed up to the end of the idle handler (the
// options read again for the next call included). The floor is timed in the
// same iteration, before the end of the call or after it by turns, so both
// see the same load; "x_floor" is the median end of call in median floors,
// and the "cpu" counters are the processor time of each.
//
// The system calls of one end of call lie between the access() calls on
// "/EOC-START" and "/EOC-END" in the output of strace -f. Its instructions
// (where the processor's counters cannot be read) are what
//   valgrind --tool=callgrind --toggle-collect='zolt::service::frmLine::Tapi1_Disconnected()'
//     --toggle-collect='zolt::service::frmLine::Tapi1_Idle()' line_bench --benchmark_filter=message:0
// collects, divided by the 200 calls.
#include "common/AppFolder.h"
#include "common/CallRecord.h"
#include "platform/settings/RegistryRoutines.h"
#include "platform/settings/SettingsStore.h"
#include "platform/telephony/LineAudio.h"
#include "platform/telephony/LineTypes.h"
#include "service/PendingMessages.h"
#include "service/ServiceGlobals.h"
#include "service/frmMain.h"
#include "service/line/frmLine.h"
#include "service/mdlLog.h"
#include "tests/support/CallerAudio.h"
#include "tests/support/TempInstall.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <memory>
#include <numbers>
#include <time.h>
#include <unistd.h>
#include <vector>

using namespace zolt;

namespace {

using Clock = std::chrono::steady_clock;

using test::CallerAudio;

struct Installation {
    QTemporaryDir dir;
    service::ServiceGlobals globals;
    std::unique_ptr<service::Journals> journals;
    settings::SettingsStore store;
    std::unique_ptr<service::frmMain> hub;
    std::unique_ptr<service::frmLine> line;
    CallerAudio caller;
    QString error;

    Installation() {
        if (!test::copyTree(QStringLiteral(ZOLT_RESOURCES_DIR), dir.path())) {
            error = QStringLiteral("cannot copy the resources");
            return;
        }
        qputenv("ZOLT_HOME", QFile::encodeName(dir.path()));
        service::setGlobals(&globals);
        globals.gsAppTitle = QStringLiteral("Zolt 2.0 - Varnet Edition");
        globals.gsAppFolder = appFolder();
        journals = std::make_unique<service::Journals>(globals.gsAppFolder);
        service::setJournals(journals.get());
        if (!store.open(settingsDatabasePath(globals.gsAppFolder),
                        initialSettingsPath(globals.gsAppFolder))) {
            error = store.errorText();
            return;
        }
        settings::SettingsStore::setInstance(&store);
        journals->readSwitches(appSettings());
        hub = std::make_unique<service::frmMain>();
        line = std::make_unique<service::frmLine>(*hub);
        line->Form_Load();
        // The recording takes the caller's audio from the line's wave-in device.
        telephony::registerLineAudio(int(line->Tapi1.GetID(telephony::LineIdClass::WaveIn)), &caller);
    }

    ~Installation() {
        telephony::unregisterLineAudio(int(line->Tapi1.GetID(telephony::LineIdClass::WaveIn)));
        line.reset();
        hub.reset();
        settings::SettingsStore::setInstance(nullptr);
        service::setJournals(nullptr);
        service::setGlobals(nullptr);
    }
};

Installation* gInstall = nullptr;

bool writeSynced(const QByteArray& path, int flags, const QByteArray& content) {
    const int fd = ::open(path.constData(), flags | O_WRONLY | O_CLOEXEC, 0600);
    const bool ok = fd >= 0 && ::write(fd, content.constData(), size_t(content.size())) == content.size() &&
                    ::fdatasync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    return ok;
}

// The floor: the end of a call's durable writes alone, each where the end
// of a call makes it (a new file costs what its folder's part of the disk
// makes it cost). messageBytes 0: a call without a message.
double floorSeconds(const QString& dayFolder, const QString& listFolder, qint64 messageBytes) {
    static const QByteArray record(CallRecord::kSize, 'r');
    static const QByteArray list(780, 'x'); // a full recent-calls list
    const QByteArray message(messageBytes, 'm');
    const QByteArray messageFile = QFile::encodeName(dayFolder + QStringLiteral(".floor.wav"));
    const QByteArray recordFile = QFile::encodeName(dayFolder + QStringLiteral(".floor.data"));
    const QByteArray temporary = QFile::encodeName(listFolder + QStringLiteral("/.floor.tmp"));
    const QByteArray target = QFile::encodeName(listFolder + QStringLiteral("/.floor"));
    // Each message is a new file.
    ::unlink(messageFile.constData());
    const auto start = Clock::now();
    bool ok = messageBytes == 0 || writeSynced(messageFile, O_CREAT | O_EXCL, message);
    ok = ok && writeSynced(recordFile, O_CREAT | O_APPEND, record);
    if (ok && messageBytes > 0) {
        const int dir = ::open(QFile::encodeName(dayFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ok = dir >= 0 && ::fsync(dir) == 0;
        if (dir >= 0)
            ::close(dir);
    }
    ok = ok && writeSynced(temporary, O_CREAT | O_EXCL, list);
    const bool renamed = ok && ::rename(temporary.constData(), target.constData()) == 0;
    const auto end = Clock::now();
    if (!renamed)
        ::unlink(temporary.constData());
    return renamed ? std::chrono::duration<double>(end - start).count() : -1;
}

// One answered call up to the moment the caller hangs up.
void answeredCall(service::frmLine& line, bool message, int caller) {
    line.SetDefaultCallOption();
    line.SetCallInfo();
    line.Call().CallInfo.CallerName = QStringLiteral("Ann Lee");
    // A caller of its own for each call: calls started within one second
    // would otherwise share a message file name, which no line can do.
    line.Call().CallInfo.CallerNumber = QString::number(5550100 + caller);
    line.bInCall = true;
    if (message) {
        // The greeting and the beep have played: the message is recorded.
        line.Call().bAnswerMode = true;
        line.Call().nRecFormat = line.Call().CallOptions.cmbAnsweringFormatRec;
        line.StartRecMessage();
        gInstall->caller.talk(2.0);
        return;
    }
    // Kept pending from the answer on, as the connect handler does.
    const QString name = MessageFileName(line.Call().CallInfo.CallerName, line.Call().CallInfo.CallerNumber,
                                         line.Call().CallInfo.CallDate, line.Call().CallInfo.CallTime);
    const CallRecord pending = line.MakeCallRecord(line.Call().CallInfo.CallType);
    if (service::PendingMessages::keepCall(line.Call().sDayFolder, name, pending))
        line.Call().sPendingCall = name;
}

double threadCpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[size_t(p * double(v.size() - 1))];
}

void BM_EndOfCall(benchmark::State& state) {
    service::frmLine& line = *gInstall->line;
    const bool message = state.range(0) == 1;
    std::vector<double> floors;
    std::vector<double> calls;
    std::vector<double> cpus;
    std::vector<double> floorCpus;
    qint64 messageBytes = 0;
    for (auto _ : state) {
        answeredCall(line, message, int(calls.size()));
        const QString dataFile = line.Call().sDayFolder + QStringLiteral("Data");
        const qint64 before = QFileInfo(dataFile).size();

        // The floor goes first in every other call: on this disk a new file
        // costs more when another was made a moment before, and neither side
        // is to have that to itself. It goes second in the first call, whose
        // message gives the size of the floor's.
        const bool floorFirst = calls.size() % 2 == 1;
        double floor = 0;
        double floorCpu = 0;
        const auto measureFloor = [&] {
            const double cpuStart = threadCpuSeconds();
            floor = floorSeconds(line.Call().sDayFolder, gInstall->dir.filePath(QStringLiteral("Data")),
                                 message ? messageBytes : 0);
            floorCpu = threadCpuSeconds() - cpuStart;
        };
        if (floorFirst)
            measureFloor();
        ::access("/EOC-START", F_OK);
        const double cpuStart = threadCpuSeconds();
        const auto start = Clock::now();
        emit line.Tapi1.Disconnected();
        emit line.Tapi1.Idle();
        const auto end = Clock::now();
        const double cpu = threadCpuSeconds() - cpuStart;
        ::access("/EOC-END", F_OK);
        if (message)
            messageBytes = QFileInfo(line.Call().sDayFolder + line.Call().sMsgFile).size();
        if (!floorFirst)
            measureFloor();
        if (floor < 0) {
            state.SkipWithError("the floor's file could not be written");
            break;
        }
        const double call = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(call);
        floors.push_back(floor);
        floorCpus.push_back(floorCpu);
        calls.push_back(call);
        cpus.push_back(cpu);

        if (QFileInfo(dataFile).size() != before + CallRecord::kSize) {
            state.SkipWithError("no record was written");
            break;
        }
        if (message && !QFileInfo::exists(line.Call().sDayFolder + line.Call().sMsgFile)) {
            state.SkipWithError("the message file is missing");
            break;
        }
    }
    // Medians and minimums: other programs' disk traffic makes the means wander.
    const double callMedian = percentile(calls, 0.5);
    const double floorMedian = percentile(floors, 0.5);
    state.counters["p50_us"] = callMedian * 1e6;
    state.counters["min_us"] = percentile(calls, 0) * 1e6;
    // What the end of the call spends on the processor, waiting for the disk left out.
    state.counters["cpu_p50_us"] = percentile(cpus, 0.5) * 1e6;
    state.counters["floor_cpu_p50_us"] = percentile(floorCpus, 0.5) * 1e6;
    state.counters["floor_p50_us"] = floorMedian * 1e6;
    state.counters["floor_min_us"] = percentile(floors, 0) * 1e6;
    state.counters["x_floor"] = floorMedian > 0 ? callMedian / floorMedian : 0;
}
BENCHMARK(BM_EndOfCall)
    ->ArgName("message")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(200)
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Installation install;
    if (!install.error.isEmpty()) {
        std::fprintf(stderr, "end-of-call bench: %s\n", qPrintable(install.error));
        return 1;
    }
    gInstall = &install;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gInstall = nullptr;
    return 0;
}
