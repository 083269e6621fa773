// Pages are kept between requests, yet each shows what the files and the
// settings hold now: every change shows at the very next request, also one
// made right after a page was built, within the tick of the clock that stamps
// file times, and one that leaves a file's length as it was.
#include "tests/web/WebFixture.h"

#include "calldata/mdlCalls.h"
#include "common/AppFolder.h"
#include "common/ContactRecord.h"
#include "common/RecordFile.h"
#include "platform/settings/SettingsStore.h"
#include "tests/support/Programs.h"
#include "web/CallsPage.h"

#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace zolt::test;
using zolt::records::LockedFile;

namespace {

const QString kAnswer = QStringLiteral("Answer\\TabAnsweringMachine");

zolt::ContactRecord contact(const QString& name, const QString& callerName, const QString& number) {
    zolt::ContactRecord c;
    c.ContactName = name;
    c.CallerName = callerName;
    c.CallerNumber = number;
    return c;
}

// Rewrites the file's bytes in place: same file, same length.
void overwrite(const QString& path, qint64 at, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(at));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The page without the time of its request.
std::string withoutTime(const QByteArray& page) {
    static const QRegularExpression time(QStringLiteral("List -</font></b> <font size=\"2\">[^<]*</font>"));
    return QString::fromUtf8(page).replace(time, QStringLiteral("List -")).toStdString();
}

const QByteArray kNewerCalls = "Newer calls are being added to this list";

// The page without its notice of newer calls.
QByteArray withoutNotice(QByteArray page) {
    static const QRegularExpression notice(QStringLiteral("<p align=\"center\">[^\\n]*") +
                                           QString::fromLatin1(kNewerCalls) +
                                           QStringLiteral("[^\\n]*</p>\r\n"));
    return QString::fromUtf8(page).remove(notice).toUtf8();
}

QByteArray calls(WebService& svc) {
    const HttpResult r = get(svc, "/calls");
    EXPECT_EQ(r.status, 200);
    return r.body;
}

TEST(WebPageCache, CallsPageShowsEveryChangeAtTheNextRequest) {
    WebService svc;
    const int ann =
        addCall(svc.home(), makeCall(QStringLiteral("2"), QStringLiteral("Ann"), QStringLiteral("111")));
    const QString contacts = svc.home().file(QStringLiteral("Data/Contactes"));
    svc.home().write(QStringLiteral("Data/Contactes"),
                     contact(QStringLiteral("Pal-0"), QStringLiteral("Ann"), QStringLiteral("111")).encode());
    ASSERT_TRUE(svc.start());
    EXPECT_TRUE(calls(svc).contains(">Pal-0<"));

    // A call arrives.
    const int bob =
        addCall(svc.home(), makeCall(QStringLiteral("2"), QStringLiteral("Bob"), QStringLiteral("222")));
    QByteArray page = calls(svc);
    EXPECT_TRUE(page.contains(">Bob<"));
    EXPECT_TRUE(page.contains("2 Calls"));

    // The desktop deletes an entry.
    zolt::mdlCalls::DeleteFromLastList(1);
    page = calls(svc);
    EXPECT_FALSE(page.contains(">Bob<"));
    EXPECT_TRUE(page.contains("1 Calls"));

    // The list is replaced by one of the same length naming another record.
    svc.home().write(QStringLiteral("Data/Last"), zolt::lastLine(bob, kDayKey).toLatin1() + "\r\n");
    ASSERT_EQ(zolt::lastLine(bob, kDayKey).size(), zolt::lastLine(ann, kDayKey).size());
    page = calls(svc);
    EXPECT_TRUE(page.contains(">Bob<"));
    EXPECT_FALSE(page.contains(">Ann<"));
    svc.home().write(QStringLiteral("Data/Last"), zolt::lastLine(ann, kDayKey).toLatin1() + "\r\n");

    // The contact is renamed in place, over and over, each time at once.
    for (int round = 1; round <= 20; ++round) {
        SCOPED_TRACE(round);
        const QString name = QStringLiteral("Pal-%1").arg(round % 10);
        overwrite(contacts, 0,
                  contact(name, QStringLiteral("Ann"), QStringLiteral("111")).encode().left(name.size()));
        EXPECT_TRUE(calls(svc).contains(">" + name.toLatin1() + "<"));
    }

    // A record changes in place.
    const auto record = *zolt::recordFilePath(svc.home().path(), kDayKey);
    for (const char* length : {"0:00:42", "0:00:43", "0:00:44"}) {
        zolt::CallRecord changed =
            makeCall(QStringLiteral("2"), QStringLiteral("Ann"), QStringLiteral("111"));
        changed.MsgLength = QString::fromLatin1(length);
        {
            const auto file =
                LockedFile::open(record, LockedFile::Open::Existing, LockedFile::Lock::Exclusive);
            ASSERT_TRUE(file);
            ASSERT_TRUE(zolt::records::writeRecord(*file, zolt::CallRecord::kSize, ann, changed.encode()));
        }
        EXPECT_TRUE(calls(svc).contains(QByteArray(">") + length + "<")) << length;
    }

    // The contacts file goes away.
    QFile::remove(contacts);
    EXPECT_FALSE(calls(svc).contains(">Pal-"));
}

TEST(WebPageCache, DeletePageAndCallsPageShareWhatTheyShow) {
    WebService svc;
    addCall(svc.home(), makeCall(QStringLiteral("2"), QStringLiteral("Ann"), QStringLiteral("111")));
    addCall(svc.home(), makeCall(QStringLiteral("2"), QStringLiteral("Bob"), QStringLiteral("222")));
    ASSERT_TRUE(svc.start());
    const QList<QByteArray> links = deleteLinks(calls(svc));
    ASSERT_EQ(links.size(), 2);

    const HttpResult deleted = get(svc, links[0], ownReferer(svc));
    EXPECT_EQ(deleted.status, 200);
    EXPECT_FALSE(deleted.body.contains(">Bob<"));
    EXPECT_FALSE(deleted.body.endsWith("</html>"));
    const QByteArray page = calls(svc);
    EXPECT_FALSE(page.contains(">Bob<"));
    EXPECT_TRUE(page.contains(">Ann<"));
    EXPECT_TRUE(page.endsWith("</html>"));
    // Both show the time of their own request in the title bar.
    EXPECT_TRUE(page.contains("List -</font></b> <font size=\"2\">"));
    EXPECT_FALSE(page.contains("<!--now-->"));
}

TEST(WebPageCache, OptionsPageShowsSettingsChangedElsewhere) {
    WebService svc;
    ASSERT_TRUE(svc.start());
    for (int rings = 4; rings <= 9; ++rings) {
        svc.setSetting(kAnswer, QStringLiteral("txtNumOfRing"), QString::number(rings));
        const HttpResult r = get(svc, "/options");
        EXPECT_TRUE(r.body.contains("<option selected>" + QByteArray::number(rings) + "</option>")) << rings;
        EXPECT_EQ(countOccurrences(r.body, "<option selected>"), 3);
    }
    svc.setSetting(kAnswer, QStringLiteral("chkRunAnsIfNotAnswered"), QStringLiteral("0"));
    EXPECT_TRUE(get(svc, "/options").body.contains("<option>On</option><option selected>Off</option>"));
    svc.setSetting(kAnswer, QStringLiteral("chkRunAnsIfNotAnswered"), QStringLiteral("1"));
    EXPECT_TRUE(get(svc, "/options").body.contains("<option selected>On</option><option>Off</option>"));
}

TEST(WebPageCache, JournalPageShowsLinesAndFilesAsTheyAreWritten) {
    WebService svc;
    for (const char* name : {"chkLogSys", "chkLogCalls", "chkLogWWW"})
        svc.setSetting(QStringLiteral("Properties\\TabLog"), QLatin1String(name), QStringLiteral("0"));
    const QString path = svc.home().file(QStringLiteral("Journal/12-13-2005_Sys.txt"));
    svc.home().write(QStringLiteral("Journal/12-13-2005_Sys.txt"), "line 0\r\n");
    ASSERT_TRUE(svc.start());

    for (int n = 1; n <= 10; ++n) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("line " + QByteArray::number(n) + "\r\n");
        file.close();
        EXPECT_TRUE(get(svc, "/journal?dt=12-13-2005_Sys.txt")
                        .body.contains("line " + QByteArray::number(n) + "\r\n"))
            << n;
    }
    // Same length, other text.
    overwrite(path, 0, "LINE");
    EXPECT_TRUE(get(svc, "/journal?dt=12-13-2005_Sys.txt").body.contains("LINE 0\r\n"));

    EXPECT_FALSE(get(svc, "/journal").body.contains("12-14-2005_Sys.txt"));
    svc.home().write(QStringLiteral("Journal/12-14-2005_Sys.txt"), "x\r\n");
    EXPECT_TRUE(get(svc, "/journal").body.contains("<option>12-14-2005_Sys.txt</option>"));
    QFile::remove(svc.home().file(QStringLiteral("Journal/12-14-2005_Sys.txt")));
    EXPECT_FALSE(get(svc, "/journal").body.contains("12-14-2005_Sys.txt"));
    // A file shown by name, then removed.
    QFile::remove(path);
    EXPECT_TRUE(get(svc, "/journal?dt=12-13-2005_Sys.txt").body.contains("cols=\"72\"></textarea>"));
}

TEST(WebPageCache, WhileTheCallsPageIsRebuiltThePreviousCompletePageIsServed) {
    WebService svc;
    for (const char* name : {"Ann", "Bob", "Cy"})
        addCall(svc.home(), makeCall(QStringLiteral("2"), QLatin1String(name), QStringLiteral("1")));
    ASSERT_TRUE(svc.start());
    const QByteArray before = calls(svc);
    ASSERT_EQ(deleteLinks(before).size(), 3);
    const QList<QByteArray> links = deleteLinks(before);

    // A call arrives, and the desktop then holds the list locked: the
    // rebuild waits for the lock, and the service does not wait with it.
    addCall(svc.home(), makeCall(QStringLiteral("2"), QStringLiteral("Dee"), QStringLiteral("1")));
    auto lock = LockedFile::open(*zolt::lastListPath(svc.home().path()), LockedFile::Open::Existing,
                                 LockedFile::Lock::Exclusive);
    ASSERT_TRUE(lock);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const HttpResult during = get(svc, "/calls");
        EXPECT_EQ(during.status, 200);
        EXPECT_TRUE(during.body.contains(kNewerCalls));
        EXPECT_EQ(withoutTime(withoutNotice(during.body)), withoutTime(before));
        EXPECT_EQ(get(svc, "/options").status, 200);
    }
    // A delete waits for the list, and its page shows the list after it.
    PendingGet deleted(svc, links[0], ownReferer(svc));
    spin(std::chrono::milliseconds(300));
    EXPECT_TRUE(deleted.received.isEmpty());
    EXPECT_EQ(get(svc, "/journal").status, 200);
    lock.reset();

    EXPECT_TRUE(waitUntil([&] { return deleted.received.contains("</table>"); }, std::chrono::seconds(10)));
    const HttpResult afterDelete = parseHttp(deleted.received);
    EXPECT_EQ(afterDelete.status, 200);
    EXPECT_FALSE(afterDelete.body.contains(">Cy<"));
    EXPECT_TRUE(afterDelete.body.contains(">Dee<"));
    const QByteArray now = calls(svc);
    EXPECT_TRUE(now.contains(">Dee<"));
    EXPECT_FALSE(now.contains(">Cy<"));
    EXPECT_TRUE(now.endsWith("</html>"));
}

// A request waits for the build that follows a change only as long as a
// build usually takes: one held up for long (the list locked by another
// program, as a very long list on a busy machine holds it up) leaves the
// request the previous complete page, saying that newer calls are being
// added, and the build goes on for the next request.
TEST(WebPageCache, ALongBuildLeavesTheRequestThePreviousPageWithANotice) {
    WebService svc;
    for (const char* name : {"Ann", "Bob"})
        addCall(svc.home(), makeCall(QStringLiteral("2"), QLatin1String(name), QStringLiteral("1")));
    ASSERT_TRUE(svc.start());
    const QByteArray before = calls(svc);
    EXPECT_TRUE(before.contains(">Bob<"));
    EXPECT_FALSE(before.contains(kNewerCalls));

    // A call arrives while the desktop holds the list locked: the build
    // after it lasts until the lock goes, and requests meanwhile get the
    // previous page with the notice, while the lock is still held.
    addCall(svc.home(), makeCall(QStringLiteral("2"), QStringLiteral("Cy"), QStringLiteral("1")));
    auto lock = LockedFile::open(*zolt::lastListPath(svc.home().path()), LockedFile::Open::Existing,
                                 LockedFile::Lock::Exclusive);
    ASSERT_TRUE(lock);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        PendingGet during(svc, "/calls");
        ASSERT_TRUE(waitUntil([&] { return during.received.endsWith("</html>"); }, std::chrono::seconds(30)));
        const HttpResult page = parseHttp(during.received);
        EXPECT_EQ(page.status, 200);
        EXPECT_TRUE(page.body.contains(kNewerCalls));
        EXPECT_EQ(withoutTime(withoutNotice(page.body)), withoutTime(before));
    }
    lock.reset();
    // The build goes on once the lock is gone: a request after it gets the
    // new page, without the notice.
    QByteArray page;
    EXPECT_TRUE(waitUntil(
        [&] {
            page = calls(svc);
            return page.contains(">Cy<");
        },
        std::chrono::seconds(30)));
    EXPECT_FALSE(page.contains(kNewerCalls));

    // From then on each change shows at the very next request again.
    addCall(svc.home(), makeCall(QStringLiteral("2"), QStringLiteral("Dee"), QStringLiteral("1")));
    page = calls(svc);
    EXPECT_TRUE(page.contains(">Dee<"));
    EXPECT_TRUE(page.contains("4 Calls"));
    EXPECT_FALSE(page.contains(kNewerCalls));
    zolt::mdlCalls::DeleteFromLastList(1);
    page = calls(svc);
    EXPECT_FALSE(page.contains(">Dee<"));
    EXPECT_TRUE(page.contains("3 Calls"));
}

// A change is built into the page once: the page built for the first
// request after it shows it, and the requests after that get that very page
// at once, until the next change.
TEST(WebPageCache, CallsPageIsBuiltOncePerChange) {
    TempInstall home;
    zolt::settings::SettingsStore store;
    ASSERT_TRUE(store.open(zolt::settingsDatabasePath(home.path()), zolt::initialSettingsPath(home.path())));
    zolt::settings::SettingsStore* const previous = zolt::settings::SettingsStore::instance();
    zolt::settings::SettingsStore::setInstance(&store);
    const auto restore = qScopeGuard([previous] { zolt::settings::SettingsStore::setInstance(previous); });
    addCall(home, makeCall(QStringLiteral("2"), QStringLiteral("Ann"), QStringLiteral("111")));
    zolt::web::CallsPage calls(home.path(), "</html>");
    using Page = zolt::web::CallsPage::Page;
    const auto ask = [&calls] {
        auto got = std::make_shared<Page>();
        calls.get([got](const Page& page) { *got = page; });
        return got;
    };
    const auto tail = [](const Page& page) {
        const zolt::web::KeptBytes& kept = *page->tail;
        if (kept.fd() < 0)
            return kept.bytes();
        QByteArray bytes(kept.size(), '\0');
        return ::pread(kept.fd(), bytes.data(), size_t(bytes.size()), 0) == bytes.size() ? bytes
                                                                                         : QByteArray();
    };

    for (const char* name : {"Bob", "Cy", "Dee", "Eve"}) {
        SCOPED_TRACE(name);
        addCall(home, makeCall(QStringLiteral("2"), QLatin1String(name), QStringLiteral("222")));
        const auto first = ask();
        ASSERT_TRUE(waitUntil([&] { return *first != nullptr; }, std::chrono::seconds(30)));
        EXPECT_TRUE(tail(*first).contains(">" + QByteArray(name) + "<"));
        for (int again = 0; again < 3; ++again) {
            const auto next = ask();
            EXPECT_EQ(*next, *first) << "asked again: " << again;
        }
    }
}

} // namespace
