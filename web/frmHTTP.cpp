#include "web/frmHTTP.h"

#include "service/ServiceGlobals.h"
#include "service/mdlLog.h"
#include "web/DescriptorRoom.h"
#include "web/HttpAuth.h"
#include "web/SlotAdmission.h"

#include <QStringBuilder>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zolt::web {

namespace {

// The epoll data of the listener; a slot's is its index and generation, and
// no slot has this index.
constexpr quint64 kListenerTag = ~quint64(0);
constexpr int kEventsPerRound = 64;
// How long one turn of the event loop may serve clients, round after round.
constexpr qint64 kBusyNs = 2'000'000;
// What one event may read before others get their turn.
constexpr qsizetype kReadPerEvent = 64 * 1024;
constexpr qsizetype kMaxRequestBytes = kMaxHeaderBytes + kMaxBodyBytes;
// After running out of descriptors, accepting waits this long.
constexpr int kAcceptRetryMs = 100;

int idleTimeFromEnvironment() {
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("ZOLT_WEB_IDLE_MS", &ok);
    return ok && ms > 0 ? ms : frmHTTP::kDefaultIdleMs;
}

QString errorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// A listening socket on port of every address of the family; -1 with errno set
// when it cannot be made.
int listeningSocket(int family, quint16 port) {
    const int fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_storage address{};
    socklen_t length = 0;
    if (family == AF_INET6) {
        const int off = 0;
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&address);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(port);
        in6->sin6_addr = in6addr_any;
        length = sizeof(sockaddr_in6);
    } else {
        auto* in4 = reinterpret_cast<sockaddr_in*>(&address);
        in4->sin_family = AF_INET;
        in4->sin_port = htons(port);
        in4->sin_addr.s_addr = htonl(INADDR_ANY);
        length = sizeof(sockaddr_in);
    }
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(fd, SOMAXCONN) == 0)
        return fd;
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
}

bool quietError(int error) {
    // A client that goes away is the ordinary end of a connection.
    return error == ECONNRESET || error == EPIPE || error == ENOTCONN;
}

} // namespace

frmHTTP::frmHTTP(service::frmMain& hub, QObject* parent)
    : QObject(parent), hub_(hub),
      refused_(QStringLiteral("refused: too many connections from it"), mdlLog::WriteWWWLog),
      gaveWay_(QStringLiteral("gave way to a new connection: it made least progress while every slot was "
                              "taken"),
               mdlLog::WriteWWWLog),
      turnedAway_(QStringLiteral("turned away: every slot held a request being answered"),
                  mdlLog::WriteWWWLog),
      throttled_(QStringLiteral("asked to wait: too many failed sign-ins from it"), mdlLog::WriteWWWLog),
      throttledAll_(QStringLiteral("asked to wait: too many failed sign-ins from all addresses together"),
                    mdlLog::WriteWWWLog),
      unjournalled_(QStringLiteral("requests not journalled one by one: more than %1 a second from it, or %2 "
                                   "from all addresses together")
                        .arg(JournalBudget::kLinesPerPeer)
                        .arg(JournalBudget::kLinesOverall),
                    mdlLog::WriteWWWLog),
      router_(hub), replies_(service::globals().gsAppFolder), idleMs_(idleTimeFromEnvironment()) {
    Form_Load();
}

frmHTTP::~frmHTTP() {
    const qint64 now = clock_.elapsed();
    for (PeerNotices* notices :
         {&refused_, &gaveWay_, &turnedAway_, &throttled_, &throttledAll_, &unjournalled_})
        notices->finish(now);
    router_.finishNotices();
    poll_.reset();
    for (size_t i = 0; i < sender.size(); ++i)
        freeSlot(int(i), true);
    if (listenFd_ >= 0)
        ::close(listenFd_);
    if (epoll_ >= 0)
        ::close(epoll_);
}

void frmHTTP::Form_Load() {
    clock_.start();
    slots_ = slotsForLimit(raiseOpenFileLimit());
    perPeer_ = perPeerLimit(slots_);
    sweep_.setInterval(std::clamp(idleMs_ / 4, 20, 250));
    connect(&sweep_, &QTimer::timeout, this, &frmHTTP::sweep_Timeout);

    const long port = hub_.RCWWWPort;
    QString description;
    long number = 0;
    if (port <= 0 || port > 65535) {
        description = QStringLiteral("Invalid port %1").arg(port);
        number = EINVAL;
    } else if (listen(quint16(port), description, number)) {
        poll_ = std::make_unique<QSocketNotifier>(epoll_, QSocketNotifier::Read);
        connect(poll_.get(), &QSocketNotifier::activated, this, &frmHTTP::poll_Activated);
        setAccepting(true);
        return;
    }
    hub_.RCWWWAllow = 0;
    mdlLog::WriteWWWLog(QStringLiteral("Can't opening WWW,") + description + QStringLiteral(" (") +
                        QString::number(number) + QLatin1Char(')'));
    mdlLog::WriteSysLog(QStringLiteral("Can't opening WWW - ") + description, number,
                        QStringLiteral("OpenWeb"));
}

bool frmHTTP::listen(quint16 port, QString& description, long& number) {
    // Any address, IPv6 and IPv4 alike; IPv4 alone where the machine has no IPv6.
    int fd = listeningSocket(AF_INET6, port);
    if (fd < 0 && errno != EADDRINUSE && errno != EACCES)
        fd = listeningSocket(AF_INET, port);
    if (fd >= 0) {
        epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
        if (epoll_ >= 0) {
            listenFd_ = fd;
            return true;
        }
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    number = errno;
    description = errorText(errno);
    return false;
}

void frmHTTP::setAccepting(bool on) {
    if (listenFd_ < 0 || accepting_ == on)
        return;
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = kListenerTag;
    ::epoll_ctl(epoll_, on ? EPOLL_CTL_ADD : EPOLL_CTL_DEL, listenFd_, &event);
    accepting_ = on;
}

void frmHTTP::watch(int index, quint32 events) {
    Slot& slot = sender[size_t(index)];
    if (slot.events == events)
        return;
    slot.events = events;
    epoll_event event{};
    event.events = events;
    event.data.u64 = (quint64(slot.generation) << 32) | quint64(index);
    ::epoll_ctl(epoll_, EPOLL_CTL_MOD, slot.fd, &event);
}

void frmHTTP::poll_Activated() {
    // Rounds follow each other while events keep coming, so a busy server
    // does not go through the whole event loop's poll for every few events;
    // after kBusyNs the rest of the service's work comes between, and the
    // notifier fires again while events are waiting.
    const qint64 until = clock_.nsecsElapsed() + kBusyNs;
    do {
        if (!pollRound())
            return;
    } while (clock_.nsecsElapsed() < until);
}

bool frmHTTP::pollRound() {
    epoll_event events[kEventsPerRound];
    const int count = ::epoll_wait(epoll_, events, kEventsPerRound, 0);
    if (count <= 0)
        return false;
    router_.startRound();
    {
        // The round's journal lines go out in one write, before the replies
        // they tell of: a client never has a reply whose line is not written.
        mdlLog::HeldLines held;
        inRound_ = true;
        handleEvents(events, count);
        inRound_ = false;
    }
    for (const auto& [index, generation] : starting_) {
        const Slot& slot = sender[size_t(index)];
        if (!slot.SlotFree && slot.generation == generation && slot.phase == Phase::Replying)
            pump(index);
    }
    starting_.clear();
    return true;
}

void frmHTTP::handleEvents(const epoll_event* events, int count) {
    for (int k = 0; k < count; ++k) {
        const quint64 tag = events[k].data.u64;
        if (tag == kListenerTag) {
            listener_ConnectionRequest();
            continue;
        }
        const size_t index = size_t(tag & 0xFFFFFFFFu);
        if (index >= sender.size())
            continue;
        Slot& slot = sender[index];
        if (slot.SlotFree || slot.generation != quint32(tag >> 32))
            continue;
        switch (slot.phase) {
        case Phase::Reading:
            sender_DataArrival(int(index));
            break;
        case Phase::Waiting:
            waitingEvent(int(index));
            break;
        case Phase::Replying:
            pump(int(index));
            break;
        case Phase::Lingering:
            drain(int(index));
            break;
        case Phase::Free:
            break;
        }
    }
}

void frmHTTP::listener_ConnectionRequest() {
    // A batch at a time, so a flood of connections cannot hold up the rest.
    // Connections are taken whatever the slots hold, and one that finds none
    // to take (every slot holds a request being answered) is closed at once:
    // a client never waits in the system's queue behind thousands of
    // connections that send nothing.
    for (int accepted = 0; accepted < kEventsPerRound; ++accepted) {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        const int fd = ::accept4(listenFd_, reinterpret_cast<sockaddr*>(&address), &length,
                                 SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                // Out of descriptors or memory: try again a little later.
                setAccepting(false);
                QTimer::singleShot(kAcceptRetryMs, this, [this] { setAccepting(true); });
            }
            return;
        }
        Peer peer = peerOf(address);
        if (const auto it = peerSlots_.find(peer.key); it != peerSlots_.end() && it->second >= perPeer_) {
            ::close(fd);
            refused_.note(peerName(peer.key), clock_.elapsed());
            startSweep();
            continue;
        }
        int index = takeFreeSlot();
        if (index < 0) {
            // Whether it came with (the start of) its request.
            int waiting = 0;
            const bool sent = ::ioctl(fd, SIOCINQ, &waiting) == 0 && waiting > 0;
            index = slotToGiveWay(sender, clock_.nsecsElapsed(), sent); // it gives way below
            if (index < 0) {
                const linger abortive{1, 0};
                ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
                ::close(fd);
                turnedAway_.note(peerName(peer.key), clock_.elapsed());
                startSweep();
                continue;
            }
        }
        Slot& slot = sender[size_t(index)];
        if (!slot.SlotFree) {
            gaveWay_.note(peerName(slot.peer), clock_.elapsed());
            // A finished reply ends with the plain close, so its client
            // still reads it whole; anything else is cut with a reset.
            const bool finished = slot.phase == Phase::Lingering;
            slot.SlotError = !finished;
            freeSlot(index, !finished);
            free_.pop_back(); // the slot freed just now is the newcomer's
        }
        ++peerSlots_[peer.key];
        slot.fd = fd;
        slot.SlotFree = false;
        slot.SlotError = false;
        slot.phase = Phase::Reading;
        slot.peer = peer.key;
        slot.peerText = std::move(peer.text);
        slot.request.clear();
        slot.requestLine.clear();
        slot.deadline = clock_.elapsed() + idleMs_;
        slot.begun = clock_.nsecsElapsed();
        slot.moved = 0;
        slot.sheltered = mayShelter(sender, slot.peer, slot.begun);
        slot.events = EPOLLIN;
        epoll_event event{};
        event.events = slot.events;
        event.data.u64 = (quint64(slot.generation) << 32) | quint64(index);
        if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) != 0) {
            freeSlot(index, true);
            continue;
        }
        startSweep();
        // A client usually sends its request with the end of the handshake:
        // read it now, so it counts before the next connection looks for a
        // slot to take.
        sender_DataArrival(index);
    }
}

void frmHTTP::startSweep() {
    if (!sweep_.isActive())
        sweep_.start();
}

void frmHTTP::sender_DataArrival(int index) {
    Slot& slot = sender[size_t(index)];
    bool closed = false;
    char buffer[16 * 1024];
    qsizetype taken = 0;
    while (taken < kReadPerEvent && slot.request.size() <= kMaxRequestBytes) {
        const ssize_t n = ::recv(slot.fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            slot.request.append(buffer, n);
            taken += n;
            slot.moved += n;
            // A short read took all there was; the epoll set tells when more comes.
            if (size_t(n) < sizeof buffer)
                break;
            continue;
        }
        if (n == 0) {
            closed = true;
            break;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            break;
        sender_Error(index, errno);
        return;
    }
    switch (checkGathered(slot.request)) {
    case Gathered::Incomplete:
        if (closed)
            freeSlot(index); // the client gave up before its request was whole
        else if (slot.request.size() > kMaxRequestBytes)
            startReply(index, errorReply(413));
        return;
    case Gathered::Complete:
        // A client that shut its sending side after the request still gets the reply.
        route(index);
        return;
    case Gathered::UnknownMethod:
        startReply(index, errorReply(501));
        return;
    case Gathered::TooLarge:
        startReply(index, errorReply(413));
        return;
    case Gathered::Bad:
        startReply(index, errorReply(400));
        return;
    }
}

bool frmHTTP::hostAllowed(const HttpRequest& request) {
    // Browsers always name the host; a client without the header is no browser
    // that another site could lead here.
    const auto host = request.header("Host");
    return !host || ownNames_.accepts(*host);
}

void frmHTTP::route(int index) {
    Slot& slot = sender[size_t(index)];
    slot.requestLine = journalRequestLine(slot.request);
    const auto request = parseRequest(slot.request);
    slot.saidAll = request && request->size == slot.request.size();
    slot.request = QByteArray();
    if (!request) {
        startReply(index, errorReply(400));
        return;
    }
    if (hub_.RCWWWProtect != 1 && !hostAllowed(*request)) {
        startReply(index, foreignHostReply());
        return;
    }
    if (hub_.RCWWWProtect == 1) {
        // An address that guessed wrong too often is not even checked until
        // its wait is over, whatever it sends. Its requests meanwhile are
        // counted in the notice's minute line, not journalled one by one.
        const qint64 now = clock_.elapsed();
        if (const auto wait = signIns_.waitFor(slot.peer, now); wait.ms > 0) {
            if (wait.overall)
                throttledAll_.note(QStringLiteral("Addresses not signed in from before"), now);
            else
                throttled_.note(peerName(slot.peer), now);
            startSweep();
            startReply(index, tooManySignInsReply(wait.ms, wait.overall, service::globals().gsAppTitle),
                       false);
            return;
        }
    }
    if (!authorized(*request, hub_.RCWWWProtect, hub_.RCWWWUserName, hub_.RCWWWPass)) {
        // A request without credentials is a browser's first ask, no guess.
        if (request->header("Authorization")) {
            signIns_.failed(slot.peer, clock_.elapsed());
            startSweep();
        }
        startReply(index, AccessDenied());
        return;
    }
    if (hub_.RCWWWProtect == 1)
        signIns_.signedIn(slot.peer, clock_.elapsed());
    slot.phase = Phase::Waiting;
    slot.deadline = clock_.elapsed() + idleMs_;
    router_.handle(*request, [this, index, generation = slot.generation](HttpReply reply) {
        // The connection may have ended, or its slot passed on, meanwhile.
        const Slot& waiting = sender[size_t(index)];
        if (!waiting.SlotFree && waiting.generation == generation && waiting.phase == Phase::Waiting)
            startReply(index, std::move(reply));
    });
}

void frmHTTP::waitingEvent(int index) {
    // Whatever the client sends now is dropped; a client that shut its
    // sending side still gets the reply.
    switch (dropIncoming(index)) {
    case Incoming::Waiting:
        return;
    case Incoming::Ended:
        watch(index, 0);
        return;
    case Incoming::Failed:
        sender_Error(index, errno);
        return;
    }
}

frmHTTP::Incoming frmHTTP::dropIncoming(int index) {
    Slot& slot = sender[size_t(index)];
    char buffer[4096];
    for (qsizetype taken = 0; taken < kReadPerEvent;) {
        const ssize_t n = ::recv(slot.fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            taken += n;
            continue;
        }
        if (n == 0)
            return Incoming::Ended;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? Incoming::Waiting : Incoming::Failed;
    }
    return Incoming::Waiting;
}

void frmHTTP::journalResult(const Slot& slot, const QString& result) {
    if (!journalBudget_.take(slot.peer, clock_.elapsed())) {
        unjournalled_.note(peerName(slot.peer), clock_.elapsed());
        startSweep();
        return;
    }
    // Built in one piece: a line per request.
    mdlLog::WriteWWWLog(slot.peerText % QLatin1String(" \"") % QLatin1String(slot.requestLine) %
                        QLatin1String("\" ") % result);
}

void frmHTTP::startReply(int index, HttpReply reply, bool journal) {
    Slot& slot = sender[size_t(index)];
    if (slot.requestLine.isEmpty())
        slot.requestLine = journalRequestLine(slot.request);
    const int status = reply.status;
    if (!replies_.load(slot, std::move(reply))) {
        startReply(index, errorReply(404), journal);
        return;
    }
    if (journal)
        journalResult(slot, QString::number(status));
    slot.request = QByteArray();
    slot.progressMark = slot.moved;
    slot.recent.start(clock_.nsecsElapsed());
    slot.phase = Phase::Replying;
    slot.deadline = clock_.elapsed() + idleMs_;
    if (inRound_)
        starting_.emplace_back(index, slot.generation);
    else
        pump(index);
}

void frmHTTP::pump(int index) {
    Slot& slot = sender[size_t(index)];
    const ReplyPump::Step step = replies_.send(slot);
    switch (step.sent) {
    case ReplyPump::Sent::Blocked:
        watch(index, EPOLLOUT);
        return;
    case ReplyPump::Sent::Finished:
        endReply(index);
        return;
    case ReplyPump::Sent::Cut:
        slot.SlotError = true;
        freeSlot(index, true);
        return;
    case ReplyPump::Sent::Failed:
        sender_Error(index, step.error);
        return;
    }
}

void frmHTTP::endReply(int index) {
    Slot& slot = sender[size_t(index)];
    if (replies_.finish(slot) == ReplyPump::After::Close) {
        freeSlot(index);
        return;
    }
    slot.phase = Phase::Lingering;
    slot.deadline = clock_.elapsed() + std::min(idleMs_, kLingerMs);
    watch(index, EPOLLIN);
}

void frmHTTP::drain(int index) {
    // Closed, or failed: either way the connection is over.
    if (dropIncoming(index) != Incoming::Waiting)
        freeSlot(index);
}

void frmHTTP::sender_Error(int index, int error) {
    Slot& slot = sender[size_t(index)];
    if (!quietError(error)) {
        const QString line = QStringLiteral("sender_Error:") + errorText(error) + QStringLiteral(" (") +
                             QString::number(error) + QLatin1Char(')');
        mdlLog::WriteWWWLog(line);
        mdlLog::WriteSysLog(line, 0, QString());
    }
    slot.SlotError = true;
    freeSlot(index, true);
}

void frmHTTP::sweep_Timeout() {
    const qint64 now = clock_.elapsed();
    refused_.flush(now);
    gaveWay_.flush(now);
    turnedAway_.flush(now);
    throttled_.flush(now);
    throttledAll_.flush(now);
    unjournalled_.flush(now);
    router_.flushNotices();
    signIns_.forgetQuiet(now);
    bool busy = refused_.holding() || gaveWay_.holding() || turnedAway_.holding() || throttled_.holding() ||
                throttledAll_.holding() || unjournalled_.holding() || router_.holdingNotices() ||
                signIns_.holding();
    sampleProgress(sender, clock_.nsecsElapsed());
    for (int i = 0; i < int(sender.size()); ++i) {
        Slot& slot = sender[size_t(i)];
        if (slot.SlotFree)
            continue;
        busy = true;
        if (now < slot.deadline)
            continue;
        switch (slot.phase) {
        case Phase::Reading:
            startReply(i, errorReply(408));
            break;
        case Phase::Waiting:
            startReply(i, errorReply(503));
            break;
        case Phase::Replying:
            // A client that took enough since the last look gets another
            // idle time, however little we could write to it meanwhile.
            if (const qint64 taken = takenBytes(slot); taken - slot.progressMark >= kProgressBytes) {
                slot.progressMark = taken;
                slot.deadline = now + idleMs_;
                break;
            }
            // The client takes nothing, or next to nothing.
            journalResult(slot, QStringLiteral("cut: the client took too little of the reply"));
            slot.SlotError = true;
            freeSlot(i, true);
            break;
        case Phase::Lingering:
        case Phase::Free:
            freeSlot(i);
            break;
        }
    }
    if (!busy)
        sweep_.stop();
}

int frmHTTP::takeFreeSlot() {
    if (!free_.empty()) {
        const int index = free_.back();
        free_.pop_back();
        return index;
    }
    // Made only when first needed: the table holds no more than were ever
    // held at once.
    if (int(sender.size()) < slots_) {
        sender.emplace_back();
        return int(sender.size()) - 1;
    }
    return -1;
}

void frmHTTP::freeSlot(int index, bool reset) {
    Slot& slot = sender[size_t(index)];
    if (slot.fd >= 0) {
        // Closing the descriptor also takes it out of the epoll set.
        if (reset) {
            // A cut reply ends in a reset, so the client cannot take it for whole.
            const linger abortive{1, 0};
            ::setsockopt(slot.fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
        }
        ::close(slot.fd);
        slot.fd = -1;
    }
    if (slot.SlotFree)
        return;
    if (auto it = peerSlots_.find(slot.peer); it != peerSlots_.end() && --it->second <= 0)
        peerSlots_.erase(it);
    slot.SlotFree = true;
    slot.SlotError = false;
    slot.saidAll = false;
    slot.phase = Phase::Free;
    slot.events = 0;
    ++slot.generation;
    slot.peer = {};
    slot.peerText.clear();
    slot.request = QByteArray();
    slot.requestLine.clear();
    dropReply(slot);
    slot.begun = 0;
    slot.moved = 0;
    slot.sheltered = false;
    free_.push_back(index);
    if (poll_)
        setAccepting(true);
}

service::frmMain::Part webServerPart() {
    service::frmMain::Part part;
    part.load = [](service::frmMain& hub) -> std::unique_ptr<QObject> {
        return std::make_unique<frmHTTP>(hub);
    };
    return part;
}

} // namespace zolt::web
