// Writes into one key of an existing settings database from a process of its
// own: COUNT values named PREFIX0..PREFIXn, one write at a time, for the
// concurrent-writer test; or one NAME=VALUE, as the desktop writes a setting.
// With --keep-choices FILE first, as the desktop on a full disk: the write is
// an owner's choice kept in FILE, the number of choices there is printed and
// the writer stays until it is killed, for the power-cut test.
#include "platform/settings/RegistryRoutines.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    QString keptChoices;
    if (argc == 6 && std::strcmp(argv[1], "--keep-choices") == 0) {
        keptChoices = QString::fromLocal8Bit(argv[2]);
        argc -= 2;
        argv += 2;
    }
    if (argc != 5 && argc != 4) {
        std::fprintf(stderr, "usage: settings_writer DB SUBKEY PREFIX COUNT\n"
                             "       settings_writer [--keep-choices FILE] DB SUBKEY NAME=VALUE\n");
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
    if (argc == 4) {
        const QString pair = QString::fromLocal8Bit(argv[3]);
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        if (equals <= 0) {
            std::fprintf(stderr, "settings_writer: no NAME=VALUE in %s\n", argv[3]);
            return 2;
        }
        if (keptChoices.isEmpty())
            return reg.SetRegistryValue(pair.left(equals), pair.mid(equals + 1)) ? 0 : 1;
        store.keepWritesWhileFull();
        store.keepChoicesIn(keptChoices, true);
        if (!reg.SetRegistryValue(pair.left(equals), pair.mid(equals + 1)))
            return 1;
        std::printf("kept %d\n", store.choicesInFile());
        std::fflush(stdout);
        // Until killed: nothing is closed or synced by an end of its own.
        while (std::getchar() != EOF) {
        }
        return 0;
    }
    const QString prefix = QString::fromLocal8Bit(argv[3]);
    const int count = QByteArray(argv[4]).toInt();
    int failed = 0;
    for (int i = 0; i < count; ++i) {
        if (!reg.SetRegistryValue(prefix + QString::number(i), QString::number(i)))
            ++failed;
    }
    return failed == 0 ? 0 : 1;
}
