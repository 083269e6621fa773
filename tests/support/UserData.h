#pragma once

#include <QTemporaryDir>

namespace zolt::test {

// While it lives, XDG_DATA_HOME names a temporary folder of its own: what
// the programs under test put into the user's data folder (the application
// menu's entry and its icon) never reaches the real one, also from the
// programs the tests start. Every test binary's main makes one.
class PrivateUserData {
public:
    PrivateUserData();
    void remove() { dir_.remove(); }

private:
    QTemporaryDir dir_;
};

// Ends a test binary once its results are out. A binary that used the sound
// backend ends at once: the backend's teardown at exit races the sound
// server's last replies and can abort a run whose tests all passed.
int endTests(int result, PrivateUserData* userData = nullptr);

} // namespace zolt::test
