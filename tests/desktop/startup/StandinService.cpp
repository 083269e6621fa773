// Stands in for zoltsvc in the tests of how a service process ends. Run in
// the installation folder ZOLT_HOME names, it appends one line per event to
// "standin.log" there: "started <pid>", "bound" once it listens on the
// process-control channel (only when a file "standin.bind" is there), then
// "UNLOAD" or "SIGTERM" as it ends. With "standin.quick" there it ends at
// once. It never outlives a minute.

#include "common/AppFolder.h"
#include "common/ChannelMessage.h"
#include "platform/channel/uDi.h"
#include "platform/svcmgr/SignalWatcher.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <unistd.h>

namespace {

QString folderFile(const char* name) {
    return zolt::appFolder() + QLatin1Char('/') + QLatin1String(name);
}

void note(const QByteArray& line) {
    QFile log(folderFile("standin.log"));
    if (log.open(QIODevice::WriteOnly | QIODevice::Append))
        log.write(line + '\n');
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Watched before "started" is noted: a test that signals it once it has
    // read that line must find the signal noted, however slow the start.
    zolt::svcmgr::SignalWatcher watcher;
    note("started " + QByteArray::number(qint64(::getpid())));
    if (QFile::exists(folderFile("standin.quick")))
        return 0;

    QObject::connect(&watcher, &zolt::svcmgr::SignalWatcher::terminateRequested, &app, [] {
        note("SIGTERM");
        QCoreApplication::quit();
    });
    zolt::uDi process;
    QObject::connect(&process, &zolt::uDi::MessageArrived, &app, [](const QString& text) {
        note(text.toUtf8());
        // Lingers a little, so a signal sent after the word would be noted too.
        if (text == QStringLiteral("UNLOAD"))
            QTimer::singleShot(200, QCoreApplication::instance(), &QCoreApplication::quit);
    });
    if (QFile::exists(folderFile("standin.bind")) && process.Connect(zolt::kChannelProcessControl))
        note("bound");
    QTimer::singleShot(60000, &app, [] {
        note("timeout");
        QCoreApplication::quit();
    });
    return app.exec();
}
