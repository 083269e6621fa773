#pragma once

#include <QString>

namespace zolt::channel {

// Base of this user's channel folders: $XDG_RUNTIME_DIR when set and usable,
// else /run/user/<uid> when it exists and is ours, else /tmp.
QString runtimeBase();

// Short stable name of an installation folder (a hash of its canonical path),
// so two installations never share a channel and socket paths stay short.
QString installationKey(const QString& installationFolder);

// Creates the folder (mode 0700) when missing and checks that it is a real
// folder owned by us that nobody else may enter. False with *error set when it
// must not be used.
bool ensurePrivateFolder(const QString& path, QString* error);

// The folder holding the sockets of the channel for the current installation
// folder (read from zolt::appFolder() now):
// <base>/zolt-<uid>/<installation key>/<channel>, each level created and
// checked. Empty with *error set when it cannot be used.
QString prepareChannelFolder(long channel, QString* error);

// Removes the channel folder and its installation folder when they are empty.
void removeEmptyFolders(const QString& channelFolder);

} // namespace zolt::channel
