#pragma once

#include <functional>

namespace zolt::service {
class frmMain;
}

namespace zolt::mdlMain {

// The service program's entry routine: decides between process mode and
// service mode, runs the hub, and returns the process exit code.
int Main(int argc, char** argv);
// The same; configure gets the hub before it loads, to hand it the parts that
// live in other libraries (the web server).
int Main(int argc, char** argv, const std::function<void(service::frmMain&)>& configure);

} // namespace zolt::mdlMain
