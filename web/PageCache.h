#pragma once

#include "platform/settings/RegistryRoutines.h"
#include "web/HttpReply.h"
#include "web/JournalPage.h"
#include "web/KeptPage.h"
#include "web/OptionsPage.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace zolt::web {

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
    // The options page, framed, with the values stored now; a notice makes
    // a page of its own, kept for nobody.
    HttpReply options(RegistryRoutines& reg, const QString& notice = QString());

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
