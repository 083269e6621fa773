/*
 * Decides whether a Host header names this machine. The header is cut down to a bare host, which
 * is then compared with localhost names, loopback addresses and lists of the machine's own names
 * and interface addresses. refresh rebuilds those lists only when a host fails to match and the
 * last rebuild is at least a second old. The raw header accepted last is remembered so repeated
 * requests skip parsing, and each refresh forgets it.
 */
#include "web/OwnHostNames.h"

#include <QHostInfo>
#include <QNetworkInterface>

namespace zolt::web {

namespace {

constexpr qint64 kRefreshMs = 1000;

// The host of a Host header value, lower-cased, without port, brackets or a
// final dot; empty when the value is not a host.
QString hostPart(const QByteArray& value) {
    // The header bytes are read as Latin-1 and trimmed, then lower-cased so names compare without
    // regard to letter case.
    QString host = QString::fromLatin1(value.trimmed()).toLower();
    if (host.startsWith(QLatin1Char('['))) {
        const qsizetype close = host.indexOf(QLatin1Char(']'));
        if (close < 0)
            return {};
        // A bracketed IPv6 form such as "[::1]:8080" gives "::1"; an unclosed bracket is not a
        // host.
        return host.mid(1, close - 1);
    }
    // "pc:8080" has one colon and becomes "pc"; "fe80::1" has several and is kept whole.
    if (const qsizetype colon = host.lastIndexOf(QLatin1Char(':')); colon >= 0) {
        // A bare IPv6 address has several colons and no port.
        if (host.indexOf(QLatin1Char(':')) == colon)
            host.truncate(colon);
    }
    if (host.endsWith(QLatin1Char('.')))
        host.chop(1);
    return host;
}

QHostAddress plain(QHostAddress address) {
    address.setScopeId(QString());
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    return mapped ? QHostAddress(v4) : address;
}

} // namespace

bool OwnHostNames::accepts(const QByteArray& hostHeader) {
    if (!accepted_.isEmpty() && hostHeader == accepted_)
        return true;
    const QString host = hostPart(hostHeader);
    if (host.isEmpty())
        return false;
    if (!matches(host)) {
        // A miss within a second of the last rebuild is refused without looking again. On the
        // first miss the timer is not yet valid, so the lists get built.
        if (refreshed_.isValid() && refreshed_.elapsed() < kRefreshMs)
            return false;
        refresh();
        if (!matches(host))
            return false;
    }
    accepted_ = hostHeader;
    return true;
}

bool OwnHostNames::matches(const QString& host) const {
    if (host == QStringLiteral("localhost") || host.endsWith(QStringLiteral(".localhost")))
        return true;
    QHostAddress address;
    if (address.setAddress(host)) {
        address = plain(address);
        if (address.isLoopback())
            return true;
        return addresses_.contains(address);
    }
    return names_.contains(host);
}

void OwnHostNames::refresh() {
    refreshed_.start();
    // A header accepted under the old lists might no longer match, so it must be checked again.
    accepted_.clear();
    names_.clear();
    const QString name = QHostInfo::localHostName().toLower();
    if (!name.isEmpty()) {
        // The machine answers to its bare name, to that name under ".local", and to that name
        // under its domain when one is set.
        names_ << name << name + QStringLiteral(".local");
        const QString domain = QHostInfo::localDomainName().toLower();
        if (!domain.isEmpty())
            names_ << name + QLatin1Char('.') + domain;
    }
    addresses_.clear();
    for (const QHostAddress& address : QNetworkInterface::allAddresses())
        addresses_.append(plain(address));
}

} // namespace zolt::web
