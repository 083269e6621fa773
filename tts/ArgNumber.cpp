/*
 * Parses number arguments: toWhole checks an optional sign and the decimal digits against a range
 * given in qint64, and toInt16 and toInt32 pass their type's limits and narrow the result.
 */
#include "tts/ArgNumber.h"

#include <limits>

namespace zolt::tts {

namespace {

// Digits may reach high + 1, so a low of -(high + 1) is reachable: "-32768" passes for qint16. The
// value never exceeds high + 1 before the next multiplication by 10, so it stays well within
// qint64. An empty string or a lone sign gives nullopt.
std::optional<qint64> toWhole(const QString& text, qint64 low, qint64 high) {
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t.at(i) == QLatin1Char('-') || t.at(i) == QLatin1Char('+'))) {
        negative = t.at(i) == QLatin1Char('-');
        ++i;
    }
    if (i == t.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
        // Stop early so long digit runs cannot overflow.
        if (value > high + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    // For qint16, "32768" gets through the digit loop and is refused here, while "40000" is
    // already refused once the digits reach 40000 > 32768.
    if (value < low || value > high)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<qint16> toInt16(const QString& text) {
    const auto v = toWhole(text, std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max());
    return v ? std::optional<qint16>(qint16(*v)) : std::nullopt;
}

std::optional<qint32> toInt32(const QString& text) {
    const auto v = toWhole(text, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
    return v ? std::optional<qint32>(qint32(*v)) : std::nullopt;
}

} // namespace zolt::tts
