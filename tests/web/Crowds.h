#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <thread>
#include <vector>

namespace zolt::test {

// Connections that never send anything, from many addresses, each made again
// as soon as the server closes it; on a thread of its own, so it keeps up
// whatever the test does meanwhile.
class SilentFlood {
public:
    SilentFlood(quint16 port, const QStringList& from, int perAddress);
    ~SilentFlood();
    int renewed() const { return renewed_; }

private:
    void open(size_t i);
    void run();

    quint16 port_;
    int epoll_ = -1;
    QStringList sources_;
    std::vector<int> fds_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> renewed_{0};
};

// Clients that ask for a reply and read it at a trickle, spread over the
// given addresses, each back at once with the same request when the server
// ends its connection; on a thread of their own.
class TrickleReaders {
public:
    // Small segments and receive buffers, as on a real network: the server's
    // send buffer holds little of each reply.
    TrickleReaders(quint16 port, QByteArray request, const QStringList& from, int count,
                   qint64 bytesPerSecond, int receiveBuffer = 4096, int segmentSize = 1400);
    ~TrickleReaders();
    // Connections made in all, and those the server ended.
    int connections() const { return connections_; }
    int ended() const { return ended_; }

private:
    struct Client {
        QString from;
        int fd = -1;
        qint64 taken = 0;
        qint64 begunMs = 0;
    };
    void connect(Client& c, qint64 nowMs);
    void run();

    quint16 port_;
    QByteArray request_;
    qint64 bytesPerSecond_;
    int receiveBuffer_;
    int segmentSize_;
    std::vector<Client> clients_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::atomic<int> ended_{0};
};

// Clients that each send a whole request and read its reply, spread over
// the given addresses, each sending it again on a new connection as soon as
// the reply has ended (at most perSecond requests a second of all together,
// 0: no bound); on a thread of their own.
class RequestLoop {
public:
    RequestLoop(quint16 port, QByteArray request, const QStringList& from, int count, int perSecond = 0);
    ~RequestLoop();
    // Sends no more; the counts below stand from then on.
    void stop();
    // Requests sent, replies read whole, and connections the server ended
    // without one (a reset, or a close before the reply).
    int sent() const { return sent_; }
    int answered() const { return answered_; }
    int cut() const { return cut_; }

private:
    struct Client {
        QString from;
        int fd = -1;
        QByteArray received;
    };
    void connect(size_t i);
    void run();

    quint16 port_;
    QByteArray request_;
    int perSecond_;
    int epoll_ = -1;
    std::vector<Client> clients_;
    std::vector<size_t> idle_; // clients waiting for their turn to send again
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> sent_{0};
    std::atomic<int> answered_{0};
    std::atomic<int> cut_{0};
};

} // namespace zolt::test
