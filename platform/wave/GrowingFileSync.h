#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace zolt::wave {

// Puts a file that grows while it is written (a message being recorded) on
// disk every few seconds, so that a power cut loses only its last moments:
// its data, header and length, and once its name in its folder. Each sync
// runs off the writer's thread, which a sync that stalls on a slow disk
// never holds up; while one runs, the next is not asked for.
class GrowingFileSync {
public:
    // fd stays the writer's: the syncs go through a copy of it that lives
    // as long as they need it, so closing the file waits on none of them.
    GrowingFileSync(int fd, const QString& path);
    ~GrowingFileSync();
    GrowingFileSync(const GrowingFileSync&) = delete;
    GrowingFileSync& operator=(const GrowingFileSync&) = delete;

    // Syncs what was written so far, unless the last sync is still running.
    void request();

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace zolt::wave
