#pragma once

#include <QString>

namespace zolt::desktop {

// What the owner is told of a greeting the service cannot play, in the
// text table's words: the greeting by its name (the file's name without
// ".wav") and what callers hear in its place, as the service's notice
// names it ("DefaultGreeting", "ShippedGreeting", "Beep", "Nothing").
QString GreetingFaultText(const QString& greetingFile, const QString& heard);

} // namespace zolt::desktop
