#include <QCoreApplication>

#include <gmock/gmock.h>

// Every test binary runs with a Qt event loop available.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
