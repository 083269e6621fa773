/*
 * Runs queued steps one at a time. Each step starts from the event loop after the previous step
 * calls its continuation. Steps are taken off the queue as they run, so a finished sequence is
 * empty and a later start runs only the steps added since.
 */
#include "desktop/settings/StepSequence.h"

#include <QPointer>
#include <QTimer>

#include <memory>

namespace zolt::desktop {

StepSequence::StepSequence(QObject* parent) : QObject(parent) {}

StepSequence& StepSequence::then(std::function<void()> step) {
    steps_.push_back({[step = std::move(step)](std::function<void()> next) {
        if (step)
            step();
        next();
    }});
    return *this;
}

StepSequence& StepSequence::wait(int tenths) {
    steps_.push_back({[this, tenths](std::function<void()> next) {
        // Negative waits count as zero; with the default 100 ms, wait(15) fires after 1500 ms. The
        // timer's context is this object, so the timer is dropped if the sequence is destroyed.
        QTimer::singleShot(std::max(0, tenths) * tenthMs_, this, std::move(next));
    }});
    return *this;
}

StepSequence& StepSequence::thenAsync(std::function<void(std::function<void()>)> step) {
    steps_.push_back({std::move(step)});
    return *this;
}

void StepSequence::start(std::function<void()> done) {
    done_ = std::move(done);
    running_ = true;
    ++generation_;
    runNext();
}

void StepSequence::runNext() {
    if (steps_.empty()) {
        running_ = false;
        // done_ is moved out first, so a done that calls start again sets a fresh done_.
        if (auto done = std::move(done_))
            done();
        return;
    }
    Step step = std::move(steps_.front());
    steps_.pop_front();
    QPointer<StepSequence> self(this);
    const quint64 generation = generation_;
    // The shared flag, the generation and the QPointer let next act only once, only for the
    // current run, and never after the object is gone.
    auto called = std::make_shared<bool>(false);
    step.run([self, generation, called] {
        if (*called || !self || self->generation_ != generation)
            return;
        *called = true;
        // Go on from the event loop, so a long chain never deepens the stack.
        QTimer::singleShot(0, self.data(), [self] {
            if (self)
                self->runNext();
        });
    });
}

} // namespace zolt::desktop
