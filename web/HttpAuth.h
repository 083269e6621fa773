#pragma once

#include "web/HttpRequest.h"

#include <QByteArray>
#include <QString>

namespace zolt::web {

// The realm of the Basic challenge.
inline constexpr char kRealm[] = "RazeruzodaZozizi";

// Standard Base64 of the text's UTF-8 bytes, the form browsers and curl send
// credentials in.
QByteArray Base64Encode(const QString& text);

// True when request may pass: protection other than 1 lets every request
// through; with protection 1 the request needs an "Authorization: Basic" line
// with exactly the token of userName ":" password. An empty user name or
// password refuses every request, so a half-made setup never opens the
// server. The token is compared in constant time.
bool authorized(const HttpRequest& request, long protect, const QString& userName, const QString& password);

} // namespace zolt::web
