/*
 * Implements the message control on top of an Inbox that listens on this control's socket in the
 * channel folder and a map of PeerLinks to the other sockets there. Arrived texts go through
 * arrived into a queue that deliverNext empties one per posted event via MessageArrived, pausing
 * the inbox while too many characters wait. Send rescans the folder with refreshPeers and enqueues
 * one encoded frame on each link, so each receiver keeps its own ordered queue across sends. A
 * timer or RemovalWatch calls checkSocket, which re-runs Connect when the own socket is gone, and
 * flush drives the links with poll outside the event loop.
 */
#include "platform/channel/uDi.h"

#include "platform/channel/ChannelFolder.h"
#include "platform/channel/Frames.h"
#include "platform/channel/Inbox.h"
#include "platform/channel/PeerLink.h"

#include "common/RemovalWatch.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <poll.h>
#include <set>
#include <vector>

namespace zolt {

namespace {

// Send checks against the public limit, so it must equal the limit the channel code itself
// carries; a mismatch breaks the build instead of letting a text through that a frame cannot hold.
static_assert(uDi::kMaxTextBytes == channel::kMaxTextBytes);

// A channel folder that vanishes between its check and the bind (another
// control removing it as empty) is made again.
constexpr int kAttachAttempts = 3;
// Period of the polling timer, which runs only when RemovalWatch cannot watch the socket path.
constexpr int kSocketCheckMs = 2000;
// Upper bound on how long the destructor blocks while queued frames still drain.
constexpr int kDestructorFlushMs = 2000;
// Characters of arrived texts waiting for their handlers before reading stops.
constexpr qsizetype kMaxWaitingChars = 32 * 1024 * 1024;
// Reading resumes only below half the limit (16 Mi characters), so the inbox does not flip between
// paused and reading on every text.
constexpr qsizetype kResumeWaitingChars = kMaxWaitingChars / 2;

} // namespace

// Inbox, timer and removal watch are children of this object and go with it; the inbox hands every
// received text to arrived.
uDi::uDi(QObject* parent)
    : QObject(parent), inbox_(new channel::Inbox([this](const QString& text) { arrived(text); }, this)),
      watch_(new QTimer(this)), removal_(new RemovalWatch(this)) {
    watch_->setInterval(kSocketCheckMs);
    connect(watch_, &QTimer::timeout, this, &uDi::checkSocket);
    connect(removal_, &RemovalWatch::touched, this, &uDi::checkSocket);
}

uDi::~uDi() {
    // Flush before detach: links_ survive detach, and frames Send already accepted get up to 2 s
    // to reach their receivers.
    flush(kDestructorFlushMs);
    detach();
}

bool uDi::isConnected() const {
    return inbox_->isListening();
}

QString uDi::socketPath() const {
    return inbox_->socketPath();
}

// Each attempt prepares the folder again; only a listen that reports its folder vanished is
// retried, up to kAttachAttempts times, while any other failure leaves the loop, detaches and
// raises ChannelClosed if the control was attached before.
bool uDi::Connect(long channel) {
    const bool wasAttached = isConnected();
    for (int attempt = 0; attempt < kAttachAttempts; ++attempt) {
        QString error;
        const QString folder = channel::prepareChannelFolder(channel, &error);
        if (folder.isEmpty()) {
            error_ = error;
            break;
        }
        if (isConnected() && folder == folder_ && channel == channel_) {
            // Same channel in the same folder: when the socket file is still there the call is
            // only a check and changes nothing.
            if (inbox_->socketIntact()) {
                error_.clear();
                return true;
            }
            // Our socket was removed: a new one; senders already connected stay.
        } else if (isConnected()) {
            detach(); // another channel or installation: earlier senders are not ours any more
        }
        bool missingFolder = false;
        if (inbox_->listen(folder, &error, &missingFolder)) {
            channel_ = channel;
            folder_ = folder;
            // An idle control is woken only when its socket's folder changes;
            // the timer looks where the kernel cannot tell.
            if (removal_->watch(inbox_->socketPath())) {
                watch_->stop();
                // The socket may have gone between listen and the start of the watch; a posted
                // check makes sure such a removal is not missed.
                if (!inbox_->socketIntact())
                    QTimer::singleShot(0, this, &uDi::checkSocket);
            } else {
                // Without a kernel watch the 2 s timer is the only way the removal of the socket
                // is noticed.
                watch_->start();
            }
            error_.clear();
            return true;
        }
        error_ = error;
        if (!missingFolder)
            break;
    }
    detach();
    if (wasAttached)
        emit ChannelClosed();
    return false;
}

bool uDi::Send(const QString& text) {
    if (!isConnected()) {
        error_ = QStringLiteral("the control is not attached to a channel");
        return false;
    }
    const QByteArray payload = text.toUtf8();
    // The limit is in UTF-8 bytes, not characters: 3 million characters of three bytes each make
    // 9,000,000 bytes, more than 8,388,608, and are refused.
    if (payload.size() > kMaxTextBytes) {
        error_ = QStringLiteral("the text is %1 bytes long; a channel carries at most %2 bytes")
                     .arg(payload.size())
                     .arg(kMaxTextBytes);
        return false;
    }
    // The peer set is rebuilt on every Send, so a control attached since the last Send receives
    // this text.
    refreshPeers();
    const QByteArray frame = channel::encodeFrame(payload);
    const QString prefix = folder_ + QLatin1Char('/');
    // Only links inside the current folder whose enqueue took the frame count; links left from an
    // earlier folder keep draining but get no new texts.
    lastReceivers_ = 0;
    for (auto& [path, link] : links_) {
        if (path.startsWith(prefix) && link->enqueue(frame))
            ++lastReceivers_;
    }
    error_.clear();
    return true;
}

void uDi::Disconnect() {
    if (!isConnected())
        return;
    detach();
    emit ChannelClosed();
}

// Arrivals not yet delivered are dropped, but links_ stay so sent texts keep draining; the pause
// is lifted so a later listen reads again.
void uDi::detach() {
    inbox_->close();
    inbox_->setPaused(false);
    watch_->stop();
    removal_->stop();
    arrivals_.clear();
    arrivalBytes_ = 0;
    channel::removeEmptyFolders(folder_);
    folder_.clear();
    channel_ = -1;
}

void uDi::dropClosedLinks() {
    std::erase_if(
        links_, [](const auto& entry) { return entry.second->state() == channel::PeerLink::State::Closed; });
}

// Links to every other socket in the channel folder now: a new peer gets a
// connection, a vanished one loses it. Links into an earlier folder stay only
// while texts wait in them.
void uDi::refreshPeers() {
    dropClosedLinks();
    const QString prefix = folder_ + QLatin1Char('/');
    const QString own = inbox_->socketName();
    std::set<QString> present;
    // When the folder cannot be opened, present stays empty and every link into the current folder
    // is removed below.
    if (DIR* dir = ::opendir(QFile::encodeName(folder_).constData())) {
        while (const dirent* entry = ::readdir(dir)) {
            // DT_UNKNOWN is let through because some file systems do not fill d_type; the name
            // check below then decides.
            if (entry->d_type != DT_SOCK && entry->d_type != DT_UNKNOWN)
                continue;
            const QString name = QFile::decodeName(entry->d_name);
            if (name.endsWith(QLatin1String(".sock")) && name != own)
                present.insert(prefix + name);
        }
        ::closedir(dir);
    }
    std::erase_if(links_, [&](const auto& entry) {
        if (entry.first.startsWith(prefix))
            return present.count(entry.first) == 0;
        // A link into an earlier folder is kept only while it still holds queued bytes.
        return entry.second->pendingBytes() == 0;
    });
    for (const QString& path : present) {
        if (links_.count(path) != 0)
            continue;
        auto link = std::make_unique<channel::PeerLink>(path);
        // A link whose open fails is not stored; the next Send tries that socket again.
        if (link->open())
            links_.emplace(path, std::move(link));
    }
}

// Each round pumps waiting connects and polls connected links that still hold bytes for POLLOUT,
// until a round finds neither (true) or the deadline passes (false).
bool uDi::flush(int msecs) {
    const QDeadlineTimer deadline(msecs);
    for (;;) {
        dropClosedLinks();
        std::vector<pollfd> polls;
        std::vector<channel::PeerLink*> polled;
        bool waiting = false;
        for (auto& [path, link] : links_) {
            if (link->pendingBytes() == 0)
                continue;
            if (link->state() == channel::PeerLink::State::Waiting) {
                link->pump();
                waiting = waiting || link->state() == channel::PeerLink::State::Waiting;
            }
            if (link->state() == channel::PeerLink::State::Connected && link->pendingBytes() > 0) {
                polls.push_back(pollfd{link->fd(), POLLOUT, 0});
                polled.push_back(link.get());
            }
        }
        if (polls.empty() && !waiting)
            return true;
        if (deadline.hasExpired())
            return false;
        int timeout = int(std::min<qint64>(deadline.remainingTime(), INT_MAX));
        if (waiting)
            timeout = timeout < 0 ? 10 : std::min(timeout, 10);
        const int ready = ::poll(polls.data(), polls.size(), timeout);
        // An interrupted poll just starts another round.
        if (ready < 0 && errno != EINTR)
            return false;
        for (size_t i = 0; i < polls.size(); ++i) {
            if (polls[i].revents != 0)
                polled[i]->pump();
        }
    }
}

void uDi::arrived(const QString& text) {
    if (!isConnected())
        return;
    arrivals_.push_back(text);
    // Counted in QString characters, so the 32 Mi limit is in UTF-16 units, not bytes.
    arrivalBytes_ += text.size();
    if (arrivalBytes_ > kMaxWaitingChars)
        inbox_->setPaused(true); // senders wait until the handlers catch up
    scheduleDelivery();
}

// One arrival per event: a handler that runs a local event loop sees the next
// text inside it, in order, but never deeper than kMaxNestedDeliveries.
void uDi::scheduleDelivery() {
    // At most one delivery is posted at a time, and none while kMaxNestedDeliveries handlers are
    // already running.
    if (deliveryPosted_ || arrivals_.empty() || deliveryDepth_ >= kMaxNestedDeliveries)
        return;
    deliveryPosted_ = true;
    QMetaObject::invokeMethod(
        this, [this] { deliverNext(); }, Qt::QueuedConnection);
}

void uDi::deliverNext() {
    deliveryPosted_ = false;
    if (arrivals_.empty() || deliveryDepth_ >= kMaxNestedDeliveries)
        return;
    const QString text = std::move(arrivals_.front());
    arrivals_.pop_front();
    arrivalBytes_ -= text.size();
    if (arrivalBytes_ < kResumeWaitingChars)
        inbox_->setPaused(false);

    // The handler may delete this control; the QPointer turns that into an early return instead of
    // touching freed members.
    const QPointer<uDi> self(this);
    ++deliveryDepth_;
    // Scheduling before the emit lets a handler that spins a local event loop get the next text
    // inside it; at depth 8 this stops, and the decrement after the handler returns starts
    // delivery again.
    scheduleDelivery();
    emit MessageArrived(text);
    if (!self)
        return;
    --deliveryDepth_;
    scheduleDelivery();
}

void uDi::checkSocket() {
    if (isConnected() && !inbox_->socketIntact())
        Connect(channel_);
}

} // namespace zolt
