#pragma once

#include "platform/settings/RegistryRoutines.h"
#include "web/HttpReply.h"
#include "web/HttpRequest.h"

#include <QString>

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

// Builds the reply to an authenticated request. Reads the web options from
// the hub at the moment of use and sends "UPDATE_WWW" through its channel.
class RequestHandler {
public:
    explicit RequestHandler(service::frmMain& hub);

    HttpReply handle(const HttpRequest& request);

private:
    HttpReply page(const QString& html) const;
    HttpReply callsPage(bool footer) const;
    HttpReply file(const std::optional<QString>& path) const;
    HttpReply options(const HttpRequest& request);
    HttpReply deleteCall(const HttpRequest& request, const QString& query);
    void notifyDesktop();

    service::frmMain& hub_;
    QString appFolder_;
    QString appTitle_;
    RegistryRoutines reg_;
};

} // namespace zolt::web
