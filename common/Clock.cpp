#include "common/Clock.h"

#include <QElapsedTimer>

#include <cstdio>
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

void setClockForTesting(std::function<QDateTime()> clock) {
    std::lock_guard lock(gOverrideMutex);
    gOverride = std::move(clock);
}

} // namespace zolt
