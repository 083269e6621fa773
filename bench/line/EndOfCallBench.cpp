// The end of a call: from the line going idle to the call record, the
// recent-calls list and the journal lines being written. The line engine
// runs in this process on a temporary installation; each repetition is one
// call whose idle event the telephony control raises.
#include "common/AppFolder.h"
#include "common/CallRecord.h"
#include "platform/settings/RegistryRoutines.h"
#include "platform/settings/SettingsStore.h"
#include "service/ServiceGlobals.h"
#include "service/frmLine.h"
#include "service/frmMain.h"
#include "service/mdlLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>

using namespace zolt;

namespace {

bool copyTree(const QString& from, const QString& to) {
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(file);
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(file, target))
            return false;
    }
    return true;
}

// A two-second 16-bit PCM message, the header written by hand.
QByteArray messageWave() {
    const int samples = 16000;
    QByteArray pcm(samples * 2, '\0');
    for (int i = 0; i < samples; ++i) {
        const auto v = qint16(std::lround(8000 * std::sin(2 * std::numbers::pi * 440 * i / 8000.0)));
        pcm[2 * i] = char(v & 0xff);
        pcm[2 * i + 1] = char((v >> 8) & 0xff);
    }
    const auto u32 = [](quint32 v) {
        QByteArray b(4, '\0');
        for (int i = 0; i < 4; ++i)
            b[i] = char((v >> (8 * i)) & 0xff);
        return b;
    };
    const auto u16 = [](quint16 v) {
        QByteArray b(2, '\0');
        b[0] = char(v & 0xff);
        b[1] = char(v >> 8);
        return b;
    };
    return "RIFF" + u32(36 + quint32(pcm.size())) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(8000) +
           u32(16000) + u16(2) + u16(16) + "data" + u32(quint32(pcm.size())) + pcm;
}

struct Installation {
    QTemporaryDir dir;
    service::ServiceGlobals globals;
    std::unique_ptr<service::Journals> journals;
    settings::SettingsStore store;
    std::unique_ptr<service::frmMain> hub;
    std::unique_ptr<service::frmLine> line;
    QString error;

    Installation() {
        if (!copyTree(QStringLiteral(ZOLT_RESOURCES_DIR), dir.path())) {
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
    }

    ~Installation() {
        line.reset();
        hub.reset();
        settings::SettingsStore::setInstance(nullptr);
        service::setJournals(nullptr);
        service::setGlobals(nullptr);
    }
};

Installation* gInstall = nullptr;

// One call: its start as the incoming-call event leaves it, then the idle
// line. range(0): 0 an answered call without message, 1 a two-second message.
void BM_IdleToRecord(benchmark::State& state) {
    service::frmLine& line = *gInstall->line;
    const bool message = state.range(0) == 1;
    const QString dataFile = gInstall->dir.filePath(QStringLiteral("Data/Log"));
    for (auto _ : state) {
        state.PauseTiming();
        line.SetDefaultCallOption();
        line.SetCallInfo();
        line.CallInfo.CallerName = QStringLiteral("Ann Lee");
        line.CallInfo.CallerNumber = QStringLiteral("5550100");
        if (message) {
            line.sMsgFile = MessageFileName(line.CallInfo.CallerName, line.CallInfo.CallerNumber,
                                            line.CallInfo.CallDate, line.CallInfo.CallTime);
            line.CallInfo.MessagePath = line.sMsgFile;
            QFile f(line.sDayFolder + line.sMsgFile);
            if (!f.exists() && f.open(QIODevice::WriteOnly))
                f.write(messageWave());
            line.CallInfo.CallType = QStringLiteral("2");
        }
        const qint64 before = QFileInfo(line.sDayFolder + QStringLiteral("Data")).size();
        state.ResumeTiming();

        emit line.Tapi1.Idle();

        state.PauseTiming();
        if (QFileInfo(line.sDayFolder + QStringLiteral("Data")).size() != before + CallRecord::kSize)
            state.SkipWithError("no record was written");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_IdleToRecord)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Repetitions(100)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("min",
                        [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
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
