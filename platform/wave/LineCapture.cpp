/*
 * Records a call by forwarding the line's received signal straight to samples(). The connections
 * are kept so stop() can cut them. The line closing or being destroyed stops the capture and emits
 * ended(kLineClosed).
 */
#include "platform/wave/LineCapture.h"

#include "platform/telephony/LineAudio.h"
#include "platform/wave/WaveResult.h"

namespace zolt::wave {

LineCapture::LineCapture(telephony::LineAudio* line, QObject* parent) : CaptureSource(parent), line_(line) {}

int LineCapture::start() {
    if (!line_ || !line_->isActive())
        return result::kNoLine;
    // Each connection is stored so that stop() removes exactly these three.
    connections_ << connect(line_, &telephony::LineAudio::received, this, &CaptureSource::samples);
    connections_ << connect(line_, &telephony::LineAudio::closed, this, &LineCapture::lineGone);
    connections_ << connect(line_, &QObject::destroyed, this, &LineCapture::lineGone);
    return result::kOk;
}

void LineCapture::stop() {
    for (const auto& c : std::as_const(connections_))
        disconnect(c);
    connections_.clear();
}

void LineCapture::lineGone() {
    stop();
    emit ended(result::kLineClosed);
}

} // namespace zolt::wave
