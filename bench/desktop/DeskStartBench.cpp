// zoltdesk's start as the owner meets it: a fresh process each time,
// offscreen, from launch to the main window's first paint (the line
// ZOLT_REPORT_SHOWN makes it write), with its memory at that moment. Two
// installation folders side by side, run in turn: one whose today's folder
// and recent-calls list hold many calls, one with a single call.
//
//   desk_start_bench [--zoltdesk PATH] [--calls N] [--runs N] [--prepare DIR]
//
// --prepare only makes the two installation folders in DIR ("many", "one"),
// for a profiler to start zoltdesk in by hand (ZOLT_HOME=DIR/many).
//
// The program is copied alone into a folder of its own, so no answering
// service is started beside it: what is measured is the desktop.
#include "bench/calls/SampleCalls.h"
#include "common/AppFolder.h"
#include "common/DateFormats.h"
#include "platform/settings/RegistryRoutines.h"
#include "platform/settings/SettingsStore.h"
#include "tests/support/TempInstall.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <unistd.h>
#include <vector>

using namespace zolt;

namespace {

constexpr int kShownTimeoutMs = 120000;
const QByteArray kShownLine = "zoltdesk: main window shown";

struct Options {
    QString program = QStringLiteral(ZOLT_DESK_PROGRAM);
    int calls = 100000;
    int runs = 7;
    QString prepare;
};

std::optional<Options> parse(const QStringList& args) {
    Options o;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == QStringLiteral("--zoltdesk") && hasValue)
            o.program = args[++i];
        else if (a == QStringLiteral("--calls") && hasValue)
            o.calls = args[++i].toInt();
        else if (a == QStringLiteral("--runs") && hasValue)
            o.runs = args[++i].toInt();
        else if (a == QStringLiteral("--prepare") && hasValue)
            o.prepare = args[++i];
        else
            return std::nullopt;
    }
    if (o.calls < 1 || o.runs < 1)
        return std::nullopt;
    return o;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// An installation folder past its first run whose today's folder holds
// calls calls, every one of them in the recent-calls list, newest first.
bool makeInstallation(const QString& folder, int calls) {
    if (!test::copyTree(QStringLiteral(ZOLT_RESOURCES_DIR), folder))
        return false;
    settings::SettingsStore store;
    if (!store.open(settingsDatabasePath(folder), initialSettingsPath(folder)))
        return false;
    RegistryRoutines reg(&store);
    reg.KeyRoot = kSettingsRoot;
    reg.Subkey = QString();
    bool ok = reg.SetRegistryValue(QStringLiteral("First"), QStringLiteral("0"));
    reg.Subkey = QStringLiteral("Properties\\TabGeneral");
    ok = reg.SetRegistryValue(QStringLiteral("txtlNumOfItemsInLast"), QString::number(calls)) && ok;
    store.close();

    const QDate today = QDate::currentDate();
    const QString dayKey = QStringLiteral("\\Data\\Log\\%1\\%2\\%3\\")
                               .arg(today.year(), 4, 10, QLatin1Char('0'))
                               .arg(today.month(), 2, 10, QLatin1Char('0'))
                               .arg(today.day(), 2, 10, QLatin1Char('0'));
    const QString date = shortDate(today);
    QByteArray records;
    records.reserve(qsizetype(calls) * CallRecord::kSize);
    for (int i = 0; i < calls; ++i)
        records += bench::sampleCall(i, date).encode();
    QByteArray last;
    for (int n = calls; n >= 1; --n)
        last += QByteArray::number(n) + ':' + dayKey.toLatin1() + "\r\n";
    const QString dayFolder = folder + QString(dayKey).replace(QLatin1Char('\\'), QLatin1Char('/'));
    return ok && writeFile(dayFolder + QStringLiteral("Data"), records) &&
           writeFile(folder + QStringLiteral("/Data/Last"), last);
}

// "VmRSS" or "VmHWM" of a running process, in kB.
long statusKb(qint64 pid, const char* field) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(QByteArray(field) + ':'))
            return line.mid(int(qstrlen(field)) + 1).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// User and system time of a running process so far, in milliseconds.
double cpuMs(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = f.readAll();
    // The fields after the command name, which may hold blanks, in parentheses.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const long ticks = sysconf(_SC_CLK_TCK);
    return double(fields[11].toLongLong() + fields[12].toLongLong()) * 1000.0 / double(ticks);
}

struct Run {
    double ms = 0;
    double cpuMs = 0;
    long rssKb = 0;
    long peakKb = 0;
};

std::optional<Run> startOnce(const QString& program, const QString& folder) {
    QProcess desk;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZOLT_HOME"), folder);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ZOLT_REPORT_SHOWN"), QStringLiteral("1"));
    desk.setProcessEnvironment(env);
    desk.setWorkingDirectory(folder);
    // The line comes on standard error: wake for that channel.
    desk.setReadChannel(QProcess::StandardError);
    QElapsedTimer clock;
    clock.start();
    desk.start(program, {});
    if (!desk.waitForStarted(10000))
        return std::nullopt;
    QByteArray err;
    std::optional<Run> run;
    while (!run && clock.elapsed() < kShownTimeoutMs && desk.state() == QProcess::Running) {
        desk.waitForReadyRead(100);
        err += desk.readAllStandardError();
        if (err.contains(kShownLine)) {
            Run r;
            r.ms = double(clock.nsecsElapsed()) / 1e6;
            r.cpuMs = cpuMs(desk.processId());
            r.rssKb = statusKb(desk.processId(), "VmRSS");
            r.peakKb = statusKb(desk.processId(), "VmHWM");
            run = r;
        }
    }
    desk.terminate();
    if (!desk.waitForFinished(20000)) {
        desk.kill();
        desk.waitForFinished(5000);
    }
    if (!run)
        std::fprintf(stderr, "no main window from %s:\n%s\n", qPrintable(program), err.constData());
    return run;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Series {
    QString name;
    QString folder;
    std::vector<double> ms;
    std::vector<double> cpuMs;
    std::vector<double> rssMb;
    std::vector<double> peakMb;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const auto options = parse(QCoreApplication::arguments());
    if (!options) {
        std::fprintf(stderr,
                     "usage: desk_start_bench [--zoltdesk PATH] [--calls N] [--runs N] [--prepare DIR]\n");
        return 2;
    }
    if (!options->prepare.isEmpty()) {
        const bool made = makeInstallation(options->prepare + QStringLiteral("/many"), options->calls) &&
                          makeInstallation(options->prepare + QStringLiteral("/one"), 1);
        return made ? 0 : 1;
    }
    QTemporaryDir work;
    // Alone in its folder: no answering service beside it to start.
    const QString program = work.path() + QStringLiteral("/bin/zoltdesk");
    if (!QDir().mkpath(work.path() + QStringLiteral("/bin")) || !QFile::copy(options->program, program)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(options->program));
        return 1;
    }
    std::vector<Series> series{
        {QStringLiteral("%1 calls").arg(options->calls),
         work.path() + QStringLiteral("/many"),
         {},
         {},
         {},
         {}},
        {QStringLiteral("1 call"), work.path() + QStringLiteral("/one"), {}, {}, {}, {}}};
    if (!makeInstallation(series[0].folder, options->calls) || !makeInstallation(series[1].folder, 1)) {
        std::fprintf(stderr, "cannot make the installation folders\n");
        return 1;
    }
    // One start of each first, not counted: the program file and the call
    // store come into the page cache.
    for (Series& s : series)
        startOnce(program, s.folder);
    for (int i = 0; i < options->runs; ++i) {
        for (Series& s : series) {
            const auto run = startOnce(program, s.folder);
            if (!run)
                return 1;
            s.ms.push_back(run->ms);
            s.cpuMs.push_back(run->cpuMs);
            s.rssMb.push_back(double(run->rssKb) / 1024);
            s.peakMb.push_back(double(run->peakKb) / 1024);
        }
    }
    std::printf("zoltdesk start to the main window shown, %d runs each, offscreen\n", options->runs);
    std::printf("%-16s %10s %10s %10s %10s %10s\n", "store", "median ms", "min ms", "CPU ms", "RSS MB",
                "peak MB");
    for (const Series& s : series)
        std::printf("%-16s %10.0f %10.0f %10.0f %10.1f %10.1f\n", qPrintable(s.name), median(s.ms),
                    *std::min_element(s.ms.begin(), s.ms.end()), median(s.cpuMs), median(s.rssMb),
                    median(s.peakMb));
    std::printf("ratio of the medians: %.2f (min: %.2f, CPU: %.2f)\n",
                median(series[0].ms) / median(series[1].ms),
                *std::min_element(series[0].ms.begin(), series[0].ms.end()) /
                    *std::min_element(series[1].ms.begin(), series[1].ms.end()),
                median(series[0].cpuMs) / median(series[1].cpuMs));
    return 0;
}
