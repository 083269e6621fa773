#pragma once

#include <QString>
#include <QStringList>

namespace zolt::service {

// What making a folder tree the owner's alone changed.
struct PrivacyChange {
    long folders = 0; // folders other users could use before
    long files = 0;   // files other users could read or write before
    // "path: reason" of what could not be changed.
    QStringList failed;
    int firstError = 0;
};

// Takes every permission of the group and of other users from root and from
// everything below it. Symbolic links are neither followed nor changed, and
// other kinds of entries (sockets, pipes) are left alone.
PrivacyChange makeOwnerOnly(const QString& root);

// At start: the installation's Data and Journal folders become the owner's
// alone, and the system journal says what changed.
void tightenPrivateFolders(const QString& appFolder);

} // namespace zolt::service
