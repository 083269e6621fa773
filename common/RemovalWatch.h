#pragma once

#include <QObject>
#include <QString>

namespace zolt {

// Wakes its owner when a file may have been removed, renamed or replaced, or
// its folder moved or removed, instead of the owner looking at it on a timer.
// A wake-up is a hint: the owner still checks the file itself. The watches
// of one thread share one kernel queue, so each does not add a descriptor to
// every wait of the event loop.
class RemovalWatch : public QObject {
    Q_OBJECT
public:
    explicit RemovalWatch(QObject* parent = nullptr);
    ~RemovalWatch() override;

    // Watches path from now on (any earlier path is let go); false when the
    // kernel cannot watch it, and the owner has to look for itself.
    bool watch(const QString& path);
    // Watches every name in folder instead: touched whenever one is made,
    // removed or renamed there, or the folder itself goes.
    bool watchEntries(const QString& folder);
    void stop();
    bool isWatching() const { return watching_; }

signals:
    void touched();

private:
    friend class RemovalQueue;

    bool start(const QString& folder, const QString& name, bool anyEntry);

    // The folder's watch in the thread's queue; -1 once the kernel dropped it.
    int wd_ = -1;
    bool watching_ = false;
    QString name_;
    bool anyEntry_ = false;
};

} // namespace zolt
