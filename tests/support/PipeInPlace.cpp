#include "tests/support/PipeInPlace.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zolt::test {

PipeInPlace::PipeInPlace(const QString& path, std::chrono::milliseconds limit) : path_(path) {
    made_ = ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    if (made_)
        watcher_ = std::thread([this, limit] { watch(limit); });
}

PipeInPlace::~PipeInPlace() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    stop_.notify_all();
    if (watcher_.joinable())
        watcher_.join();
}

void PipeInPlace::watch(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (stop_.wait_for(lock, limit, [this] { return stopping_; }))
        return;
    // A reader waits in its open: the writing end lets it go on (to an
    // empty pipe), and again for each reader after it.
    const QByteArray native = QFile::encodeName(path_);
    while (!stop_.wait_for(lock, std::chrono::milliseconds(100), [this] { return stopping_; })) {
        const int fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            freed_ = true;
            ::close(fd);
        }
    }
}

} // namespace zolt::test
