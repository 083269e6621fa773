/*
 * Runs start-up steps on Qt timers bound to a context object, so waiting never blocks the event
 * loop.
 */
#include "desktop/startup/TimedSteps.h"

#include <QElapsedTimer>
#include <QTimer>

namespace zolt::desktop {

void after(QObject* context, int ms, std::function<void()> step) {
    // A negative delay is clamped to 0, which runs the step on a following pass of the event loop.
    QTimer::singleShot(ms > 0 ? ms : 0, context, std::move(step));
}

void pollUntil(QObject* context, std::function<bool()> ready, int intervalMs, int limitMs,
               std::function<void()> then) {
    if (ready()) {
        then();
        return;
    }
    // The timer is a child of context, so it dies with it.
    auto* timer = new QTimer(context);
    timer->setInterval(intervalMs);
    QElapsedTimer clock;
    clock.start();
    // The clock is copied into the lambda here, so limitMs counts from this call.
    QObject::connect(timer, &QTimer::timeout, context,
                     [timer, clock, limitMs, ready = std::move(ready), then = std::move(then)] {
                         if (!ready() && !clock.hasExpired(limitMs))
                             return;
                         timer->stop();
                         timer->deleteLater();
                         then();
                     });
    timer->start();
}

} // namespace zolt::desktop
