#include "interest_glow_sprites.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace velkaris {

namespace {
// One horizontal or vertical box pass over an 8-bit alpha image.
void interestGlowBoxPass(QImage& image, int radius, bool horizontal) {
    const int w = image.width(), h = image.height();
    const int outer = horizontal ? h : w;
    const int inner = horizontal ? w : h;
    const int window = 2 * radius + 1;
    std::vector<int> line(static_cast<std::size_t>(inner));
    // The pixels through one pointer: a scan line looked up per pixel costs
    // more than the blur itself.
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    for (int o = 0; o < outer; ++o) {
        auto px = [&](int i) -> uchar& {
            return horizontal ? bits[o * stride + i] : bits[qsizetype(i) * stride + o];
        };
        for (int i = 0; i < inner; ++i)
            line[std::size_t(i)] = px(i);
        int sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += (i >= 0 && i < inner) ? line[std::size_t(i)] : 0;
        for (int i = 0; i < inner; ++i) {
            px(i) = uchar((sum + window / 2) / window);
            const int add = i + radius + 1, drop = i - radius;
            if (add < inner)
                sum += line[std::size_t(add)];
            if (drop >= 0)
                sum -= line[std::size_t(drop)];
        }
    }
}

// Three box blurs come close to a gaussian of the given sigma.
void interestGlowGaussian(QImage& image, double sigma) {
    const int radius = int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2));
    if (radius < 1)
        return;
    for (int k = 0; k < 3; ++k) {
        interestGlowBoxPass(image, radius, true);
        interestGlowBoxPass(image, radius, false);
    }
}
} // namespace

InterestGlowSprites::Ring InterestGlowSprites::ring(double r, double pulse) {
    const double v = std::clamp(pulse, 0.0, 1.0);
    return {r + 2 + 3 * v, 3 + 4 * v, 0.35 + 0.45 * v, 4 + 6 * v};
}

double InterestGlowSprites::reach(double r) {
    const Ring g = ring(r, 1);
    return g.radius + g.width / 2 + 3 * g.sigma;
}

int InterestGlowSprites::stepOf(double pulse) {
    return int(std::lround(std::clamp(pulse, 0.0, 1.0) * (kSteps - 1)));
}

int InterestGlowSprites::spriteSide(double radius, int step, double resolution) {
    const Ring g = ring(radius, double(step) / (kSteps - 1));
    const double extent = g.radius + g.width / 2 + 3 * g.sigma;
    return int(std::ceil(2 * extent * resolution)) + 2;
}

QImage InterestGlowSprites::makeSprite(double radius, int step, QRgb color, double resolution) {
    const Ring g = ring(radius, double(step) / (kSteps - 1));
    const int side = spriteSide(radius, step, resolution);
    QImage mask(side, side, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::black, g.width * resolution));
        const double c = side / 2.0;
        p.drawEllipse(QPointF(c, c), g.radius * resolution, g.radius * resolution);
    }
    interestGlowGaussian(mask, g.sigma * resolution);
    QImage sprite(side, side, QImage::Format_ARGB32_Premultiplied);
    QColor tint = QColor::fromRgb(color);
    tint.setAlphaF(float(g.opacity));
    sprite.fill(tint);
    {
        QPainter p(&sprite);
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.drawImage(0, 0, mask);
        // The circle itself stays clear: its fill is the glow's own colour
        // (a tag used today has full strength), and its label and ring keep
        // their place over the glow although the glow is drawn last.
        p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        const double c = side / 2.0;
        p.drawEllipse(QPointF(c, c), radius * resolution, radius * resolution);
    }
    return sprite;
}

bool InterestGlowSprites::drawExact(QPainter& painter, const QPointF& center, double r, int step, QRgb color,
                                    bool settled) {
    const QTransform device = painter.deviceTransform();
    const double resolution = device.m11();
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Only where the device pixels are the content scaled evenly, at 1x or
    // zoomed out, and at a ratio the raster engine copies without
    // resampling.
    if (device.type() > QTransform::TxScale || resolution <= 0 || resolution > ratio ||
        device.m22() != resolution || (ratio != 1 && ratio != 2))
        return false;
    if (resolution != m_exactResolution || ratio != m_exactRatio) {
        // A new scale under way (a zoom): not worth sprites of its own.
        if (!settled)
            return false;
        m_exact.clear();
        m_exactGlows.clear();
        m_exactBytes = 0;
        m_wanted.clear();
        m_making.clear();
        m_exactResolution = resolution;
        m_exactRatio = ratio;
    }
    quint64 bits = 0;
    std::memcpy(&bits, &r, sizeof bits);
    const ExactKey key{bits, step, color & 0xFFFFFFu};
    const ExactGlow glow{bits, key.color};
    auto use = m_exactGlows.find(glow);
    if (use == m_exactGlows.end()) {
        // Room is made for every step at once: the pulse shows them all.
        qint64 bytes = 0;
        for (int s = 0; s < kSteps; ++s) {
            const qint64 side = spriteSide(r, s, resolution);
            bytes += side * side * qint64(sizeof(QRgb));
        }
        if (!makeExactRoom(bytes))
            return false;
        m_exactBytes += bytes;
        use = m_exactGlows.insert(glow, ExactUse{m_frame, bytes});
        if (m_deferred) {
            for (int s = 0; s < kSteps; ++s)
                m_wanted.insert(ExactKey{bits, s, key.color});
        }
    }
    use->frame = m_frame;
    const QImage* found = nullptr;
    if (auto it = m_exact.constFind(key); it != m_exact.cend()) {
        found = &*it;
    } else if (m_deferred) {
        found = nearestExact(key);
        if (!found)
            return true;
    } else {
        QImage sprite = makeSprite(r, step, color, resolution);
        sprite.setDevicePixelRatio(ratio);
        found = &*m_exact.insert(key, std::move(sprite));
    }
    const QImage& sprite = *found;
    // The centre in device pixels from the painter's origin (the combined
    // transform holds the pixel ratio). The device transform would also
    // hold where a widget sits in its window, which the painter adds again
    // after its transform is reset: every glow landed that far off its
    // circle.
    const QPointF at = painter.combinedTransform().map(center);
    const QPointF topLeft(std::round(at.x() - sprite.width() / 2.0),
                          std::round(at.y() - sprite.height() / 2.0));
    painter.save();
    // Device pixels (at the ratio's own scale): the sprite lands pixel for
    // pixel.
    painter.resetTransform();
    // A copy without resampling: smoothing would give the same pixels but
    // take the raster engine's path for transformed images.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(topLeft / ratio, sprite);
    painter.restore();
    return true;
}

bool InterestGlowSprites::makeExactRoom(qint64 bytes) {
    if (m_exactBytes + bytes <= kByteLimit)
        return true;
    std::vector<std::pair<quint64, ExactGlow>> stale;
    for (auto it = m_exactGlows.cbegin(); it != m_exactGlows.cend(); ++it) {
        if (it->frame != m_frame)
            stale.emplace_back(it->frame, it.key());
    }
    std::sort(stale.begin(), stale.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [frame, glow] : stale) {
        if (m_exactBytes + bytes <= kByteLimit)
            break;
        dropExact(glow);
    }
    return m_exactBytes + bytes <= kByteLimit;
}

void InterestGlowSprites::dropExact(const ExactGlow& glow) {
    m_exactBytes -= m_exactGlows.take(glow).bytes;
    for (int s = 0; s < kSteps; ++s) {
        const ExactKey key{glow.radiusBits, s, glow.color};
        m_exact.remove(key);
        m_wanted.remove(key);
        // Sprites of it still being made are not taken back.
        m_making.remove(key);
    }
}

const QImage* InterestGlowSprites::nearestExact(const ExactKey& key) const {
    for (int d = 1; d < kSteps; ++d) {
        for (int s : {key.step - d, key.step + d}) {
            if (s < 0 || s >= kSteps)
                continue;
            auto it = m_exact.constFind(ExactKey{key.radiusBits, s, key.color});
            if (it != m_exact.cend())
                return &*it;
        }
    }
    return nullptr;
}

InterestGlowSprites::Batch InterestGlowSprites::takeWanted() {
    Batch batch;
    batch.keys.assign(m_wanted.cbegin(), m_wanted.cend());
    batch.resolution = m_exactResolution;
    batch.ratio = m_exactRatio;
    batch.scaled.assign(m_wantedScaled.cbegin(), m_wantedScaled.cend());
    m_making.unite(m_wanted);
    m_wanted.clear();
    m_makingScaled.unite(m_wantedScaled);
    m_wantedScaled.clear();
    return batch;
}

InterestGlowSprites::Made InterestGlowSprites::make(const Batch& batch) {
    Made made;
    made.resolution = batch.resolution;
    made.ratio = batch.ratio;
    for (const ExactKey& key : batch.keys) {
        double r = 0;
        std::memcpy(&r, &key.radiusBits, sizeof r);
        QImage sprite = makeSprite(r, key.step, key.color, batch.resolution);
        sprite.setDevicePixelRatio(batch.ratio);
        made.sprites.insert(key, std::move(sprite));
    }
    for (quint64 bits : batch.scaled) {
        const ScaledKey k = ScaledKey::of(bits);
        made.scaled.insert(bits, makeSprite(k.radius, k.step, k.color, ScaledKey::resolutionOf(k.level)));
    }
    return made;
}

void InterestGlowSprites::add(Made made) {
    for (auto it = made.scaled.begin(); it != made.scaled.end(); ++it) {
        m_makingScaled.remove(it.key());
        insertScaled(it.key(), std::move(it.value()));
    }
    if (made.resolution != m_exactResolution || made.ratio != m_exactRatio)
        return;
    for (auto it = made.sprites.begin(); it != made.sprites.end(); ++it) {
        // Dropped while being made (its bytes no longer counted): not kept.
        if (!m_making.remove(it.key()))
            continue;
        m_exact.insert(it.key(), std::move(it.value()));
    }
}

const QImage* InterestGlowSprites::nearestScaled(quint64 key, double* resolution) const {
    const ScaledKey k = ScaledKey::of(key);
    // The same step at another resolution first, then the nearest step.
    for (int d = 0; d < kSteps; ++d) {
        const int steps[2] = {k.step - d, k.step + d};
        for (int i = 0; i < (d == 0 ? 1 : 2); ++i) {
            const int s = steps[i];
            if (s < 0 || s >= kSteps)
                continue;
            for (int level = 0; level < kLevels; ++level) {
                auto it = m_sprites.constFind(ScaledKey{k.radius, s, level, k.color}.bits());
                if (it != m_sprites.cend()) {
                    *resolution = ScaledKey::resolutionOf(level);
                    return &*it;
                }
            }
        }
    }
    return nullptr;
}

void InterestGlowSprites::insertScaled(quint64 key, QImage sprite) {
    // Past its byte limit the cache starts over.
    const qint64 size = sprite.sizeInBytes();
    if (m_bytes + size > kByteLimit) {
        m_sprites.clear();
        m_bytes = 0;
    }
    m_bytes += size;
    m_sprites.insert(key, std::move(sprite));
}

void InterestGlowSprites::draw(QPainter& painter, const QPointF& center, double r, double pulse, QRgb color,
                               double deviceScale, bool settled) {
    if (drawExact(painter, center, r, stepOf(pulse), color, settled))
        return;
    // Resolution in powers of two from 1/8 to 1 pixel per content unit.
    double resolution = 1;
    while (resolution > 0.125 && resolution / 2 >= deviceScale)
        resolution /= 2;
    const int radius = std::max(1, int(std::lround(r)));
    const int step = stepOf(pulse);
    const int level = int(std::lround(std::log2(resolution))) + 3;
    const ScaledKey k{radius, step, level, color & 0xFFFFFFu};
    const quint64 key = k.bits();
    const QImage* found = nullptr;
    if (auto it = m_sprites.constFind(key); it != m_sprites.cend()) {
        found = &*it;
    } else if (m_deferred) {
        if (!m_makingScaled.contains(key)) {
            for (int s = 0; s < kSteps; ++s) {
                const quint64 other = ScaledKey{radius, s, level, k.color}.bits();
                if (!m_makingScaled.contains(other) && !m_sprites.contains(other))
                    m_wantedScaled.insert(other);
            }
        }
        found = nearestScaled(key, &resolution);
        if (!found)
            return;
    } else {
        insertScaled(key, makeSprite(radius, step, color, resolution));
        found = &*m_sprites.constFind(key);
    }
    const QImage& sprite = *found;
    // The sprite was made for the whole radius; the true radius scales it.
    const double half = sprite.width() / (2 * resolution) * (r / radius);
    painter.drawImage(QRectF(center.x() - half, center.y() - half, 2 * half, 2 * half), sprite);
}

void InterestGlowSprites::clear() {
    m_sprites.clear();
    m_bytes = 0;
    m_exact.clear();
    m_exactGlows.clear();
    m_exactBytes = 0;
    m_wanted.clear();
    m_making.clear();
    m_wantedScaled.clear();
    m_makingScaled.clear();
}

} // namespace velkaris
