#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace zolt::test {

// Plays the service manager's side of the readiness protocol: a datagram
// socket whose path goes into NOTIFY_SOCKET.
class NotifySocket {
public:
    NotifySocket();
    ~NotifySocket();
    NotifySocket(const NotifySocket&) = delete;
    NotifySocket& operator=(const NotifySocket&) = delete;

    bool ok() const { return ok_; }
    QString path() const { return path_; }
    // Everything received so far, one datagram per line.
    QByteArray received();

private:
    QTemporaryDir dir_;
    QString path_;
    int fd_ = -1;
    bool ok_ = false;
    QByteArray all_;
};

} // namespace zolt::test
