#include "service/mdlGlobal.h"

#include "common/CallRecord.h"
#include "common/Clock.h"
#include "common/DateFormats.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <thread>
#include <utility>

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

using Replacement = std::pair<QString, QString>;

// Each placeholder in turn over the whole text as it stands; QString::replace
// goes on after each inserted value, so a value is never searched again for
// its own placeholder.
QString replaceInOrder(QString text, std::initializer_list<Replacement> replacements) {
    for (const auto& [placeholder, value] : replacements)
        text.replace(placeholder, value, Qt::CaseSensitive);
    return text;
}

QString callerNumberText(const QString& number) {
    return isCallerIdWord(number) ? number : SpaceDigits(number);
}

QString dateText(const QString& callDate) {
    const auto date = parseShortDate(callDate);
    return date ? longDate(*date) : callDate;
}

// Hours and minutes, 12-hour form with two-digit hours: "03:45 PM".
QString timeText(const QString& callTime) {
    const auto time = parseSystemTime(callTime);
    if (!time)
        return callTime;
    const int h12 = time->hour() % 12 == 0 ? 12 : time->hour() % 12;
    return QStringLiteral("%1:%2 %3")
        .arg(h12, 2, 10, QLatin1Char('0'))
        .arg(time->minute(), 2, 10, QLatin1Char('0'))
        .arg(time->hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

QString callTypeText(const QString& callType) {
    static const QString names[] = {
        QStringLiteral("Incoming Call"),          QStringLiteral("Outgoing Call"),
        QStringLiteral("Voice Message"),          QStringLiteral("Incoming Recorded Call"),
        QStringLiteral("Outgoing Recorded Call"),
    };
    if (callType.size() == 1 && callType[0] >= QLatin1Char('0') && callType[0] <= QLatin1Char('4'))
        return names[callType[0].unicode() - '0'];
    return {};
}

bool ensureFolder(const QString& path) {
    return QFileInfo(path).isDir() || QDir().mkdir(path);
}

} // namespace

bool isCallerIdWord(const QString& number) {
    return number == QStringLiteral("UNKNOWN") || number == QStringLiteral("OUT OF AREA") ||
           number == QStringLiteral("BLOCKED CALL") || number == QStringLiteral("CALLERID UNAVAILABLE");
}

QString FillCallTemplate(const QString& text, const service::CallInfo& info,
                         const service::MailboxKeys& keys) {
    return replaceInOrder(
        text, {
                  {QStringLiteral("<CALLER_NUMBER>"), callerNumberText(info.CallerNumber)},
                  {QStringLiteral("<CALLER_NAME>"), info.CallerName},
                  {QStringLiteral("<MESSAGE_PATH>"), info.MessagePath},
                  {QStringLiteral("<DATE>"), dateText(info.CallDate)},
                  {QStringLiteral("<TIME>"), timeText(info.CallTime)},
                  {QStringLiteral("<CONTACT>"), info.Contact},
                  {QStringLiteral("<CALL_TYPE>"), callTypeText(info.CallType)},
                  {QStringLiteral("<LENGTH>"), info.Length},
                  {QStringLiteral("<READ>"),
                   info.ReadFlag == 1 ? QStringLiteral("read") : QStringLiteral("unread")},
                  {QStringLiteral("<MESSAGEORCALL>"),
                   hasMessageFile(info.CallType) ? QStringLiteral("voice message") : QStringLiteral("call")},
                  {QStringLiteral("<PLAY>"), keys.RCPlay},
                  {QStringLiteral("<PREV>"), keys.RCPrevDigit},
                  {QStringLiteral("<EXIT>"), keys.RCCloseRC},
                  {QStringLiteral("<NEXT>"), keys.RCNextDigit},
                  {QStringLiteral("<FIRST>"), keys.RCFirstDigit},
                  {QStringLiteral("<DELETE>"), keys.RCDelete},
                  {QStringLiteral("<MARK>"), keys.RCMarkUsUnRead},
              });
}

QString FillCountsTemplate(const QString& text, const service::MailboxCounts& counts) {
    return replaceInOrder(text,
                          {
                              {QStringLiteral("<NUM_CALLS>"), QString::number(counts.NumOfCalls)},
                              {QStringLiteral("<NUM_MSG>"), QString::number(counts.NumOfMessages)},
                              {QStringLiteral("<NUM_NEW_MSG>"), QString::number(counts.NumOfNewMessages)},
                              {QStringLiteral("<NUM_NEW_CALLS>"), QString::number(counts.NumOfNewCalls)},
                          });
}

QString SpaceDigits(const QString& text) {
    QString out;
    out.reserve(text.size() * 2);
    // By code point, so a character outside the basic plane stays whole.
    for (const char32_t cp : text.toUcs4())
        out.append(QString::fromUcs4(&cp, 1)).append(QLatin1Char(' '));
    return out;
}

bool MakeDateFolders(const QString& base) {
    const QDate today = now().date();
    const QString root = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
    const QString year = root + QStringLiteral("%1").arg(today.year(), 4, 10, QLatin1Char('0'));
    const QString month = year + QStringLiteral("/%1").arg(today.month(), 2, 10, QLatin1Char('0'));
    const QString day = month + QStringLiteral("/%1").arg(today.day(), 2, 10, QLatin1Char('0'));
    // Each step is tried even when one before it failed, as the original did.
    const bool y = ensureFolder(year);
    const bool m = ensureFolder(month);
    const bool d = ensureFolder(day);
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
