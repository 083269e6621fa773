#pragma once

#include "common/UniqueFd.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace zolt::desktop::mdlCallsList {

// A folder of the call store held open by its descriptor, so that walking
// below it never resolves a path again and never follows a symbolic link.
class OpenFolder {
public:
    // The folder at path (checked by the caller to stay below the
    // installation folder); nullopt when it is no folder that can be opened.
    static std::optional<OpenFolder> open(const QString& path);
    // A subfolder by name; nullopt for a symbolic link or anything else that
    // is not a real folder.
    std::optional<OpenFolder> child(const QString& name) const;
    // The names of the real subfolders, hidden ones (leading ".") and links
    // left out, by name without regard to case.
    QStringList subfolders() const;
    // Every whole record of the file name in this folder, read under a
    // shared lock; nullopt when it is missing, a link or unreadable.
    std::optional<QByteArray> readRecords(const QString& name, int recordSize) const;

private:
    explicit OpenFolder(int fd) : fd_(fd) {}
    UniqueFd fd_;
};

} // namespace zolt::desktop::mdlCallsList
