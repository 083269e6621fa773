#pragma once

namespace zolt::tts::mMain {

// The helper's start routine: runs only as the one instance of its
// installation folder and only with the argument "-gc"; returns the exit code.
int Main(int argc, char** argv);

} // namespace zolt::tts::mMain
