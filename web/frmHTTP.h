#pragma once

#include "service/frmMain.h"
#include "web/HttpReply.h"
#include "web/Router.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>
#include <vector>

namespace zolt::web {

// The service's web server: listens on the hub's RCWWWPort, serves up to 256
// clients at a time, one request per connection, each answered and closed.
// Built when the hub loads it and stopped when the hub drops it.
//
// A client must send its whole request within the idle time, 30 s, or the
// time in milliseconds that the environment variable ZOLT_WEB_IDLE_MS gives;
// a reply that makes no progress for that long is cut. So idle clients can
// never hold every slot for good.
class frmHTTP : public QObject {
    Q_OBJECT
public:
    static constexpr int kSlots = 256;
    static constexpr int kDefaultIdleMs = 30000;
    // What is handed to a socket at a time.
    static constexpr qint64 kBlockSize = 16 * 1024;
    // How long a closed reply waits for the client to close its end.
    static constexpr int kLingerMs = 2000;

    explicit frmHTTP(service::frmMain& hub, QObject* parent = nullptr);
    ~frmHTTP() override;

    bool isListening() const { return listener.isListening(); }

private:
    struct Slot {
        QTcpSocket* socket = nullptr;
        bool SlotFree = true;
        bool SlotSending = false;
        bool SlotError = false;
        QByteArray request;
        QTimer idle;
        // The reply in progress: head and in-memory body, then the file.
        bool replying = false;
        QByteArray pending;
        qsizetype sent = 0;
        std::unique_ptr<QFile> file;
        qint64 fileLeft = 0;
        // The reply is out and our end is shut: whatever the client still
        // sends is read and dropped until it closes, so it never gets a reset
        // in place of the reply.
        bool lingering = false;
    };

    void Form_Load();
    void listener_ConnectionRequest();
    void sender_DataArrival(int index);
    void sender_SendComplete(int index);
    void sender_Close(int index);
    void sender_Error(int index, QAbstractSocket::SocketError error);
    void idle_Timeout(int index);

    void route(int index, const QByteArray& text);
    void startReply(int index, HttpReply reply);
    void pump(int index);
    void endReply(int index);
    void freeSlot(int index);
    int firstFreeSlot() const;

    service::frmMain& hub_;
    QTcpServer listener;
    std::vector<std::unique_ptr<Slot>> sender;
    RequestHandler router_;
    int idleMs_ = kDefaultIdleMs;
};

// What the hub loads as its web server.
service::frmMain::Part webServerPart();

} // namespace zolt::web
