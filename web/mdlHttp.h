#pragma once

#include <QString>

#include <optional>

namespace zolt::mdlHttp {

// The part after the last "/", the whole path when it holds none.
QString GetLastPart(const QString& path);

// Percent escapes of a request path decoded as UTF-8 ("+" stays a "+").
QString decodePath(const QString& path);

// The wave file the message route may send for rest, the request path after
// "messages/", its folders parted by "/" or "\" (also as "%5C"): a ".wav"
// file of a call folder below "\Data\" ("Log", "Saved", "Recycle" and the
// folders below them), named without regard to case, as the call store was
// always matched. nullopt for anything else: a ".." or empty part, a ":" in
// a part, hidden names, the folder's "Data" file,
// "Last", "Contactes", or a link that leads out.
std::optional<QString> messageFilePath(const QString& appFolder, const QString& rest);

// The file of "\WWW\" the static route may send for the last part of a
// request path: a plain, visible file name; nullopt otherwise.
std::optional<QString> staticFilePath(const QString& appFolder, const QString& lastPart);

} // namespace zolt::mdlHttp
