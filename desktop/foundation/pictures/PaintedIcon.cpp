/*
 * Wraps a drawing function in a QIcon engine that paints it afresh for each requested pixel size,
 * and offers the same drawing as a one-off pixmap. A 16-unit drawing is scaled onto a transparent
 * square. The global rim width is set for the duration of each drawing so that rimWidth() can turn
 * it into painter units. Rendered pixmaps go into QPixmapCache, keyed by engine id, device side
 * and disabled mode. paint() and pixmap() both go through scaledPixmap().
 */
#include "desktop/foundation/pictures/PaintedIcon.h"

#include <QIconEngine>
#include <QImage>
#include <QPixmap>
#include <QPixmapCache>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

namespace zolt::desktop::pictures {

namespace {

// Device pixels of the rim for the picture being drawn; set by the engine
// around each drawing (pictures are only drawn on the GUI thread).
qreal gRimPixels = 1.0;

// Rim in device pixels grows with the side and is clamped to 1..2.5; for example 16 gives 1, 24
// gives 1.5, and 40 or more gives 2.5.
qreal rimPixelsFor(int side) {
    return std::clamp(side / 16.0, 1.0, 2.5);
}

// A disabled picture: grey, keeping its shape and half its opacity.
QPixmap disabledCopy(const QPixmap& normal) {
    // Converting to ARGB32 lets each scan line be read as QRgb values.
    QImage image = normal.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = line[x];
            // Maps grey levels 0..255 onto 96..196, so black becomes 96 and white becomes 196,
            // which keeps the result pale.
            const int grey = 96 + qGray(c) * 100 / 255;
            line[x] = qRgba(grey, grey, grey, qAlpha(c) / 2);
        }
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    // Keeps the source's ratio so the copy lays out at the same logical size.
    pixmap.setDevicePixelRatio(normal.devicePixelRatio());
    return pixmap;
}

class PaintedEngine : public QIconEngine {
public:
    // Each new engine takes a fresh id. clone() uses the copy constructor, so clones keep the id
    // and the drawing and share the same cache entries.
    explicit PaintedEngine(std::shared_ptr<const Drawing> drawing) : drawing_(std::move(drawing)) {
        static std::atomic<quint64> next{1};
        id_ = next++;
    }

    QIconEngine* clone() const override { return new PaintedEngine(*this); }
    QString key() const override { return QStringLiteral("zoltpainted"); }
    bool isNull() override { return false; }

    // Always square: a 40 x 32 request answers 32 x 32.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = std::min(size.width(), size.height());
        return QSize(side, side);
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        return {QSize(16, 16), QSize(22, 22), QSize(24, 24), QSize(32, 32),
                QSize(40, 40), QSize(48, 48), QSize(64, 64)};
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }

    // The size comes in device pixels, already multiplied by the scale.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override {
        // The shorter side is used; zero or negative sizes give a null pixmap.
        const int side = std::min(size.width(), size.height());
        if (side <= 0)
            return QPixmap();
        const bool disabled = mode == QIcon::Disabled;
        // The icon state is not part of the key, so on and off states share one picture. The scale
        // is also left out, because the side is already in device pixels.
        const QString cacheKey = QStringLiteral("zoltpic-%1-%2-%3").arg(id_).arg(side).arg(disabled ? 1 : 0);
        QPixmap cached;
        if (!QPixmapCache::find(cacheKey, &cached)) {
            cached = disabled ? disabledCopy(draw(side)) : draw(side);
            QPixmapCache::insert(cacheKey, cached);
        }
        // Only the ratio tag differs between callers; the pixels come from the cache.
        cached.setDevicePixelRatio(scale);
        return cached;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        // Renders at device resolution, then centres the square in rect. For example, a 40 x 32
        // rect at ratio 2 draws 64 device pixels into a 32-unit square offset 4 to the right.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const int side = std::min(rect.width(), rect.height());
        const int device = qRound(side * ratio);
        const QPixmap pm = scaledPixmap(QSize(device, device), mode, state, ratio);
        const QRect target(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2, side,
                           side);
        painter->drawPixmap(target, pm);
    }

private:
    PaintedEngine(const PaintedEngine& other) = default;

    QPixmap draw(int side) const {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Maps the 16-unit square onto side pixels, for example a scale of 2 at 32.
        p.scale(side / 16.0, side / 16.0);
        // Saving and restoring lets a drawing render another painted picture inside itself without
        // losing its own rim width.
        const qreal saved = gRimPixels;
        gRimPixels = rimPixelsFor(side);
        (*drawing_)(p);
        gRimPixels = saved;
        return pixmap;
    }

    std::shared_ptr<const Drawing> drawing_;
    quint64 id_ = 0;
};

} // namespace

QIcon paintedIcon(Drawing drawing) {
    return QIcon(new PaintedEngine(std::make_shared<const Drawing>(std::move(drawing))));
}

// Unlike the icon, width and height scale separately; the rim follows the shorter device side.
QPixmap paintedPixmap(const QSize& size, qreal ratio, const Drawing& drawing) {
    const QSize device(qRound(size.width() * ratio), qRound(size.height() * ratio));
    // An empty result comes from either device dimension rounding to zero or below.
    if (device.isEmpty())
        return QPixmap();
    QPixmap pixmap(device);
    pixmap.fill(Qt::transparent);
    {
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.scale(device.width() / 16.0, device.height() / 16.0);
        const qreal saved = gRimPixels;
        gRimPixels = rimPixelsFor(std::min(device.width(), device.height()));
        drawing(p);
        gRimPixels = saved;
    }
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

// hypot(m11, m12) is the length of a unit along x in device pixels, including any rotation. For
// example, inside an icon at 32 pixels (scale 2, rim 2) the result is 1 unit; inside inBox at
// 13/16 it is about 1.23 units, still 2 pixels.
qreal rimWidth(const QPainter& p) {
    const QTransform& t = p.transform();
    const qreal scale = std::hypot(t.m11(), t.m12());
    return scale > 0 ? gRimPixels / scale : 1.0;
}

} // namespace zolt::desktop::pictures
