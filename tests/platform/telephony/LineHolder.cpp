// Holds a simulated line in a process of its own, as the service does:
// opens line index 0 of ZOLT_HOME, prints "OPEN <result>", answers every call
// at its first ring when started with "answer", and ends when stdin closes.
#include "platform/telephony/Tapi.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    zolt::telephony::Tapi tapi;
    const bool answer = app.arguments().contains(QStringLiteral("answer"));
    QObject::connect(&tapi, &zolt::telephony::Tapi::Ring, &tapi, [&](long) {
        if (answer)
            tapi.LineAnswer();
    });
    QObject::connect(&tapi, &zolt::telephony::Tapi::Connected, &tapi, [] {
        std::printf("CONNECTED\n");
        std::fflush(stdout);
    });
    const long result = tapi.LineOpen(6, 6);
    std::printf("OPEN %ld\n", result);
    std::fflush(stdout);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof(buffer)) <= 0)
            app.quit();
    });
    return app.exec();
}
