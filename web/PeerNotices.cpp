/*
 * Limits journal lines per peer. note writes a peer's first event at once and then only counts,
 * writing a count line once a minute has passed. flush writes counts due after a minute and
 * forgets peers that were quiet. finish writes every count still held. All of them share the
 * peers_ table of last-line times and counts.
 */
#include "web/PeerNotices.h"

namespace zolt::web {

namespace {

const QString kOtherPeers = QStringLiteral("(other addresses)");

} // namespace

PeerNotices::PeerNotices(QString event, std::function<void(const QString&)> write)
    : event_(std::move(event)), write_(std::move(write)) {}

void PeerNotices::note(const QString& peer, qint64 nowMs) {
    QString key = peer;
    // Past the cap, a new address is counted under one shared entry; addresses already held keep
    // their own.
    if (!peers_.contains(key) && peers_.size() >= kMaxPeers)
        key = kOtherPeers;
    const auto it = peers_.find(key);
    if (it == peers_.end()) {
        write_(key + QLatin1Char(' ') + event_);
        // The first line is written and the count starts at zero after it.
        peers_.insert(key, {nowMs, 0});
        return;
    }
    ++it->count;
    // Trace: an event at 0 s writes a line; events at 10 s and 70 s raise the count to 2, and the
    // 70 s one writes "2 times" and resets the count.
    if (nowMs - it->lastLineMs >= kQuietMs)
        writeCount(key, *it, nowMs);
}

void PeerNotices::flush(qint64 nowMs) {
    for (auto it = peers_.begin(); it != peers_.end();) {
        if (nowMs - it->lastLineMs < kQuietMs) {
            ++it;
        } else if (it->count > 0) {
            writeCount(it.key(), *it, nowMs);
            ++it;
        } else {
            // A peer with nothing counted for a minute is forgotten, so its next event is written
            // at once again.
            it = peers_.erase(it);
        }
    }
}

void PeerNotices::finish(qint64 nowMs) {
    for (auto it = peers_.begin(); it != peers_.end(); ++it) {
        if (it->count > 0)
            writeCount(it.key(), *it, nowMs);
    }
    peers_.clear();
}

void PeerNotices::writeCount(const QString& peer, Held& held, qint64 nowMs) {
    write_(peer + QLatin1Char(' ') + event_ + QStringLiteral(" (") + QString::number(held.count) +
           QLatin1String(held.count == 1 ? " time in the last minute)" : " times in the last minute)"));
    held = {nowMs, 0};
}

} // namespace zolt::web
