// Holds serial port N (the argument) of ZOLT_HOME in a process of its own:
// prints "OPEN <result>" and ends when stdin closes.
#include "platform/serial/MSComm.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    zolt::serial::MSComm comm;
    comm.setCommPort(short(app.arguments().value(1).toInt()));
    std::printf("OPEN %ld\n", comm.setPortOpen(true));
    std::fflush(stdout);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof(buffer)) <= 0)
            app.quit();
    });
    return app.exec();
}
