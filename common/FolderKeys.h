#pragma once

#include <QString>

#include <optional>

namespace zolt {

// Folder keys name places below the installation folder the way every stored
// file writes them: "\Data\Log\2026\12\14\", "\Data\Saved\", "\Journal\", or a
// file such as "\Data\Last". Both "\" and "/" separate components.

// The native path of a key below appFolder, without a trailing "/"; an empty
// key or "\" is appFolder itself. nullopt for a key that could leave the
// folder: a ".." component, a NUL character. The mapping is by components only;
// symbolic links inside the installation folder are followed as they are, so
// use staysInside where a path must not escape through one.
std::optional<QString> nativePath(const QString& appFolder, const QString& key);

// True when path, with the symbolic links of the part that exists resolved,
// is folder itself or lies below it. A path with a ".." component beyond the
// existing part, or ending in a dangling link, is refused.
bool staysInside(const QString& folder, const QString& path);

// Makes one component of a file name out of caller names and numbers from the
// telephone network: "/", "\", control characters (C0, DEL and C1),
// characters that the single-byte form cannot store and leading dots each
// become "_". The result is never "", "." or ".." and holds no separator.
QString sanitizeFileNamePart(const QString& text);
inline constexpr char16_t kFileNameReplacement = u'_';

// The entry of dir whose name equals name without regard to case: the exact
// name when it exists, else the first match in name order. Returns the full
// path, nullopt when none matches or name is not one plain component.
std::optional<QString> findFileNoCase(const QString& dir, const QString& name);

} // namespace zolt
