/*
 * Converts between UTF-16 text and single Windows-1252 bytes, and builds and reads blank-padded
 * fixed-width record fields on top of that. Bytes below 0x80 and from 0xA0 up map to the same code
 * point; only the 32 bytes in between go through kHigh, by position.
 */
#include "common/Cp1252.h"

#include <QList>

#include <array>

namespace zolt {

namespace {

// Code points of bytes 0x80..0x9F; the rest of the code page is Latin-1.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

std::optional<char> cp1252Byte(char32_t codePoint) {
    // The same-value ranges are checked first, so the table search runs only for 0x80..0x9F and
    // for characters beyond 0xFF.
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF))
        return static_cast<char>(codePoint);
    for (std::size_t i = 0; i < kHigh.size(); ++i) {
        if (kHigh[i] == codePoint)
            return static_cast<char>(0x80 + i);
    }
    return std::nullopt;
}

QByteArray toCp1252(const QString& text) {
    // Each UTF-16 unit yields at most one byte, so text.size() is an upper bound; "a", an emoji
    // and "b" (4 units) give "a?b", and the truncate below drops the unused byte.
    QByteArray out(text.size(), Qt::Uninitialized);
    char* to = out.data();
    const QChar* from = text.constData();
    const QChar* const end = from + text.size();
    while (from < end) {
        const char16_t c = from->unicode();
        ++from;
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            *to++ = static_cast<char>(c);
        } else if (QChar::isSurrogate(c)) {
            // A character outside the basic plane (two units) or a unit
            // without its partner: one "?" either way.
            if (QChar::isHighSurrogate(c) && from < end && from->isLowSurrogate())
                ++from;
            *to++ = '?';
        } else {
            *to++ = cp1252Byte(c).value_or('?');
        }
    }
    out.truncate(to - out.constData());
    return out;
}

QString fromCp1252(const QByteArray& bytes) {
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* to = out.data();
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *to++ = b >= 0x80 && b < 0xA0 ? QChar(kHigh[b - 0x80]) : QChar(b);
    }
    return out;
}

QByteArray fixedField(const QString& text, int width) {
    if (width <= 0)
        return {};
    // With width 5, "Bob" becomes "Bob  " and "Roberta" becomes "Rober"; the cut is made on the
    // encoded bytes.
    QByteArray bytes = toCp1252(text).left(width);
    bytes.append(width - bytes.size(), ' ');
    return bytes;
}

QString readField(const QByteArray& bytes) {
    qsizetype begin = 0;
    qsizetype end = bytes.size();
    while (begin < end && bytes[begin] == ' ')
        ++begin;
    while (end > begin && bytes[end - 1] == ' ')
        --end;
    // Decoded straight from the caller's bytes, without a copy of the field.
    return fromCp1252(QByteArray::fromRawData(bytes.constData() + begin, end - begin));
}

QString readField(const QByteArray& record, int offset, int width) {
    if (offset < 0 || width <= 0 || offset >= record.size())
        return {};
    // mid stops at the record end, so a 10-byte record read at offset 8 with width 5 gives the 2
    // bytes there.
    return readField(record.mid(offset, width));
}

} // namespace zolt
