#pragma once

class QWidget;

namespace zolt::desktop {

// With ZOLT_REPORT_SHOWN set in the environment, writes the line
// "zoltdesk: main window shown" to standard error once window has painted
// for the first time: the moment a start benchmark measures to. Without
// the variable nothing happens.
void reportFirstPaint(QWidget* window);

} // namespace zolt::desktop
