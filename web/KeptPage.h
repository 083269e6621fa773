#pragma once

#include "web/KeptBytes.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace zolt::web {

// What a page cares about of a file: which file the name leads to, its
// length and when it was last written. A missing file has a stamp too.
struct FileStamp {
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;

    static FileStamp of(const QString& path);
    bool operator==(const FileStamp&) const = default;
};

// The files a page was built from, each stamped before it was read. The
// kernel stamps a write with the time of its clock tick, so a file written
// again within the tick of its stamp may keep it: a stamp taken within that
// tick is unsettled, and a page with one is built again. Stamping with
// Settle::Wait waits out the tick first (a few milliseconds at most), so the
// page built from the file is trusted at once.
class Stamps {
public:
    enum class Settle { Now, Wait };

    void add(const QString& path, Settle settle = Settle::Now);
    bool unchanged() const;
    // The same, looked at once per round of the server's events (round 0:
    // every time). A round serves requests that arrived before it began, so
    // a change made before a request was sent shows at the round's first look.
    bool unchanged(quint64 round) const;

private:
    struct Entry {
        QString path;
        FileStamp stamp;
        bool settled = false;
    };
    QList<Entry> files_;
    mutable quint64 unchangedInRound_ = 0;
};

// A page kept between requests: its bytes before and after the time it
// shows. Every connection that sends it shares them; the tail, the bulk of a
// long page, goes out from its file.
struct KeptPage {
    QByteArray head;
    bool showsTime = false;
    std::shared_ptr<const KeptBytes> tail;
    // Bytes at the end of the tail that only some replies send (the calls
    // page's footer, which the page after a delete leaves out).
    qint64 footer = 0;
    Stamps stamps;
};

// A kept page written a piece at a time: the text before the mark of the
// request time (kNowMark) is its head, what follows goes to its tail as it
// comes (KeptBytesWriter), so a long page never lies in memory whole.
class KeptPageWriter {
public:
    KeptPageWriter(const QString& folder, KeptBytesWriter::Into into);
    void append(const QString& html);
    void appendUtf8(QByteArrayView html);
    // nullopt when the tail's file failed (see KeptBytesWriter).
    std::optional<KeptPage> finish(Stamps stamps, const QByteArray& footer);

private:
    QString head_;
    bool showsTime_ = false;
    KeptBytesWriter tail_;
};

// Writes a page with write into the first kind of place that takes it: a
// file in folder, a memory file, memory. nullopt only when write returns
// false (it was cancelled).
std::optional<KeptPage> writeKeptPage(const QString& folder,
                                      const std::function<bool(KeptPageWriter&)>& write, const Stamps& stamps,
                                      const QByteArray& footer = {});

// A page's bytes kept, split at the mark of the request time (kNowMark),
// with footer after its end; a long tail lies in a file in folder (KeptBytes).
KeptPage keepPage(const QString& folder, const QString& html, Stamps stamps, const QByteArray& footer = {});

} // namespace zolt::web
