#pragma once

#include "platform/settings/RegistryRoutines.h"
#include "web/HttpReply.h"
#include "web/HttpRequest.h"
#include "web/JournalPage.h"
#include "web/PageCache.h"
#include "web/PeerNotices.h"

#include <QElapsedTimer>

#include <QString>

#include <functional>
#include <optional>

namespace zolt::service {
class frmMain;
}

namespace zolt::web {

enum class Route { Calls, JournalFile, Delete, Options, Journal, Message, Static };

struct RouteChoice {
    Route route = Route::Static;
    // From the path as sent (not lower-cased): the journal file name, the
    // delete query, the message path after "messages/", or the static file's
    // last path part.
    QString argument;
};

// The route of a request path (without its leading "/"). The choice compares
// a lower-case copy; an empty path or one ending in "/" is the calls page.
RouteChoice chooseRoute(const QString& path, long viewCalls, const QString& viewLog);

// True when the request comes from this server's own pages: its Origin, or
// without one its Referer, names the host the request was sent to. Requests
// that change state must pass this, so another site cannot make a visitor's
// browser change options or delete calls.
bool fromOwnPages(const HttpRequest& request);

// What follows "journal?dt=": the file name (percent-decoded, "+" a blank),
// then "&at=" or "&before=" and the offset the part to show begins or ends
// at, or "&whole=1" for the whole file. A browser's form sends a "&" of a
// name as "%26".
struct JournalQuery {
    QString name;
    JournalPlace place;
    bool whole = false;
};
JournalQuery parseJournalQuery(const QString& argument);

// Builds the reply to an authenticated request. Reads the web options from
// the hub at the moment of use and sends "UPDATE_WWW" through its channel.
// Pages come from one cache shared by every request.
class RequestHandler {
public:
    using Reply = std::function<void(HttpReply)>;

    explicit RequestHandler(service::frmMain& hub);

    // Hands the reply to done, at once or, for the recent-calls page while
    // it is rebuilt, later on the service's thread.
    void handle(const HttpRequest& request, Reply done);
    // A new round of the server's events begins.
    void startRound() { pages_.startRound(); }
    // The failures journalled once and then counted (PeerNotices): written
    // when due, every second or so while holding() is true, and all at once
    // when the server stops.
    void flushNotices() { failures_.flush(clock_.elapsed()); }
    void finishNotices() { failures_.finish(clock_.elapsed()); }
    bool holdingNotices() const { return failures_.holding(); }

private:
    HttpReply file(const std::optional<QString>& path) const;
    HttpReply journal(const QString& argument);
    HttpReply options(const HttpRequest& request);
    void deleteCall(const HttpRequest& request, const QString& query, Reply done);
    void notifyDesktop();
    // A request refused or doing nothing: any client can repeat it, so
    // each kind is journalled once and then counted.
    void journalFailure(const QString& text);

    service::frmMain& hub_;
    QString appFolder_;
    RegistryRoutines reg_;
    PageCache pages_;
    PeerNotices failures_;
    QElapsedTimer clock_;
    // The journal query asked last, parsed: a page is mostly asked for
    // again and again.
    std::optional<QString> journalArgument_;
    JournalQuery journalQuery_;
};

} // namespace zolt::web
