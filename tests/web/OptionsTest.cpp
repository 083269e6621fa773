// The answering options page and its post: values written to the settings,
// "UPDATE_WWW" to the desktop on channel 205, and refusals.
#include "tests/web/WebFixture.h"

#include "common/AppFolder.h"
#include "common/ChannelMessage.h"
#include "platform/channel/uDi.h"
#include "tests/platform/telephony/LineTestSupport.h"
#include "tests/support/Programs.h"
#include "tests/support/SettingsLock.h"
#include "tests/support/SmallDisk.h"

#include <QDirIterator>
#include <QFile>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>

using namespace zolt::test;
using namespace std::chrono_literals;

namespace {

const QString kAnswer = QStringLiteral("Answer\\TabAnsweringMachine");

// A desktop's control on channel 205, counting "UPDATE_WWW".
class DesktopListener {
public:
    DesktopListener() {
        EXPECT_TRUE(udi.Connect(zolt::kChannelProcessControl));
        QObject::connect(&udi, &zolt::uDi::MessageArrived,
                         [this](const QString& text) { texts.append(text); });
    }
    int updates(std::chrono::milliseconds settle = 500ms) {
        spin(settle);
        return int(texts.count(QStringLiteral("UPDATE_WWW")));
    }
    zolt::uDi udi;
    QStringList texts;
};

struct Stored {
    QString run;
    QString rings;
    QString messages;
    bool operator==(const Stored&) const = default;
};

Stored stored(const WebService& svc) {
    return {svc.setting(kAnswer, QStringLiteral("chkRunAnsIfNotAnswered")),
            svc.setting(kAnswer, QStringLiteral("txtNumOfRing")),
            svc.setting(kAnswer, QStringLiteral("cmdRecordMessage"))};
}

void PrintTo(const Stored& s, std::ostream* os) {
    *os << qPrintable(s.run) << "," << qPrintable(s.rings) << "," << qPrintable(s.messages);
}

TEST(WebOptions, PostWritesTheValuesShowsThemAndTellsTheDesktopOnce) {
    WebService svc;
    ASSERT_TRUE(svc.start());
    DesktopListener desktop;

    const HttpResult page = get(svc, "/Options");
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(page.body.contains("<form method=\"POST\">"));
    EXPECT_TRUE(page.body.contains("<option selected>On</option><option>Off</option>"));
    EXPECT_TRUE(page.body.contains("<option selected>3</option>"));
    EXPECT_FALSE(page.body.endsWith("</html>"));
    EXPECT_EQ(desktop.updates(), 0);

    const HttpResult r =
        post(svc, "/Options", "RunAnsweringMachine=Off&NumOfRings=4&GetMessages=Yes", ownOrigin(svc));
    EXPECT_EQ(r.status, 200);
    EXPECT_TRUE(r.body.contains("<option>On</option><option selected>Off</option>"));
    EXPECT_TRUE(r.body.contains("<option selected>4</option>"));
    EXPECT_EQ(countOccurrences(r.body, "<option selected>"), 3);
    EXPECT_TRUE(r.body.contains("<option selected>Yes</option><option>No</option>"));
    EXPECT_EQ(stored(svc), (Stored{QStringLiteral("0"), QStringLiteral("4"), QStringLiteral("1")}));
    EXPECT_EQ(desktop.updates(), 1);
}

TEST(WebOptions, PostedValuesAreCheckedBeforeTheyAreStored) {
    WebService svc;
    ASSERT_TRUE(svc.start());
    struct Case {
        const char* name;
        QByteArray body;
        Stored expected;
    };
    // Each case starts from "1", "3", "1".
    const Case cases[] = {
        {"capitals", "RunAnsweringMachine=ON&NumOfRings=20&GetMessages=no", {"1", "20", "0"}},
        {"empty and unknown words", "RunAnsweringMachine=&NumOfRings=1&GetMessages=maybe", {"0", "1", "0"}},
        {"ring count too high", "RunAnsweringMachine=On&NumOfRings=21&GetMessages=Yes", {"1", "3", "1"}},
        {"ring count zero", "RunAnsweringMachine=On&NumOfRings=0", {"1", "3", "1"}},
        {"ring count of letters", "RunAnsweringMachine=On&NumOfRings=abc", {"1", "3", "1"}},
        {"ring count with a sign", "RunAnsweringMachine=On&NumOfRings=%2B5", {"1", "3", "1"}},
        {"later field wins", "RunAnsweringMachine=On&NumOfRings=5&NumOfRings=7", {"1", "7", "1"}},
        {"other fields ignored", "RunAnsweringMachine=On&Submit=Update&txtNumOfRing=9", {"1", "3", "1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        svc.setSetting(kAnswer, QStringLiteral("chkRunAnsIfNotAnswered"), QStringLiteral("1"));
        svc.setSetting(kAnswer, QStringLiteral("txtNumOfRing"), QStringLiteral("3"));
        svc.setSetting(kAnswer, QStringLiteral("cmdRecordMessage"), QStringLiteral("1"));
        EXPECT_EQ(post(svc, "/options", c.body, ownOrigin(svc)).status, 200);
        EXPECT_EQ(stored(svc), c.expected);
    }
    EXPECT_TRUE(
        svc.journal(QStringLiteral("_WWW.txt")).contains("ErrWWWSetOptions:Ring count out of range: 21 (0)"));

    // A stored count outside 1 to 20 selects no ring option.
    svc.setSetting(kAnswer, QStringLiteral("txtNumOfRing"), QStringLiteral("21"));
    EXPECT_EQ(countOccurrences(get(svc, "/options").body, "<option selected>"), 2);
}

TEST(WebOptions, ChangesThatDoNotComeFromTheOwnPageAreRefused) {
    WebService svc;
    ASSERT_TRUE(svc.start());
    DesktopListener desktop;
    const Stored before = stored(svc);
    const QByteArray body = "RunAnsweringMachine=Off&NumOfRings=9&GetMessages=No";

    struct Case {
        const char* name;
        QByteArray method;
        QByteArray path;
        QByteArray headers;
        int status;
    };
    const Case cases[] = {
        {"post from another site", "POST", "/options", "Origin: http://evil.example\r\n", 403},
        {"post without Origin or Referer", "POST", "/options", {}, 403},
        {"post with a foreign Referer", "POST", "/options", "Referer: http://evil.example/options\r\n", 403},
        {"get with the form in the query", "GET", "/options?" + body, ownReferer(svc, "Options"), 404},
        {"get of the page with the form in a header", "GET", "/options", "X-Note: " + body + "\r\n", 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HttpResult r =
            c.method == "POST" ? post(svc, c.path, body, c.headers) : get(svc, c.path, c.headers);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(stored(svc), before);
    }
    EXPECT_EQ(desktop.updates(), 0);

    // The page's own post, as a browser sends it with a Referer only.
    EXPECT_EQ(post(svc, "/Options", body, ownReferer(svc, "Options")).status, 200);
    EXPECT_EQ(stored(svc), (Stored{QStringLiteral("0"), QStringLiteral("9"), QStringLiteral("0")}));
    EXPECT_EQ(desktop.updates(), 1);
}

TEST(WebOptions, PostWhoseBodyComesLaterIsRoutedWhenItArrives) {
    WebService svc;
    ASSERT_TRUE(svc.start());
    const QByteArray body = "RunAnsweringMachine=On&NumOfRings=12&GetMessages=No";
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), svc.port());
    ASSERT_TRUE(socket.waitForConnected(5000));
    socket.write("POST /options HTTP/1.1\r\nHost: " + svc.hostHeader().toLatin1() + "\r\n" + ownOrigin(svc) +
                 "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n");
    socket.waitForBytesWritten(5000);
    // No reply while the body is missing.
    EXPECT_FALSE(socket.waitForReadyRead(500));
    socket.write(body.left(10));
    socket.waitForBytesWritten(5000);
    EXPECT_FALSE(socket.waitForReadyRead(300));
    socket.write(body.mid(10));
    socket.waitForBytesWritten(5000);
    QByteArray reply;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000))
        reply += socket.readAll();
    reply += socket.readAll();
    EXPECT_EQ(parseHttp(reply).status, 200);
    EXPECT_EQ(svc.setting(kAnswer, QStringLiteral("txtNumOfRing")), QStringLiteral("12"));
}

// Another program holding the settings database's write lock (a shell left
// in a transaction, a backup tool) holds up neither the line nor the owner:
// calls ringing meanwhile are answered and entered, the page says the
// change is not stored yet instead of a plain "saved", the change counts for
// the next call at once and reaches the database once the lock is gone.
TEST(WebOptions, AChangeWhileAnotherProgramLocksTheSettingsIsKeptAndCallsGoOn) {
    WebService svc;
    ASSERT_TRUE(svc.start());
    ASSERT_TRUE(waitForLineEngine());
    const QString home = svc.home().path();
    // The day's call records hold the caller's number once the call is entered.
    const auto entered = [&](const QByteArray& number) {
        QDirIterator days(svc.home().file(QStringLiteral("Data/Log")), {QStringLiteral("Data")}, QDir::Files,
                          QDirIterator::Subdirectories);
        while (days.hasNext()) {
            QFile records(days.next());
            if (records.open(QIODevice::ReadOnly) && records.readAll().contains(number))
                return true;
        }
        return false;
    };
    SettingsWriteLock lock(zolt::settingsDatabasePath(home));
    ASSERT_TRUE(lock.held());

    LinesimRun ringing(
        {"call", "--from", "5550123", "--rings", "8", "--ring-ms", "1000", "--hangup-ms", "300"}, home);
    ASSERT_TRUE(ringing.waitFor(QStringLiteral("RING 1")));
    const HttpResult r =
        post(svc, "/Options", "RunAnsweringMachine=On&NumOfRings=1&GetMessages=No", ownOrigin(svc));
    EXPECT_EQ(r.status, 202) << r.statusLine.constData();
    EXPECT_TRUE(r.body.contains("Your change is not stored yet: another program holds the settings locked"))
        << r.body.constData();
    EXPECT_TRUE(r.body.contains("<option selected>1</option>"));
    EXPECT_TRUE(r.body.contains("<option>Yes</option><option selected>No</option>"));

    // The call that rang meanwhile is answered by the rule it rang under, and entered.
    ASSERT_TRUE(ringing.waitFor(QStringLiteral("ANSWERED"), 20s));
    EXPECT_EQ(ringing.waitExit(), 0) << ringing.errors().toStdString();
    ASSERT_TRUE(waitUntil([&] { return entered("5550123"); }, 20s));
    // The next call follows the kept ring count, while the lock still holds the old one.
    LinesimRun next({"call", "--from", "5550124", "--rings", "8", "--ring-ms", "1500", "--hangup-ms", "300"},
                    home);
    ASSERT_TRUE(next.waitFor(QStringLiteral("ANSWERED"), 20s));
    EXPECT_FALSE(next.has(QStringLiteral("RING 2")));
    EXPECT_EQ(next.waitExit(), 0) << next.errors().toStdString();
    ASSERT_TRUE(waitUntil([&] { return entered("5550124"); }, 20s));
    EXPECT_EQ(stored(svc), (Stored{QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("1")}));

    lock.release();
    EXPECT_TRUE(waitUntil(
        [&] {
            return stored(svc) == Stored{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("0")};
        },
        20s));
    EXPECT_TRUE(svc.journal(QStringLiteral("_Sys.txt")).contains("kept change(s) written"));
}

// On a full disk the page's change is kept as under a lock: "202 Accepted",
// the page says it is not stored yet and shows it, and it is stored once the
// disk has room (a tmpfs the test mounts over the installation: root only).
TEST(WebOptions, AChangeTheFullDiskDoesNotTakeIsKeptAndStoredOnceItHasRoom) {
    WebService svc;
    SmallDisk disk(svc.home().path(), 8 * 1024 * 1024);
    if (!disk.ok())
        GTEST_SKIP() << disk.reason().toStdString();
    ASSERT_TRUE(svc.start());
    // The line stores its device as it opens: done before the disk fills.
    ASSERT_TRUE(waitUntil(
        [&] {
            return svc.journal(QStringLiteral("_Sys.txt")).contains("OpenLine:Tapi1.LineOpen(0)->Success");
        },
        20s));
    const Stored before = stored(svc);
    disk.fill();

    const HttpResult r =
        post(svc, "/Options", "RunAnsweringMachine=Off&NumOfRings=5&GetMessages=No", ownOrigin(svc));
    EXPECT_EQ(r.status, 202) << r.statusLine.constData();
    EXPECT_TRUE(r.body.contains("Your change is not stored yet: the disk holding the settings is full"))
        << r.body.constData();
    EXPECT_TRUE(r.body.contains("<option selected>5</option>"));
    EXPECT_TRUE(r.body.contains("<option>Yes</option><option selected>No</option>"));
    EXPECT_EQ(stored(svc), before);

    disk.free();
    EXPECT_TRUE(waitUntil(
        [&] {
            return stored(svc) == Stored{QStringLiteral("0"), QStringLiteral("5"), QStringLiteral("0")};
        },
        20s))
        << svc.state();
    EXPECT_TRUE(waitUntil([&] {
        return svc.journal(QStringLiteral("_Sys.txt"))
            .contains("The disk holding the settings database has room again; 3 kept change(s) written");
    })) << svc.state();
}

// A service stopped while the lock still holds says which changes it could
// not write, and a change written once the lock went is not said to be lost.
TEST(WebOptions, ChangesStillKeptAtTheStopAreJournalled) {
    for (const bool freed : {false, true}) {
        SCOPED_TRACE(freed ? "lock gone before the stop" : "lock held through the stop");
        WebService svc;
        ASSERT_TRUE(svc.start());
        // The line stores its device as it opens: that write must be done
        // before the lock, so that only the page's changes are kept.
        ASSERT_TRUE(waitUntil(
            [&] {
                return svc.journal(QStringLiteral("_Sys.txt"))
                    .contains("OpenLine:Tapi1.LineOpen(0)->Success");
            },
            20s));
        SettingsWriteLock lock(zolt::settingsDatabasePath(svc.home().path()));
        ASSERT_TRUE(lock.held());
        EXPECT_EQ(post(svc, "/Options", "RunAnsweringMachine=Off&NumOfRings=5&GetMessages=No", ownOrigin(svc))
                      .status,
                  202);
        if (freed) {
            lock.release();
            ASSERT_TRUE(
                waitUntil([&] { return svc.setting(kAnswer, QStringLiteral("txtNumOfRing")) == "5"; }));
        }
        svc.stop();
        EXPECT_EQ(svc.process()->exitCode(), 0);
        const QByteArray journal = svc.journal(QStringLiteral("_Sys.txt"));
        EXPECT_EQ(journal.contains("Settings->The settings database stayed locked by another program; 3 kept "
                                   "change(s) could not be written"),
                  !freed)
            << journal.constData();
        lock.release();
        EXPECT_EQ(stored(svc), freed
                                   ? (Stored{QStringLiteral("0"), QStringLiteral("5"), QStringLiteral("0")})
                                   : (Stored{QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("1")}));
    }
}

} // namespace
