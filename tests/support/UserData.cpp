/*
 * Keeps a test binary's user data in a temporary folder and ends the binary with _Exit when the
 * sound backend was used.
 */
#include "tests/support/UserData.h"

#include "common/SoundBackendExit.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>

namespace zolt::test {

PrivateUserData::PrivateUserData() {
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir_.path()));
}

int endTests(int result, PrivateUserData* userData) {
    if (!soundBackendInUse())
        return result;
    // _Exit runs no destructors, so the folder is removed by hand.
    if (userData)
        userData->remove();
    std::fflush(nullptr);
    std::_Exit(result);
}

} // namespace zolt::test
