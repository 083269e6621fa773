#pragma once

#include "web/KeptBytes.h"
#include "web/PeerKey.h"
#include "web/RecentProgress.h"
#include "web/ServedFile.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace zolt::web {

// One of the web server's client slots: the connection it holds and how far
// that connection has got.
struct ClientSlot {
    // Waiting: the request is read and its reply is being made (the
    // recent-calls page while it is rebuilt).
    enum class Phase { Free, Reading, Waiting, Replying, Lingering };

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
    qint64 deadline = 0;    // on the server's clock, in ms
    // When the connection was accepted, in ns on the server's clock, and how
    // many bytes moved either way since: what its progress is measured by.
    qint64 begun = 0;
    qint64 moved = 0;
    // A newcomer whose first second to send its request is kept for it
    // (SlotAdmission).
    bool sheltered = false;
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
    // The client's progress when the deadline was last moved.
    qint64 progressMark = 0;
    // The reply's progress over the last few seconds.
    RecentProgress recent;
};

} // namespace zolt::web
