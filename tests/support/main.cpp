#include "common/SoundBackendExit.h"
#include "tests/support/UserData.h"

#include <QCoreApplication>

#include <gmock/gmock.h>

// Every test binary runs with a Qt event loop available.
int main(int argc, char** argv) {
    const zolt::test::PrivateUserData userData;
    QCoreApplication app(argc, argv);
    testing::InitGoogleMock(&argc, argv);
    const int result = RUN_ALL_TESTS();
    zolt::letSoundRepliesLand();
    return result;
}
