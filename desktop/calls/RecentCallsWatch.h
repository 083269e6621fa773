#pragma once

#include <QByteArray>
#include <QFileSystemWatcher>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

namespace zolt::desktop {

class TrellisGrid;

// Lists the recent calls anew when another program changed their list (a
// call deleted on the web pages): the list's folder is watched, and once it
// has settled the grid still showing the recent calls is listed again if
// the list file is no longer the one it was listed from.
class RecentCallsWatch : public QObject {
public:
    explicit RecentCallsWatch(std::function<void(TrellisGrid&)> relist);

    // The grid has just listed the recent calls from the file at listPath.
    void listed(TrellisGrid& grid, const QString& listPath);

private:
    void check();

    std::function<void(TrellisGrid&)> relist_;
    QFileSystemWatcher watcher_;
    QTimer settle_;
    QPointer<TrellisGrid> grid_;
    // The grid's listing then: another listing since leaves it alone.
    QString listing_;
    QString path_;
    // The list file as it stood when last listed.
    QByteArray seen_;
};

} // namespace zolt::desktop
