#pragma once

#include <QHash>
#include <QString>

#include <functional>

namespace zolt::web {

// Journal lines about something a flood repeats per peer address (a refused
// connection, a connection that gave way): the first of an address is
// written at once, later ones at most once a minute with their count, so a
// client that reconnects in a loop adds a line a minute, not a line a try.
class PeerNotices {
public:
    static constexpr qint64 kQuietMs = 60'000;
    // Past this many addresses held at once, the others share one count.
    static constexpr qsizetype kMaxPeers = 1024;

    // event follows the address in each line ("refused: too many connections
    // from it"); write journals one line.
    PeerNotices(QString event, std::function<void(const QString&)> write);

    // One more of the event from peer, at nowMs of a steady clock.
    void note(const QString& peer, qint64 nowMs);
    // Writes the counts held back for a minute and forgets quiet addresses;
    // call it every second or so while holding() is true.
    void flush(qint64 nowMs);
    // Writes every count held back, at once: what the server counted is
    // journalled also when it stops within the minute.
    void finish(qint64 nowMs);
    bool holding() const { return !peers_.isEmpty(); }

private:
    struct Held {
        qint64 lastLineMs = 0;
        qint64 count = 0; // since that line
    };
    void writeCount(const QString& peer, Held& held, qint64 nowMs);

    QString event_;
    std::function<void(const QString&)> write_;
    QHash<QString, Held> peers_;
};

} // namespace zolt::web
