#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace zolt::test {

// A named pipe made where a file should be, watched: should a reader still
// wait on it after `limit`, the watch opens its other end, so a test that
// would hang for ever fails instead.
class PipeInPlace {
public:
    explicit PipeInPlace(const QString& path, std::chrono::milliseconds limit = std::chrono::seconds(20));
    ~PipeInPlace();
    PipeInPlace(const PipeInPlace&) = delete;
    PipeInPlace& operator=(const PipeInPlace&) = delete;

    bool made() const { return made_; }
    // The watch had to free a reader that waited on the pipe.
    bool freedAReader() const { return freed_; }

private:
    void watch(std::chrono::milliseconds limit);

    QString path_;
    bool made_ = false;
    std::atomic<bool> freed_{false};
    std::mutex mutex_;
    std::condition_variable stop_;
    bool stopping_ = false;
    std::thread watcher_;
};

} // namespace zolt::test
