#pragma once

#include <QObject>

#include <functional>

namespace zolt::desktop {

// Waits of the start-up as timers: the program keeps handling its events
// while a step waits, and nothing pumps events in a loop. A step whose
// context object is gone never runs.

// Runs step after ms.
void after(QObject* context, int ms, std::function<void()> step);

// Asks ready() at once and then every intervalMs until it answers true or
// limitMs have passed since the start; then runs then (either way, once).
void pollUntil(QObject* context, std::function<bool()> ready, int intervalMs, int limitMs,
               std::function<void()> then);

} // namespace zolt::desktop
