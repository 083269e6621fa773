#pragma once

#include "common/ChannelMessage.h"
#include "platform/channel/uDi.h"
#include "tests/desktop/support/RecordingNeighbours.h"

namespace zolt::desktop::test {

// A service link that sends speech requests on the real channels, as the
// desktop's own does: 205 attaches first, then the text goes out on 206.
class ChannelServiceLink : public RecordingServiceLink {
public:
    bool SendSpeech(const QString& text) override {
        calls << QStringLiteral("SendSpeech(") + text + QLatin1Char(')');
        if (!process_.Connect(kChannelProcessControl))
            return false;
        if (!speech_.isConnected() && !speech_.Connect(kChannelSpeech))
            return false;
        return speech_.Send(text);
    }

private:
    uDi process_;
    uDi speech_;
};

} // namespace zolt::desktop::test
