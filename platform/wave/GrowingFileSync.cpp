#include "platform/wave/GrowingFileSync.h"

#include "common/UniqueFd.h"

#include <QFile>
#include <QFileInfo>
#include <QThreadPool>

#include <atomic>
#include <fcntl.h>
#include <unistd.h>

namespace zolt::wave {

struct GrowingFileSync::State {
    UniqueFd file;
    QByteArray folder;
    std::atomic<bool> running{false};
    // Touched by the sync that runs only.
    bool named = false;
};

namespace {

// One thread for every file's syncs: they are rare, and one that stalls
// holds up only those queued behind it, never a line.
QThreadPool* syncThread() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(1);
        return p;
    }();
    return pool;
}

} // namespace

GrowingFileSync::GrowingFileSync(int fd, const QString& path) : state_(std::make_shared<State>()) {
    state_->file.reset(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    state_->folder = QFile::encodeName(QFileInfo(path).absolutePath());
}

GrowingFileSync::~GrowingFileSync() = default;

void GrowingFileSync::request() {
    if (!state_->file.valid() || state_->running.exchange(true))
        return;
    // Not through the call store's sync seam: these run beside the line,
    // in no order with its own syncs, and add nothing to what those ensure.
    syncThread()->start([state = state_] {
        ::fdatasync(state->file.get());
        if (!state->named) {
            // The file may have just been given its name (the room of a
            // message made elsewhere and moved here).
            const UniqueFd folder(
                ::open(state->folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK));
            state->named = folder.valid() && ::fsync(folder.get()) == 0;
        }
        state->running.store(false);
    });
}

} // namespace zolt::wave
