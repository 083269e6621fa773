#pragma once

#include "service/frmMain.h"
#include "web/HttpReply.h"
#include "web/KeptBytes.h"
#include "web/OwnHostNames.h"
#include "web/PeerNotices.h"
#include "web/Router.h"
#include "web/ServedFile.h"

#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>

#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

struct epoll_event;

namespace zolt::web {

// The service's web server: listens on the hub's RCWWWPort, serves up to 256
// clients at a time, one request per connection, each answered and closed.
// Built when the hub loads it and stopped when the hub drops it.
//
// The sockets are watched through one epoll set, itself watched by the
// service's event loop, so a connection costs no object of its own. Replies
// go out from their pieces (pages kept for every client) and files as fast as
// each socket drains; nothing is copied per connection.
//
// Slots stay available: a client must send its whole request within the
// idle time, 30 s, or the time in milliseconds that the environment variable
// ZOLT_WEB_IDLE_MS gives; a reply that moves less than kProgressBytes in that
// time is cut; one peer address (an IPv6 /64 network counting as one) holds
// at most kSlotsPerPeer slots, further connections from it being closed at
// once; and when every slot is taken, a new connection takes the slot of the
// one that has made least progress (idle longest, then least moved), so slow
// clients cannot shut an ordinary request out, whatever their addresses.
// Refusals and connections that gave way are journalled once per address
// and then counted (PeerNotices).
// What the share of the slots per peer is counted by: an IPv4 address, or
// the /64 network of an IPv6 one.
struct PeerKey {
    quint64 bits = 0;
    bool v4 = false;
    bool operator==(const PeerKey&) const = default;
};

struct PeerKeyHash {
    size_t operator()(const PeerKey& key) const noexcept { return std::hash<quint64>()(key.bits) ^ key.v4; }
};

class frmHTTP : public QObject {
    Q_OBJECT
public:
    static constexpr int kSlots = 256;
    static constexpr int kSlotsPerPeer = kSlots / 2;
    static constexpr int kDefaultIdleMs = 30000;
    static constexpr qint64 kProgressBytes = 16 * 1024;
    // How long a finished reply waits for the client to close its end.
    static constexpr int kLingerMs = 2000;

    explicit frmHTTP(service::frmMain& hub, QObject* parent = nullptr);
    ~frmHTTP() override;

    bool isListening() const { return listenFd_ >= 0; }

private:
    // Waiting: the request is read and its reply is being made (the
    // recent-calls page while it is rebuilt).
    enum class Phase { Free, Reading, Waiting, Replying, Lingering };

    struct Slot {
        int fd = -1;
        // Told apart from an earlier connection of the same slot in events
        // that were already waiting.
        quint32 generation = 0;
        quint32 events = 0; // what the epoll set watches for
        bool SlotFree = true;
        bool SlotError = false;
        // The request was read whole and nothing came after it.
        bool saidAll = false;
        Phase phase = Phase::Free;
        PeerKey peer;
        QString peerText;
        QByteArray request;
        QByteArray requestLine; // as the journal keeps it
        qint64 deadline = 0;    // on clock_, in ms
        // When bytes last moved either way (the accept counting as such), in
        // ns on clock_, and how many moved in all: the slot that gives way
        // when all are taken.
        qint64 lastMoved = 0;
        qint64 moved = 0;
        // The reply in progress: its pieces, then a file (a served file or a
        // kept page's file) from sendFd, sendSize bytes of it.
        QList<QByteArray> pieces;
        qsizetype piece = 0;
        qsizetype offset = 0;
        std::optional<ServedFile> file;
        std::shared_ptr<const KeptBytes> kept;
        int sendFd = -1;
        qint64 sendSize = 0;
        qint64 fileOffset = 0;
        qint64 progress = 0; // bytes since the deadline was last moved
    };

    void Form_Load();
    bool listen(quint16 port, QString& description, long& number);
    void poll_Activated();
    // One round of the epoll set's events; false when none was waiting.
    bool pollRound();
    void handleEvents(const epoll_event* events, int count);
    void listener_ConnectionRequest();
    void sender_DataArrival(int index);
    void sender_Error(int index, int error);
    void sweep_Timeout();

    void route(int index);
    void waitingEvent(int index);
    // Reads and drops what the client sends: more may come, it has ended
    // its side, or the socket failed (errno tells).
    enum class Incoming { Waiting, Ended, Failed };
    Incoming dropIncoming(int index);
    void startReply(int index, HttpReply reply);
    QByteArray header(const HttpReply& reply, qint64 length);
    void pump(int index);
    void endReply(int index);
    void dropReply(Slot& slot);
    void drain(int index);
    void freeSlot(int index, bool reset = false);
    int firstFreeSlot() const;
    int leastProgressSlot() const;
    void noteMoved(Slot& slot, qint64 bytes);
    void watch(int index, quint32 events);
    void setAccepting(bool on);
    void startSweep();
    bool hostAllowed(const HttpRequest& request);
    void journalResult(const Slot& slot, const QString& result);

    service::frmMain& hub_;
    QString appFolder_;
    int listenFd_ = -1;
    int epoll_ = -1;
    bool accepting_ = false;
    std::unique_ptr<QSocketNotifier> poll_;
    std::vector<Slot> sender;
    std::unordered_map<PeerKey, int, PeerKeyHash> peerSlots_;
    PeerNotices refused_;
    PeerNotices gaveWay_;
    RequestHandler router_;
    OwnHostNames ownNames_;
    // While a round's events are handled, the replies they start wait in
    // starting_ (slot index and generation) until the round's journal lines
    // are written.
    bool inRound_ = false;
    std::vector<std::pair<int, quint32>> starting_;
    QTimer sweep_;
    QElapsedTimer clock_;
    int idleMs_ = kDefaultIdleMs;
    struct {
        int status = 0;
        qint64 length = -1;
        QByteArray contentType;
        QByteArray bytes;
    } lastHeader_;
};

// What the hub loads as its web server.
service::frmMain::Part webServerPart();

} // namespace zolt::web
