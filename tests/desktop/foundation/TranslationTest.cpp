/*
 * Checks how translation files load into the text table and how the working copy is saved back.
 * Each load writes bytes under the fixture's Trans folder and calls LoadTranslation, then reads
 * entries through gsTextTable and the direction through gbRTL. Saving tests fill
 * globals_->gsTransLines, call SaveTransFile and compare the bytes on disk. A file that ends early
 * keeps the lines read so far but never turns the direction right-to-left, and ApplyRTL carries
 * the direction onto a window and its children.
 */
#include "desktop/foundation/mdlTrans.h"
#include "tests/desktop/support/DesktopFixture.h"

#include <QFile>
#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

namespace zolt::desktop::test {
namespace {

using namespace mdlTrans;

// A translation of `lines` lines in Windows-1252: line n reads "Text n", line
// 5 holds a non-ASCII character (0xE9, e with acute) and line 10 the direction.
QByteArray translation(int lines, const QByteArray& direction, const QByteArray& end = "\r\n") {
    QByteArray bytes;
    for (int n = 1; n <= lines; ++n) {
        // The table must hand back U+00E9 for this byte, so the loader has to decode the file as
        // Windows-1252.
        if (n == 5)
            bytes += "Caf\xE9 " + QByteArray::number(n);
        else if (n == 10)
            bytes += direction;
        else
            bytes += "Text " + QByteArray::number(n);
        bytes += end;
    }
    return bytes;
}

class TranslationTest : public DesktopFixture {
protected:
    // Writes the bytes to Trans/Test in the fixture's folder and returns LoadTranslation's code, 0
    // on success.
    long load(const QByteArray& bytes) {
        write(QStringLiteral("Trans/Test"), bytes);
        return LoadTranslation(file(QStringLiteral("Trans/Test")));
    }
};

TEST_F(TranslationTest, AThousandLinesFillTheTableAndRtlTurnsTheLayout) {
    EXPECT_EQ(load(translation(1000, "RTL")), 0);
    EXPECT_EQ(gsTextTable(1), QStringLiteral("Text 1"));
    EXPECT_EQ(gsTextTable(5), QStringLiteral("Caf\u00e9 5"));
    EXPECT_EQ(gsTextTable(10), QStringLiteral("RTL"));
    EXPECT_EQ(gsTextTable(1000), QStringLiteral("Text 1000"));
    EXPECT_TRUE(gbRTL());
    // Entries the file never fills.
    EXPECT_EQ(gsTextTable(0), QString());
    // Indices 0 to 5000 exist, so the table is larger than the 1000 lines a file fills; 5001 and
    // -1 fall outside it and still read as an empty string.
    EXPECT_EQ(gsTextTable(1001), QString());
    EXPECT_EQ(gsTextTable(5000), QString());
    EXPECT_EQ(gsTextTable(5001), QString());
    EXPECT_EQ(gsTextTable(-1), QString());
    EXPECT_EQ(globals_->gsTextTable.size(), 5001);
}

TEST_F(TranslationTest, NineHundredNinetyNineLinesStopAtTheEndAndStayLeftToRight) {
    EXPECT_EQ(load(translation(999, "RTL")), kErrInputPastEndOfFile);
    EXPECT_EQ(gsTextTable(999), QStringLiteral("Text 999"));
    EXPECT_EQ(gsTextTable(1000), QString());
    EXPECT_EQ(gsTextTable(10), QStringLiteral("RTL"));
    EXPECT_FALSE(gbRTL());
}

TEST_F(TranslationTest, AMissingFileLeavesEveryTextEmpty) {
    EXPECT_EQ(LoadTranslation(file(QStringLiteral("Trans/Nowhere"))), kErrFileNotFound);
    EXPECT_EQ(gsTextTable(1), QString());
    EXPECT_EQ(gsTextTable(11), QString());
    EXPECT_FALSE(gbRTL());
    // Trans is a folder, so loading it must fail too, with some nonzero code.
    EXPECT_NE(LoadTranslation(file(QStringLiteral("Trans"))), 0);
}

TEST_F(TranslationTest, OnlyExactlyRtlReadsRightToLeft) {
    for (const QByteArray& direction :
         {QByteArray("rtl"), QByteArray(" RTL"), QByteArray("RTL "), QByteArray("LTR")}) {
        // Start every direction from false so the check depends on this load alone.
        globals_->gbRTL = false;
        EXPECT_EQ(load(translation(1000, direction)), 0);
        EXPECT_FALSE(gbRTL()) << direction.constData();
    }
}

TEST_F(TranslationTest, LinesEndedOtherwiseStillCount) {
    QByteArray lastUnended = translation(1000, "LTR");
    lastUnended.chop(2);
    EXPECT_EQ(load(lastUnended), 0);
    EXPECT_EQ(gsTextTable(1000), QStringLiteral("Text 1000"));
    // Bare LF endings give the same table and direction as CRLF.
    EXPECT_EQ(load(translation(1000, "RTL", "\n")), 0);
    EXPECT_EQ(gsTextTable(1000), QStringLiteral("Text 1000"));
    EXPECT_TRUE(gbRTL());
}

TEST_F(TranslationTest, TheBuiltInEnglishLoads) {
    EXPECT_EQ(LoadTranslation(file(QStringLiteral("Trans/English"))), 0);
    EXPECT_FALSE(gbRTL());
    EXPECT_EQ(gsTextTable(11), QStringLiteral("OK"));
}

TEST_F(TranslationTest, SavingWritesTheWorkingCopyTheSameEveryTime) {
    for (int n = 1; n <= 1000; ++n)
        globals_->gsTransLines[n] = QStringLiteral("Line %1").arg(n);
    globals_->gsTransLines[1] = QStringLiteral("1");
    globals_->gsTransLines[10] = QStringLiteral("RTL");
    globals_->gsTransLines[42] = QStringLiteral("Caf\u00e9");
    // A CRLF inside a line is saved as one space, so the file holds exactly one CRLF per line,
    // 1000 in all.
    globals_->gsTransLines[43] = QStringLiteral("two\r\nlines");
    SaveTransFile(QStringLiteral("Mine"));
    const QByteArray first = read(QStringLiteral("Trans/Mine"));
    // Saving again over the file must give the same bytes.
    SaveTransFile(QStringLiteral("Mine"));
    EXPECT_EQ(read(QStringLiteral("Trans/Mine")), first);
    EXPECT_EQ(first.count("\r\n"), 1000);
    EXPECT_TRUE(first.startsWith("1\r\nLine 2\r\n"));
    EXPECT_TRUE(first.contains("\r\nCaf\xE9\r\ntwo lines\r\nLine 44\r\n"));

    EXPECT_EQ(LoadTranslation(file(QStringLiteral("Trans/Mine"))), 0);
    EXPECT_TRUE(gbRTL());
    EXPECT_EQ(gsTextTable(1000), QStringLiteral("Line 1000"));
}

TEST_F(TranslationTest, SavingNeverLeavesTheTranslationsFolder) {
    globals_->gsTransLines[1] = QStringLiteral("1");
    for (const QString& name :
         {QString(), QStringLiteral(".."), QStringLiteral("../Escaped"), QStringLiteral("a/b")})
        SaveTransFile(name);
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("Escaped"))));
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("Trans/a/b"))));
}

TEST_F(TranslationTest, AReadOnlyFileIsLeftAsItWas) {
    write(QStringLiteral("Trans/Locked"), "old");
    // Owner read only, so SaveTransFile cannot overwrite it.
    QFile::setPermissions(file(QStringLiteral("Trans/Locked")), QFile::ReadOwner);
    SaveTransFile(QStringLiteral("Locked"));
    EXPECT_EQ(read(QStringLiteral("Trans/Locked")), QByteArray("old"));
    // Write permission is given back so the file is not left read-only.
    QFile::setPermissions(file(QStringLiteral("Trans/Locked")), QFile::ReadOwner | QFile::WriteOwner);
}

TEST_F(TranslationTest, WindowsTurnRightToLeftOnlyWhenTheTableDoes) {
    QWidget window;
    auto* label = new QLabel(QStringLiteral("x"), &window);
    // With gbRTL false the child keeps left-to-right.
    ApplyRTL(&window);
    EXPECT_EQ(label->layoutDirection(), Qt::LeftToRight);
    globals_->gbRTL = true;
    ApplyRTL(&window);
    EXPECT_EQ(window.layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(label->layoutDirection(), Qt::RightToLeft);
}

} // namespace
} // namespace zolt::desktop::test
