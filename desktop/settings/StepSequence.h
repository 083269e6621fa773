#pragma once

#include <QObject>

#include <deque>
#include <functional>

namespace zolt::desktop {

// A sequence of steps and waits that runs on the event loop: a wait is a
// timer, so the program keeps handling its events and nothing pumps them.
// A step may also hand over a continuation and go on once something it
// started has finished. Steps added while it runs are run after the others.
class StepSequence : public QObject {
    Q_OBJECT
public:
    explicit StepSequence(QObject* parent = nullptr);

    // The length of a tenth of a second in milliseconds (tests shorten it).
    void setTenthMs(int ms) { tenthMs_ = ms; }
    int tenthMs() const { return tenthMs_; }

    StepSequence& then(std::function<void()> step);
    StepSequence& wait(int tenths);
    // step(next): the sequence goes on when step calls next (once).
    StepSequence& thenAsync(std::function<void(std::function<void()> next)> step);

    // Starts running; done runs after the last step.
    void start(std::function<void()> done = {});
    bool isRunning() const { return running_; }

private:
    struct Step {
        std::function<void(std::function<void()>)> run;
    };
    void runNext();

    std::deque<Step> steps_;
    std::function<void()> done_;
    int tenthMs_ = 100;
    bool running_ = false;
    // Each run of the sequence; a continuation of an older run does nothing.
    quint64 generation_ = 0;
};

} // namespace zolt::desktop
