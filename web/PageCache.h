#pragma once

#include "platform/settings/RegistryRoutines.h"
#include "web/HttpReply.h"
#include "web/JournalPage.h"
#include "web/KeptBytes.h"
#include "web/OptionsPage.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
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

// The files a page was built from, each stamped before it was read. A file
// written twice within the file system's timestamp granularity can keep its
// stamp, so a page read from a file that had changed only just before is
// not trusted: it is built again until one was built well after the change.
class Stamps {
public:
    Stamps();
    void add(const QString& path);
    bool unchanged() const;
    // The same, looked at once per round of the server's events (round 0:
    // every time). A round serves requests that arrived before it began, so
    // a change made before a request was sent shows at the round's first look.
    bool unchanged(quint64 round) const;

private:
    qint64 startNs_ = 0;
    QList<QPair<QString, FileStamp>> files_;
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

// A page's bytes kept, split at the mark of the request time (kNowMark),
// with footer after its end; a long tail lies in a file in folder (KeptBytes).
KeptPage keepPage(const QString& folder, const QString& html, Stamps stamps, const QByteArray& footer = {});

class CallsPage;
struct DeleteLink;

// The recent-calls, journal and options pages, each built once and kept
// until what it shows changes: the recent-calls list, the call records it
// names and the contacts; the journal folder and the file shown; the three
// answering settings. Each request gets the reply to send, with its own time
// put in. The recent-calls page is built off the service's
// thread (CallsPage), so it comes through a function called when it is there.
class PageCache {
public:
    using Ready = std::function<void(HttpReply)>;

    PageCache(QString appFolder, QString appTitle);
    ~PageCache();

    // The recent-calls page, framed, with the footer.
    void calls(Ready ready);
    // Removes the entry a delete link names (done learns whether one was),
    // then the recent-calls page, framed, without the footer.
    void removeCall(const DeleteLink& link, std::function<void(bool removed)> done, Ready ready);
    // The journal page for a file name (empty: none) and the part of it to show.
    HttpReply journal(const QString& name, const JournalPlace& place);
    // The options page, framed, with the values stored now.
    HttpReply options(RegistryRoutines& reg);

    // A new round of the server's events begins (see Stamps).
    void startRound();

private:
    struct JournalKey {
        QString name; // lower-cased: the page does not tell letter cases apart
        JournalPlace place;
        bool operator==(const JournalKey&) const = default;
    };
    struct KeptJournal {
        JournalKey key;
        KeptPage page;
    };

    // The reply of a kept page with the time of the request put in; with or
    // without its footer.
    HttpReply withTime(const KeptPage& page, bool footer = true);
    const QByteArray& nowBytes();

    QString appFolder_;
    std::unique_ptr<CallsPage> calls_;
    QList<KeptJournal> journals_; // most recently used first
    std::optional<KeptPage> options_;
    AnsweringOptions optionsShown_;
    QElapsedTimer nowRead_;
    QByteArray now_;
    quint64 round_ = 0;
};

} // namespace zolt::web
