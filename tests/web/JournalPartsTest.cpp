// A long journal is shown a part at a time, newest first, with links to the
// parts before and after it and to the whole file, which goes out unchanged.
#include "tests/web/WebFixture.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace zolt::test;

namespace {

// The journal's file name; one test asks for it in lower case and still expects the page to be
// found.
const QByteArray kName = "12-13-2005_Sys.txt";
// The part size the tests expect a page to show at most.
constexpr qsizetype kPartBytes = 256 * 1024;

// Extracts the text between the textarea's opening tag, whose marker is 10 bytes long, and
// "</textarea>". It then undoes the four HTML escapes, with &amp; last, so "&amp;lt;" comes back
// as "&lt;" and not "<".
QByteArray textArea(const QByteArray& page) {
    const qsizetype start = page.indexOf("cols=\"72\">");
    const qsizetype end = page.indexOf("</textarea>");
    // A page without a text area yields empty, which callers treat as no text.
    if (start < 0 || end < start)
        return {};
    QByteArray text = page.mid(start + 10, end - start - 10);
    text.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&amp;", "&");
    return text;
}

// The target of the link with that text, as a browser would ask for it.
QByteArray link(const QByteArray& page, const QString& text) {
    const QRegularExpression re(QStringLiteral("href=\"([^\"]*)\">") + text + QStringLiteral("</a>"));
    const auto match = re.match(QString::fromUtf8(page));
    if (!match.hasMatch())
        return {};
    // The href is relative: "&amp;" is turned back into "&" and "/" is put in front. For example,
    // "journal?dt=x&amp;at=5" becomes "/journal?dt=x&at=5".
    return "/" + match.captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&")).toLatin1();
}

class WebJournalParts : public ::testing::Test {
protected:
    void SetUp() override {
        // The log switches are set to 0 before the start, so the service adds nothing to the
        // journal file written below.
        for (const char* name : {"chkLogSys", "chkLogCalls", "chkLogWWW"})
            svc.setSetting(QStringLiteral("Properties\\TabLog"), QLatin1String(name), QStringLiteral("0"));
        // Lines of about 39 bytes are added until the file passes 700 KiB, which makes three parts
        // of at most 256 KiB each. Every hundredth line carries <, > and &, to test the escaping
        // in the page.
        for (int i = 0; journal.size() < 700 * 1024; ++i) {
            journal += "10:15:30 PM : frmLine->line " + QByteArray::number(i).rightJustified(6, '0') +
                       (i % 100 == 0 ? " <Caller> & co" : "") + "(0)\r\n";
        }
        svc.home().write(QStringLiteral("Journal/") + QString::fromLatin1(kName), journal);
        ASSERT_TRUE(svc.start());
    }

    WebService svc;
    QByteArray journal;
};

TEST_F(WebJournalParts, TheNewestPartComesFirstAndEarlierPartsMakeUpTheRest) {
    const HttpResult newest = get(svc, "/journal?dt=" + kName);
    EXPECT_EQ(newest.status, 200);
    // The page holds only one part, not the whole 700 KiB file.
    EXPECT_LT(newest.body.size(), 2 * kPartBytes);
    const QByteArray newestText = textArea(newest.body);
    EXPECT_TRUE(journal.endsWith(newestText));
    // The part ends at the end of the file and begins at a line start, so it falls short of 256
    // KiB by less than one line.
    EXPECT_GE(newestText.size(), kPartBytes - 100);
    EXPECT_LE(newestText.size(), kPartBytes);
    EXPECT_TRUE(newestText.startsWith("10:15:30 PM : frmLine->line "));
    EXPECT_TRUE(newest.body.contains("<option selected>" + kName + "</option>"));
    EXPECT_TRUE(link(newest.body, QStringLiteral("Later")).isEmpty());
    EXPECT_TRUE(newest.body.contains("Bytes " + QByteArray::number(journal.size() - newestText.size()) +
                                     " to " + QByteArray::number(journal.size()) + " of " +
                                     QByteArray::number(journal.size())));

    // Earlier and earlier, until the first part: every line once, in order.
    QByteArray all = newestText;
    QByteArray page = newest.body;
    QList<QByteArray> visited;
    // Follows Earlier links, at most nine of them, putting each part in front of the text so far.
    // It stops when a part has no Earlier link.
    for (int parts = 1; parts < 10; ++parts) {
        const QByteArray earlier = link(page, QStringLiteral("Earlier"));
        if (earlier.isEmpty())
            break;
        visited.append(earlier);
        page = get(svc, earlier).body;
        const QByteArray text = textArea(page);
        ASSERT_FALSE(text.isEmpty()) << earlier.constData();
        EXPECT_TRUE(text.startsWith("10:15:30 PM : frmLine->line ")) << earlier.constData();
        all.prepend(text);
    }
    EXPECT_EQ(visited.size(), 2);
    // Two earlier parts and the newest together equal the file, with no gap or overlap.
    EXPECT_EQ(all, journal);

    // From the first part, Later leads to the next, and Newest back to the end.
    const QByteArray later = link(page, QStringLiteral("Later"));
    ASSERT_FALSE(later.isEmpty());
    const QByteArray second = textArea(get(svc, later).body);
    // Later from the first part begins right where that part ended.
    EXPECT_TRUE(journal.mid(textArea(page).size()).startsWith(second));
    EXPECT_EQ(textArea(get(svc, link(page, QStringLiteral("Newest"))).body), newestText);
}

TEST_F(WebJournalParts, APartAskedForInTheMiddleOfALineBeginsWithTheNextLine) {
    // An offset of 5 falls inside the first line, so the part begins at the second line.
    const QByteArray text = textArea(get(svc, "/journal?dt=" + kName + "&at=5").body);
    const qsizetype secondLine = journal.indexOf("\r\n") + 2;
    EXPECT_TRUE(journal.mid(secondLine).startsWith(text));
    EXPECT_FALSE(text.isEmpty());
    EXPECT_TRUE(
        textArea(get(svc, "/journal?dt=" + kName + "&at=0").body).startsWith(journal.left(secondLine)));
    // Past the end, nothing; a text that is no offset, the newest part.
    EXPECT_TRUE(textArea(get(svc, "/journal?dt=" + kName + "&at=99999999").body).isEmpty());
    EXPECT_TRUE(journal.endsWith(textArea(get(svc, "/journal?dt=" + kName + "&at=x").body)));
}

TEST_F(WebJournalParts, TheWholeFileGoesOutUnchanged) {
    const HttpResult newest = get(svc, "/journal?dt=" + kName.toLower());
    const QByteArray whole = link(newest.body, QStringLiteral("Whole file"));
    ASSERT_FALSE(whole.isEmpty());
    const HttpResult r = get(svc, whole);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.headers.value("content-type"), "text/plain; charset=windows-1252");
    EXPECT_EQ(r.body, journal);
    // Only names of the journal folder.
    EXPECT_EQ(get(svc, "/journal?dt=..%2fSettings.db&whole=1").status, 404);
    EXPECT_EQ(get(svc, "/journal?dt=nothing.txt&whole=1").status, 404);
}

TEST_F(WebJournalParts, AShortJournalIsShownWholeWithoutLinks) {
    svc.home().write(QStringLiteral("Journal/12-14-2005_Sys.txt"), "one\r\ntwo\r\nthree\r\n");
    const HttpResult r = get(svc, "/journal?dt=12-14-2005_Sys.txt");
    EXPECT_EQ(textArea(r.body), "one\r\ntwo\r\nthree\r\n");
    EXPECT_FALSE(r.body.contains("Whole file"));
    EXPECT_FALSE(r.body.contains("Earlier"));
}

} // namespace
