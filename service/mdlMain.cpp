#include "service/mdlMain.h"

#include "common/AppFolder.h"
#include "common/ChannelMessage.h"
#include "common/ChannelWords.h"
#include "common/OwnPlainFile.h"
#include "common/SettingNames.h"
#include "platform/channel/ChannelFolder.h"
#include "platform/channel/uDi.h"
#include "platform/settings/RegistryRoutines.h"
#include "platform/settings/SettingsStore.h"
#include "platform/shell/Program.h"
#include "platform/svcmgr/ServiceManager.h"
#include "platform/svcmgr/SignalWatcher.h"
#include "platform/svcmgr/SingleInstance.h"
#include "service/ServiceGlobals.h"
#include "service/frmMain.h"
#include "service/mdlLog.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>

namespace zolt::mdlMain {

namespace {

// How long a settings write may wait for another program's lock before it
// is kept for later, and how long the stop waits to write what was kept.
constexpr int kSettingsWriteWaitMs = 50;
constexpr int kSettingsWriteAtStopMs = 3000;
// While another program holds the settings so that they cannot be read, the
// open is tried this often, each try waiting this long for the lock.
constexpr int kSettingsOpenRetryMs = 500;
constexpr int kSettingsOpenWaitMs = 200;

// No desktop may be there to show a message: it goes to stderr and to the
// system journal.
void report(const QString& text, long code, const QString& source) {
    std::fprintf(stderr, "zoltsvc: %s\n", qPrintable(text));
    mdlLog::WriteSysLogAlways(text, code, source);
}

void raiseDescriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// Takes the installation's service lock once the process holding it has let
// go of it, asking twice a second; said once in the system journal. False
// when the service manager stops this service first, or the lock cannot be had.
bool waitForInstance(std::unique_ptr<svcmgr::SingleInstance>& instance) {
    mdlLog::WriteSysLogAlways(
        QStringLiteral("Another answering service of this installation is still running; "
                       "this one starts as soon as it has ended"),
        1, QStringLiteral("Main:Start"));
    // Up for the manager meanwhile: the wait is part of the service's life.
    svcmgr::notifyReady(QStringLiteral("waiting for the service that is ending"));
    QEventLoop wait;
    svcmgr::SignalWatcher signalWatcher;
    QObject::connect(&signalWatcher, &svcmgr::SignalWatcher::terminateRequested, &wait,
                     [&wait] { wait.exit(1); });
    QTimer poll;
    poll.setInterval(500);
    QObject::connect(&poll, &QTimer::timeout, &wait, [&] {
        instance = std::make_unique<svcmgr::SingleInstance>(QStringLiteral("zoltsvc"));
        if (instance->isFirst())
            wait.exit(0);
        else if (!instance->errorText().isEmpty())
            wait.exit(2);
    });
    poll.start();
    const int ended = wait.exec();
    if (ended == 2)
        report(instance->errorText(), 1, QStringLiteral("Main:Channels"));
    return ended == 0;
}

// Said on the error output, in the system journal and to a desktop that listens, which shows it
// to the owner: no line is open yet to send it with.
void tellOwner(const QString& text, long code) {
    report(text, code, QStringLiteral("Main:Settings"));
    uDi progress;
    if (progress.Connect(kChannelCallProgress) &&
        progress.Send(buildMessage(kChannelCallProgress, channel::progress::kServiceNotice,
                                   {QStringLiteral("0"), text})))
        progress.flush(1000);
}

enum class SettingsOpen { Open, Failed, Stopped };

// Opens the settings. While another program holds them so that they cannot
// even be read (a backup tool, a shell with an exclusive lock), the service
// waits for it to let go, said once, and starts then: a service that ended
// here would answer no call even after the lock is gone.
SettingsOpen openSettings(settings::SettingsStore& store, const QString& folder) {
    const QString dbPath = settingsDatabasePath(folder);
    const QString seedPath = initialSettingsPath(folder);
    store.setOpenWait(kSettingsOpenWaitMs);
    if (store.open(dbPath, seedPath))
        return SettingsOpen::Open;
    if (!store.inUse()) {
        report(store.errorText(), 1, QStringLiteral("Main:Settings"));
        return SettingsOpen::Failed;
    }
    tellOwner(QStringLiteral("The settings database %1 is locked by another program that lets no one "
                             "read it; the answering service starts as soon as it is free")
                  .arg(dbPath),
              1);
    // Up for the manager meanwhile: the wait is part of the service's life.
    svcmgr::notifyReady(QStringLiteral("waiting for the settings database"));
    QEventLoop wait;
    svcmgr::SignalWatcher signalWatcher;
    QObject::connect(&signalWatcher, &svcmgr::SignalWatcher::terminateRequested, &wait,
                     [&wait] { wait.exit(1); });
    QTimer poll;
    poll.setInterval(kSettingsOpenRetryMs);
    QObject::connect(&poll, &QTimer::timeout, &wait, [&] {
        if (store.open(dbPath, seedPath))
            wait.exit(0);
        else if (!store.inUse())
            wait.exit(2);
    });
    poll.start();
    const int ended = wait.exec();
    if (ended == 1)
        return SettingsOpen::Stopped;
    if (ended == 2) {
        report(store.errorText(), 1, QStringLiteral("Main:Settings"));
        return SettingsOpen::Failed;
    }
    tellOwner(QStringLiteral("The settings database is free again; the answering service starts"), 0);
    return SettingsOpen::Open;
}

} // namespace

int Main(int argc, char** argv) {
    return Main(argc, argv, {});
}

int Main(int argc, char** argv, const std::function<void(service::frmMain&)>& configure) {
    // Everything the service makes is its owner's alone, whoever started it.
    ::umask(077);
    // The owner's programs get the limits the service was started with.
    shell::keepStartLimits();
    // Every channel connection and call takes descriptors: all the system allows.
    raiseDescriptorLimit();
    QCoreApplication app(argc, argv);
    service::ServiceGlobals g;
    service::setGlobals(&g);
    g.gsAppTitle = kAppTitle;
    g.gsAppFolder = appFolder();

    service::Journals journals(g.gsAppFolder);
    service::setJournals(&journals);

    // A folder for the lock and the channels that cannot be trusted stops the
    // start where a service manager sees it.
    auto instance = std::make_unique<svcmgr::SingleInstance>(QStringLiteral("zoltsvc"));
    if (!instance->isFirst()) {
        if (!instance->errorText().isEmpty()) {
            report(instance->errorText(), 1, QStringLiteral("Main:Channels"));
            return 1;
        }
        // A second process of this installation ends; the service the
        // manager starts waits for the one still ending (a process service
        // the switch to service mode stopped) instead.
        if (!svcmgr::startedByServiceManager())
            return 0;
        if (!waitForInstance(instance))
            return 0;
    }
    QString channelError;
    if (channel::prepareChannelFolder(kChannelProcessControl, &channelError).isEmpty()) {
        report(channelError, 1, QStringLiteral("Main:Channels"));
        return 1;
    }

    settings::SettingsStore store;
    switch (openSettings(store, g.gsAppFolder)) {
    case SettingsOpen::Open:
        break;
    case SettingsOpen::Failed:
        return 1;
    case SettingsOpen::Stopped:
        return 0;
    }
    // A full disk: the service answers all the same, on the settings as they stand.
    if (const QString notice = store.noticeText(); !notice.isEmpty())
        report(notice, 0, QStringLiteral("Main:Settings"));
    settings::SettingsStore::setInstance(&store);
    // The service's one thread runs the line: a write never waits long on
    // another program's lock, it is kept and written once the lock is gone.
    store.keepWritesWhileLocked(kSettingsWriteWaitMs);
    store.keepWritesWhileFull();
    // The owner's choices the full disk took from neither program yet: the
    // service runs by them, and writes them once the disk has room.
    if (const int waiting = store.keepChoicesIn(keptChoicesPath(g.gsAppFolder), false); waiting > 0)
        report(QStringLiteral("The disk holding the settings database is full; %1 choice(s) of the owner "
                              "made before are kept in the reserve and written once it has room")
                   .arg(waiting),
               1, QStringLiteral("Main:Settings"));
    if (const auto aside = store.choicesSetAside())
        report(describeSetAside(*aside, kKeptChoicesShown, kKeptChoicesMeant), 0,
               QStringLiteral("Main:Settings"));

    RegistryRoutines reg = appSettings(settings::TabGeneral::key);
    const QString runAsProc = reg.text(settings::TabGeneral::ChkRunAsProc);
    const bool exactlyGc = argc == 2 && qstrcmp(argv[1], "-gc") == 0;
    if (runAsProc == QStringLiteral("0") && !exactlyGc)
        return 0;
    const bool serviceMode = runAsProc == QStringLiteral("1");

    if (serviceMode && !svcmgr::startedByServiceManager()) {
        report(QStringLiteral("This program must be started as a service."), 0, QStringLiteral("Main"));
        return 1;
    }

    service::frmMain hub;
    store.setKeptWritesNotice([&hub](bool kept, const QString& text) {
        mdlLog::WriteSysLog(text, kept ? 1 : 0, QStringLiteral("Settings"));
        // The desktop reads the web's answering options again once they are stored.
        if (!kept && hub.processChannel().Connect(kChannelProcessControl))
            hub.processChannel().Send(channel::process::kUpdateWww);
    });
    if (configure)
        configure(hub);
    svcmgr::SignalWatcher signalWatcher;
    QObject::connect(&signalWatcher, &svcmgr::SignalWatcher::terminateRequested, &app, [&] {
        if (serviceMode)
            svcmgr::notifyStopping();
        hub.Unload();
        QCoreApplication::quit();
    });
    // In process mode the process lives as long as the hub; as a service it
    // keeps running without its windows until the service manager stops it.
    if (!serviceMode)
        QObject::connect(&hub, &service::frmMain::unloaded, &app, &QCoreApplication::quit,
                         Qt::QueuedConnection);

    if (serviceMode)
        svcmgr::notifyReady(QStringLiteral("running"));
    hub.Form_Load();
    const int code = QCoreApplication::exec();
    hub.Unload();
    store.setKeptWritesNotice([](bool kept, const QString& text) {
        mdlLog::WriteSysLog(text, kept ? 1 : 0, QStringLiteral("Settings"));
    });
    if (!store.writeKept(kSettingsWriteAtStopMs))
        mdlLog::WriteSysLog(
            (store.keptForFullDisk()
                 ? QStringLiteral("The disk holding the settings database stayed full; %1 kept "
                                  "change(s) could not be written")
                 : QStringLiteral("The settings database stayed locked by another program; %1 "
                                  "kept change(s) could not be written"))
                .arg(store.keptWriteCount()),
            1, QStringLiteral("Settings"));
    settings::SettingsStore::setInstance(nullptr);
    service::setJournals(nullptr);
    return code;
}

} // namespace zolt::mdlMain
