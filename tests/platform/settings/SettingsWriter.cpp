// Writes COUNT values named PREFIX0..PREFIXn into one key of an existing
// settings database, one write at a time, for the concurrent-writer test.
#include "platform/settings/RegistryRoutines.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: settings_writer DB SUBKEY PREFIX COUNT\n");
        return 2;
    }
    zolt::settings::SettingsStore store;
    if (!store.open(QString::fromLocal8Bit(argv[1]), QString())) {
        std::fprintf(stderr, "%s\n", qPrintable(store.errorText()));
        return 1;
    }
    zolt::RegistryRoutines reg(&store);
    reg.KeyRoot = zolt::kSettingsRoot;
    reg.Subkey = QString::fromLocal8Bit(argv[2]);
    const QString prefix = QString::fromLocal8Bit(argv[3]);
    const int count = QByteArray(argv[4]).toInt();
    int failed = 0;
    for (int i = 0; i < count; ++i) {
        if (!reg.SetRegistryValue(prefix + QString::number(i), QString::number(i)))
            ++failed;
    }
    return failed == 0 ? 0 : 1;
}
