#pragma once

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

namespace zolt::web {

// One thread that runs jobs in the order they were given, off the service's
// event loop. A job hands its results back with post, which runs a function
// on the receiver's thread unless the worker has been dropped by then.
//
// Dropping the worker drops the jobs not yet begun and asks the running one
// to stop (cancel), waits a moment for it, and otherwise leaves it to end on
// its own: a job may wait on a file lock that another program holds, and the
// service must not wait with it.
class PageWorker {
public:
    using Post = std::function<void(std::function<void()>)>;
    using Job = std::function<void(const std::atomic_bool& cancel, const Post& post)>;

    explicit PageWorker(QObject* receiver);
    ~PageWorker();
    PageWorker(const PageWorker&) = delete;
    PageWorker& operator=(const PageWorker&) = delete;

    void run(Job job);

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace zolt::web
