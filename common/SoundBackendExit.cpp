#include "common/SoundBackendExit.h"

#include <QDir>
#include <QFile>

#include <chrono>
#include <thread>

namespace zolt {

namespace {

// The sound server's client runs its connection on a thread of this name
// once the backend has been used; linking the backend alone starts none.
bool soundClientThreadRuns() {
    const QStringList tasks =
        QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& task : tasks) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "threaded-ml")
            return true;
    }
    return false;
}

} // namespace

bool soundBackendInUse() {
    return soundClientThreadRuns();
}

void letSoundRepliesLand() {
    if (soundClientThreadRuns())
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
}

} // namespace zolt
