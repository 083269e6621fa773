#include "platform/telephony/LineAudio.h"

#include <QHash>
#include <QPointer>

namespace zolt::telephony {

namespace {

// Wave device ids of the lines open in this process. Only the event-loop
// thread touches it.
QHash<int, QPointer<LineAudio>>& registry() {
    static QHash<int, QPointer<LineAudio>> map;
    return map;
}

} // namespace

LineAudio* lineAudioForDevice(int deviceId) {
    const auto it = registry().constFind(deviceId);
    if (it == registry().constEnd() || !it.value() || !it.value()->isActive())
        return nullptr;
    return it.value().data();
}

void registerLineAudio(int deviceId, LineAudio* audio) {
    if (audio)
        registry().insert(deviceId, audio);
    else
        registry().remove(deviceId);
}

void unregisterLineAudio(int deviceId) {
    registry().remove(deviceId);
}

} // namespace zolt::telephony
