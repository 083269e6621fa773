// postwick, the sibling mail program: started with "-gc" by the desktop's
// mail relay, it hands the mails of channel 112 to the machine's sendmail.

#include "common/AppFolder.h"
#include "platform/settings/SettingsStore.h"
#include "platform/svcmgr/SignalWatcher.h"
#include "platform/svcmgr/SingleInstance.h"
#include "tools/postwick/MailHelper.h"

#include <QCoreApplication>

#include <cstdio>

using namespace zolt;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (QCoreApplication::arguments().mid(1) != QStringList{QStringLiteral("-gc")}) {
        std::fprintf(stderr, "usage: postwick -gc\n");
        return 2;
    }
    // One postwick per installation: a second start leaves the first alone.
    svcmgr::SingleInstance single(QStringLiteral("postwick"));
    if (!single.isFirst()) {
        if (!single.errorText().isEmpty())
            std::fprintf(stderr, "postwick: %s\n", qPrintable(single.errorText()));
        return 0;
    }

    const QString folder = appFolder();
    // Without its settings it only journals nothing.
    settings::SettingsStore store;
    if (store.open(settingsDatabasePath(folder), initialSettingsPath(folder)))
        settings::SettingsStore::setInstance(&store);
    else
        std::fprintf(stderr, "postwick: %s\n", qPrintable(store.errorText()));

    svcmgr::SignalWatcher stopSignals;
    QObject::connect(&stopSignals, &svcmgr::SignalWatcher::terminateRequested, &app,
                     [] { QCoreApplication::exit(0); });

    postwick::MailHelper helper(folder, postwick::MailHelper::sendmailProgram());
    QObject::connect(&helper, &postwick::MailHelper::finished, &app, [] { QCoreApplication::exit(0); });
    if (!helper.attach()) {
        std::fprintf(stderr, "postwick: channel 112: %s\n", qPrintable(helper.errorText()));
        settings::SettingsStore::setInstance(nullptr);
        return 1;
    }
    const int code = QCoreApplication::exec();
    settings::SettingsStore::setInstance(nullptr);
    return code;
}
