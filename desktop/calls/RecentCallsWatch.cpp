/*
 * Lists the grid again when the recent-calls list file is replaced. listed() records the grid, its
 * listing name and a fingerprint of the file, and watches the file's folder. Folder changes
 * restart a single-shot timer. When it fires, check() relists only if the grid still shows that
 * listing and the fingerprint has changed.
 */
#include "desktop/calls/RecentCallsWatch.h"

#include "desktop/foundation/controlpack/TrellisGrid.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace zolt::desktop {

namespace {

// A rewrite replaces the file: its identity, size and time tell it apart.
QByteArray identityOf(const QString& path) {
    struct stat st {};
    // A file that cannot be stat'ed gives an empty identity, so a list file that disappears also
    // differs from the one it was listed from.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return QByteArray::number(qulonglong(st.st_dev)) + ':' + QByteArray::number(qulonglong(st.st_ino)) + ':' +
           QByteArray::number(qlonglong(st.st_size)) + ':' +
           QByteArray::number(qlonglong(st.st_mtim.tv_sec)) + '.' +
           QByteArray::number(qlonglong(st.st_mtim.tv_nsec));
}

// A rewrite is a temporary file and a rename: listed once it is done.
constexpr int kSettleMs = 150;

} // namespace

RecentCallsWatch::RecentCallsWatch(std::function<void(TrellisGrid&)> relist) : relist_(std::move(relist)) {
    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMs);
    connect(&settle_, &QTimer::timeout, this, [this] { check(); });
    // Each folder change restarts the timer, so a burst of changes from one rewrite ends in a
    // single check 150 ms after the last change.
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { settle_.start(); });
}

void RecentCallsWatch::listed(TrellisGrid& grid, const QString& listPath) {
    grid_ = &grid;
    listing_ = grid.Listing();
    // The watched folder moves only when the path changes; listing the same file again keeps the
    // current watch.
    if (listPath != path_) {
        if (!watcher_.directories().isEmpty())
            watcher_.removePaths(watcher_.directories());
        path_ = listPath;
        watcher_.addPath(QFileInfo(listPath).path());
    }
    seen_ = identityOf(listPath);
}

void RecentCallsWatch::check() {
    if (!grid_ || grid_->Listing() != listing_ || identityOf(path_) == seen_)
        return;
    relist_(*grid_);
}

} // namespace zolt::desktop
