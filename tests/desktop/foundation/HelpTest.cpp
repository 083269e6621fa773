/*
 * Tests the help-page opener. The fixture replaces the real opener with one that records each URL.
 * The tests check that openHelp and helpPageUrl accept only plain file names inside the
 * installation's Help folder, and that a failing opener is reported. They also check that the
 * shipped .htm pages link only to each other, that index.htm reaches all of them, and that each
 * page links back to it. SetUp installs the recorder after the base setup, and TearDown removes it
 * before the base teardown.
 */
#include "desktop/foundation/mdlHelp.h"
#include "tests/desktop/support/DesktopFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace zolt::desktop::test {
namespace {

class HelpTest : public DesktopFixture {
protected:
    void SetUp() override {
        DesktopFixture::SetUp();
        // The recorder returns true, so openHelp sees success; opened keeps every URL in the order
        // the opener received it.
        setHelpOpener([this](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
    }
    void TearDown() override {
        // An empty function is passed so the lambda, which captures this, is not left installed
        // once the fixture is gone.
        setHelpOpener({});
        DesktopFixture::TearDown();
    }

    // The Help folder under the fixture's installation, the folder every accepted name must
    // resolve into.
    QString helpFolder() const { return file(QStringLiteral("Help")); }

    QStringList pages() const {
        // Only regular files ending in .htm, sorted by name; subfolders and other files are
        // ignored, so a page inside a subfolder is never checked.
        return QDir(helpFolder()).entryList({QStringLiteral("*.htm")}, QDir::Files, QDir::Name);
    }

    // Every href and src of a page, in order.
    static QStringList linksOf(const QString& path) {
        QFile f(path);
        // EXPECT rather than ASSERT, so a missing page is reported and the function still returns;
        // readAll on an unopened file yields nothing, so the list comes back empty.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString html = QString::fromUtf8(f.readAll());
        // Captures only double-quoted values, in any letter case: href="a.htm" yields a.htm, while
        // single-quoted or unquoted attributes are not seen; static so the pattern is compiled
        // once.
        static const QRegularExpression link(QStringLiteral(R"re((?:href|src)\s*=\s*"([^"]*)")re"),
                                             QRegularExpression::CaseInsensitiveOption);
        QStringList out;
        for (auto it = link.globalMatch(html); it.hasNext();)
            out << it.next().captured(1);
        return out;
    }

    // URLs handed to the recording opener, in call order.
    std::vector<QUrl> opened;
};

TEST_F(HelpTest, OpensThePageInTheInstallationsHelpFolder) {
    EXPECT_TRUE(openHelp(QStringLiteral("index.htm")));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0].isLocalFile());
    // Comparing canonical paths lets the check pass even when the same folder is reached through a
    // symlink or another spelling of the path.
    EXPECT_EQ(QFileInfo(opened[0].toLocalFile()).canonicalFilePath(),
              QFileInfo(file(QStringLiteral("Help/index.htm"))).canonicalFilePath());
}

TEST_F(HelpTest, RefusesNamesThatAreNotPlainFileNames) {
    // Each name has a separator, a parent or current-folder reference, a drive prefix, a newline
    // or nothing at all; both functions must refuse it, and none may reach the opener.
    for (const char* bad : {"../x", "..", ".", "", "Pages/support.htm", "/etc/passwd", "..\\x", "a\\b.htm",
                            "c:x.htm", "x\n.htm"}) {
        EXPECT_FALSE(openHelp(QString::fromUtf8(bad))) << bad;
        EXPECT_TRUE(helpPageUrl(QString::fromUtf8(bad)).isEmpty()) << bad;
    }
    EXPECT_TRUE(opened.empty());
}

TEST_F(HelpTest, ReportsAFailingOpener) {
    setHelpOpener([](const QUrl&) { return false; });
    EXPECT_FALSE(openHelp(QStringLiteral("support.htm")));
}

TEST_F(HelpTest, EveryLinkNamesAPageThatExists) {
    const QStringList all = pages();
    ASSERT_GT(all.size(), 10);
    for (const QString& page : all) {
        for (const QString& link : linksOf(QDir(helpFolder()).filePath(page))) {
            // Drops any fragment: index.htm#top becomes index.htm, and a bare #top becomes empty.
            const QString target = link.section(QLatin1Char('#'), 0, 0);
            if (target.isEmpty())
                continue; // a place on the same page
            // A colon catches schemes and drive letters, such as mailto: or c:, so an external
            // link fails here as well.
            EXPECT_FALSE(target.contains(QLatin1Char(':')) || target.startsWith(QLatin1Char('/')) ||
                         target.contains(QLatin1Char('\\')))
                << page.toStdString() << ": not a relative link: " << link.toStdString();
            EXPECT_TRUE(QFileInfo::exists(QDir(helpFolder()).filePath(target)))
                << page.toStdString() << ": no page " << link.toStdString();
        }
    }
}

TEST_F(HelpTest, TheIndexReachesEveryPageAndEveryPageLeadsBack) {
    const QStringList fromIndex = linksOf(QDir(helpFolder()).filePath(QStringLiteral("index.htm")));
    // Lookups are by exact name, so a link written with a fragment or in another case does not
    // count as listing the page.
    const QSet<QString> linked(fromIndex.begin(), fromIndex.end());
    for (const QString& page : pages()) {
        if (page == QStringLiteral("index.htm"))
            continue;
        EXPECT_TRUE(linked.contains(page)) << "index does not list " << page.toStdString();
        // Needs a link exactly equal to index.htm; index.htm#top would not match.
        EXPECT_TRUE(linksOf(QDir(helpFolder()).filePath(page)).contains(QStringLiteral("index.htm")))
            << page.toStdString() << " has no way back to the index";
    }
}

TEST_F(HelpTest, PagesTheWindowsAskForExist) {
    // These names are looked up by the program's windows, so renaming one of these pages fails
    // this test.
    for (const char* page :
         {"index.htm", "support.htm", "AnsweringMachine.htm", "Parameters.htm", "Events.htm",
          "SendCallToEmail.htm", "VoiceMailBox.htm", "AccessFromInternet.htm"}) {
        EXPECT_TRUE(QFileInfo::exists(QDir(helpFolder()).filePath(QString::fromUtf8(page)))) << page;
    }
}

} // namespace
} // namespace zolt::desktop::test
