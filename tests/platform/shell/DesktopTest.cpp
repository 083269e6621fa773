#include "platform/shell/Desktop.h"
#include "tests/support/Programs.h"
#include "tests/support/StandInOpener.h"

#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <optional>

#include <gtest/gtest.h>

namespace zolt::shell {
namespace {

// Stands in for the desktop's programs: takes the URLs handed to them.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void take(const QUrl& url) { urls.append(url); }
};

class DesktopTest : public ::testing::Test {
protected:
    // setUrlHandler calls the slot by its name "take", which needs the Q_OBJECT class and the moc
    // include at the end.
    void SetUp() override {
        for (const char* scheme : {"file", "http", "https", "mailto"}) {
            QDesktopServices::setUrlHandler(scheme, &catcher, "take");
        }
    }
    void TearDown() override {
        for (const char* scheme : {"file", "http", "https", "mailto"}) {
            QDesktopServices::unsetUrlHandler(scheme);
        }
    }

    QTemporaryDir dir;
    UrlCatcher catcher;
};

TEST_F(DesktopTest, DocumentOpensAsItsLocalFile) {
    const QString page = dir.filePath("Help/Pages/Parameters.htm");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("Help/Pages")));
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The file must exist; it is handed on as the file URL of the same path.
    const Result result = openDocument(page);
    ASSERT_TRUE(result.ok()) << result.description.toStdString();
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls.first(), QUrl::fromLocalFile(page));
}

TEST_F(DesktopTest, MissingDocumentIsNotHandedOn) {
    const Result result = openDocument(dir.filePath("missing.htm"));
    EXPECT_EQ(result.code, ErrorCode::FileMissing);
    EXPECT_TRUE(result.description.contains("missing.htm"));
    EXPECT_TRUE(catcher.urls.isEmpty());
}

TEST_F(DesktopTest, LinksOpenAsGiven) {
    const char* links[] = {"http://127.0.0.1:8080/", "https://example.org/voices?lang=en#top",
                           "mailto:owner@example.org"};
    for (const char* link : links) {
        SCOPED_TRACE(link);
        catcher.urls.clear();
        ASSERT_TRUE(openLink(link).ok());
        ASSERT_EQ(catcher.urls.size(), 1);
        EXPECT_EQ(catcher.urls.first(), QUrl(link));
    }
}

TEST_F(DesktopTest, MalformedLinksAreRefused) {
    // Empty, blank, scheme-less and relative links, and a host with a blank, all give BadLink.
    for (const char* link : {"", "   ", "no scheme here", "/relative/path", "http://exa mple.org/"}) {
        SCOPED_TRACE(link);
        EXPECT_EQ(openLink(link).code, ErrorCode::BadLink);
    }
    EXPECT_TRUE(catcher.urls.isEmpty());
}

// The opener's answer is waited for: a link no program took is said so.
TEST(LinkOpener, TellsWhatTheOpenerAnswered) {
    struct Case {
        const char* name;
        int exitStatus; // -1: it keeps running
        bool opened;
        const char* says; // in the failure's description
    };
    const Case cases[] = {
        {"a browser took it", 0, true, ""},
        {"no browser", 1, false, "exit status 1"},
        {"the action failed", 4, false, "exit status 4"},
        {"still running with its browser", -1, true, ""},
    };
    const QString link = QStringLiteral("http://127.0.0.1:8123/");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zolt::test::StandInOpener opener;
        if (c.exitStatus < 0)
            opener.hang();
        else
            opener.exitWith(c.exitStatus);
        std::optional<Result> told;
        QElapsedTimer took;
        took.start();
        // The last argument is a wait in milliseconds: an opener still running when it ends counts
        // as opened, which is why the hanging case takes at least 450 ms.
        openLink(
            link, [&](const Result& result) { told = result; }, 500);
        // The answer for a valid link never comes before openLink returns; waitUntil then waits
        // for the callback.
        EXPECT_FALSE(told.has_value());
        ASSERT_TRUE(zolt::test::waitUntil([&] { return told.has_value(); }));
        EXPECT_EQ(opener.links(), QStringList{link});
        EXPECT_EQ(told->ok(), c.opened) << told->description.toStdString();
        if (!c.opened) {
            EXPECT_EQ(told->code, ErrorCode::OpenFailed);
            EXPECT_TRUE(told->description.contains(QLatin1String(c.says))) << told->description.toStdString();
            EXPECT_TRUE(told->description.contains(link));
        }
        if (c.exitStatus < 0) {
            EXPECT_GE(took.elapsed(), 450); // a coarse timer may fire a little early
        }
    }
}

TEST(LinkOpener, RefusesABadLinkAtOnce) {
    zolt::test::StandInOpener opener;
    std::optional<Result> told;
    // A bad link is answered before openLink returns, and the opener is never started.
    openLink(QStringLiteral("no scheme here"), [&](const Result& result) { told = result; });
    ASSERT_TRUE(told.has_value());
    EXPECT_EQ(told->code, ErrorCode::BadLink);
    EXPECT_TRUE(opener.links().isEmpty());
}

} // namespace
} // namespace zolt::shell

#include "DesktopTest.moc"
