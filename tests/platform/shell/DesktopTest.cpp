#include "platform/shell/Desktop.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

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
    for (const char* link : {"", "   ", "no scheme here", "/relative/path", "http://exa mple.org/"}) {
        SCOPED_TRACE(link);
        EXPECT_EQ(openLink(link).code, ErrorCode::BadLink);
    }
    EXPECT_TRUE(catcher.urls.isEmpty());
}

} // namespace
} // namespace zolt::shell

#include "DesktopTest.moc"
