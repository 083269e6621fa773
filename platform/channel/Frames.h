#pragma once

#include <QByteArray>
#include <QList>

namespace zolt::channel {

// Largest text a channel carries, in UTF-8 bytes.
constexpr qsizetype kMaxTextBytes = 8 * 1024 * 1024;

// One text on the wire: its length as four bytes, most significant first,
// then its UTF-8 bytes.
QByteArray encodeFrame(const QByteArray& payload);

// Cuts a received byte stream back into texts.
class FrameReader {
public:
    // Appends received bytes and moves every whole payload to out. False when a
    // frame announces more than kMaxTextBytes: the stream cannot be trusted.
    bool feed(const char* data, qsizetype size, QList<QByteArray>& out);

    // Bytes of a frame not yet complete.
    qsizetype buffered() const { return buffer_.size() - start_; }

private:
    QByteArray buffer_;
    qsizetype start_ = 0;
};

} // namespace zolt::channel
