// web_bench_setup HOME PORT CALLS: switches web access on (no password) on
// PORT in the installation folder HOME and writes CALLS calls into today's
// folder and the recent-calls list, with a contacts file to look them up in.
#include "calldata/mdlCalls.h"
#include "common/AppFolder.h"
#include "common/CallRecord.h"
#include "common/ContactRecord.h"
#include "common/FolderKeys.h"
#include "platform/settings/RegistryRoutines.h"

#include <QDir>
#include <QFile>

#include <cstdio>

using namespace zolt;

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: web_bench_setup HOME PORT CALLS\n");
        return 2;
    }
    const QString home = QString::fromLocal8Bit(argv[1]);
    const QString port = QString::fromLocal8Bit(argv[2]);
    const int calls = QByteArray(argv[3]).toInt();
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

    const QString day = QStringLiteral("\\Data\\Log\\2026\\12\\13\\");
    QDir().mkpath(*nativePath(home, day));
    QByteArray contacts;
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
        if (mdlCalls::AddCallRecord(r, day, false, calls) == 0) {
            std::fprintf(stderr, "cannot write call %d\n", i);
            return 1;
        }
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
    return 0;
}
