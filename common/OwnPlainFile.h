#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include <sys/stat.h>

namespace zolt {

// Files a program writes in place where it keeps them (the reserve's) are
// taken only as a plain file of the user's own with no other name: writing
// into a link, a folder, a pipe or a second name of another file would
// change, or wait on, something that is not ours.
bool isOwnPlainFile(const struct stat& st);

// True when both paths name one plain file (a file held under two names).
bool sameFile(const QByteArray& a, const QByteArray& b);

// What stands at a path instead of such a file, set aside so that the file
// can be made anew: what it is ("a folder", "a symbolic link", ...) and the
// name it was given beside it; setAs is empty when it could not be moved.
struct SetAside {
    QString what;
    QString setAs;
    int error = 0; // why it could not be moved
};

// Moves what stands at path out of the way ("<name>.set-aside", numbered
// when that is taken) unless it is nothing or a plain file of the user's
// own; nullopt then.
std::optional<SetAside> setAsideUnlessOwnPlainFile(const QString& path);

// The journal's words for it: "<shown> is a folder, not <meant>: it was set
// aside as <name>, for the file to be made anew", or why it stays.
QString describeSetAside(const SetAside& aside, const QString& shown, const QString& meant);

} // namespace zolt
