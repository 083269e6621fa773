#include "web/Router.h"

#include "common/ChannelMessage.h"
#include "service/ServiceGlobals.h"
#include "service/frmMain.h"
#include "service/mdlLog.h"
#include "web/JournalPage.h"
#include "web/LastCallsPage.h"
#include "web/OptionsPage.h"
#include "web/PageFrame.h"
#include "web/mdlHttp.h"

#include <QUrl>

namespace zolt::web {

namespace {

const QString kEnd = QStringLiteral("\r\n");
const QString kJournalQuery = QStringLiteral("journal?dt=");
const QString kDeleteQuery = QStringLiteral("del?call=");

void journalFailure(const QString& text) {
    const QString line = QStringLiteral("errDataArrival:") + text + QStringLiteral(" (0)");
    mdlLog::WriteWWWLog(line);
    mdlLog::WriteSysLog(line, 0, QString());
}

// "host[:port]" of an http URL, nullopt for any other URL.
std::optional<QString> httpAuthority(const QByteArray& text) {
    const QUrl url(QString::fromLatin1(text), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QStringLiteral("http") || url.host().isEmpty())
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

} // namespace

RouteChoice chooseRoute(const QString& path, long viewCalls, const QString& viewLog) {
    QString raw = path;
    while (raw.endsWith(QLatin1Char(' ')))
        raw.chop(1);
    QString lower = asciiLower(raw);
    if (lower.isEmpty() || lower.endsWith(QLatin1Char('/'))) {
        raw = lower = QStringLiteral("calls");
    }
    if (lower == QStringLiteral("calls") && viewCalls != 0)
        return {Route::Calls, {}};
    if (const qsizetype at = lower.indexOf(kJournalQuery); at >= 0)
        return {Route::JournalFile, raw.mid(at + kJournalQuery.size())};
    if (const qsizetype at = lower.indexOf(kDeleteQuery); at >= 0)
        return {Route::Delete, raw.mid(at + kDeleteQuery.size())};
    if (lower == QStringLiteral("options"))
        return {Route::Options, {}};
    if (lower == QStringLiteral("journal") && viewLog == QStringLiteral("1"))
        return {Route::Journal, {}};
    if (const qsizetype slash = lower.indexOf(QLatin1Char('/'));
        slash >= 0 && lower.left(slash) == QStringLiteral("messages"))
        return {Route::Message, raw.mid(slash + 1)};
    return {Route::Static, mdlHttp::GetLastPart(raw)};
}

bool fromOwnPages(const HttpRequest& request) {
    const auto host = request.header("Host");
    if (!host || host->isEmpty())
        return false;
    const QString expected = QString::fromLatin1(*host);
    std::optional<QString> source;
    if (const auto origin = request.header("Origin"))
        source = httpAuthority(*origin);
    else if (const auto referer = request.header("Referer"))
        source = httpAuthority(*referer);
    return source && source->compare(expected, Qt::CaseInsensitive) == 0;
}

RequestHandler::RequestHandler(service::frmMain& hub)
    : hub_(hub), appFolder_(service::globals().gsAppFolder), appTitle_(service::globals().gsAppTitle),
      reg_(appSettings()) {}

HttpReply RequestHandler::handle(const HttpRequest& request) {
    const RouteChoice choice = chooseRoute(request.path, hub_.RCWWWViewCalls, hub_.RCWWWViewLog);
    switch (choice.route) {
    case Route::Calls:
        return callsPage(true);
    case Route::JournalFile: {
        QByteArray name = choice.argument.toLatin1();
        name.replace('+', ' ');
        return page(TopPage() +
                    Journal(appFolder_, QString::fromUtf8(QByteArray::fromPercentEncoding(name))));
    }
    case Route::Delete:
        return deleteCall(request, choice.argument);
    case Route::Options:
        return options(request);
    case Route::Journal:
        return page(TopPage() + Journal(appFolder_, QString()));
    case Route::Message:
        return file(mdlHttp::messageFilePath(appFolder_, choice.argument));
    case Route::Static:
        return file(mdlHttp::staticFilePath(appFolder_, choice.argument));
    }
    return errorReply(500);
}

HttpReply RequestHandler::page(const QString& html) const {
    HttpReply reply;
    reply.body = html.toUtf8();
    return reply;
}

HttpReply RequestHandler::callsPage(bool footer) const {
    return page(TopPage() + Links() + kEnd + LastCalls(appFolder_) +
                (footer ? BottomPage(appTitle_) : QString()));
}

HttpReply RequestHandler::file(const std::optional<QString>& path) const {
    if (!path)
        return errorReply(404);
    HttpReply reply;
    reply.filePath = *path;
    reply.contentType = contentTypeFor(*path);
    return reply;
}

HttpReply RequestHandler::deleteCall(const HttpRequest& request, const QString& query) {
    if (!fromOwnPages(request)) {
        journalFailure(QStringLiteral("Refused a delete that did not come from this server's pages"));
        return errorReply(403);
    }
    if (!deleteNamedEntry(appFolder_, query))
        journalFailure(QStringLiteral("The delete link names no entry of the list"));
    return callsPage(false);
}

HttpReply RequestHandler::options(const HttpRequest& request) {
    if (request.method == "POST" && request.body.contains("RunAnsweringMachine=")) {
        if (!fromOwnPages(request)) {
            journalFailure(QStringLiteral("Refused options that did not come from this server's pages"));
            return errorReply(403);
        }
        for (const QString& problem : SetOptions(reg_, request.body)) {
            const QString line = QStringLiteral("ErrWWWSetOptions:") + problem + QStringLiteral(" (0)");
            mdlLog::WriteWWWLog(line);
            mdlLog::WriteSysLog(line, 0, QString());
        }
        notifyDesktop();
    }
    return page(TopPage() + Links() + OptionsPage(reg_));
}

void RequestHandler::notifyDesktop() {
    uDi& channel = hub_.processChannel();
    if (channel.Connect(kChannelProcessControl))
        channel.Send(QStringLiteral("UPDATE_WWW"));
}

} // namespace zolt::web
