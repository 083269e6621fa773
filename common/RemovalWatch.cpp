#include "common/RemovalWatch.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSocketNotifier>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include <sys/inotify.h>
#include <unistd.h>

namespace zolt {

// The inotify queue of one thread's watches: opened with the first watch and
// closed with the last. Watches of the same folder share its kernel watch.
class RemovalQueue {
public:
    // Never destroyed: watches in objects destroyed at the end of the program
    // still stop after the thread's own objects went.
    static RemovalQueue& ofThisThread() {
        thread_local RemovalQueue* queue = new RemovalQueue;
        return *queue;
    }

    // The folder's watch for the watcher; -1 when the kernel refuses.
    int add(RemovalWatch* watcher, const QString& folder) {
        if (fd_ < 0 && !open())
            return -1;
        // The folder is watched rather than the file: its entry events come
        // once the name is gone, so a check made on them never sees the old file.
        constexpr uint32_t kEvents =
            IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CREATE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
        const int wd = ::inotify_add_watch(fd_, QFile::encodeName(folder).constData(), kEvents);
        if (wd < 0) {
            closeWhenUnused();
            return -1;
        }
        watchers_[wd].push_back(watcher);
        ++count_;
        return wd;
    }

    void remove(RemovalWatch* watcher) {
        --count_;
        if (watcher->wd_ >= 0) {
            auto it = watchers_.find(watcher->wd_);
            if (it != watchers_.end()) {
                std::erase(it->second, watcher);
                if (it->second.empty()) {
                    ::inotify_rm_watch(fd_, it->first);
                    watchers_.erase(it);
                }
            }
            watcher->wd_ = -1;
        }
        closeWhenUnused();
    }

private:
    RemovalQueue() = default;

    bool open() {
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ < 0)
            return false;
        notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { read(); });
        return true;
    }

    void closeWhenUnused() {
        if (count_ > 0 || fd_ < 0)
            return;
        // Possibly called from the notifier's own signal.
        notifier_->setEnabled(false);
        notifier_.release()->deleteLater();
        ::close(fd_);
        fd_ = -1;
        watchers_.clear();
    }

    static bool names(const RemovalWatch* watcher, const char* name, std::size_t len) {
        return QFile::decodeName(QByteArray(name, qsizetype(::strnlen(name, len)))) == watcher->name_;
    }

    void read() {
        alignas(inotify_event) char buffer[4096];
        std::vector<QPointer<RemovalWatch>> woken;
        const auto wake = [&](RemovalWatch* watcher) {
            for (const auto& w : woken) {
                if (w == watcher)
                    return;
            }
            woken.emplace_back(watcher);
        };
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof(buffer));
            if (n <= 0)
                break;
            for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
                inotify_event event;
                std::memcpy(&event, buffer + at, sizeof(event));
                const char* name = buffer + at + sizeof(inotify_event);
                at += ssize_t(sizeof(inotify_event) + event.len);
                if (event.mask & IN_Q_OVERFLOW) {
                    for (const auto& [wd, list] : watchers_) {
                        for (RemovalWatch* watcher : list)
                            wake(watcher);
                    }
                    continue;
                }
                const auto it = watchers_.find(event.wd);
                if (it == watchers_.end())
                    continue;
                for (RemovalWatch* watcher : it->second) {
                    if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED) || watcher->anyEntry_ ||
                        (event.len > 0 && names(watcher, name, event.len)))
                        wake(watcher);
                }
                // The kernel dropped the folder's watch; its number may come back for another folder.
                if (event.mask & IN_IGNORED) {
                    for (RemovalWatch* watcher : it->second)
                        watcher->wd_ = -1;
                    watchers_.erase(it);
                }
            }
        }
        // A woken owner may stop or start watches, its own or others'.
        for (const auto& watcher : woken) {
            if (watcher && watcher->watching_)
                emit watcher->touched();
        }
    }

    int fd_ = -1;
    int count_ = 0;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::map<int, std::vector<RemovalWatch*>> watchers_;
};

RemovalWatch::RemovalWatch(QObject* parent) : QObject(parent) {}

RemovalWatch::~RemovalWatch() {
    stop();
}

bool RemovalWatch::watch(const QString& path) {
    const QFileInfo info(path);
    return start(info.absolutePath(), info.fileName(), false);
}

bool RemovalWatch::watchEntries(const QString& folder) {
    return start(QFileInfo(folder).absoluteFilePath(), QString(), true);
}

bool RemovalWatch::start(const QString& folder, const QString& name, bool anyEntry) {
    stop();
    const int wd = RemovalQueue::ofThisThread().add(this, folder);
    if (wd < 0)
        return false;
    wd_ = wd;
    watching_ = true;
    name_ = name;
    anyEntry_ = anyEntry;
    return true;
}

void RemovalWatch::stop() {
    if (watching_)
        RemovalQueue::ofThisThread().remove(this);
    watching_ = false;
    wd_ = -1;
    name_.clear();
    anyEntry_ = false;
}

} // namespace zolt
