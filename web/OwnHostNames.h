#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QStringList>

namespace zolt::web {

// The names by which a browser may reach the pages when no password protects
// them: "localhost" (and names below it), this machine's own host name, and
// the addresses of its interfaces. A page of another site can make a browser
// send requests here under the site's own name by changing what that name
// resolves to; refusing foreign names in the Host header shuts that out.
class OwnHostNames {
public:
    // hostHeader is the Host header's value, with or without a port. The
    // machine's names and addresses are looked at again, at most once a
    // second, when a name does not match, so a new address is soon accepted.
    bool accepts(const QByteArray& hostHeader);

private:
    bool matches(const QString& host) const;
    void refresh();

    QStringList names_;
    QList<QHostAddress> addresses_;
    QElapsedTimer refreshed_;
    // The header value accepted last, until the names are looked at again:
    // a browser sends the same one with every request.
    QByteArray accepted_;
};

} // namespace zolt::web
