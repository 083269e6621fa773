// Basic authentication: who gets in, what a refusal looks like, and that
// credentials never reach the web journal.
#include "tests/web/WebFixture.h"

#include "tests/support/Programs.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace zolt::test;
using namespace std::chrono_literals;

namespace {

const QString kUser = QStringLiteral("owner");
const QString kPass = QStringLiteral("s3cret!pw");

struct AuthCase {
    const char* name;
    QByteArray headers;
    int status;
};

TEST(WebAuth, ProtectedServerLetsInOnlyTheConfiguredCredentials) {
    WebService svc({QStringLiteral("1"), kUser, kPass});
    ASSERT_TRUE(svc.start());
    const QByteArray token = (kUser + QLatin1Char(':') + kPass).toUtf8().toBase64();

    const AuthCase cases[] = {
        {"no Authorization line", {}, 401},
        {"right credentials", basicAuth(kUser, kPass), 200},
        {"header name in small letters", "authorization: Basic " + token + "\r\n", 200},
        {"wrong password", basicAuth(kUser, QStringLiteral("s3cret!px")), 401},
        {"wrong user", basicAuth(QStringLiteral("Owner"), kPass), 401},
        {"right token with more after it", "Authorization: Basic " + token + "x\r\n", 401},
        {"another scheme", "Authorization: Digest " + token + "\r\n", 401},
        {"empty token", "Authorization: Basic \r\n", 401},
        {"user without password", basicAuth(kUser, QString()), 401},
    };
    // Each from an address of its own: one address failing again and again
    // is made to wait.
    int peer = 10;
    for (const AuthCase& c : cases) {
        SCOPED_TRACE(c.name);
        const HttpResult r = get(svc, "/calls", c.headers, QStringLiteral("127.0.0.%1").arg(peer++));
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(r.closed);
        if (c.status == 200)
            EXPECT_TRUE(r.body.contains("Calls List"));
        else
            EXPECT_FALSE(r.body.contains("Calls List"));
    }
}

TEST(WebAuth, RefusalIsAProperChallengeOnEveryRoute) {
    WebService svc({QStringLiteral("1"), kUser, kPass});
    svc.home().write(QStringLiteral("WWW/index.htm"), "<p>hello</p>");
    const zolt::CallRecord call = makeCall(QStringLiteral("2"), QStringLiteral("Ann"), QStringLiteral("555"));
    addCall(svc.home(), call);
    writeMessageFile(svc.home(), call, "RIFFdata");
    ASSERT_TRUE(svc.start());

    for (const QByteArray path : {"/", "/calls", "/journal", "/journal?dt=x", "/options", "/index.htm",
                                  "/messages/Data/Log/2026/12/13/Ann_555_12-13-2026_10-15-30%20PM.wav"}) {
        SCOPED_TRACE(path.constData());
        const HttpResult r = get(svc, path);
        EXPECT_EQ(r.statusLine, "HTTP/1.0 401 Access Denied");
        EXPECT_EQ(r.headers.value("www-authenticate"), "Basic realm =\"RazeruzodaZozizi\"");
        EXPECT_EQ(r.headers.value("content-length"), "118");
        EXPECT_EQ(r.body.size(), 118);
        EXPECT_EQ(r.headers.value("connection"), "close");
        EXPECT_TRUE(r.closed);
        EXPECT_FALSE(r.body.contains("hello"));
        EXPECT_FALSE(r.body.contains("RIFF"));
    }
    // The same wave with credentials, to show the path itself was right.
    const HttpResult ok = get(svc, "/messages/Data/Log/2026/12/13/Ann_555_12-13-2026_10-15-30%20PM.wav",
                              basicAuth(kUser, kPass));
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.body, "RIFFdata");
}

TEST(WebAuth, EmptyUserNameOrPasswordRefusesEveryone) {
    struct Setup {
        const char* name;
        QString user;
        QString pass;
    };
    for (const Setup& s :
         {Setup{"both empty", {}, {}}, Setup{"no password", kUser, {}}, Setup{"no user", {}, kPass}}) {
        SCOPED_TRACE(s.name);
        WebService svc({QStringLiteral("1"), s.user, s.pass});
        ASSERT_TRUE(svc.start());
        for (const QByteArray& headers :
             {QByteArray(), basicAuth(s.user, s.pass), QByteArray("Authorization: Basic Og==\r\n")})
            EXPECT_EQ(get(svc, "/calls", headers).status, 401);
    }
}

TEST(WebAuth, UnprotectedServerChallengesNobody) {
    WebService svc({QStringLiteral("0"), kUser, kPass});
    ASSERT_TRUE(svc.start());
    EXPECT_EQ(get(svc, "/calls").status, 200);
    EXPECT_EQ(get(svc, "/calls", "Authorization: Basic bm9ib2R5Om5vdGhpbmc=\r\n").status, 200);
}

TEST(WebAuth, JournalKeepsTheRequestLineAndResultButNeverHeadersOrCredentials) {
    WebService svc({QStringLiteral("1"), kUser, kPass});
    ASSERT_TRUE(svc.start());
    const QByteArray token = (kUser + QLatin1Char(':') + kPass).toUtf8().toBase64();
    ASSERT_EQ(get(svc, "/calls?marker=1", basicAuth(kUser, kPass)).status, 404);
    ASSERT_EQ(get(svc, "/journal", "authorization: basic " + token + "\r\nX-Note: hello\r\n").status, 200);
    ASSERT_EQ(post(svc, "/options", "RunAnsweringMachine=On",
                   "Authorization: Basic d3Jvbmc6Z3Vlc3M=\r\n" + ownOrigin(svc))
                  .status,
              401);

    const QByteArray journal = svc.journal(QStringLiteral("_WWW.txt"));
    for (const char* line : {" : 127.0.0.1 \"GET /calls?marker=1 HTTP/1.1\" 404\r\n",
                             " : 127.0.0.1 \"GET /journal HTTP/1.1\" 200\r\n",
                             " : 127.0.0.1 \"POST /options HTTP/1.1\" 401\r\n"})
        EXPECT_TRUE(journal.contains(line)) << line << "\n" << journal.constData();
    for (const char* absent : {"Authorization", "authorization", "Host:", "X-Note", "RunAnsweringMachine"})
        EXPECT_FALSE(journal.contains(absent)) << absent;
    EXPECT_FALSE(journal.contains(token));
    EXPECT_FALSE(journal.contains("d3Jvbmc6Z3Vlc3M="));
    EXPECT_FALSE(journal.contains(kPass.toUtf8()));
    EXPECT_FALSE(svc.journal(QStringLiteral("_Sys.txt")).contains(kPass.toUtf8()));
}

TEST(WebAuth, GuessingThePasswordMakesThatAddressWaitLongerAndLonger) {
    WebService svc({QStringLiteral("1"), kUser, kPass});
    ASSERT_TRUE(svc.start());
    auto ask = [&](const QString& password, const QString& from = {}) {
        return sendRaw(svc.port(), "GET /calls HTTP/1.0\r\n" + basicAuth(kUser, password) + "\r\n", 30000,
                       from);
    };
    auto retryAfter = [](const HttpResult& r) { return r.headers.value("retry-after").toInt(); };

    // A hundred guesses as fast as they are answered: five are checked, then
    // the address must wait, and each wait it does not keep costs nothing
    // but is not checked either.
    int checked = 0;
    for (int i = 0; i < 100; ++i) {
        const HttpResult r = ask(QStringLiteral("guess%1").arg(i));
        ASSERT_TRUE(r.status == 401 || r.status == 429) << i << " " << r.statusLine.constData();
        if (i < 5) {
            EXPECT_EQ(r.status, 401) << i;
        }
        if (r.status == 401) {
            ++checked;
            continue;
        }
        EXPECT_EQ(r.statusLine, "HTTP/1.0 429 Too Many Requests");
        EXPECT_GE(retryAfter(r), 1) << i;
        EXPECT_LE(retryAfter(r), 60) << i;
        EXPECT_FALSE(r.body.contains("Calls List"));
        // A short page of the pages' own, with the wait and the way back.
        EXPECT_TRUE(r.headers.value("content-type").startsWith("text/html"));
        EXPECT_TRUE(r.body.startsWith("<html>")) << r.body.constData();
        EXPECT_TRUE(r.body.endsWith("</html>"));
        EXPECT_TRUE(r.body.contains("Too many failed sign-ins from this address: try again in " +
                                    r.headers.value("retry-after") + " s."))
            << r.body.constData();
        EXPECT_TRUE(r.body.contains("<a href=\"/\">")) << r.body.constData();
    }
    // Each check past the fifth took a whole wait, which doubles: a handful
    // at most went in during those hundred quick tries.
    EXPECT_LE(checked, 8);

    // The owner elsewhere is let in at once meanwhile.
    const HttpResult owner = ask(kPass, kOtherPeer);
    EXPECT_EQ(owner.status, 200);
    EXPECT_TRUE(owner.body.contains("Calls List"));

    // Each wrong guess once a wait is over earns twice the wait: the 429
    // right after it says so.
    int lastWait = 0;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(waitUntil(
            [&] {
                spin(100ms);
                return ask(QStringLiteral("again")).status == 401;
            },
            150s));
        const HttpResult told = ask(QStringLiteral("again"));
        EXPECT_EQ(told.status, 429);
        // (A second lost on a busy machine may show as one less.)
        if (lastWait > 0) {
            EXPECT_LE(retryAfter(told), std::min(2 * lastWait, 60));
            EXPECT_GE(retryAfter(told), std::min(2 * lastWait, 60) - 1);
        }
        lastWait = retryAfter(told);
    }
    // The right password once the wait is over gets in.
    EXPECT_TRUE(waitUntil(
        [&] {
            spin(100ms);
            return ask(kPass).status == 200;
        },
        150s));

    // The waits are journalled once for the address, not once per try.
    const QByteArray journal = svc.journal(QStringLiteral("_WWW.txt"));
    const int lines = countOccurrences(journal, "127.0.0.1 asked to wait: too many failed sign-ins from it");
    EXPECT_GE(lines, 1);
    EXPECT_LE(lines, 3) << journal.constData();
    EXPECT_FALSE(journal.contains("127.0.0.2 asked to wait"));
}

TEST(WebAuth, CurlGetsThePageWithItsCredentials) {
    WebService svc({QStringLiteral("1"), kUser, kPass});
    ASSERT_TRUE(svc.start());
    const QString url = QStringLiteral("http://127.0.0.1:%1/calls").arg(svc.port());
    auto curl = [&](const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral("curl"),
                QStringList{QStringLiteral("-sS"), QStringLiteral("--max-time"), QStringLiteral("20")} +
                    args);
        p.waitForFinished(30000);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
        return p.readAllStandardOutput();
    };
    EXPECT_EQ(curl({QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-w"),
                    QStringLiteral("%{http_code}"), url}),
              "401");
    const QByteArray page = curl({QStringLiteral("-u"), kUser + QLatin1Char(':') + kPass, url});
    EXPECT_TRUE(page.startsWith("<html>"));
    EXPECT_TRUE(page.endsWith("</html>"));
}

} // namespace
