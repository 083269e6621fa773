/*
 * Tests the autostart entry: where its file lives given XDG_CONFIG_HOME and HOME, switching it on,
 * replacing and removing it, how awkward program paths are written into the Exec line and read
 * back, and that switched-off or refused entries do not count. The fixture points both variables
 * into a temporary folder, so every setAutostart call in a TEST_F writes there, and TearDown puts
 * the old values back. The last two tests call the desktop-entry helpers directly.
 */
#include "platform/shell/Autostart.h"
#include "platform/shell/DesktopEntry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zolt::shell {
namespace {

// Points XDG_CONFIG_HOME and HOME at a temporary folder for one test.
class AutostartTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Saved before they are overwritten, so TearDown can put them back; restore treats a null
        // array as a variable that was not set.
        savedConfig = qgetenv("XDG_CONFIG_HOME");
        savedHome = qgetenv("HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath("config")));
        qputenv("HOME", QFile::encodeName(dir.filePath("home")));
    }
    void TearDown() override {
        restore("XDG_CONFIG_HOME", savedConfig);
        restore("HOME", savedHome);
    }
    // A null value unsets the variable; any other value, an empty one included, is put back as it
    // was.
    static void restore(const char* name, const QByteArray& value) {
        if (value.isNull()) {
            qunsetenv(name);
        } else {
            qputenv(name, value);
        }
    }
    // Gives an empty array when the file is missing, so checks on its text fail instead of
    // stopping the test.
    QByteArray entryText() const {
        QFile file(autostartFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    QByteArray savedConfig;
    QByteArray savedHome;
};

// An absolute XDG_CONFIG_HOME is used first; a relative one counts as unset, and both fall back to
// HOME/.config.
TEST_F(AutostartTest, EntryLivesUnderTheConfigFolder) {
    EXPECT_EQ(autostartFilePath(), dir.filePath("config/autostart/zoltp.desktop"));
    qputenv("XDG_CONFIG_HOME", "relative/config"); // not absolute: ignored
    EXPECT_EQ(autostartFilePath(), dir.filePath("home/.config/autostart/zoltp.desktop"));
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(autostartFilePath(), dir.filePath("home/.config/autostart/zoltp.desktop"));
}

TEST_F(AutostartTest, OnOffRoundTrip) {
    EXPECT_FALSE(isAutostart());
    EXPECT_FALSE(autostartCommand().has_value());

    ASSERT_TRUE(setAutostart(true, "/opt/zolt/zoltdesk", {"-st"}).ok());
    EXPECT_TRUE(isAutostart());
    EXPECT_EQ(autostartCommand(), (QStringList{"/opt/zolt/zoltdesk", "-st"}));
    const QString text = QString::fromUtf8(entryText());
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(text.contains("\nType=Application\n"));
    EXPECT_TRUE(text.contains("\nExec=/opt/zolt/zoltdesk -st\n"));
    EXPECT_TRUE(text.contains("\nName=Zolt 2.0 - Varnet Edition\n"));

    // Writing again replaces the entry.
    ASSERT_TRUE(setAutostart(true, "/srv/other/zoltdesk", {"-st"}).ok());
    EXPECT_EQ(autostartCommand(), (QStringList{"/srv/other/zoltdesk", "-st"}));

    // Switching off deletes the file; doing it again with no file still succeeds.
    ASSERT_TRUE(setAutostart(false, {}, {}).ok());
    EXPECT_FALSE(QFile::exists(autostartFilePath()));
    EXPECT_FALSE(isAutostart());
    EXPECT_TRUE(setAutostart(false, {}, {}).ok()); // nothing to remove
}

TEST_F(AutostartTest, AwkwardPathsSurviveTheRoundTrip) {
    struct Case {
        const char* name;
        QString program;
        QString expectedExec; // the line as the file holds it
    };
    // In the expected lines a blank or single quote only forces double quotes around the path; a
    // double quote, dollar or backtick inside those quotes gets two backslashes before it and a
    // backslash becomes four; a percent is doubled without any quotes; text beyond ASCII is
    // written unchanged.
    const Case cases[] = {
        {"blank", "/home/me/My Zolt/zoltdesk", R"(Exec="/home/me/My Zolt/zoltdesk" -st)"},
        {"double quote", R"(/home/me/a"b/zoltdesk)", R"(Exec="/home/me/a\\"b/zoltdesk" -st)"},
        {"dollar and backtick", "/home/me/$x`y`/zoltdesk", R"(Exec="/home/me/\\$x\\`y\\`/zoltdesk" -st)"},
        {"backslash", R"(/home/me/a\b/zoltdesk)", R"(Exec="/home/me/a\\\\b/zoltdesk" -st)"},
        {"percent", "/home/me/100%/zoltdesk", "Exec=/home/me/100%%/zoltdesk -st"},
        {"single quote", "/home/me/O'Brien/zoltdesk", R"(Exec="/home/me/O'Brien/zoltdesk" -st)"},
        {"beyond ASCII", "/home/jürgen/zoltdesk", "Exec=/home/jürgen/zoltdesk -st"},
    };
    // Each case rewrites the same file, so each also checks that writing replaces the old entry.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(setAutostart(true, c.program, {"-st"}).ok());
        EXPECT_EQ(autostartCommand(), (QStringList{c.program, "-st"}));
        // Splitting on newlines makes the Exec line match as a whole line, not as part of a longer
        // one.
        EXPECT_TRUE(QString::fromUtf8(entryText()).split('\n').contains(c.expectedExec))
            << entryText().toStdString();
    }
}

TEST_F(AutostartTest, SwitchedOffEntriesDoNotCount) {
    // The file is written by hand with a valid Exec line; either switch-off key alone must make
    // the entry count as absent.
    for (const char* off : {"Hidden=true", "X-GNOME-Autostart-enabled=false"}) {
        SCOPED_TRACE(off);
        QDir().mkpath(autostartDirectory());
        QFile file(autostartFilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray("[Desktop Entry]\nType=Application\nExec=/opt/zolt/zoltdesk -st\n") + off +
                   "\n");
        file.close();
        EXPECT_FALSE(isAutostart());
        EXPECT_FALSE(autostartCommand().has_value());
    }
}

// A relative program gives BadPath, and an argument holding a newline, which would put a group
// header of its own into the file, gives BadArgument; neither leaves a file behind.
TEST_F(AutostartTest, RefusedCommandsWriteNothing) {
    EXPECT_EQ(setAutostart(true, "zoltdesk", {"-st"}).code, ErrorCode::BadPath);
    EXPECT_EQ(setAutostart(true, "/opt/zolt/zoltdesk", {"-st\n[Other]"}).code, ErrorCode::BadArgument);
    EXPECT_FALSE(QFile::exists(autostartFilePath()));
}

// execValue followed by parseExecValue must give back exactly the same words, an empty word, a
// tab, quotes, backslashes, dollar, backtick and percent included.
TEST(DesktopEntryTest, ExecValuesRoundTrip) {
    const QStringList words[] = {
        {"/a/b"},
        {"/a b/c", "", "x y", R"(q"uo\te)", "$HOME", "`id`", "%f", "50%", "tab\there"},
    };
    for (const QStringList& w : words) {
        EXPECT_EQ(parseExecValue(execValue(w)), w);
    }
    EXPECT_FALSE(parseExecValue(R"("/open quote)").has_value());
}

// Only keys of the [Desktop Entry] group count: the Exec of the action group is ignored, \s is
// decoded to a blank and an absent key gives no value.
TEST(DesktopEntryTest, ValuesComeFromTheDesktopEntryGroupOnly) {
    const QString text = "# comment\n[Desktop Entry]\nName=A\\sB\nExec=x\n[Desktop Action y]\nExec=z\n";
    EXPECT_EQ(desktopEntryValue(text, "Name"), "A B");
    EXPECT_EQ(desktopEntryValue(text, "Exec"), "x");
    EXPECT_FALSE(desktopEntryValue(text, "Hidden").has_value());
}

} // namespace
} // namespace zolt::shell
