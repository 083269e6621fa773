/*
 * Turns an authenticated request into a reply. chooseRoute maps the path to one of seven routes
 * using a lower-cased copy, and RequestHandler::handle passes each route to the page cache, a file
 * reply, or the delete and options handlers. A delete, or an options POST, must first pass
 * fromOwnPages, which compares the Origin or Referer authority with the Host header. Each refusal
 * is noted in one PeerNotices, timed by the clock the constructor starts. Options changes are
 * written through the registry routines, and the desktop process is then told over the hub's
 * channel.
 */
#include "web/Router.h"

#include "common/ChannelMessage.h"
#include "service/ServiceGlobals.h"
#include "service/frmMain.h"
#include "service/mdlLog.h"
#include "web/JournalPage.h"
#include "web/LastCallsPage.h"
#include "web/OptionsPage.h"
#include "web/mdlHttp.h"

#include <QUrl>

namespace zolt::web {

namespace {

// Both are searched for anywhere in the lower-cased path with indexOf, not only at its start, and
// the journal query is tried first, so a path holding both goes to the journal file.
const QString kJournalQuery = QStringLiteral("journal?dt=");
const QString kDeleteQuery = QStringLiteral("del?call=");

// "host[:port]" of an http URL, nullopt for any other URL. An https one
// counts too: the pages reached through a TLS proxy, which passes the
// browser's Host on.
std::optional<QString> httpAuthority(const QByteArray& text) {
    // Strict mode makes a malformed URL invalid rather than repaired, and an Origin of "null" or
    // any other scheme ends here as nullopt.
    const QUrl url(QString::fromLatin1(text), QUrl::StrictMode);
    if (!url.isValid() ||
        (url.scheme() != QStringLiteral("http") && url.scheme() != QStringLiteral("https")) ||
        url.host().isEmpty())
        return std::nullopt;
    QString authority = url.host(QUrl::FullyEncoded);
    if (url.host().contains(QLatin1Char(':')))
        authority = QLatin1Char('[') + authority + QLatin1Char(']');
    if (url.port() != -1)
        authority += QLatin1Char(':') + QString::number(url.port());
    return authority;
}

// Lower-cases A to Z only, so every index of the copy is one of the original.
QString asciiLower(const QString& text) {
    QString lower = text;
    for (QChar& c : lower) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return lower;
}

// A delete link without the entry it removes: the calls page's links always
// name it, so that a row moved down by a new call is still the one removed.
HttpReply bareDeleteReply() {
    HttpReply reply = errorReply(400);
    reply.body.append("A delete names the call by its row and its entry, as the Delete links of the "
                      "calls page do (del?call=N&id=...); nothing was deleted.\r\n");
    return reply;
}

// Where the message path begins after "messages" and a "/", or a "\" as the
// calls page once wrote it (sent as is or as "%5C" by clients that do not
// turn it into "/"); nullopt for any other path.
std::optional<qsizetype> afterMessages(const QString& lower) {
    const QString messages = QStringLiteral("messages");
    if (!lower.startsWith(messages))
        return std::nullopt;
    // Trace: "messages%5cnote.txt" leaves rest "%5cnote.txt", which matches the third separator,
    // so 8 + 3 = 11 is returned and the caller cuts the raw path at 11. A raw "%5C" matches too,
    // because only the lower-cased copy is compared.
    const QStringView rest = QStringView(lower).mid(messages.size());
    for (const char* separator : {"/", "\\", "%5c"}) {
        if (rest.startsWith(QLatin1String(separator)))
            return messages.size() + qsizetype(qstrlen(separator));
    }
    return std::nullopt;
}

} // namespace

RouteChoice chooseRoute(const QString& path, long viewCalls, const QString& viewLog) {
    // Trailing blanks are dropped first, so "calls " still names the calls page.
    QString raw = path;
    while (raw.endsWith(QLatin1Char(' ')))
        raw.chop(1);
    QString lower = asciiLower(raw);
    // This also catches "messages/" with nothing after it. raw is replaced too, so that the
    // indices found in lower still hold for raw.
    if (lower.isEmpty() || lower.endsWith(QLatin1Char('/'))) {
        raw = lower = QStringLiteral("calls");
    }
    // With the calls view off, "calls" matches none of the later tests and ends as a Static route
    // built from "calls".
    if (lower == QStringLiteral("calls") && viewCalls != 0)
        return {Route::Calls, {}};
    // An index found in lower is used on raw, and asciiLower keeps the two aligned, so the
    // argument keeps its case: "Journal?DT=Log.txt" gives "Log.txt".
    if (const qsizetype at = lower.indexOf(kJournalQuery); at >= 0)
        return {Route::JournalFile, raw.mid(at + kJournalQuery.size())};
    if (const qsizetype at = lower.indexOf(kDeleteQuery); at >= 0)
        return {Route::Delete, raw.mid(at + kDeleteQuery.size())};
    if (lower == QStringLiteral("options"))
        return {Route::Options, {}};
    // The journal page needs the hub's log option to be exactly "1"; any other value falls through
    // to the later routes.
    if (lower == QStringLiteral("journal") && viewLog == QStringLiteral("1"))
        return {Route::Journal, {}};
    if (const auto rest = afterMessages(lower))
        return {Route::Message, raw.mid(*rest)};
    return {Route::Static, mdlHttp::GetLastPart(raw)};
}

bool fromOwnPages(const HttpRequest& request) {
    // A request with no Host, or an empty one, is never taken as coming from these pages.
    const auto host = request.header("Host");
    if (!host || host->isEmpty())
        return false;
    const QString expected = QString::fromLatin1(*host);
    std::optional<QString> source;
    // When an Origin is sent, only it is checked, even if it is no http URL; the Referer is used
    // only when there is no Origin. With neither header the result is false.
    if (const auto origin = request.header("Origin"))
        source = httpAuthority(*origin);
    else if (const auto referer = request.header("Referer"))
        source = httpAuthority(*referer);
    return source && source->compare(expected, Qt::CaseInsensitive) == 0;
}

JournalQuery parseJournalQuery(const QString& argument) {
    JournalQuery query;
    // split keeps empty parts, so even an empty argument has a first part and first() is valid.
    const QStringList parts = argument.split(QLatin1Char('&'));
    QByteArray name = parts.first().toLatin1();
    // "+" becomes a blank before percent-decoding, so an encoded plus survives: "a+b%2Bc" gives "a
    // b+c".
    name.replace('+', ' ');
    query.name = QString::fromUtf8(QByteArray::fromPercentEncoding(name));
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString& part = parts[i];
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        const QString key = part.left(eq);
        bool ok = false;
        const qint64 offset = part.mid(eq + 1).toLongLong(&ok);
        // A part counts only with a non-empty key and a non-negative whole number, so "at=-5",
        // "at=x" and "=5" are ignored. A later at or before part overwrites an earlier one.
        ok = ok && eq > 0 && offset >= 0;
        // Only the exact part "whole=1" asks for the whole file; "whole=true" is ignored.
        if (key == QStringLiteral("at") && ok)
            query.place = {JournalPlace::Kind::From, offset};
        else if (key == QStringLiteral("before") && ok)
            query.place = {JournalPlace::Kind::Before, offset};
        else if (part == QStringLiteral("whole=1"))
            query.whole = true;
    }
    return query;
}

// Every failure notice is written to both the web log and the system log.
RequestHandler::RequestHandler(service::frmMain& hub)
    : hub_(hub), appFolder_(service::globals().gsAppFolder), reg_(appSettings()),
      pages_(appFolder_, service::globals().gsAppTitle),
      failures_(QStringLiteral("(0)"), [](const QString& line) {
          mdlLog::WriteWWWLog(line);
          mdlLog::WriteSysLog(line, 0, QString());
      }) {
    // The clock supplies the millisecond times that PeerNotices uses to decide when a counted
    // failure is due to be written.
    clock_.start();
}

void RequestHandler::handle(const HttpRequest& request, Reply done) {
    // The hub's view options are read on each request, so a change to them applies from the next
    // request on.
    const RouteChoice choice = chooseRoute(request.path, hub_.RCWWWViewCalls, hub_.RCWWWViewLog);
    switch (choice.route) {
    case Route::Calls:
        // Here done is moved into the cache instead of being called.
        return pages_.calls(std::move(done));
    case Route::JournalFile:
        return done(journal(choice.argument));
    case Route::Delete:
        return deleteCall(request, choice.argument, std::move(done));
    case Route::Options:
        return done(options(request));
    case Route::Journal:
        return done(pages_.journal(QString(), JournalPlace()));
    case Route::Message:
        return done(file(mdlHttp::messageFilePath(appFolder_, choice.argument)));
    case Route::Static:
        return done(file(mdlHttp::staticFilePath(appFolder_, choice.argument)));
    }
    // Reached only when the route is none of the enum's values.
    done(errorReply(500));
}

HttpReply RequestHandler::file(const std::optional<QString>& path) const {
    // An unresolved path gives 404 here. A file that exists but cannot be opened is found only
    // later, when ReplyPump::load opens it.
    if (!path)
        return errorReply(404);
    HttpReply reply;
    reply.filePath = *path;
    reply.contentType = contentTypeFor(*path);
    return reply;
}

HttpReply RequestHandler::journal(const QString& argument) {
    // The raw text is compared, so "a.txt&at=5" and "a.txt&at=05" are parsed separately even
    // though they yield the same query.
    if (journalArgument_ != argument) {
        journalQuery_ = parseJournalQuery(argument);
        journalArgument_ = argument;
    }
    const JournalQuery& query = journalQuery_;
    if (!query.whole)
        return pages_.journal(query.name, query.place);
    // The whole file goes out from the file itself, as the journal wrote it.
    HttpReply reply = file(journalFilePath(appFolder_, query.name));
    // Only a successful reply gets the journal's encoding; an error reply keeps its own content
    // type.
    if (reply.status == 200)
        reply.contentType = "text/plain; charset=windows-1252";
    return reply;
}

void RequestHandler::deleteCall(const HttpRequest& request, const QString& query, Reply done) {
    // The origin check comes before parsing, so a cross-site delete gets 403 even when its query
    // is malformed.
    if (!fromOwnPages(request)) {
        journalFailure(QStringLiteral("Refused a delete that did not come from this server's pages"));
        return done(errorReply(403));
    }
    const auto link = parseDeleteQuery(query);
    // An unparsable query gets 400 without being journalled, unlike a link that names no entry.
    if (!link)
        return done(bareDeleteReply());
    // done is handed on to removeCall, which answers once the removal is through. The first
    // callback only journals a miss.
    pages_.removeCall(
        *link,
        [this](bool removed) {
            if (!removed)
                this->journalFailure(QStringLiteral("The delete link names no entry of the list"));
        },
        std::move(done));
}

HttpReply RequestHandler::options(const HttpRequest& request) {
    QString notice;
    // Only a POST that carries the form's RunAnsweringMachine field changes anything; any other
    // request just gets the options page.
    if (request.method == "POST" && request.body.contains("RunAnsweringMachine=")) {
        if (!fromOwnPages(request)) {
            journalFailure(QStringLiteral("Refused options that did not come from this server's pages"));
            return errorReply(403);
        }
        const settings::SettingsStore* store = reg_.store();
        // The count of deferred writes is taken before saving, and a rise afterwards means this
        // change was queued instead of stored. Without a store, nothing is reported as kept.
        const quint64 keptBefore = store ? store->writesKeptSoFar() : 0;
        QStringList problems;
        {
            // The owner's word, as the desktop's: on a full disk it is kept
            // beside the desktop's choices, and the later one of a value wins.
            const settings::OwnersChoice owners;
            // The OwnersChoice lives only while SetOptions runs, so only these writes count as the
            // owner's.
            problems = SetOptions(reg_, request.body);
        }
        // Kept for later, not stored: the owner is told so, not that it was saved.
        if (store && store->writesKeptSoFar() > keptBefore) {
            // Three cases, checked in this order: held (the disk is full and the kept change would
            // not outlast the program), then full, then a locked database. Each case has its own
            // log line and notice.
            const bool full = store->keptForFullDisk();
            // Promised only where a quit of the service cannot lose it.
            const bool held = full && !store->lastKeptOutlastsTheProgram();
            problems.append(held   ? QStringLiteral("The disk holding the settings database is full and the "
                                                      "reserve cannot keep the change; it holds while the "
                                                      "service runs")
                            : full ? QStringLiteral("The disk holding the settings database is full; the "
                                                    "change is kept and stored once it has room")
                                   : QStringLiteral("The settings database is locked by another program; the "
                                                    "change is kept and stored once it is free"));
            notice = held ? kOptionsHeldFullNotice : full ? kOptionsKeptFullNotice : kOptionsKeptNotice;
        }
        for (const QString& problem : std::as_const(problems)) {
            // Each problem gets its own log line, with the same prefix and suffix in both logs.
            const QString line = QStringLiteral("ErrWWWSetOptions:") + problem + QStringLiteral(" (0)");
            mdlLog::WriteWWWLog(line);
            mdlLog::WriteSysLog(line, 0, QString());
        }
        // The desktop is told after every accepted POST, even when some options failed or were
        // only kept.
        notifyDesktop();
    }
    HttpReply reply = pages_.options(reg_, notice);
    if (!notice.isEmpty())
        reply.status = 202;
    return reply;
}

void RequestHandler::journalFailure(const QString& text) {
    failures_.note(QStringLiteral("errDataArrival:") + text, clock_.elapsed());
}

void RequestHandler::notifyDesktop() {
    uDi& channel = hub_.processChannel();
    // When the channel cannot connect, nothing is sent and no error is reported.
    if (channel.Connect(kChannelProcessControl))
        channel.Send(channel::process::kUpdateWww);
}

} // namespace zolt::web
