#include "common/RemovalWatch.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace zolt {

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
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0)
        return false;
    // The folder is watched rather than the file: its entry events come once
    // the name is gone, so a check made on them never sees the old file.
    constexpr uint32_t kEvents =
        IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CREATE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
    if (::inotify_add_watch(fd_, QFile::encodeName(folder).constData(), kEvents) < 0) {
        stop();
        return false;
    }
    name_ = name;
    anyEntry_ = anyEntry;
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &RemovalWatch::readEvents);
    return true;
}

void RemovalWatch::stop() {
    notifier_.reset();
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    name_.clear();
    anyEntry_ = false;
}

void RemovalWatch::readEvents() {
    alignas(inotify_event) char buffer[4096];
    bool ours = false;
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof(buffer));
        if (n <= 0)
            break;
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof(event));
            if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_Q_OVERFLOW)) {
                ours = true;
            } else if (anyEntry_) {
                ours = true;
            } else if (event.len > 0) {
                const char* name = buffer + at + sizeof(inotify_event);
                if (QFile::decodeName(QByteArray(name, qsizetype(::strnlen(name, event.len)))) == name_)
                    ours = true;
            }
            at += ssize_t(sizeof(inotify_event) + event.len);
        }
    }
    if (ours)
        emit touched();
}

} // namespace zolt
