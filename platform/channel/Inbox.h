#pragma once

#include "platform/channel/Frames.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include <sys/types.h>

class QSocketNotifier;

namespace zolt::channel {

// The receiving side of one control: a listening stream socket in the channel
// folder and the connections of the senders that reached it. Every whole text
// that arrives is handed to the arrival function, in each sender's order.
class Inbox : public QObject {
    Q_OBJECT
public:
    using Arrival = std::function<void(const QString&)>;

    // Connections one sending process may hold at once; a sender needs one
    // per control, so more only waste this side's descriptors.
    static constexpr int kMaxConnectionsPerPeer = 64;

    explicit Inbox(Arrival arrival, QObject* parent = nullptr);
    ~Inbox() override;

    // Binds a socket of a fresh name in folder and starts listening; an earlier
    // socket of this inbox is removed first, its senders' connections stay.
    // False with *error set; *missingFolder tells that the folder vanished.
    bool listen(const QString& folder, QString* error, bool* missingFolder);

    // Removes the socket and closes every connection; unread bytes are lost.
    void close();

    bool isListening() const { return listenFd_ >= 0; }
    // False when our socket file was removed or replaced.
    bool socketIntact() const;
    QString socketPath() const { return socketPath_; }
    QString socketName() const { return socketName_; }

    // While paused nothing is read; senders wait (their queues grow).
    void setPaused(bool paused);

private:
    struct Connection {
        int fd = -1;
        pid_t peer = 0;
        QSocketNotifier* notifier = nullptr;
        FrameReader reader;
    };

    void stopListening();
    void acceptPending();
    void readFrom(Connection* connection);
    void drop(Connection* connection);
    void dropAll();

    Arrival arrival_;
    int listenFd_ = -1;
    QSocketNotifier* listenNotifier_ = nullptr;
    QString socketPath_;
    QString socketName_;
    dev_t socketDevice_ = 0;
    ino_t socketInode_ = 0;
    bool paused_ = false;
    std::vector<std::unique_ptr<Connection>> connections_;
};

} // namespace zolt::channel
