/*
 * Checks the fixed-width call record and the file names and store paths derived from it. encode
 * writes 467 bytes of Windows-1252 text, each field padded with blanks to its width, and decode
 * accepts only that exact size and trims blanks on the way back. isValid depends on the date field
 * alone. MessageFileName and MessageFileNameOfFields turn name, number, date and time into a .wav
 * name that cannot leave its day folder. The recent-calls helpers parse, build, split, join and
 * prepend "number:folder key" lines ended by CRLF, and recordFilePath refuses keys that lead out
 * of the Data tree.
 */
#include "common/CallRecord.h"

#include "common/FolderKeys.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zolt;

namespace {

// Pads with blanks up to width, as the record stores its text fields. width must not be smaller
// than the text.
QByteArray padded(const QByteArray& text, int width) {
    return text + QByteArray(width - text.size(), ' ');
}

// Fills every field except Flag and Notes, which the byte check expects as one NUL and 256 NULs.
CallRecord sampleRecord() {
    CallRecord r;
    r.Emergency = QStringLiteral("0");
    r.CallType = QStringLiteral("2");
    r.CallerName = QStringLiteral("John Smith");
    r.CallerNumber = QStringLiteral("555");
    r.CallDate = QStringLiteral("12/13/2026");
    r.CallTime = QStringLiteral("10:15:30 PM");
    r.MsgLength = QStringLiteral("0:00:15");
    r.LineIndex = QStringLiteral("0");
    r.ReadMark = QStringLiteral("0");
    r.Response = QStringLiteral("Answering machine");
    return r;
}

TEST(CallRecordTest, ServiceRecordByteForByte) {
    // Field by field: Emergency at 0 (1 byte), Flag 1 (1), CallType 2 (2), CallerName 4 (32),
    // CallerNumber 36 (32), CallDate 68 (50), CallTime 118 (16), MsgLength 134 (10), LineIndex 144
    // (2), ReadMark 146 (1), Response 147 (64) and Notes 211 (256), for 467 bytes in all.
    const QByteArray expected = QByteArray("0") + QByteArray(1, '\0') + "2 " + padded("John Smith", 32) +
                                padded("555", 32) + padded("12/13/2026", 50) + padded("10:15:30 PM", 16) +
                                padded("0:00:15", 10) + "0 " + "0" + padded("Answering machine", 64) +
                                QByteArray(256, '\0');
    const QByteArray bytes = sampleRecord().encode();
    ASSERT_EQ(bytes.size(), 467);
    EXPECT_EQ(bytes, expected);
    // Spot checks of the offsets every reader relies on.
    EXPECT_EQ(bytes.mid(36, 3), QByteArray("555"));
    EXPECT_EQ(bytes.mid(118, 11), QByteArray("10:15:30 PM"));
    EXPECT_EQ(bytes.at(146), '0');
    EXPECT_EQ(bytes.mid(147, 9), QByteArray("Answering"));
}

TEST(CallRecordTest, DecodeGivesBackEveryFieldTrimmedOfBlanksOnly) {
    // Trimming removes only blanks, so the NULs in Flag and Notes come back intact.
    const auto decoded = CallRecord::decode(sampleRecord().encode());
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, sampleRecord());
    EXPECT_EQ(decoded->CallerName.text(), QStringLiteral("John Smith"));
    EXPECT_EQ(decoded->Flag.text(), QString(QChar(0)));
    EXPECT_EQ(decoded->Notes.text(), QString(256, QChar(0)));
    EXPECT_TRUE(decoded->isValid());

    // One byte short or one byte over gives no record at all.
    EXPECT_FALSE(CallRecord::decode(QByteArray(466, ' ')).has_value());
    EXPECT_FALSE(CallRecord::decode(QByteArray(468, ' ')).has_value());
}

TEST(CallRecordTest, FieldsAreWindows1252AndCutByBytes) {
    CallRecord r;
    // "Zoë €uro " is 9 bytes in Windows-1252 (ë as 0xEB, € as 0x80), so the 32-byte field holds 23
    // of the 40 x's. Cyrillic letters are outside the code page, and each one becomes '?'.
    r.CallerName = QString::fromUtf8("Zoë €uro ") + QString(40, QLatin1Char('x'));
    r.CallerNumber = QString::fromUtf8("Иван");
    const QByteArray bytes = r.encode();
    EXPECT_EQ(bytes.mid(4, 32), QByteArray("Zo\xEB \x80uro ") + QByteArray(23, 'x'));
    EXPECT_EQ(bytes.mid(36, 32), padded("????", 32));
}

// Month and day may have one or two digits. Blank text, words and impossible days such as February
// 30 are all invalid.
TEST(CallRecordTest, ValidityIsTheDateField) {
    struct Case {
        const char* name;
        QString date;
        bool valid;
    } cases[] = {
        {"Short date", QStringLiteral("12/13/2026"), true},
        {"One-digit month and day", QStringLiteral("1/2/2027"), true},
        {"Blank", QString(), false},
        {"Not a date", QStringLiteral("yesterday"), false},
        {"Impossible day", QStringLiteral("2/30/2026"), false},
    };
    for (const auto& c : cases) {
        CallRecord r;
        // The Blank case leaves CallDate at its default.
        if (!c.date.isNull())
            r.CallDate = c.date;
        EXPECT_EQ(r.isValid(), c.valid) << c.name;
    }
}

TEST(CallRecordTest, MessageFileNames) {
    struct Case {
        const char* name;
        QString callerName;
        QString callerNumber;
        // The cases give the name format name_number_date_time.wav, with the slashes of the date
        // and the colons of the time turned into dashes. The name is cut to 32 characters and then
        // trimmed. Slashes, backslashes, Windows-reserved characters, CR, LF, tab and characters
        // outside the code page become '-', while DEL and leading dots become '_'.
        QString expected;
    } cases[] = {
        {"Ordinary call", QStringLiteral("John Smith"), QStringLiteral("555"),
         QStringLiteral("John Smith_555_12-13-2026_10-15-30 PM.wav")},
        {"Slash", QStringLiteral("A/B"), QStringLiteral("1"),
         QStringLiteral("A-B_1_12-13-2026_10-15-30 PM.wav")},
        {"Backslash", QStringLiteral("A\\B"), QStringLiteral("1"),
         QStringLiteral("A-B_1_12-13-2026_10-15-30 PM.wav")},
        {"Forty characters give their first 32, trimmed",
         QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ12345 -tail-"), QStringLiteral("2"),
         QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ12345_2_12-13-2026_10-15-30 PM.wav")},
        {"Windows-reserved characters", QStringLiteral("a:b*c?d\"e<f>g|h"), QStringLiteral("3"),
         QStringLiteral("a-b-c-d-e-f-g-h_3_12-13-2026_10-15-30 PM.wav")},
        {"Leading dots", QStringLiteral(".."), QStringLiteral("4"),
         QStringLiteral("___4_12-13-2026_10-15-30 PM.wav")},
        {"Parent path", QStringLiteral("../../etc/passwd"), QStringLiteral("5"),
         QStringLiteral("__-..-etc-passwd_5_12-13-2026_10-15-30 PM.wav")},
        {"Control characters", QStringLiteral("a\r\nb\tc") + QChar(0x7F), QStringLiteral("6"),
         QStringLiteral("a--b-c__6_12-13-2026_10-15-30 PM.wav")},
        {"Number with separators", QStringLiteral("X"), QStringLiteral("/\\.."),
         QStringLiteral("X_--.._12-13-2026_10-15-30 PM.wav")},
        {"Outside the code page", QString::fromUtf8("Иван"), QStringLiteral("7"),
         QStringLiteral("----_7_12-13-2026_10-15-30 PM.wav")},
    };
    for (const auto& c : cases) {
        const QString name = MessageFileName(c.callerName, c.callerNumber, QStringLiteral("12/13/2026"),
                                             QStringLiteral("10:15:30 PM"));
        EXPECT_EQ(name, c.expected) << c.name;
        // Every name is unchanged by sanitizeFileNamePart, so sanitizing it a second time does
        // nothing.
        EXPECT_EQ(name, sanitizeFileNamePart(name)) << c.name;
    }
}

// The grid names files from Latin-1 bytes as they are: the same names as
// from the decoded texts, for every Latin-1 character in every place.
TEST(CallRecordTest, Latin1TextsGiveTheSameNames) {
    // All 256 Latin-1 characters in one name, so every one is checked in the name position.
    QString all;
    for (int c = 0; c <= 0xFF; ++c)
        all += QChar(c);
    const QStringList names{
        all,       QStringLiteral(".."),     QStringLiteral(".a.b"), QStringLiteral("..\\x"),
        QString(), QStringLiteral("\u00a0.")};
    for (const QString& name : names) {
        for (const QString& time : {QStringLiteral("10:15:30 PM"), QString()}) {
            const QByteArray n = name.toLatin1();
            // The number repeats up to 40 bytes of the name after a leading dot and a high byte,
            // so the same characters are also checked in the number position.
            const QByteArray number = QByteArrayLiteral(".\x85") + n.left(40);
            const QByteArray date = QByteArrayLiteral("12/13/2026");
            const QByteArray t = time.toLatin1();
            // The byte version writes one byte per input byte at most, and seven more cover three
            // underscores and ".wav", so this size is an upper bound. The returned length marks
            // how much was written.
            QByteArray out(n.size() + number.size() + date.size() + t.size() + 7, '\0');
            const qsizetype length =
                MessageFileNameOfFields(QLatin1StringView(n), QLatin1StringView(number),
                                        QLatin1StringView(date), QLatin1StringView(t), out.data());
            EXPECT_EQ(
                QString::fromLatin1(out.left(length)),
                MessageFileNameOfFields(name, QString::fromLatin1(number), QString::fromLatin1(date), time))
                << qPrintable(name.toHtmlEscaped());
        }
    }
}

// The caller is 45 characters with blanks at both ends. The stored field is cut at 32 bytes and
// trimmed on decode, yet the file name matches the one built from the raw text, because both sides
// cut and trim the same way.
TEST(CallRecordTest, WriterAndReaderAgreeOnTheName) {
    const QString caller = QStringLiteral("  Ann .. / Lee ") + QString(30, QLatin1Char('z'));
    CallRecord r;
    r.CallerName = caller;
    r.CallerNumber = QStringLiteral("  0123 ");
    r.CallDate = QStringLiteral("1/2/2027");
    r.CallTime = QStringLiteral("9:05:07 AM");
    const auto stored = CallRecord::decode(r.encode());
    ASSERT_TRUE(stored);
    EXPECT_EQ(MessageFileName(*stored),
              MessageFileName(caller, QStringLiteral("  0123 "), QStringLiteral("1/2/2027"),
                              QStringLiteral("9:05:07 AM")));
}

// Each name is used as both caller name and number, and the file is really created. Its canonical
// parent must be the day folder itself.
TEST(CallRecordTest, HostileNamesNeverLeaveTheDayFolder) {
    QTemporaryDir app;
    const QString day = app.path() + QStringLiteral("/Data/Log/2026/12/13");
    ASSERT_TRUE(QDir().mkpath(day));
    const QString hostile[] = {
        QStringLiteral("../../../../tmp/x"),
        QStringLiteral(".."),
        QStringLiteral("."),
        QStringLiteral("/etc/passwd"),
        QStringLiteral("\\..\\..\\x"),
        QStringLiteral(".hidden"),
        QStringLiteral("a\nb"),
        QString(QChar(0)),
        QString(),
    };
    for (const QString& name : hostile) {
        const QString file =
            MessageFileName(name, name, QStringLiteral("12/13/2026"), QStringLiteral("10:15:30 PM"));
        const QString path = day + QLatin1Char('/') + file;
        EXPECT_FALSE(file.contains(QLatin1Char('/'))) << qPrintable(file);
        EXPECT_FALSE(file.startsWith(QLatin1Char('.'))) << qPrintable(file);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << qPrintable(path);
        f.close();
        EXPECT_EQ(QFileInfo(path).canonicalPath(), QFileInfo(day).canonicalFilePath()) << qPrintable(file);
    }
    // Hidden files are counted too, so nine distinct files show that no name escaped the folder,
    // became a dot-file or collided with another.
    EXPECT_EQ(QDir(day).entryList(QDir::Files | QDir::Hidden).size(), 9);
}

TEST(CallRecordTest, RecentCallsLines) {
    // The cases show that parseLastLine splits at the first colon only, and that a missing, empty
    // or non-numeric number reads as 0. A line with no colon also gives an empty key.
    struct Case {
        const char* name;
        QString line;
        int number;
        QString key;
    } cases[] = {
        {"Ordinary", QStringLiteral("12:\\Data\\Log\\2026\\12\\13\\"), 12,
         QStringLiteral("\\Data\\Log\\2026\\12\\13\\")},
        {"First colon splits", QStringLiteral("3:C:\\x:y"), 3, QStringLiteral("C:\\x:y")},
        {"No colon", QStringLiteral("12"), 0, QString()},
        {"Not a number", QStringLiteral("x:\\Data\\"), 0, QStringLiteral("\\Data\\")},
        {"Empty number", QStringLiteral(":\\Data\\"), 0, QStringLiteral("\\Data\\")},
        {"Empty line", QString(), 0, QString()},
    };
    for (const auto& c : cases) {
        const LastEntry e = parseLastLine(c.line);
        EXPECT_EQ(e.recordNumber, c.number) << c.name;
        EXPECT_EQ(e.folderKey, c.key) << c.name;
    }
    EXPECT_EQ(lastLine(7, QStringLiteral("\\Data\\Saved\\")), QStringLiteral("7:\\Data\\Saved\\"));

    // Splitting on CRLF keeps empty lines inside the text and drops only the empty piece after the
    // last line ending. Joining ends every line with CRLF and writes Windows-1252, so ë becomes
    // 0xEB.
    EXPECT_EQ(splitLastLines("1:a\r\n2:b\r\n"), (QStringList{QStringLiteral("1:a"), QStringLiteral("2:b")}));
    EXPECT_EQ(splitLastLines("1:a\r\n\r\n2:b"),
              (QStringList{QStringLiteral("1:a"), QString(), QStringLiteral("2:b")}));
    EXPECT_EQ(splitLastLines(""), QStringList());
    EXPECT_EQ(joinLastLines({QStringLiteral("1:a"), QString::fromUtf8("2:\\Data\\Saved\\Zoë\\")}),
              QByteArray("1:a\r\n2:\\Data\\Saved\\Zo\xEB\\\r\n"));
}

// prependLastLine must give the same bytes as splitting, putting the new line first, keeping
// limit-1 old lines and joining, even for bare LFs, lone CRs and high bytes. A limit of 0 or less
// gives an empty list. For example, limit 2 with three old lines keeps the new line and "1:a".
TEST(CallRecordTest, ANewFirstLineKeepsTheListAsSplittingAndJoiningWould) {
    const QString line = QString::fromUtf8("9:\\Data\\Saved\\Zoë\\");
    const struct {
        const char* name;
        QByteArray content;
    } contents[] = {
        {"empty", ""},
        {"lines", "1:a\r\n2:b\r\n3:c\r\n"},
        {"no end on the last line", "1:a\r\n2:b"},
        {"bare line feeds", "1:a\n2:b\n"},
        {"empty line inside", "1:a\r\n\r\n2:b\r\n"},
        {"a lone carriage return", "\r"},
        {"carriage return inside a line", "1:a\rb\r\n"},
        {"every byte of the code page", QByteArray("1:\x80\x81\x8d\x9d\xa0\xff\r\n")},
    };
    for (const auto& c : contents) {
        for (const long limit : {-1L, 0L, 1L, 2L, 3L, 30L}) {
            SCOPED_TRACE(std::string(c.name) + ", limit " + std::to_string(limit));
            const QStringList old = splitLastLines(c.content);
            const QByteArray expected =
                limit <= 0 ? QByteArray()
                           : joinLastLines(QStringList{line} +
                                           old.mid(0, qsizetype(std::min<long>(limit - 1, old.size()))));
            EXPECT_EQ(prependLastLine(c.content, line, limit), expected);
        }
    }
}

TEST(CallRecordTest, StorePathsStayInside) {
    QTemporaryDir app;
    ASSERT_TRUE(QDir().mkpath(app.path() + QStringLiteral("/Data/Log")));
    // The backslash key is mapped under the installation root, and the record file is "Data"
    // inside that folder.
    EXPECT_EQ(recordFilePath(app.path(), QStringLiteral("\\Data\\Log\\2026\\12\\13\\")),
              app.path() + QStringLiteral("/Data/Log/2026/12/13/Data"));
    EXPECT_EQ(lastListPath(app.path()), app.path() + QStringLiteral("/Data/Last"));
    // ".." that climbs above the Data tree gives no path.
    EXPECT_FALSE(recordFilePath(app.path(), QStringLiteral("\\Data\\..\\..\\")).has_value());
    // A symlink that points outside the tree is refused, even though the key looks as if it stays
    // inside.
    ASSERT_TRUE(QFile::link(QDir::tempPath(), app.path() + QStringLiteral("/Data/Log/out")));
    EXPECT_FALSE(recordFilePath(app.path(), QStringLiteral("\\Data\\Log\\out\\")).has_value());
}

} // namespace
