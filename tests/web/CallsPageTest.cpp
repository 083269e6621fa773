// The recent-calls page: rows built from the call records, escaping of caller
// texts, dropping unreadable entries under the list's lock, and deleting
// exactly the entry a link names.
#include "tests/web/WebFixture.h"

#include "tests/support/Programs.h"

#include "common/ContactRecord.h"
#include "common/Cp1252.h"
#include "common/RecordFile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <tuple>

using namespace zolt::test;

namespace {

ino_t inodeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

QByteArray lastList(WebService& svc) {
    return svc.home().read(QStringLiteral("Data/Last"));
}

// The page without the time of its request.
QByteArray withoutTime(const QByteArray& page) {
    static const QRegularExpression time(QStringLiteral("List -</font></b> <font size=\"2\">[^<]*</font>"));
    return QString::fromUtf8(page)
        .replace(time, QStringLiteral("List -</font></b> <font size=\"2\">NOW</font>"))
        .toUtf8();
}

// Appends raw record bytes to a folder's "Data"; the record's number.
int appendRecord(const TempInstall& home, const QString& folderKey, const QByteArray& bytes) {
    QString relative = folderKey;
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QDir().mkpath(home.path() + relative);
    QFile file(home.path() + relative + QStringLiteral("Data"));
    EXPECT_TRUE(file.open(QIODevice::Append));
    EXPECT_EQ(file.write(bytes), bytes.size());
    return int(file.size() / zolt::CallRecord::kSize);
}

int appendCall(const TempInstall& home, const QString& folderKey, const zolt::CallRecord& call) {
    return appendRecord(home, folderKey, call.encode());
}

// Calls in day folders, a saved folder and the recycle folder, listed with
// entries that name no call (past the end, a folder that is gone, a blank
// date, no number) and lines that name none at all.
struct VariedCalls {
    QByteArray list;
    QByteArray listKept; // the list once the page dropped what names no call
};

VariedCalls writeVariedCalls(const TempInstall& home) {
    const QString d13 = kDayKey;
    const QString d14 = QStringLiteral("\\Data\\Log\\2026\\12\\14\\");
    const QString saved = QStringLiteral("\\Data\\Saved\\Work Calls\\");
    const QString recycle = QStringLiteral("\\Data\\Recycle\\");
    const auto call = [](const char* type, const QString& name, const QString& number, const char* time) {
        return makeCall(QLatin1String(type), name, number, QLatin1String(time));
    };
    appendCall(home, d13, call("2", QStringLiteral("Ann"), QStringLiteral("555 100"), "10:15:30 PM"));
    appendCall(home, d13, call("0", QStringLiteral("Bob"), QStringLiteral("111"), "10:16:00 PM"));
    appendCall(home, d13,
               call("3", QStringLiteral("Cy <b>&amp; #1 %20"), QStringLiteral("5\"6"), "9:05:07 AM"));
    zolt::CallRecord dee = call("4", QStringLiteral("Dee  "), QStringLiteral("  444"), "11:59:59 PM");
    dee.MsgLength = QStringLiteral("1:02:03");
    appendCall(home, d13, dee);
    appendCall(home, d13, call("1", QStringLiteral("Eve"), QStringLiteral("555"), "1:00:00 AM"));
    appendCall(home, d13, call("7", QStringLiteral("Fay"), QStringLiteral("777"), "2:00:00 AM"));
    zolt::CallRecord blank = call("2", QStringLiteral("Blank date"), QStringLiteral("1"), "3:00:00 AM");
    blank.CallDate = QString();
    appendCall(home, d13, blank);
    // Fields padded with zero bytes, as a field never set is.
    QByteArray zed = call("2", QStringLiteral("Zed"), QStringLiteral("999"), "4:00:00 AM").encode();
    zed.replace(4 + 3, 32 - 3, QByteArray(32 - 3, '\0'));
    appendRecord(home, d13, zed);
    zolt::CallRecord gus = call("2", QStringLiteral("Gus"), QStringLiteral("888"), "5:00:00 PM");
    gus.CallDate = QStringLiteral("12/14/2026");
    appendCall(home, d14, gus);
    zolt::CallRecord hal = call("3", QStringLiteral("Hal"), QString(), "6:00:00 PM");
    hal.CallDate = QStringLiteral("12/14/2026");
    appendCall(home, d14, hal);
    zolt::CallRecord ilse =
        call("2", QStringLiteral("Ils\u00e9 A/B\\C"), QStringLiteral("+1 (555)"), "7:00:00 PM");
    ilse.Notes = QStringLiteral("first\r\nsecond");
    ilse.Flag = QStringLiteral("1");
    appendCall(home, saved, ilse);
    appendCall(home, recycle, call("0", QStringLiteral("Jo"), QStringLiteral("123"), "8:00:00 PM"));

    QByteArray contacts;
    for (const auto& [name, callerName, number] :
         {std::tuple{"Pal & <Co>", "Ann", "555 100"}, std::tuple{"Bobby", "Robert", "111"},
          std::tuple{"Zeddy", "Zed", "999"}, std::tuple{"Cy's", "Cy <b>&amp; #1 %20", "5\"6"}}) {
        zolt::ContactRecord c;
        c.ContactName = QLatin1String(name);
        c.CallerName = QLatin1String(callerName);
        c.CallerNumber = QLatin1String(number);
        contacts += c.encode();
    }
    home.write(QStringLiteral("Data/Contactes"), contacts);

    struct Line {
        QString text;
        bool kept;
    };
    const Line lines[] = {
        {zolt::lastLine(1, d14), true},
        {zolt::lastLine(2, d14), true},
        {zolt::lastLine(3, d13), true},
        {QStringLiteral("no colon here"), false},
        {zolt::lastLine(1, saved), true},
        {zolt::lastLine(99, d13), false},
        {zolt::lastLine(1, QStringLiteral("\\Data\\Saved\\Gone\\")), false},
        {QStringLiteral("x1:") + d13, false},
        {zolt::lastLine(4, d13), true},
        {zolt::lastLine(7, d13), false},
        {QString(), false},
        {zolt::lastLine(1, recycle), true},
        {zolt::lastLine(8, d13), true},
        {QStringLiteral("+2:") + d13, true},
        {zolt::lastLine(6, d13), true},
        {zolt::lastLine(5, d13), true},
        {zolt::lastLine(1, d13), true},
        {zolt::lastLine(1, d13), true},
        {zolt::lastLine(-1, d13), false},
        {zolt::lastLine(0, d13), false},
    };
    VariedCalls varied;
    for (const Line& line : lines) {
        varied.list += zolt::toCp1252(line.text) + "\r\n";
        if (line.kept)
            varied.listKept += zolt::toCp1252(line.text) + "\r\n";
    }
    home.write(QStringLiteral("Data/Last"), varied.list);
    return varied;
}

QByteArray expectedPage(const char* name) {
    QFile file(QStringLiteral(ZOLT_WEB_TEST_DATA "/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(WebCallsPage, RowsShowEachCallWithAlternatingColoursAndLeaveACleanListAlone) {
    WebService svc;
    addCall(svc.home(), makeCall(QStringLiteral("0"), QStringLiteral("Bob"), QStringLiteral("111")));
    addCall(svc.home(), makeCall(QStringLiteral("2"), QStringLiteral("Ann"), QStringLiteral("222")));
    addCall(svc.home(), makeCall(QStringLiteral("7"), QStringLiteral("Cy"), QStringLiteral("333")));
    const QString listPath = svc.home().file(QStringLiteral("Data/Last"));
    const QByteArray before = lastList(svc);
    const ino_t inode = inodeOf(listPath);
    ASSERT_TRUE(svc.start());

    const QByteArray page = get(svc, "/calls").body;
    EXPECT_TRUE(page.contains("| <font size=\"2\">3 Calls</font>"));
    for (const char* title : {">Type<", ">Length<", ">Date-Time<", ">Name<", ">Number<", ">Contact<"})
        EXPECT_TRUE(page.contains(title)) << title;
    // Newest first: Cy, Ann, Bob.
    const qsizetype cy = page.indexOf(">Cy<");
    const qsizetype ann = page.indexOf(">Ann<");
    const qsizetype bob = page.indexOf(">Bob<");
    EXPECT_TRUE(cy >= 0 && cy < ann && ann < bob);
    EXPECT_EQ(deleteLinks(page).size(), 3);
    EXPECT_TRUE(deleteLinks(page)[0].startsWith("/del?call=1&id="));
    EXPECT_TRUE(deleteLinks(page)[2].startsWith("/del?call=3&id="));
    EXPECT_EQ(countOccurrences(page, "bgcolor=\"#ffffff\""), 2 * 7);
    EXPECT_EQ(countOccurrences(page, "bgcolor=\"#EAEFF2\""), 7);
    // Type 2 links its wave; type 0 shows "...." and no length; unknown types an empty link.
    EXPECT_TRUE(page.contains(
        "<a href=\"messages/Data/Log/2026/12/13/Ann_222_12-13-2026_10-15-30%20PM.wav\">Message</a>"));
    EXPECT_TRUE(page.contains("....</font></td><td bgcolor=\"#ffffff\" align=\"center\"><font face=\"Arial\" "
                              "size=\"2\"></font></td>"));
    EXPECT_TRUE(page.contains("Cy_333_12-13-2026_10-15-30%20PM.wav\"></a>"));
    EXPECT_TRUE(page.contains(">12/13/2026-10:15:30 PM<"));

    // Nothing to drop: the list is neither rewritten nor replaced.
    EXPECT_EQ(lastList(svc), before);
    EXPECT_EQ(inodeOf(listPath), inode);
}

// The page of a varied list, byte for byte (but for the time it was asked
// for), and the list it leaves.
TEST(WebCallsPage, VariedListGivesThePageItAlwaysGave) {
    WebService svc;
    // Written once the service runs: its start drops list lines that name
    // no record, and the page is to meet them.
    ASSERT_TRUE(svc.start());
    const VariedCalls varied = writeVariedCalls(svc.home());

    const HttpResult r = get(svc, "/calls");
    ASSERT_EQ(r.status, 200);
    const QByteArray page = withoutTime(r.body);
    const QByteArray expected = expectedPage("calls-page.html");
    if (page != expected) {
        QFile actual(QStringLiteral("calls-page.actual.html"));
        if (actual.open(QIODevice::WriteOnly | QIODevice::Truncate))
            actual.write(page);
    }
    EXPECT_FALSE(expected.isEmpty());
    EXPECT_TRUE(page == expected) << "the page as served is in calls-page.actual.html";
    EXPECT_EQ(lastList(svc), varied.listKept);
}

// The read system calls the process has made so far (each pread of a
// record counts one).
qint64 readCalls(qint64 pid) {
    QFile io(QStringLiteral("/proc/%1/io").arg(pid));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("syscr: "))
            return line.mid(7).toLongLong();
    }
    return -1;
}

TEST(WebCallsPage, RebuildReadsTheListAndItsCallsInOnePass) {
    constexpr int kCalls = 4000;
    WebService svc;
    QByteArray records;
    QByteArray list;
    for (int i = 0; i < kCalls; ++i)
        records +=
            makeCall(QStringLiteral("2"), QStringLiteral("Caller %1").arg(i), QStringLiteral("555")).encode();
    for (int n = kCalls; n >= 1; --n)
        list += zolt::toCp1252(zolt::lastLine(n, kDayKey)) + "\r\n";
    appendRecord(svc.home(), kDayKey, records);
    svc.home().write(QStringLiteral("Data/Last"), list);
    svc.setSetting(QStringLiteral("Properties\\TabGeneral"), QStringLiteral("txtlNumOfItemsInLast"),
                   QString::number(kCalls));
    ASSERT_TRUE(svc.start());
    ASSERT_TRUE(get(svc, "/calls").body.contains(QByteArray::number(kCalls) + " Calls"));

    const qint64 pid = svc.process()->processId();
    const qint64 before = readCalls(pid);
    ASSERT_GE(before, 0);
    // The newest call leaves the list: the page is built again.
    svc.home().write(QStringLiteral("Data/Last"), list.mid(list.indexOf('\n') + 1));
    ASSERT_TRUE(
        waitUntil([&] { return get(svc, "/calls").body.contains(QByteArray::number(kCalls - 1) + " Calls"); },
                  std::chrono::seconds(30)));
    // Not one read per call: the list, the contacts, the record file in a
    // few blocks, and the requests.
    const qint64 reads = readCalls(pid) - before;
    EXPECT_LT(reads, kCalls / 10) << reads << " reads";
}

TEST(WebCallsPage, PageShowsTheLinesTheListKeeps) {
    WebService svc;
    for (const char* name : {"Ann", "Bob", "Cy", "Dee", "Eve"})
        addCall(svc.home(), makeCall(QStringLiteral("2"), QLatin1String(name), QStringLiteral("1")));
    const QString general = QStringLiteral("Properties\\TabGeneral");
    svc.setSetting(general, QStringLiteral("txtlNumOfItemsInLast"), QStringLiteral("3"));
    const QByteArray before = lastList(svc);
    ASSERT_TRUE(svc.start());

    // Newest first: Eve, Dee, Cy; the lines past the third stay in the file.
    QByteArray page = get(svc, "/calls").body;
    EXPECT_TRUE(page.contains("| <font size=\"2\">3 Calls</font>"));
    EXPECT_EQ(deleteLinks(page).size(), 3);
    EXPECT_TRUE(page.contains(">Cy<"));
    EXPECT_FALSE(page.contains(">Bob<"));
    EXPECT_EQ(lastList(svc), before);

    // A new length shows at the next request.
    svc.setSetting(general, QStringLiteral("txtlNumOfItemsInLast"), QStringLiteral("4"));
    page = get(svc, "/calls").body;
    EXPECT_TRUE(page.contains("| <font size=\"2\">4 Calls</font>"));
    EXPECT_TRUE(page.contains(">Bob<"));
    EXPECT_FALSE(page.contains(">Ann<"));
}

TEST(WebCallsPage, CallerNamesAndContactsAreEscaped) {
    WebService svc;
    addCall(svc.home(),
            makeCall(QStringLiteral("0"), QStringLiteral("<b>Tom & Jerry"), QStringLiteral("5<5>")));
    zolt::ContactRecord contact;
    contact.ContactName = QStringLiteral("<i>Pal</i> & co");
    contact.CallerName = QStringLiteral("<b>Tom & Jerry");
    contact.CallerNumber = QStringLiteral("5<5>");
    svc.home().write(QStringLiteral("Data/Contactes"), contact.encode());
    ASSERT_TRUE(svc.start());

    const QByteArray page = get(svc, "/calls").body;
    EXPECT_TRUE(page.contains(">&lt;b&gt;Tom &amp; Jerry<")) << page.constData();
    EXPECT_TRUE(page.contains(">5&lt;5&gt;<"));
    EXPECT_TRUE(page.contains(">&lt;i&gt;Pal&lt;/i&gt; &amp; co<"));
    EXPECT_FALSE(page.contains("<b>Tom"));
    EXPECT_FALSE(page.contains("<i>Pal"));
}

TEST(WebCallsPage, UnreadableEntriesAreDroppedFromTheListAndRowsRenumbered) {
    WebService svc;
    const int first =
        addCall(svc.home(), makeCall(QStringLiteral("2"), QStringLiteral("Ann"), QStringLiteral("1")));
    const int second =
        addCall(svc.home(), makeCall(QStringLiteral("2"), QStringLiteral("Bob"), QStringLiteral("2")));
    ASSERT_EQ(second, first + 1);
    // Bob, record 9 (not there), a line without ":", Ann.
    const QByteArray list = zolt::lastLine(second, kDayKey).toLatin1() + "\r\n" +
                            zolt::lastLine(9, kDayKey).toLatin1() + "\r\nno colon here\r\n" +
                            zolt::lastLine(first, kDayKey).toLatin1() + "\r\n";
    // Written once the service runs: its start drops list lines that name
    // no record, and the page is to meet them.
    ASSERT_TRUE(svc.start());
    svc.home().write(QStringLiteral("Data/Last"), list);

    const QByteArray page = get(svc, "/calls").body;
    EXPECT_TRUE(page.contains("4 Calls"));
    const QList<QByteArray> links = deleteLinks(page);
    ASSERT_EQ(links.size(), 2);
    EXPECT_TRUE(links[0].startsWith("/del?call=1&"));
    EXPECT_TRUE(links[1].startsWith("/del?call=2&"));
    EXPECT_EQ(countOccurrences(page, "bgcolor=\"#EAEFF2\""), 7);
    EXPECT_EQ(lastList(svc), zolt::lastLine(second, kDayKey).toLatin1() + "\r\n" +
                                 zolt::lastLine(first, kDayKey).toLatin1() + "\r\n");
    // No temporary file is left beside the list.
    EXPECT_EQ(QDir(svc.home().file(QStringLiteral("Data")))
                  .entryList({QStringLiteral(".Last.*")}, QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral(".Last.lock")});
}

TEST(WebCallsPage, EmptyListShowsNoRows) {
    WebService svc;
    ASSERT_TRUE(svc.start());
    const QByteArray page = get(svc, "/").body;
    EXPECT_TRUE(page.contains("0 Calls"));
    EXPECT_TRUE(page.contains(">Contact<"));
    EXPECT_TRUE(deleteLinks(page).isEmpty());
}

TEST(WebCallsPage, DeleteRemovesTheEntryTheLinkNamesEvenAfterANewCall) {
    WebService svc;
    addCall(svc.home(), makeCall(QStringLiteral("2"), QStringLiteral("Ann"), QStringLiteral("1")));
    addCall(svc.home(), makeCall(QStringLiteral("2"), QStringLiteral("Bob"), QStringLiteral("2")));
    addCall(svc.home(), makeCall(QStringLiteral("2"), QStringLiteral("Cy"), QStringLiteral("3")));
    ASSERT_TRUE(svc.start());

    // Row 2 is Bob's; then a call arrives and Bob moves to line 3.
    const QList<QByteArray> links = deleteLinks(get(svc, "/calls").body);
    ASSERT_EQ(links.size(), 3);
    addCall(svc.home(), makeCall(QStringLiteral("2"), QStringLiteral("Dee"), QStringLiteral("4")));

    const HttpResult r = get(svc, links[1], ownReferer(svc));
    EXPECT_EQ(r.status, 200);
    EXPECT_FALSE(r.body.contains(">Bob<"));
    for (const char* name : {">Ann<", ">Cy<", ">Dee<"})
        EXPECT_TRUE(r.body.contains(name)) << name;
    // The delete page has no footer.
    EXPECT_FALSE(r.body.endsWith("</html>"));
    const QList<QByteArray> lines = lastList(svc).split('\n');
    EXPECT_EQ(lines.size(), 4); // three lines and the empty rest
    EXPECT_TRUE(lastList(svc).startsWith("4:"));

    // The same link again deletes nothing more.
    EXPECT_EQ(deleteLinks(get(svc, links[1], ownReferer(svc)).body).size(), 3);
    // A posted delete from the server's own page works too.
    const QList<QByteArray> now = deleteLinks(get(svc, "/calls").body);
    EXPECT_EQ(post(svc, now[0], {}, ownOrigin(svc)).status, 200);
    EXPECT_FALSE(lastList(svc).startsWith("4:"));
}

TEST(WebCallsPage, DeleteFromElsewhereChangesNothing) {
    WebService svc;
    addCall(svc.home(), makeCall(QStringLiteral("2"), QStringLiteral("Ann"), QStringLiteral("1")));
    addCall(svc.home(), makeCall(QStringLiteral("2"), QStringLiteral("Bob"), QStringLiteral("2")));
    ASSERT_TRUE(svc.start());
    const QList<QByteArray> links = deleteLinks(get(svc, "/calls").body);
    ASSERT_EQ(links.size(), 2);
    const QByteArray before = lastList(svc);

    struct Case {
        const char* name;
        QByteArray path;
        QByteArray headers;
        int status;
    };
    const Case cases[] = {
        {"no Referer or Origin", links[0], {}, 403},
        {"Referer of another site", links[0], "Referer: http://evil.example/calls\r\n", 403},
        {"Origin of another site", links[0],
         "Origin: http://evil.example\r\nReferer: " + ownReferer(svc).mid(9), 403},
        {"Referer of another port", links[0], "Referer: http://127.0.0.1:1/calls\r\n", 403},
        {"Origin null", links[0], "Origin: null\r\n", 403},
        {"place without the entry", "/del?call=1", ownReferer(svc), 400},
        {"place with an empty entry", "/del?call=1&id=", ownReferer(svc), 400},
        {"letters without the entry", "/del?call=x", ownReferer(svc), 400},
        {"entry that is not in the list", "/del?call=1&id=1%3A%5CData%5CLog%5C", ownReferer(svc), 200},
        {"place that is no number", "/del?call=x&id=" + links[0].mid(links[0].indexOf("&id=") + 4),
         ownReferer(svc), 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HttpResult r = get(svc, c.path, c.headers);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.body.contains("nothing was deleted"), c.status == 400) << r.body.constData();
        EXPECT_EQ(lastList(svc), before);
    }
}

} // namespace
