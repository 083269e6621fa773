// web_bench_setup HOME PORT CALLS [JOURNAL_BYTES [WEB_JOURNAL]]: switches web
// access on (no password) on PORT in the installation folder HOME, writes
// CALLS calls into one day's folder and the recent-calls list, with a
// contacts file to look them up in (the list keeping that many lines), and, when JOURNAL_BYTES is given, a
// system journal of that many bytes for the same day (12-13-2026_Sys.txt).
// WEB_JOURNAL 0 switches the web journal off (a line per request otherwise).
#include "calldata/mdlCalls.h"
#include "common/AppFolder.h"
#include "common/CallRecord.h"
#include "common/ContactRecord.h"
#include "common/FolderKeys.h"
#include "common/JournalFormat.h"
#include "platform/settings/RegistryRoutines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

using namespace zolt;

namespace {

const QDate kDay(2026, 12, 13);

bool writeJournal(const QString& home, qint64 bytes) {
    const auto path = journal::filePath(home, journal::Kind::Sys, kDay);
    if (!path)
        return false;
    QDir().mkpath(QFileInfo(*path).absolutePath());
    QFile file(*path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray all;
    all.reserve(bytes + 256);
    for (int i = 0; all.size() < bytes; ++i) {
        all += journal::sysLine(
            QTime(i / 3600 % 24, i / 60 % 60, i % 60),
            QStringLiteral("Line %1 answered a call from <Caller %2> & left a message").arg(i % 4).arg(i),
            i % 7, QStringLiteral("frmLine"));
    }
    all.truncate(all.lastIndexOf('\n', bytes - 1) + 1);
    return file.write(all) == all.size();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4 || argc > 6) {
        std::fprintf(stderr, "usage: web_bench_setup HOME PORT CALLS [JOURNAL_BYTES [WEB_JOURNAL]]\n");
        return 2;
    }
    const QString home = QString::fromLocal8Bit(argv[1]);
    const QString port = QString::fromLocal8Bit(argv[2]);
    const int calls = QByteArray(argv[3]).toInt();
    const qint64 journalBytes = argc >= 5 ? QByteArray(argv[4]).toLongLong() : 0;
    const bool webJournal = argc < 6 || QByteArray(argv[5]) != "0";
    qputenv("ZOLT_HOME", QFile::encodeName(home));

    settings::SettingsStore store;
    if (!store.open(settingsDatabasePath(home), initialSettingsPath(home))) {
        std::fprintf(stderr, "%s\n", qPrintable(store.errorText()));
        return 1;
    }
    RegistryRoutines reg(&store);
    reg.KeyRoot = kSettingsRoot;
    reg.Subkey = QStringLiteral("RemoteAccess\\TabInternetAccess");
    reg.SetRegistryValue(QStringLiteral("chkAllowWWWRemoteAccess"), QStringLiteral("1"));
    reg.SetRegistryValue(QStringLiteral("txtWWWPort"), port);
    reg.SetRegistryValue(QStringLiteral("chkWWWProtect"), QStringLiteral("0"));
    reg.Subkey = QStringLiteral("Properties\\TabLog");
    reg.SetRegistryValue(QStringLiteral("chkLogWWW"), webJournal ? QStringLiteral("1") : QStringLiteral("0"));
    // The list keeps every call written, as the pages read it no further.
    reg.Subkey = QStringLiteral("Properties\\TabGeneral");
    reg.SetRegistryValue(QStringLiteral("txtlNumOfItemsInLast"), QString::number(calls));

    const QString day = QStringLiteral("\\Data\\Log\\2026\\12\\13\\");
    QDir().mkpath(*nativePath(home, day));
    QByteArray contacts;
    QStringList last;
    for (int i = 0; i < calls; ++i) {
        CallRecord r;
        r.Emergency = QStringLiteral("0");
        r.Flag = QStringLiteral("0");
        r.CallType = QString::number(i % 5);
        r.CallerName = QStringLiteral("Caller <%1> & Co").arg(i);
        r.CallerNumber = QStringLiteral("555%1").arg(i, 4, 10, QLatin1Char('0'));
        r.CallDate = QStringLiteral("12/13/2026");
        r.CallTime = QStringLiteral("10:%1:30 PM").arg(i % 60, 2, 10, QLatin1Char('0'));
        r.MsgLength = QStringLiteral("0:00:15");
        r.LineIndex = QStringLiteral("0");
        r.ReadMark = QStringLiteral("0");
        r.Response = QStringLiteral("Answering machine");
        // The list is written once at the end: one rewrite per call would
        // take minutes for ten thousand.
        const int number = mdlCalls::AddCallRecord(r, day, true, calls);
        if (number == 0) {
            std::fprintf(stderr, "cannot write call %d\n", i);
            return 1;
        }
        last.prepend(lastLine(number, day));
        if (i % 10 == 0) {
            ContactRecord c;
            c.ContactName = QStringLiteral("Contact %1").arg(i);
            c.CallerName = r.CallerName.text();
            c.CallerNumber = r.CallerNumber.text();
            contacts += c.encode();
        }
    }
    QFile file(home + QStringLiteral("/Data/Contactes"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(contacts) != contacts.size())
        return 1;
    QFile list(*lastListPath(home));
    const QByteArray lines = joinLastLines(last);
    if (!list.open(QIODevice::WriteOnly | QIODevice::Truncate) || list.write(lines) != lines.size())
        return 1;
    if (journalBytes > 0 && !writeJournal(home, journalBytes)) {
        std::fprintf(stderr, "cannot write the journal\n");
        return 1;
    }
    return 0;
}
