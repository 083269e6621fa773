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

private:
    QTemporaryDir dir_;
};

} // namespace zolt::test
