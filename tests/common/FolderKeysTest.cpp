/*
 * Tests folder keys, path containment and file names. Keys with backslash or slash separators
 * become paths below an installation folder, and staysInside checks, with symbolic links resolved,
 * that a path lies within that folder. Caller texts are made into single file-name parts, and
 * files are found in a folder without regard to case. Each fixture test gets a temporary outer
 * folder holding the installation folder app and a sibling folder outside, so a path that leaves
 * the installation has a real place to land.
 */
#include "common/FolderKeys.h"

#include "common/Cp1252.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zolt;

namespace {

class FolderKeysTest : public testing::Test {
protected:
    // app_ is a subfolder of the temporary folder, so paths that climb out of it, and links to
    // outside, still land under the temporary folder.
    void SetUp() override {
        ASSERT_TRUE(outer_.isValid());
        app_ = outer_.path() + QStringLiteral("/app");
        ASSERT_TRUE(QDir().mkpath(app_ + QStringLiteral("/Data/Log/2026/12/14")));
        ASSERT_TRUE(QDir().mkpath(outer_.path() + QStringLiteral("/outside")));
    }

    // Makes an empty file, which is closed when f goes out of scope.
    void touch(const QString& path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    QTemporaryDir outer_;
    QString app_;
};

TEST_F(FolderKeysTest, KeysMapBelowTheInstallationFolder) {
    struct Case {
        const char* name;
        const char* key;
        const char* relative; // nullptr: the folder itself
    } cases[] = {
        {"Day folder", "\\Data\\Log\\2026\\12\\14\\", "Data/Log/2026/12/14"},
        {"Record file", "\\Data\\Log\\2026\\12\\14\\Data", "Data/Log/2026/12/14/Data"},
        {"Recent-calls list", "\\Data\\Last", "Data/Last"},
        {"Journal", "\\Journal\\", "Journal"},
        {"Forward slashes", "/Data/DialCalls", "Data/DialCalls"},
        {"Without leading separator", "Data\\Saved\\", "Data/Saved"},
        {"Doubled separators and dots", "\\\\Data\\.\\Saved\\\\", "Data/Saved"},
        {"Leading slash stays inside", "/etc/passwd", "etc/passwd"},
        {"Drive letter is a plain name", "C:\\Windows", "C:/Windows"},
        {"Dots inside a name", "\\Data\\a..b", "Data/a..b"},
        {"Three dots", "\\...\\", "..."},
        {"Root key", "\\", nullptr},
        {"Empty key", "", nullptr},
    };
    for (const auto& c : cases) {
        // Keys are read relative to app_. Both separators work, and empty, doubled and dot parts
        // are dropped. A leading slash or a drive letter is just a name, and a key with no parts
        // maps to the folder itself.
        const auto path = nativePath(app_, QString::fromLatin1(c.key));
        ASSERT_TRUE(path.has_value()) << c.name;
        EXPECT_EQ(*path, c.relative ? app_ + QLatin1Char('/') + QString::fromLatin1(c.relative) : app_)
            << c.name;
        // Every accepted key must also pass staysInside, whatever its form.
        EXPECT_TRUE(staysInside(app_, *path)) << c.name;
    }
}

// Any .. part is refused, even one that comes back inside, as in \Data\..\Data\Last. A key
// containing a NUL character is refused too.
TEST_F(FolderKeysTest, KeysThatCouldLeaveAreRefused) {
    const QString cases[] = {
        QStringLiteral(".."),
        QStringLiteral("..\\..\\etc"),
        QStringLiteral("\\Data\\..\\..\\x"),
        QStringLiteral("\\Data\\..\\Data\\Last"),
        QStringLiteral("/../outside"),
        QStringLiteral("\\Data\\Log\\..\\"),
        QStringLiteral("\\Data/..\\/..//etc/passwd"),
        QStringLiteral("\\Data\\Last") + QChar(0) + QStringLiteral("x"),
    };
    for (const QString& key : cases)
        EXPECT_EQ(nativePath(app_, key), std::nullopt) << qPrintable(key);
    // An empty installation folder gives nullopt as well.
    EXPECT_EQ(nativePath(QString(), QStringLiteral("\\Data\\")), std::nullopt);
}

// Three links: escape points outside, inner points to Data/Log, and dangling points to a path
// under outside that does not exist.
TEST_F(FolderKeysTest, StaysInsideResolvesLinksOfTheExistingPart) {
    ASSERT_TRUE(
        QFile::link(outer_.path() + QStringLiteral("/outside"), app_ + QStringLiteral("/Data/escape")));
    ASSERT_TRUE(QFile::link(app_ + QStringLiteral("/Data/Log"), app_ + QStringLiteral("/Data/inner")));
    ASSERT_TRUE(
        QFile::link(outer_.path() + QStringLiteral("/outside/new"), app_ + QStringLiteral("/Data/dangling")));
    touch(app_ + QStringLiteral("/Data/Last"));

    struct Case {
        const char* name;
        QString path;
        bool inside;
    } cases[] = {
        {"Existing file", app_ + QStringLiteral("/Data/Last"), true},
        {"File yet to be made", app_ + QStringLiteral("/Data/Log/2026/12/14/new.wav"), true},
        {"Folders yet to be made", app_ + QStringLiteral("/Data/Log/2027/01/01"), true},
        {"The folder itself", app_, true},
        {"Link that stays inside", app_ + QStringLiteral("/Data/inner/2026"), true},
        {"Link that leaves", app_ + QStringLiteral("/Data/escape/file"), false},
        {"Link that leaves, itself", app_ + QStringLiteral("/Data/escape"), false},
        {"Dangling link", app_ + QStringLiteral("/Data/dangling"), false},
        {"Dot-dot after a link climbs from its target", app_ + QStringLiteral("/Data/escape/../x"), false},
        {"Existing dot-dot", app_ + QStringLiteral("/Data/../../outside"), false},
        {"Dot-dot past the existing part", app_ + QStringLiteral("/Data/none/../../../outside"), false},
        {"Sibling with the same prefix", app_ + QStringLiteral("2/x"), false},
        {"Absolute elsewhere", QStringLiteral("/etc/passwd"), false},
        {"NUL", app_ + QStringLiteral("/Data/Last") + QChar(0), false},
    };
    // Links along the existing part of a path are resolved, and .. after a link climbs from the
    // link's target. A dangling link counts as leaving. The check compares whole components, so
    // app2 is not inside app.
    for (const auto& c : cases)
        EXPECT_EQ(staysInside(app_, c.path), c.inside) << c.name;
}

TEST(FileNameSanitizer, HostileCallerNamesAndNumbers) {
    struct Case {
        const char* name;
        QString text;
        QString result;
    } cases[] = {
        {"Plain name", QStringLiteral("John Smith"), QStringLiteral("John Smith")},
        {"Number", QStringLiteral("+1 (555) 010-0199"), QStringLiteral("+1 (555) 010-0199")},
        {"Latin-1 letters", QString::fromUtf8("Zoë Müller"), QString::fromUtf8("Zoë Müller")},
        {"Empty", QString(), QStringLiteral("_")},
        {"Dot", QStringLiteral("."), QStringLiteral("_")},
        {"Dot-dot", QStringLiteral(".."), QStringLiteral("__")},
        {"Hidden", QStringLiteral(".hidden"), QStringLiteral("_hidden")},
        {"Inner dots stay", QStringLiteral("a..b."), QStringLiteral("a..b.")},
        {"Slash", QStringLiteral("a/b"), QStringLiteral("a_b")},
        {"Backslash", QStringLiteral("..\\..\\etc"), QStringLiteral("___.._etc")},
        {"Path", QStringLiteral("/etc/passwd"), QStringLiteral("_etc_passwd")},
        {"Line break", QStringLiteral("Bob\r\nRING"), QStringLiteral("Bob__RING")},
        {"NUL", QStringLiteral("a") + QChar(0) + QStringLiteral("b"), QStringLiteral("a_b")},
        {"Tab and DEL", QStringLiteral("a\tb\x7f"), QStringLiteral("a_b_")},
        {"C1 control", QStringLiteral("a") + QChar(0x0081) + QStringLiteral("b"), QStringLiteral("a_b")},
        {"Outside the code page", QString::fromUtf8("Иван"), QStringLiteral("____")},
        {"Emoji is one character", QString::fromUtf8("x\xF0\x9F\x98\x80y"), QStringLiteral("x_y")},
        {"Dot after a replaced character", QStringLiteral("\n.x"), QStringLiteral("_.x")},
    };
    for (const auto& c : cases) {
        // Only a leading dot is replaced. Each slash, backslash, control character or character
        // without a byte in the code page becomes one underscore, and an emoji counts as one
        // character. In "\n.x" the dot is second, so it stays.
        const QString out = sanitizeFileNamePart(c.text);
        EXPECT_EQ(out, c.result) << c.name;
        // Beyond each fixed result, these checks hold for any input: the output is not empty, not
        // . or .., has no separator, and is unchanged by a code page round trip.
        EXPECT_FALSE(out.isEmpty() || out == QStringLiteral(".") || out == QStringLiteral("..")) << c.name;
        EXPECT_FALSE(out.contains(QLatin1Char('/')) || out.contains(QLatin1Char('\\'))) << c.name;
        // What is left stores in the single-byte form unchanged.
        EXPECT_EQ(fromCp1252(toCp1252(out)), out) << c.name;
    }
}

// Data/Log exists from SetUp, so the search below can find a folder as well as files.
TEST_F(FolderKeysTest, FindFileWithoutRegardToCase) {
    const QString dir = app_ + QStringLiteral("/Data");
    touch(dir + QStringLiteral("/Contactes"));
    touch(dir + QStringLiteral("/Beep.WAV"));
    touch(dir + QStringLiteral("/beep.wav"));

    EXPECT_EQ(findFileNoCase(dir, QStringLiteral("Contactes")), dir + QStringLiteral("/Contactes"));
    EXPECT_EQ(findFileNoCase(dir, QStringLiteral("CONTACTES")), dir + QStringLiteral("/Contactes"));
    // The exact name wins; otherwise the first in name order.
    EXPECT_EQ(findFileNoCase(dir, QStringLiteral("beep.wav")), dir + QStringLiteral("/beep.wav"));
    // Beep.WAV sorts before beep.wav, so it is the one returned for BEEP.wav.
    EXPECT_EQ(findFileNoCase(dir, QStringLiteral("BEEP.wav")), dir + QStringLiteral("/Beep.WAV"));
    // The lower-case name log finds the Log folder made in SetUp.
    EXPECT_EQ(findFileNoCase(dir, QStringLiteral("log")), dir + QStringLiteral("/Log"));

    // Empty and dot names, names with either separator and names with no match give nullopt, as
    // does a folder that does not exist.
    const QString refused[] = {QString(),
                               QStringLiteral("."),
                               QStringLiteral(".."),
                               QStringLiteral("Log/2026"),
                               QStringLiteral("..\\Data"),
                               QStringLiteral("missing")};
    for (const QString& name : refused)
        EXPECT_EQ(findFileNoCase(dir, name), std::nullopt) << qPrintable(name);
    EXPECT_EQ(findFileNoCase(app_ + QStringLiteral("/nowhere"), QStringLiteral("x")), std::nullopt);
}

} // namespace
