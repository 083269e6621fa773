/*
 * Sends systemd notify messages through sd_notify; each message is a set of newline-separated
 * assignments, so a status with several lines is joined into one.
 */
#include "platform/svcmgr/ServiceManager.h"

#include <systemd/sd-daemon.h>

#include <cstdlib>

namespace zolt::svcmgr {

namespace {

void notify(const QString& state) {
    const QByteArray bytes = state.toUtf8();
    sd_notify(0, bytes.constData());
}

QString statusLine(const QString& status) {
    QString line = status;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Example: a status of Ready, a newline and waiting becomes "STATUS=Ready waiting".
    return QStringLiteral("STATUS=") + line;
}

} // namespace

bool startedByServiceManager() {
    const char* socket = std::getenv("NOTIFY_SOCKET");
    return socket && *socket;
}

void notifyReady(const QString& status) {
    // READY and STATUS go in one message so readiness and its status arrive together.
    notify(status.isEmpty() ? QStringLiteral("READY=1") : QStringLiteral("READY=1\n") + statusLine(status));
}

void notifyStatus(const QString& status) {
    notify(statusLine(status));
}

void notifyStopping() {
    notify(QStringLiteral("STOPPING=1"));
}

} // namespace zolt::svcmgr
