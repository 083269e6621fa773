#include "common/SoundBackendExit.h"

#include <QGuiApplication>

#include <gmock/gmock.h>

// Opening documents and links needs a desktop session: a QGuiApplication on
// the offscreen platform.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    testing::InitGoogleMock(&argc, argv);
    const int result = RUN_ALL_TESTS();
    zolt::letSoundRepliesLand();
    return result;
}
