#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace zolt {

// Windows-1252, the single-byte form of every record and text file the
// programs share. Characters outside the code page become "?". The five bytes
// the code page leaves undefined (0x81 0x8D 0x8F 0x90 0x9D) map to and from
// U+0081 U+008D U+008F U+0090 U+009D, so every byte survives a round trip.
QByteArray toCp1252(const QString& text);
QString fromCp1252(const QByteArray& bytes);

// The byte of one character, nullopt when the code page has none for it.
std::optional<char> cp1252Byte(char32_t codePoint);

// A fixed-width record field: the text encoded, cut at width bytes and padded
// with blanks (0x20). A width of 0 or less gives no bytes.
QByteArray fixedField(const QString& text, int width);

// Reads a field: decoded, with leading and trailing blanks (0x20 only) removed.
// Zero bytes of a field its writer never set stay, so such a field never
// equals a name.
QString readField(const QByteArray& bytes);
// The field of width bytes at offset in a record; missing bytes are not read.
QString readField(const QByteArray& record, int offset, int width);

} // namespace zolt
