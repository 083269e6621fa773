#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QSocketNotifier;

namespace zolt {

// Wakes its owner when a file may have been removed, renamed or replaced, or
// its folder moved or removed, instead of the owner looking at it on a timer.
// A wake-up is a hint: the owner still checks the file itself.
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
    bool isWatching() const { return fd_ >= 0; }

signals:
    void touched();

private:
    bool start(const QString& folder, const QString& name, bool anyEntry);
    void readEvents();

    int fd_ = -1;
    QString name_;
    bool anyEntry_ = false;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace zolt
