// The routes of the web server and the shape of every reply: status line,
// headers, page frame, journal page, static files, message waves, and the
// refusal of every path that would leave its folder.
#include "tests/web/WebFixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace zolt::test;

namespace {

// Each reply, whatever route or status, must have the same frame: an HTTP/1.0 status line,
// Connection: close with the socket really closed by the server, some content type, and a
// Content-Length that matches the body received. On a wrong status, the first 300 bytes of the raw
// reply go to the log so the cause shows.
void expectProperReply(const HttpResult& r, int status) {
    EXPECT_EQ(r.status, status) << r.raw.left(300).constData();
    EXPECT_TRUE(r.statusLine.startsWith("HTTP/1.0 "));
    EXPECT_EQ(r.headers.value("connection"), "close");
    EXPECT_FALSE(r.headers.value("content-type").isEmpty());
    // The length is compared as decimal text, so an empty body must still send the header as 0.
    EXPECT_EQ(r.headers.value("content-length"), QByteArray::number(r.body.size()));
    EXPECT_TRUE(r.closed);
}

// The calls page answers the root, /calls in any letter case, and any path that ends in a slash,
// however deep.
TEST(WebRoutes, CallsPageAnswersTheRootAnyCaseAndFolderPaths) {
    WebService svc;
    addCall(svc.home(), makeCall(QStringLiteral("2"), QStringLiteral("Ann"), QStringLiteral("555")));
    ASSERT_TRUE(svc.start());

    // The first reply is checked against the exact opening bytes of the page frame, line breaks
    // included.
    const HttpResult first = get(svc, "/");
    expectProperReply(first, 200);
    EXPECT_EQ(first.headers.value("content-type"), "text/html; charset=utf-8");
    EXPECT_TRUE(
        first.body.startsWith("<html>\r\n<head><meta http-equiv=\"Content-Language\" content=\"en-us\">\r\n"
                              "<style> body { font-size:10pt }</style>\r\n"
                              "<style>tr { font-size:10pt }</style></head>\r\n<body>\r\n"));
    // The frame ends with the closing tag and no line break after it.
    EXPECT_TRUE(first.body.endsWith("Zolt 2.0 - Varnet Edition</font>\r\n</html>"));
    const qsizetype calls = first.body.indexOf("<a href=\"calls\">Calls List</a>");
    const qsizetype journal = first.body.indexOf("<a href=\"Journal\">Journal</a>");
    const qsizetype options = first.body.indexOf("<a href=\"Options\">Options</a>");
    EXPECT_TRUE(calls >= 0 && calls < journal && journal < options);
    EXPECT_TRUE(first.body.contains(">Ann<"));

    // Paths that end in a slash reach the calls page. The same folders followed by a file name
    // reach a static file instead.
    for (const QByteArray path : {"/calls", "/CALLS", "/Calls", "/anything/", "/a/b/"}) {
        SCOPED_TRACE(path.constData());
        const HttpResult r = get(svc, path);
        expectProperReply(r, 200);
        EXPECT_TRUE(r.body.contains(">Ann<"));
        EXPECT_TRUE(r.body.endsWith("</html>"));
    }
    // The method plays no part in the choice of the page.
    EXPECT_TRUE(post(svc, "/calls", "x=1").body.contains(">Ann<"));
}

// The listing is checked twice, once with one or three files a day and once with three files for
// each day. Between the two, the sort's order within a day differs, and the test pins both
// results.
TEST(WebRoutes, JournalPageListsNewestFirstAndShowsTheChosenFileAsText) {
    WebService svc;
    // Only the files below are listed: the service writes no journal of its own here.
    for (const char* name : {"chkLogSys", "chkLogCalls", "chkLogWWW"})
        svc.setSetting(QStringLiteral("Properties\\TabLog"), QLatin1String(name), QStringLiteral("0"));
    // Three journal files for the earlier day and one for the later day. The Sys file holds markup
    // that must come back escaped.
    svc.home().write(QStringLiteral("Journal/12-13-2005_Calls.txt"), "calls line\r\n");
    svc.home().write(QStringLiteral("Journal/12-13-2005_Sys.txt"),
                     "first < line & more\r\n</textarea><b>x</b>\r\nthird\r\n");
    svc.home().write(QStringLiteral("Journal/12-13-2005_WWW.txt"), "web\r\n");
    svc.home().write(QStringLiteral("Journal/12-14-2005_Sys.txt"), "later day\r\n");
    ASSERT_TRUE(svc.start());

    // Fetches /Journal with no file chosen and checks the empty text box and the GET form. It
    // returns the option names in page order, joined by spaces, so one string comparison fixes the
    // whole order.
    auto listed = [&] {
        const HttpResult r = get(svc, "/Journal");
        expectProperReply(r, 200);
        EXPECT_TRUE(r.body.contains("<textarea rows=\"27\" cols=\"72\"></textarea>"));
        EXPECT_TRUE(r.body.contains("<form method=\"get\">"));
        EXPECT_FALSE(r.body.endsWith("</html>"));
        // Static, so the pattern is compiled once however often the lambda runs.
        static const QRegularExpression option(QStringLiteral("<option>([^<]*)</option>"));
        QStringList names;
        for (auto it = option.globalMatch(QString::fromUtf8(r.body)); it.hasNext();)
            names.append(it.next().captured(1));
        return names.join(QLatin1Char(' '));
    };
    // The exchange sort: newest day first, the order within a day as it leaves it.
    EXPECT_EQ(listed(), QStringLiteral("12-14-2005_Sys.txt 12-13-2005_Sys.txt 12-13-2005_WWW.txt "
                                       "12-13-2005_Calls.txt"));
    // Two more files for the later day, written while the service runs. They show up on the next
    // request without a restart.
    svc.home().write(QStringLiteral("Journal/12-14-2005_Calls.txt"), "x\r\n");
    svc.home().write(QStringLiteral("Journal/12-14-2005_WWW.txt"), "x\r\n");
    EXPECT_EQ(listed(), QStringLiteral("12-14-2005_Calls.txt 12-14-2005_Sys.txt 12-14-2005_WWW.txt "
                                       "12-13-2005_Calls.txt 12-13-2005_Sys.txt 12-13-2005_WWW.txt"));
    // A name that does not begin with a day comes last.
    svc.home().write(QStringLiteral("Journal/notes.txt"), "x\r\n");
    // Only the end is checked here, since the order of the dated names is already fixed above.
    EXPECT_TRUE(listed().endsWith(QStringLiteral(" notes.txt")));

    // Another letter case selects the same file and shows its text as text.
    const HttpResult shown = get(svc, "/Journal?dt=12-13-2005_SYS.TXT");
    // The query names the file in other letters. The reply is still a proper 200 page.
    expectProperReply(shown, 200);
    // The selected option carries the file's stored name, not the letters of the query.
    EXPECT_TRUE(shown.body.contains("<option selected>12-13-2005_Sys.txt</option>"));
    // Every <, > and & in the file is escaped, so the file's own </textarea> cannot close the box
    // early. The one unescaped closing tag is the page's own, right after the last line.
    EXPECT_TRUE(
        shown.body.contains("first &lt; line &amp; more\r\n&lt;/textarea&gt;&lt;b&gt;x&lt;/b&gt;\r\nthird\r\n"
                            "</textarea>"));

    // A path holding both queries gets the journal page only.
    const HttpResult both = get(svc, "/journal?dt=12-14-2005_Sys.txt&del?call=1");
    // When a path holds both the dt query and the delete query, only the presence of the journal's
    // text box is checked.
    EXPECT_TRUE(both.body.contains("<textarea"));

    // Names that climb out of the folder, whether raw, percent-encoded or with backslashes, names
    // with wildcards, and names with an encoded ? or / are not errors. They get the normal page
    // with an empty box.
    for (const QByteArray bad : {"/journal?dt=..%2fSettings.db", "/journal?dt=../Settings.db",
                                 "/journal?dt=*.txt", "/journal?dt=12-13-2005_Sys.tx%3F",
                                 "/journal?dt=%2fetc%2fpasswd", "/journal?dt=..%5cSettings.db"}) {
        SCOPED_TRACE(bad.constData());
        const HttpResult r = get(svc, bad);
        expectProperReply(r, 200);
        // This pattern only matches an empty box, since any file text would sit between the
        // attributes and the closing tag.
        EXPECT_TRUE(r.body.contains("cols=\"72\"></textarea>"));
    }
}

TEST(WebRoutes, StaticFilesComeFromTheWebFolderByTheirRealNames) {
    WebService svc;
    svc.home().write(QStringLiteral("WWW/index.htm"), "<p>index</p>");
    // The length is passed explicitly so the embedded zero byte and the bytes after it are kept,
    // rather than ending the literal.
    svc.home().write(QStringLiteral("WWW/Logo.PNG"), QByteArray("\x89PNG\r\n\x1a\n\0\xff", 10));
    // A dot file in the web folder. Its content must never reach any reply.
    svc.home().write(QStringLiteral("WWW/.secret"), "hidden");
    svc.home().write(QStringLiteral("WWW/empty.txt"), QByteArray());
    ASSERT_TRUE(svc.start());

    struct Case {
        const char* path;
        int status;
        QByteArray body;
        QByteArray type;
    };
    // A file is found under any folder prefix and any letter case. Dot names are not found, even
    // percent-encoded, and /calls with a query string is answered 404, not with the calls page.
    const Case cases[] = {
        {"/index.htm", 200, "<p>index</p>", "text/html"},
        {"/a/b/index.htm", 200, "<p>index</p>", "text/html"},
        {"/INDEX.HTM", 200, "<p>index</p>", "text/html"},
        {"/Logo.PNG", 200, QByteArray("\x89PNG\r\n\x1a\n\0\xff", 10), "image/png"},
        {"/logo.png", 200, QByteArray("\x89PNG\r\n\x1a\n\0\xff", 10), "image/png"},
        {"/empty.txt", 200, QByteArray(), "text/plain"},
        {"/missing.htm", 404, {}, {}},
        {"/.keep", 404, {}, {}},
        {"/.secret", 404, {}, {}},
        {"/%2esecret", 404, {}, {}},
        {"/calls?x=1", 404, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const HttpResult r = get(svc, c.path);
        expectProperReply(r, c.status);
        // Types are the plain media type with no charset, unlike the calls page.
        if (c.status == 200) {
            EXPECT_EQ(r.body, c.body);
            EXPECT_EQ(r.headers.value("content-type"), c.type);
        } else {
            // For not-found cases, only the absence of the dot file's content is checked.
            EXPECT_FALSE(r.body.contains("hidden"));
        }
    }
}

TEST(WebRoutes, MessageLinkOfTheCallsPageServesTheWaveUnchanged) {
    WebService svc;
    const zolt::CallRecord call =
        makeCall(QStringLiteral("2"), QStringLiteral("Ann Lee #1"), QStringLiteral("555 100"));
    addCall(svc.home(), call);
    QByteArray wave;
    // 3000 bytes that cycle through every byte value, so any rewriting of line ends or high bytes
    // on the way would change the body.
    for (int i = 0; i < 3000; ++i)
        wave.append(char(i % 256));
    writeMessageFile(svc.home(), call, wave);
    ASSERT_TRUE(svc.start());

    const HttpResult page = get(svc, "/calls");
    const qsizetype at = page.body.indexOf("href=\"messages");
    ASSERT_GE(at, 0) << page.body.constData();
    // at + 6 skips the six characters of href=", and the length runs up to the closing quote.
    const QByteArray href = page.body.mid(at + 6, page.body.indexOf('"', at + 6) - at - 6);
    // "/" between the folders, so that every client reaches the wave.
    EXPECT_TRUE(href.startsWith("messages/Data/Log/2026/12/13/")) << href.constData();
    EXPECT_TRUE(href.endsWith(".wav"));
    QByteArray backslashed = href;
    backslashed.replace('/', '\\');
    // The copy keeps href itself unchanged, since replace works in place.
    const QByteArray encoded = QByteArray(href).replace("/", "%5C");
    const QByteArray lowerEncoded = QByteArray(href).replace("/", "%5c");

    // Byte for byte as sent: a raw socket, and curl told not to rewrite the path.
    struct Case {
        const char* name;
        QByteArray path;
    };
    const Case cases[] = {
        {"the link as the page writes it", "/" + href},
        {"backslashes, as the link used to be written", "/" + backslashed},
        {"backslashes percent-encoded", "/" + encoded},
        {"backslashes percent-encoded in lower case", "/" + lowerEncoded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HttpResult r = get(svc, c.path);
        expectProperReply(r, 200);
        EXPECT_EQ(r.headers.value("content-type"), "audio/wav");
        EXPECT_TRUE(r.body == wave);
        // --path-as-is keeps backslashes and encodings as given. -w appends a line break and the
        // status, hence the expected wave followed by "\n200". The 20-second curl limit ends curl
        // before the 30-second wait.
        QProcess curl;
        curl.start(QStringLiteral("curl"),
                   {QStringLiteral("-sS"), QStringLiteral("--path-as-is"), QStringLiteral("--max-time"),
                    QStringLiteral("20"), QStringLiteral("-w"), QStringLiteral("\n%{http_code}"),
                    QStringLiteral("http://127.0.0.1:%1").arg(svc.port()) + QString::fromLatin1(c.path)});
        // waitForFinished also returns false when curl cannot be started, which stops the test
        // here.
        ASSERT_TRUE(curl.waitForFinished(30000));
        const QByteArray fetched = curl.readAllStandardOutput();
        EXPECT_TRUE(fetched == wave + "\n200") << fetched.right(20).constData();
    }
    // Folder names match without regard to case, as the call store always did.
    EXPECT_EQ(get(svc, "/MESSAGES/data/LOG/2026/12/13/" + href.mid(href.lastIndexOf('/') + 1)).body, wave);
}

TEST(WebRoutes, PathsThatWouldLeaveTheirFolderAreNotFound) {
    WebService svc;
    const zolt::CallRecord call = makeCall(QStringLiteral("2"), QStringLiteral("Ann"), QStringLiteral("555"));
    addCall(svc.home(), call);
    writeMessageFile(svc.home(), call, "RIFFwave");
    // Each decoy lies outside the dated message folder and holds a marker string that the loop
    // below looks for in every reply.
    svc.home().write(QStringLiteral("Data/Contactes"), "CONTACTS-SECRET");
    svc.home().write(QStringLiteral("Data/Log/2026/12/13/.hidden.wav"), "HIDDEN-WAVE");
    svc.home().write(QStringLiteral("Journal/x.wav"), "JOURNAL-WAVE");
    svc.home().write(QStringLiteral("Data/x.wav"), "DATA-ROOT-WAVE");
    svc.home().write(QStringLiteral("Data/Other/x.wav"), "OTHER-WAVE");
    // Symbolic links inside the message folder, one to a file and one to a folder outside the
    // home.
    QFile::link(QStringLiteral("/etc/passwd"),
                svc.home().file(QStringLiteral("Data/Log/2026/12/13/link.wav")));
    QFile::link(QStringLiteral("/etc"), svc.home().file(QStringLiteral("Data/Saved/etc")));
    ASSERT_TRUE(svc.start());

    // Dot-dot segments (raw, percent-encoded, or with backslashes), doubled separators, dot files,
    // files outside Data/Log, links, a drive-style name, and stored files the message route must
    // not serve. Even the real wave is refused when reached through a doubled slash or doubled
    // backslash.
    const QByteArray paths[] = {
        "/messages/Data/Log/2026/12/13/../../../../../Settings.db",
        "/messages/Data/Log/%2e%2e/%2e%2e/%2e%2e/%2e%2e/Settings.db",
        "/messages/%2e%2e/Settings.db",
        "/messages/Data%2f..%2f..%2fSettings.db",
        "/messages/Data\\..\\Settings.db",
        "/messages/Data/Log/2026/12/13/..\\..\\..\\..\\..\\Settings.db",
        "/messages/Data/Log/2026/12/13/%5c..%5cData",
        "/messages\\..\\Settings.db",
        "/messages%5C..%5CSettings.db",
        "/messages%5cData%5cLog%5c..%5c..%5c..%5cSettings.db",
        "/messages\\Data\\Log\\2026\\12\\13\\..\\..\\..\\..\\..\\Settings.db",
        "/messages\\Data\\Log\\2026\\12\\13\\link.wav",
        "/messages\\\\Data\\Log\\2026\\12\\13\\Ann_555_12-13-2026_10-15-30%20PM.wav",
        "/messages/Data/Contactes",
        "/messages/Data/Last",
        "/messages/Data/Log/2026/12/13/Data",
        "/messages/Data/Log/2026/12/13/.hidden.wav",
        "/messages/Data/x.wav",
        "/messages/Data/Other/x.wav",
        "/messages/Journal/x.wav",
        "/messages/Data/Log/2026/12/13/link.wav",
        "/messages/Data/Saved/etc/passwd",
        "/messages//Data/Log/2026/12/13/Ann_555_12-13-2026_10-15-30%20PM.wav",
        "/messages/Data/Log/2026/12/13/C:Ann.wav",
        "/..%2fSettings.db",
        "/%2e%2e%2fSettings.db",
        "/..\\Settings.db",
        "/WWW/..%5cSettings.db",
        "/Settings.db",
        "/%2e%2e",
        "/.",
    };
    // RIFFwave is the real wave's content, so these checks also catch it being served through any
    // of the odd forms above.
    for (const QByteArray& path : paths) {
        SCOPED_TRACE(path.constData());
        const HttpResult r = get(svc, path);
        expectProperReply(r, 404);
        for (const char* secret : {"SQLite format", "CONTACTS-SECRET", "HIDDEN-WAVE", "JOURNAL-WAVE",
                                   "DATA-ROOT-WAVE", "OTHER-WAVE", "root:", "RIFFwave"})
            EXPECT_FALSE(r.body.contains(secret)) << secret;
    }
    // The real wave of the same folder is served.
    EXPECT_EQ(get(svc, "/messages/Data/Log/2026/12/13/Ann_555_12-13-2026_10-15-30%20PM.wav").body,
              "RIFFwave");
}

TEST(WebRoutes, MalformedAndUnknownRequestsAreAnsweredAndClosed) {
    WebService svc;
    ASSERT_TRUE(svc.start());
    // Each case is written raw so its exact bytes, including missing line ends, reach the server.
    struct Case {
        const char* name;
        QByteArray raw;
        int status;
    };
    // HEAD and a lower-case get are answered 501. An unknown method is answered before its headers
    // end. A request line with no line end still gets 413 once it runs long. Two differing
    // Content-Length headers are refused even when one is zero, while an equal pair in different
    // letter case is accepted.
    const Case cases[] = {
        {"HEAD", "HEAD / HTTP/1.1\r\nHost: x\r\n\r\n", 501},
        {"method in small letters", "get / HTTP/1.0\r\n\r\n", 501},
        {"unknown method before the headers end", "BREW /pot HTTP/1.1\r\n", 501},
        {"no request line", "HELLO\r\n\r\n", 400},
        {"target without slash", "GET calls HTTP/1.0\r\n\r\n", 400},
        {"header block too large", "GET / HTTP/1.1\r\nX-Fill: " + QByteArray(20000, 'a') + "\r\n\r\n", 413},
        {"request line too long", "GET /" + QByteArray(20000, 'a'), 413},
        {"body too large", "POST /options HTTP/1.1\r\nContent-Length: 1000000\r\n\r\n", 413},
        {"length not a number", "POST /options HTTP/1.1\r\nContent-Length: -5\r\n\r\n", 400},
        {"two different lengths",
         "POST /options HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", 400},
        {"zero, then another length",
         "POST /options HTTP/1.1\r\nContent-Length: 0\r\nContent-Length: 5\r\n\r\nabcde", 400},
        {"another length, then zero",
         "POST /options HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 0\r\n\r\nabcde", 400},
        {"the same length twice",
         "POST /options HTTP/1.1\r\nContent-Length: 3\r\ncontent-length: 3\r\n\r\nabc", 200},
    };
    // Every case, errors included, must get the full frame and a closed connection.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectProperReply(sendRaw(svc.port(), c.raw), c.status);
    }
    // HTTP/1.0 without headers still gets its page.
    expectProperReply(sendRaw(svc.port(), "GET /calls HTTP/1.0\r\n\r\n"), 200);
}

} // namespace
