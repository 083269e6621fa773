#include "service/mdlGlobal.h"

#include "common/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <thread>

#include <sys/stat.h>

namespace zolt {

namespace service {

TickSource systemTicks() {
    return {[] {
                const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now().time_since_epoch());
                return static_cast<std::uint32_t>(ms.count());
            },
            [](std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }};
}

} // namespace service

namespace mdlGlobal {

namespace {

// The call store is private: a folder made here is the owner's alone.
bool ensureFolder(const QString& path) {
    return QFileInfo(path).isDir() || ::mkdir(QFile::encodeName(path).constData(), 0700) == 0;
}

} // namespace

QString DayFolder(const QString& base, const QDate& day) {
    return base + QStringLiteral("/%1/%2/%3/")
                      .arg(day.year(), 4, 10, QLatin1Char('0'))
                      .arg(day.month(), 2, 10, QLatin1Char('0'))
                      .arg(day.day(), 2, 10, QLatin1Char('0'));
}

bool MakeDateFolders(const QString& base) {
    const QDate today = now().date();
    const QString root = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
    const QString year = root + QStringLiteral("%1").arg(today.year(), 4, 10, QLatin1Char('0'));
    const QString month = year + QStringLiteral("/%1").arg(today.month(), 2, 10, QLatin1Char('0'));
    const QString day = month + QStringLiteral("/%1").arg(today.day(), 2, 10, QLatin1Char('0'));
    // Each step is tried even when one before it failed, as the original did.
    int firstError = 0;
    const auto make = [&firstError](const QString& path) {
        const bool made = ensureFolder(path);
        if (!made && firstError == 0)
            firstError = errno;
        return made;
    };
    const bool y = make(year);
    const bool m = make(month);
    const bool d = make(day);
    if (firstError != 0)
        errno = firstError;
    return y && m && d;
}

void WaitTenths(long n) {
    WaitTenths(n, service::systemTicks());
}

void WaitTenths(long n, const service::TickSource& ticks) {
    const std::uint32_t start = ticks.now();
    // The wait ends at the first reading whose tenth exceeds the start's
    // tenth plus n; counted on the elapsed milliseconds, which the unsigned
    // difference keeps right across the counter's wrap-around.
    const qint64 target = (qint64(n) + 1) * 100 - qint64(start % 100);
    qint64 elapsed = 0;
    std::uint32_t last = start;
    while (elapsed < target) {
        ticks.sleep(std::uint32_t(std::min<qint64>(target - elapsed, 10)));
        const std::uint32_t reading = ticks.now();
        elapsed += std::uint32_t(reading - last);
        last = reading;
    }
}

QString YesNo(bool flag) {
    return flag ? QStringLiteral("Yes") : QStringLiteral("No");
}

} // namespace mdlGlobal

} // namespace zolt
