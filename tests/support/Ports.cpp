/*
 * Chooses a free TCP port at random below the system's ephemeral range by test-listening on it,
 * and falls back to a port the system picks.
 */
#include "tests/support/Ports.h"

#include <QFile>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpServer>

#include <algorithm>

namespace zolt::test {

namespace {

// The lowest port the system gives out by itself.
int firstSystemPort() {
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    bool ok = false;
    int first = 0;
    if (range.open(QIODevice::ReadOnly))
        first = QString::fromLatin1(range.readAll()).simplified().section(QLatin1Char(' '), 0, 0).toInt(&ok);
    // An unreadable file, or a value of 2048 or below, falls back to 32768.
    return ok && first > 2048 ? first : 32768;
}

bool canListen(quint16 port) {
    QTcpServer probe;
    return probe.listen(QHostAddress::Any, port);
}

} // namespace

std::pair<quint16, quint16> unusedPortRange() {
    const int below = firstSystemPort();
    // With a first port of 32768 the range is 10000 to 32767; with 16000 it is 8000 to 15999.
    return {quint16(std::min(10000, below / 2)), quint16(below - 1)};
}

quint16 unusedPort() {
    const auto [first, last] = unusedPortRange();
    for (int attempt = 0; attempt < 200; ++attempt) {
        const auto port = quint16(QRandomGenerator::global()->bounded(int(first), int(last) + 1));
        if (canListen(port))
            return port;
    }
    // After 200 failed probes the system picks via port 0. That port can lie inside the ephemeral
    // range, and a failed listen gives 0.
    QTcpServer probe;
    probe.listen(QHostAddress::Any, 0);
    return probe.serverPort();
}

} // namespace zolt::test
