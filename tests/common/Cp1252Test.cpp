/*
 * Tests the single-byte code page conversions. toCp1252 and fromCp1252 map between QString and
 * bytes. fixedField cuts or pads a text to a byte width, and readField decodes a byte slice and
 * trims blanks. Round trips cover every byte value and a table of characters, and further cases
 * cover texts whose characters have no byte.
 */
#include "common/Cp1252.h"

#include <gtest/gtest.h>

using namespace zolt;

namespace {

// Every byte value from 0 to 255 once, in order.
QByteArray allBytes() {
    QByteArray b;
    for (int i = 0; i < 256; ++i)
        b.append(static_cast<char>(i));
    return b;
}

TEST(Cp1252, EveryByteSurvivesARoundTrip) {
    const QByteArray bytes = allBytes();
    const QString text = fromCp1252(bytes);
    // One character per byte, so the 256 bytes decode to exactly 256 UTF-16 units.
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(toCp1252(text), bytes);
}

struct CharCase {
    const char* name;
    char16_t character;
    unsigned char byte;
};

class Cp1252Chars : public testing::TestWithParam<CharCase> {};

// Each case is checked in both directions, so a table entry that encodes but does not decode back
// fails. The test name comes from each case's name field.
TEST_P(Cp1252Chars, MapsBothWays) {
    const CharCase& c = GetParam();
    const QString text(QChar(c.character));
    EXPECT_EQ(toCp1252(text), QByteArray(1, static_cast<char>(c.byte)));
    EXPECT_EQ(fromCp1252(QByteArray(1, static_cast<char>(c.byte))), text);
}

// The Undefined cases map bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D to the code points of the same
// value, so these bytes round-trip too.
INSTANTIATE_TEST_SUITE_P(
    Table, Cp1252Chars,
    testing::Values(CharCase{"Euro", 0x20AC, 0x80}, CharCase{"LowQuote", 0x201A, 0x82},
                    CharCase{"Ellipsis", 0x2026, 0x85}, CharCase{"SCaron", 0x0160, 0x8A},
                    CharCase{"LeftDoubleQuote", 0x201C, 0x93}, CharCase{"TradeMark", 0x2122, 0x99},
                    CharCase{"YDiaeresis", 0x0178, 0x9F}, CharCase{"Undefined81", 0x0081, 0x81},
                    CharCase{"Undefined8D", 0x008D, 0x8D}, CharCase{"Undefined8F", 0x008F, 0x8F},
                    CharCase{"Undefined90", 0x0090, 0x90}, CharCase{"Undefined9D", 0x009D, 0x9D},
                    CharCase{"NoBreakSpace", 0x00A0, 0xA0}, CharCase{"EAcute", 0x00E9, 0xE9},
                    CharCase{"YDiaeresisSmall", 0x00FF, 0xFF}, CharCase{"Nul", 0x0000, 0x00}),
    [](const testing::TestParamInfo<CharCase>& testCase) { return std::string(testCase.param.name); });

// U+0080 has no byte because byte 0x80 holds the euro sign in the table above. Each character
// without a byte gives one question mark.
TEST(Cp1252, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    struct Case {
        const char* name;
        QString text;
        QByteArray bytes;
    } cases[] = {
        {"C1 control without a byte", QString(QChar(0x0080)), "?"},
        {"Cyrillic", QString::fromUtf8("Иван"), "????"},
        {"Mixed", QString::fromUtf8("José 日本"), "Jos\xE9 ??"},
        // One character outside the basic plane, two UTF-16 units, one "?".
        {"Emoji",
         QString::fromUtf8("a\xF0\x9F\x98\x80"
                           "b"),
         "a?b"},
        {"Lone surrogate", QString(QChar(0xD800)) + QLatin1Char('x'), "?x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toCp1252(c.text), c.bytes) << c.name;
}

// Width counts bytes after conversion. "Zoë Ünal" cut to 4 gives Z, o, the single byte 0xEB and
// the text's own blank. Widths of zero or below give an empty field.
TEST(Cp1252, FixedFieldCutsByBytesAndPadsWithBlanks) {
    struct Case {
        const char* name;
        QString text;
        int width;
        QByteArray bytes;
    } cases[] = {
        {"Padded", QStringLiteral("Bob"), 6, "Bob   "},
        {"Exact", QStringLiteral("UNKNOWN"), 7, "UNKNOWN"},
        {"Cut", QStringLiteral("John Smith"), 4, "John"},
        {"Empty text", QString(), 3, "   "},
        {"Non-ASCII is one byte", QString::fromUtf8("Zoë Ünal"), 4, "Zo\xEB "},
        {"Outside the code page is one byte", QString::fromUtf8("日本語"), 2, "??"},
        {"Zero width", QStringLiteral("abc"), 0, ""},
        {"Negative width", QStringLiteral("abc"), -2, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fixedField(c.text, c.width), c.bytes) << c.name;
}

// Only spaces are trimmed, and only from the two ends.
TEST(Cp1252, ReadFieldTrimsBlanksButNotZeroBytes) {
    EXPECT_EQ(readField(QByteArray("  Bob  ")), QStringLiteral("Bob"));
    EXPECT_EQ(readField(QByteArray("\xE9t\xE9  ")), QString::fromUtf8("été"));
    // A field of nothing but blanks reads as an empty string.
    EXPECT_EQ(readField(QByteArray("      ")), QString());
    // A field its writer never set: zero bytes stay, so it never equals a name.
    const QByteArray zeros(4, '\0');
    EXPECT_EQ(readField(zeros), QString(4, QChar(0)));
    EXPECT_EQ(readField(QByteArray("A\0 ", 3)), QString(QStringLiteral("A")) + QChar(0));
    // Tabs and line breaks are not blanks.
    EXPECT_EQ(readField(QByteArray("\tx\r\n")), QStringLiteral("\tx\r\n"));
}

// The record is 1 + 1 + 2 + 32 = 36 bytes, with the four fields at offsets 0, 1, 2 and 4.
TEST(Cp1252, ReadFieldOfARecordTakesItsSlice) {
    const QByteArray record = fixedField(QStringLiteral("1"), 1) + QByteArray(1, '\0') +
                              fixedField(QStringLiteral("2"), 2) +
                              fixedField(QString::fromUtf8("Müller"), 32);
    ASSERT_EQ(record.size(), 36);
    EXPECT_EQ(readField(record, 0, 1), QStringLiteral("1"));
    EXPECT_EQ(readField(record, 1, 1), QString(QChar(0)));
    EXPECT_EQ(readField(record, 2, 2), QStringLiteral("2"));
    EXPECT_EQ(readField(record, 4, 32), QString::fromUtf8("Müller"));
    // A torn record: only the bytes present are read.
    EXPECT_EQ(readField(record.left(10), 4, 32), QStringLiteral("M\u00fcller"));
    // An offset at or past the end, or a negative one, gives an empty string.
    EXPECT_EQ(readField(record, 36, 5), QString());
    EXPECT_EQ(readField(record, -1, 5), QString());
}

} // namespace
