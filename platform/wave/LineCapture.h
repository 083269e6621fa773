#pragma once

#include "platform/wave/CaptureSource.h"

#include <QPointer>

namespace zolt::telephony {
class LineAudio;
}

namespace zolt::wave {

// Records what the far end of a call sends.
class LineCapture : public CaptureSource {
    Q_OBJECT
public:
    explicit LineCapture(telephony::LineAudio* line, QObject* parent = nullptr);

    int start() override;
    void stop() override;
    bool isLine() const override { return true; }

private:
    void lineGone();

    QPointer<telephony::LineAudio> line_;
    QList<QMetaObject::Connection> connections_;
};

} // namespace zolt::wave
