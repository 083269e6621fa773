/*
 * Tests where the desktop menu entry and its icons are written, and what the written entry holds.
 * The fixture points XDG_DATA_HOME and HOME into a temporary folder before each test and puts the
 * old values back afterwards, so menuEntryPath and menuIconPath resolve inside that folder. The
 * tests call writeMenuEntry and removeMenuEntry, then read the file back with desktopEntryValue
 * and parseExecValue. Removal is keyed to the installation folder the entry was written for, and a
 * refused write must leave no file behind.
 */
#include "platform/shell/MenuEntry.h"
#include "platform/shell/DesktopEntry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zolt::shell {
namespace {

// Points XDG_DATA_HOME and HOME at a temporary folder for one test.
class MenuEntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // QTemporaryDir can fail to create its folder; without this check the variables below
        // would point at an unusable path.
        ASSERT_TRUE(dir.isValid());
        // The raw values are kept so that restore can tell a variable that was unset apart from
        // one that held a value.
        savedData = qgetenv("XDG_DATA_HOME");
        savedHome = qgetenv("HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath("data")));
        qputenv("HOME", QFile::encodeName(dir.filePath("home")));
    }
    void TearDown() override {
        restore("XDG_DATA_HOME", savedData);
        restore("HOME", savedHome);
    }
    // A null saved value is taken as the variable having been unset, so it is unset again rather
    // than set to an empty string.
    static void restore(const char* name, const QByteArray& value) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    // A file that cannot be opened reads as an empty string instead of failing the test here.
    static QString entryText() {
        QFile file(menuEntryPath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    static QByteArray read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    QByteArray savedData;
    QByteArray savedHome;
};

TEST_F(MenuEntryTest, LivesUnderTheDataFolder) {
    // With an absolute XDG_DATA_HOME, the entry goes into its applications folder and each icon
    // into the hicolor folder for its size, so 48 gives 48x48.
    EXPECT_EQ(menuEntryPath(), dir.filePath("data/applications/zoltp.desktop"));
    EXPECT_EQ(menuIconPath(48), dir.filePath("data/icons/hicolor/48x48/apps/zoltp.png"));
    qputenv("XDG_DATA_HOME", "relative/data"); // not absolute: ignored
    // A relative XDG_DATA_HOME falls back to HOME's .local/share, exactly as an unset one does
    // below.
    EXPECT_EQ(menuEntryPath(), dir.filePath("home/.local/share/applications/zoltp.desktop"));
    qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(menuEntryPath(), dir.filePath("home/.local/share/applications/zoltp.desktop"));
}

TEST_F(MenuEntryTest, StartsTheProgramWithItsIconAndGoesWithItsInstallation) {
    // The blank in the folder name checks that quoting in Exec survives the round trip through
    // parseExecValue.
    const QString folder = QStringLiteral("/opt/my zolt");
    const QString program = folder + QStringLiteral("/zoltdesk");
    // Icons are given as size and bytes; each is written unchanged to its menuIconPath file, as
    // the reads further down check.
    ASSERT_TRUE(writeMenuEntry(folder, program, {{48, "png48"}, {256, "png256"}}).ok());
    const QString text = entryText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\n")));
    EXPECT_EQ(desktopEntryValue(text, QStringLiteral("Type")), QStringLiteral("Application"));
    EXPECT_EQ(desktopEntryValue(text, QStringLiteral("Name")), QStringLiteral("Zolt 2.0 - Varnet Edition"));
    EXPECT_EQ(desktopEntryValue(text, QStringLiteral("Icon")), QStringLiteral("zoltp"));
    // TryExec holds the bare program path, while Exec is a quoted command line, so only Exec goes
    // through parseExecValue.
    EXPECT_EQ(desktopEntryValue(text, QStringLiteral("TryExec")), program);
    EXPECT_EQ(parseExecValue(*desktopEntryValue(text, QStringLiteral("Exec"))), QStringList{program});
    EXPECT_EQ(desktopEntryValue(text, QStringLiteral("Terminal")), QStringLiteral("false"));
    // Only containment is checked, so further categories may stand beside this one.
    EXPECT_TRUE(
        desktopEntryValue(text, QStringLiteral("Categories"))->contains(QStringLiteral("Telephony;")));
    EXPECT_EQ(read(menuIconPath(48)), QByteArray("png48"));
    EXPECT_EQ(read(menuIconPath(256)), QByteArray("png256"));

    // Another installation's removal leaves it alone; its own takes all of it.
    ASSERT_TRUE(removeMenuEntry(QStringLiteral("/srv/other")).ok());
    EXPECT_TRUE(QFile::exists(menuEntryPath()));
    // Removal given the folder with a trailing slash still matches the entry written without one,
    // and it takes the icons along with the entry.
    ASSERT_TRUE(removeMenuEntry(folder + QLatin1Char('/')).ok());
    EXPECT_FALSE(QFile::exists(menuEntryPath()));
    EXPECT_FALSE(QFile::exists(menuIconPath(48)));
    EXPECT_FALSE(QFile::exists(menuIconPath(256)));
    EXPECT_TRUE(removeMenuEntry(folder).ok()); // nothing left to remove
}

// A program outside the installation folder is started for that folder; the
// entry tries the program itself, never the helper that starts it, so it
// hides once the program is gone.
TEST_F(MenuEntryTest, AProgramOutsideTheInstallationIsToldItsFolderAndTried) {
    struct Case {
        const char* name;
        QString folder;
        QString program;
        QStringList exec;
    };
    // The folder exists for real, and a symbolic link to it stands beside it; the link case
    // expects the same plain Exec as the real path.
    const QString real = dir.filePath("install");
    ASSERT_TRUE(QDir().mkpath(real));
    ASSERT_TRUE(QFile::link(real, dir.filePath("linked")));
    // When the program lies in the folder, Exec is the bare program; otherwise env sets ZOLT_HOME
    // to the folder first, even for a folder that does not exist yet.
    const Case cases[] = {
        {"its own folder", real, real + "/zoltdesk", {real + "/zoltdesk"}},
        {"its own folder through a link", dir.filePath("linked"), real + "/zoltdesk", {real + "/zoltdesk"}},
        {"a build tree",
         real,
         "/src/build/stage/zoltdesk",
         {"/usr/bin/env", "ZOLT_HOME=" + real, "/src/build/stage/zoltdesk"}},
        {"a folder not made yet",
         "/srv/zolt data",
         "/opt/zolt/zoltdesk",
         {"/usr/bin/env", "ZOLT_HOME=/srv/zolt data", "/opt/zolt/zoltdesk"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case overwrites the same entry file, so each one is read back before the next
        // write.
        ASSERT_TRUE(writeMenuEntry(c.folder, c.program, {}).ok());
        const QString text = entryText();
        EXPECT_EQ(desktopEntryValue(text, QStringLiteral("TryExec")), c.program);
        EXPECT_EQ(parseExecValue(*desktopEntryValue(text, QStringLiteral("Exec"))), c.exec);
        // The installation folder is kept as given, with the link path left unresolved.
        EXPECT_EQ(desktopEntryValue(text, QStringLiteral("X-Zolt-Installation")), c.folder);
    }
}

TEST_F(MenuEntryTest, RefusedCommandsWriteNothing) {
    // A program path that is not absolute is BadPath; a line break in the program or the folder is
    // BadArgument, because each desktop entry value must fit on one line.
    EXPECT_EQ(writeMenuEntry("/opt/zolt", "zoltdesk", {}).code, ErrorCode::BadPath);
    EXPECT_EQ(writeMenuEntry("/opt/zolt", "/opt/zolt/zolt\ndesk", {}).code, ErrorCode::BadArgument);
    EXPECT_EQ(writeMenuEntry("/opt/zo\nlt", "/opt/zolt/zoltdesk", {}).code, ErrorCode::BadArgument);
    // None of the three refusals leaves an entry behind.
    EXPECT_FALSE(QFile::exists(menuEntryPath()));
}

} // namespace
} // namespace zolt::shell
