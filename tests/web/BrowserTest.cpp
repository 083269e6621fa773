// A real browser opens the recent-calls page behind Basic authentication.
#include "tests/web/WebFixture.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zolt::test;

namespace {

const QString kChromium = QStringLiteral("/usr/bin/chromium");

QByteArray dumpDom(const QString& url) {
    QTemporaryDir profile;
    QProcess browser;
    browser.start(kChromium,
                  {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"),
                   QStringLiteral("--disable-gpu"), QStringLiteral("--disable-quic"),
                   QStringLiteral("--no-first-run"), QStringLiteral("--disable-background-networking"),
                   QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
                   QStringLiteral("--user-data-dir=") + profile.path(), QStringLiteral("--dump-dom"), url});
    if (!browser.waitForFinished(90000)) {
        browser.kill();
        browser.waitForFinished(5000);
    }
    return browser.readAllStandardOutput();
}

TEST(WebBrowser, ChromiumShowsTheRecentCalls) {
    if (!QFileInfo(kChromium).isExecutable())
        GTEST_SKIP() << "chromium is not installed";
    WebService svc({QStringLiteral("1"), QStringLiteral("owner"), QStringLiteral("pw123")});
    addCall(svc.home(),
            makeCall(QStringLiteral("2"), QStringLiteral("Ann & <Lee>"), QStringLiteral("5551234")));
    addCall(svc.home(),
            makeCall(QStringLiteral("0"), QStringLiteral("Bob Marsh"), QStringLiteral("5559876")));
    ASSERT_TRUE(svc.start());

    const QByteArray dom = dumpDom(QStringLiteral("http://owner:pw123@127.0.0.1:%1/calls").arg(svc.port()));
    ASSERT_FALSE(dom.isEmpty());
    EXPECT_TRUE(dom.contains("2 Calls")) << dom.left(2000).constData();
    EXPECT_TRUE(dom.contains("Bob Marsh"));
    EXPECT_TRUE(dom.contains("5559876"));
    // The browser shows the name as text: its DOM holds it escaped, not as an element.
    EXPECT_TRUE(dom.contains("Ann &amp; &lt;Lee&gt;"));
    EXPECT_FALSE(dom.contains("<lee>"));
    EXPECT_TRUE(dom.contains(">Message</a>"));
    EXPECT_TRUE(dom.contains("Zolt 2.0 - Varnet Edition"));

    // Without credentials the browser gets no calls.
    const QByteArray refused = dumpDom(QStringLiteral("http://127.0.0.1:%1/calls").arg(svc.port()));
    EXPECT_FALSE(refused.contains("Bob Marsh"));
}

} // namespace
