#pragma once

#include <QString>

namespace zolt::channel {

// This user's runtime folder: $XDG_RUNTIME_DIR when set and usable, else
// /run/user/<uid> when it exists and is ours; empty when there is none.
QString runtimeBase();

// Short stable name of an installation folder (a hash of its canonical path),
// so two installations never share a channel and socket paths stay short.
QString installationKey(const QString& installationFolder);

// Creates the folder (mode 0700) when missing and checks that it is a real
// folder owned by us that nobody else may enter. False with *error set when it
// must not be used.
bool ensurePrivateFolder(const QString& path, QString* error);

// The private folder of the current installation folder (read from
// zolt::appFolder() now) that holds its channels and program locks:
// <runtime>/zolt-<uid>/<installation key> when there is a runtime folder;
// else the installation's own "Channels" folder when it exists or can be
// made; else /tmp/zolt-<uid>/<installation key>. Each level is created and
// checked; a level that fails the check is refused, never passed over for the
// next place. Empty with *error set when it cannot be used. Worked out once
// for an installation and runtime folder; later calls only check the levels
// again, and make them anew when one is gone.
QString prepareInstallationFolder(QString* error);

// The folder holding the sockets of the channel: the installation's private
// folder followed by the channel number, created and checked. Empty with
// *error set when it cannot be used.
QString prepareChannelFolder(long channel, QString* error);

// Removes the channel folder and its installation folder when they are empty;
// the installation's own channel folders are kept.
void removeEmptyFolders(const QString& channelFolder);

} // namespace zolt::channel
