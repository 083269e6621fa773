#pragma once

#include "web/KeptPage.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>

namespace zolt::mdlCalls {
class RecentCalls;
}

namespace zolt::web {

// The recent-calls page: the calls of "\Data\Last" with a link to each call's
// message wave and a link that removes the call from the list.

// The word shown for a call type; empty for "0" and unknown types.
QString GetTypeString(const QString& sType);

// Writes the page body for the recent-calls list and the calls its lines
// name, as read in one pass (mdlCalls::RecentCalls), with nowHtml as the
// time in its title bar. The lines that name no call go to dropped, for the
// caller to drop from the list once the page is done. Each delete link
// names its row's place and the entry itself. When cancel turns true on the
// way, the build stops and false is returned.
bool LastCalls(KeptPageWriter& out, const mdlCalls::RecentCalls& calls, const QString& nowHtml,
               QStringList& dropped, const std::atomic_bool* cancel = nullptr);

// The delete link's query after "del?call=": "<place>&id=<entry>", the entry
// being the list line, percent-encoded.
QString deleteQuery(int place, const QString& entry);

// What a delete link names: its row's place (nullopt when that is no
// number) and the list line itself.
struct DeleteLink {
    std::optional<int> place;
    QString entry;
};

// The link of a query after "del?call="; nullopt when it names no entry (a
// bare "del?call=N", or an empty "&id=").
std::optional<DeleteLink> parseDeleteQuery(const QString& query);

// Removes the entry a delete link names: line place when it still holds the
// entry, else the first line that does (new calls move the others down);
// nothing when the entry is gone or the place is no number. True when a
// line was removed.
bool deleteNamedEntry(const QString& appFolder, const DeleteLink& link);

} // namespace zolt::web
