#pragma once

namespace zolt::mdlMain {

// The service program's entry routine: decides between process mode and
// service mode, runs the hub, and returns the process exit code.
int Main(int argc, char** argv);

} // namespace zolt::mdlMain
