#include "tests/support/UserData.h"

#include <QApplication>

#include <gmock/gmock.h>

// Widget tests need a QApplication. Offscreen unless told otherwise, so that
// listing the tests works without a display too.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    zolt::test::PrivateUserData userData;
    QApplication app(argc, argv);
    testing::InitGoogleMock(&argc, argv);
    return zolt::test::endTests(RUN_ALL_TESTS(), &userData);
}
