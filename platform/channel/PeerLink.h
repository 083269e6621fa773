#pragma once

#include <QByteArray>
#include <QString>

#include <deque>
#include <memory>

class QSocketNotifier;
class QTimer;

namespace zolt::channel {

// Most bytes a link keeps waiting for one receiver; further texts for a receiver
// that reads nothing are dropped whole instead of filling the sender's memory.
constexpr qsizetype kMaxQueuedBytes = 64 * 1024 * 1024;

// The persistent connection from one sending control to one peer socket, so
// the peer gets that sender's texts in order. Writes never block: what the
// kernel does not take at once waits in a queue flushed when the socket can
// take more. Lives on the thread of its owner's event loop.
class PeerLink {
public:
    enum class State { Waiting, Connected, Closed };

    explicit PeerLink(const QString& socketPath);
    ~PeerLink();
    PeerLink(const PeerLink&) = delete;
    PeerLink& operator=(const PeerLink&) = delete;

    // Connects to the peer. False when there is no peer to reach; a socket that
    // refuses the connection belongs to no running program and is removed.
    bool open();

    // Queues one frame and writes what the kernel takes now. False when the
    // frame was dropped (link closed, or too much already waiting).
    bool enqueue(const QByteArray& frame);

    // Writes what the kernel takes now; retries a waiting connect.
    void pump();

    State state() const { return state_; }
    int fd() const { return fd_; }
    qsizetype pendingBytes() const { return pending_; }
    const QString& socketPath() const { return path_; }

private:
    enum class ConnectResult { Connected, Busy, Gone };
    ConnectResult tryConnect();
    void startNotifiers();
    void writeQueued();
    void checkHangUp();
    void retryConnect();
    void close();

    QString path_;
    int fd_ = -1;
    State state_ = State::Closed;
    std::deque<QByteArray> queue_;
    qsizetype headOffset_ = 0;
    qsizetype pending_ = 0;
    int connectTries_ = 0;
    std::unique_ptr<QSocketNotifier> writeNotifier_;
    std::unique_ptr<QSocketNotifier> hangUpNotifier_;
    std::unique_ptr<QTimer> retryTimer_;
};

} // namespace zolt::channel
