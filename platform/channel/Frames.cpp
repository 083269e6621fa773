/*
 * Each text becomes a four-byte big-endian length followed by its bytes, and FrameReader rebuilds
 * texts from a byte stream that may arrive in any split. Its buffer keeps a read offset, so bytes
 * are only moved when compaction pays off.
 */
#include "platform/channel/Frames.h"

#include <QtEndian>

namespace zolt::channel {

namespace {
constexpr qsizetype kHeaderBytes = 4;
}

QByteArray encodeFrame(const QByteArray& payload) {
    QByteArray frame(kHeaderBytes, Qt::Uninitialized);
    // For example, the payload "abc" becomes the bytes 00 00 00 03 'a' 'b' 'c'.
    qToBigEndian<quint32>(quint32(payload.size()), frame.data());
    frame += payload;
    return frame;
}

bool FrameReader::feed(const char* data, qsizetype size, QList<QByteArray>& out) {
    buffer_.append(data, size);
    for (;;) {
        const qsizetype available = buffer_.size() - start_;
        if (available < kHeaderBytes)
            break;
        const quint32 length = qFromBigEndian<quint32>(buffer_.constData() + start_);
        if (length > quint32(kMaxTextBytes))
            return false;
        if (available < kHeaderBytes + qsizetype(length)) {
            // A frame that is still incomplete reserves its full size once, so later appends do
            // not regrow the buffer step by step.
            buffer_.reserve(start_ + kHeaderBytes + qsizetype(length));
            break;
        }
        out.append(buffer_.mid(start_ + kHeaderBytes, length));
        start_ += kHeaderBytes + qsizetype(length);
    }
    // Drop consumed bytes once they outweigh what is left.
    if (start_ > 0 && start_ >= buffer_.size() - start_) {
        buffer_.remove(0, start_);
        start_ = 0;
    }
    return true;
}

} // namespace zolt::channel
