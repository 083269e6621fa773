#pragma once

#include "service/frmMain.h"
#include "web/ClientSlot.h"
#include "web/HttpReply.h"
#include "web/JournalBudget.h"
#include "web/OwnHostNames.h"
#include "web/PeerKey.h"
#include "web/PeerNotices.h"
#include "web/ReplyPump.h"
#include "web/Router.h"
#include "web/SignInThrottle.h"

#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

struct epoll_event;

namespace zolt::web {

// The service's web server: listens on the hub's RCWWWPort, serves as many
// clients at a time as the open-file limit has room for (raised to the hard
// limit when the server starts, DescriptorRoom), one request per connection,
// each answered and closed. Built when the hub loads it and stopped when the
// hub drops it.
//
// The sockets are watched through one epoll set, itself watched by the
// service's event loop, so a connection costs no object of its own. Replies
// go out from their pieces (pages kept for every client) and files as fast as
// each socket drains; nothing is copied per connection. The table grows to
// as many slots as were ever held at once, a slot holding no buffer while
// its client is idle.
//
// Slots stay available: a client must send its whole request within the
// idle time, 30 s, or the time in milliseconds that the environment variable
// ZOLT_WEB_IDLE_MS gives; a reply that the client takes less than
// kProgressBytes of in that time is cut (what it took counts, not what we
// wrote: the system takes a large part of a reply at once, and a slow but
// steady reader must not look idle while it drains that); one peer address
// (an IPv6 /64 network counting as one) holds at most perPeerLimit of the table
// slots, further connections from it being closed at once; and only when
// every slot is taken, a new connection takes the slot of a finished reply,
// else of a
// client still sending its request (a few newcomers per address, and a few
// dozen of all addresses together, given a second to start it, in which
// they give way only to a newcomer that came with its request, or, the
// oldest once that many wait, to one that sent nothing either), and only
// when there is none of a reply whose client has stopped taking it
// (SlotAdmission): of requests, the one that has made least progress for the
// time it has held its slot; of replies, the one whose client has taken
// nothing longest (RecentProgress). A reply being taken and a request sent
// whole never give way. A new connection that finds no slot to take is closed at once, so
// none waits in the system's queue behind others. So slow clients cannot
// shut an ordinary request out, whatever their addresses, nor cut off a
// download in progress. With a password, an address that fails to sign in
// too often must wait before its next try, and so do all addresses the owner
// has not signed in from while many fail together (SignInThrottle), answered
// 429. Refusals, connections that gave way and addresses made to wait are
// journalled once per peer (or once for all held together) and then counted
// (PeerNotices), what is counted when the server stops being written then;
// the 429s are in that count, not lines of their own. Requests are
// journalled a line each as JournalBudget allows (a few a second from one
// address, a few dozen from all together); the rest are counted the same
// way.
class frmHTTP : public QObject {
    Q_OBJECT
public:
    // What one address may hold of a table of slots.
    static constexpr int perPeerLimit(int tableSize) { return std::clamp(tableSize / 4, 8, 32); }
    static constexpr int kDefaultIdleMs = 30000;
    static constexpr qint64 kProgressBytes = 16 * 1024;
    // How long a finished reply waits for the client to close its end.
    static constexpr int kLingerMs = 2000;

    explicit frmHTTP(service::frmMain& hub, QObject* parent = nullptr);
    ~frmHTTP() override;

    bool isListening() const { return listenFd_ >= 0; }
    int slotCount() const { return slots_; }

private:
    using Slot = ClientSlot;
    using Phase = ClientSlot::Phase;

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
    // journal: false for a reply that a notice counts instead of a line.
    void startReply(int index, HttpReply reply, bool journal = true);
    void pump(int index);
    void endReply(int index);
    void drain(int index);
    // A free slot for a new connection, made if need be; -1 when the table
    // is full.
    int takeFreeSlot();
    void freeSlot(int index, bool reset = false);
    void watch(int index, quint32 events);
    void setAccepting(bool on);
    void startSweep();
    bool hostAllowed(const HttpRequest& request);
    void journalResult(const Slot& slot, const QString& result);

    service::frmMain& hub_;
    int listenFd_ = -1;
    int epoll_ = -1;
    bool accepting_ = false;
    std::unique_ptr<QSocketNotifier> poll_;
    int slots_ = 0;
    int perPeer_ = 0;
    // The slots made so far (up to slots_), and those of them free.
    std::vector<Slot> sender;
    std::vector<int> free_;
    std::unordered_map<PeerKey, int, PeerKeyHash> peerSlots_;
    PeerNotices refused_;
    PeerNotices gaveWay_;
    PeerNotices turnedAway_;
    PeerNotices throttled_;
    PeerNotices throttledAll_;
    PeerNotices unjournalled_;
    JournalBudget journalBudget_;
    SignInThrottle signIns_;
    RequestHandler router_;
    OwnHostNames ownNames_;
    ReplyPump replies_;
    // While a round's events are handled, the replies they start wait in
    // starting_ (slot index and generation) until the round's journal lines
    // are written.
    bool inRound_ = false;
    std::vector<std::pair<int, quint32>> starting_;
    QTimer sweep_;
    QElapsedTimer clock_;
    int idleMs_ = kDefaultIdleMs;
};

// What the hub loads as its web server.
service::frmMain::Part webServerPart();

} // namespace zolt::web
