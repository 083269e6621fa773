#include "tests/support/UserData.h"

#include <QCoreApplication>

#include <gmock/gmock.h>

// Every test binary runs with a Qt event loop available.
int main(int argc, char** argv) {
    zolt::test::PrivateUserData userData;
    QCoreApplication app(argc, argv);
    testing::InitGoogleMock(&argc, argv);
    return zolt::test::endTests(RUN_ALL_TESTS(), &userData);
}
