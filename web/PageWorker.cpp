#include "web/PageWorker.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace zolt::web {

namespace {

// How long a dropped worker waits for its running job to stop: a build
// stops within milliseconds when asked; one waiting on a lock is left.
constexpr auto kStopWait = std::chrono::milliseconds(200);

} // namespace

// Shared by the worker and its thread, so the thread can outlive the worker.
struct PageWorker::State {
    std::mutex lock;
    std::condition_variable wake;
    std::deque<Job> queue;
    QObject* receiver = nullptr; // nullptr once the worker is dropped
    bool stopping = false;
    bool ended = false; // the thread has left its loop
    std::atomic_bool cancel{false};
    std::thread thread;

    void loop(const std::shared_ptr<State>& self) {
        const Post post = [self](std::function<void()> work) {
            std::lock_guard guard(self->lock);
            if (self->receiver)
                QMetaObject::invokeMethod(self->receiver, std::move(work), Qt::QueuedConnection);
        };
        for (;;) {
            Job job;
            {
                std::unique_lock guard(lock);
                wake.wait(guard, [this] { return stopping || !queue.empty(); });
                if (stopping)
                    break;
                job = std::move(queue.front());
                queue.pop_front();
            }
            job(cancel, post);
        }
        std::lock_guard guard(lock);
        ended = true;
        wake.notify_all();
    }
};

PageWorker::PageWorker(QObject* receiver) : state_(std::make_shared<State>()) {
    state_->receiver = receiver;
}

PageWorker::~PageWorker() {
    std::unique_lock guard(state_->lock);
    state_->receiver = nullptr;
    state_->stopping = true;
    state_->queue.clear();
    state_->cancel = true;
    state_->wake.notify_all();
    if (!state_->thread.joinable())
        return;
    const bool ended = state_->wake.wait_for(guard, kStopWait, [this] { return state_->ended; });
    guard.unlock();
    if (ended)
        state_->thread.join();
    else
        state_->thread.detach();
}

void PageWorker::run(Job job) {
    std::lock_guard guard(state_->lock);
    state_->queue.push_back(std::move(job));
    if (!state_->thread.joinable())
        state_->thread = std::thread([state = state_] { state->loop(state); });
    state_->wake.notify_all();
}

} // namespace zolt::web
