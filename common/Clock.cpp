#include "common/Clock.h"

#include <QElapsedTimer>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace zolt {

namespace {

struct FakeStart {
    FakeStart() {
        const QByteArray text = qgetenv("ZOLT_FAKE_TIME");
        if (text.isEmpty())
            return;
        start = parseFakeTime(QString::fromLatin1(text));
        if (start)
            running.start();
        else
            std::fprintf(stderr, "ZOLT_FAKE_TIME \"%s\" is not yyyy-MM-ddTHH:mm:ss; using the real clock\n",
                         text.constData());
    }
    std::optional<QDateTime> start;
    QElapsedTimer running;
};

const FakeStart& fakeStart() {
    static const FakeStart s;
    return s;
}

// Reads the environment while the process starts, not at the first question.
[[maybe_unused]] const FakeStart& gStartedAtLoad = fakeStart();

std::mutex gOverrideMutex;
std::function<QDateTime()> gOverride;
// Set while gOverride holds a clock: read without the mutex on every stamp.
std::atomic<bool> gOverridden{false};

} // namespace

std::optional<QDateTime> parseFakeTime(const QString& text) {
    // Local time, as fromString gives it.
    const QDateTime t = QDateTime::fromString(text.trimmed(), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    if (!t.isValid())
        return std::nullopt;
    return t;
}

QDateTime now() {
    std::function<QDateTime()> clock;
    {
        std::lock_guard lock(gOverrideMutex);
        clock = gOverride;
    }
    if (clock)
        return clock();
    const FakeStart& fake = fakeStart();
    if (fake.start)
        return fake.start->addMSecs(fake.running.elapsed());
    return QDateTime::currentDateTime();
}

LocalSecond nowToTheSecond() {
    if (gOverridden.load() || fakeStart().start) {
        const QDateTime t = now();
        const QTime time = t.time();
        return {t.date(), QTime(time.hour(), time.minute(), time.second())};
    }
    // Local time from the seconds since the epoch costs a look at the time
    // zone each time: one look per second of this thread's lines.
    struct Cached {
        qint64 second = -1;
        LocalSecond local;
    };
    thread_local Cached cached;
    timespec real{};
    ::clock_gettime(CLOCK_REALTIME, &real);
    if (qint64(real.tv_sec) != cached.second) {
        const QDateTime t = QDateTime::fromSecsSinceEpoch(real.tv_sec);
        cached = {qint64(real.tv_sec), {t.date(), t.time()}};
    }
    return cached.local;
}

void setClockForTesting(std::function<QDateTime()> clock) {
    std::lock_guard lock(gOverrideMutex);
    gOverridden.store(bool(clock));
    gOverride = std::move(clock);
}

} // namespace zolt
