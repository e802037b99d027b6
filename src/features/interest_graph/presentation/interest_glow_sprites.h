#pragma once

// The glow around a tag used today: a ring stroked in the tag's colour and
// blurred, growing and brightening with the pulse. QPainter cannot blur, so
// each glow is a pre-blurred sprite with the circle itself left clear, made
// once per ring radius, pulse step, colour and resolution and then only
// drawn.
//
// Where the device pixels are the content scaled evenly and a glow is no
// larger on screen than at 1x, its sprites are made at the device's own
// resolution and copied pixel for pixel. Otherwise (mid-zoom, or zoomed in
// past 1x) they are made at no more than one pixel per content unit (a blur
// has no fine detail to lose when it is magnified), at a quarter or less of
// that when the map is zoomed out, and drawn scaled. Scaling is far dearer:
// the raster engine smooths a scaled image in parts on its thread pool and
// waits for them, for every glow.
//
// Each cache has its byte limit. The scaled one is emptied when it grows
// past it. The exact one keeps the glows drawn in the current frame: to
// make room it drops the glows drawn longest ago, and a glow it has no room
// for is drawn scaled.
//
// Made on demand, the sprites of a hundred glowing tags cost the interface
// thread tens of milliseconds on each pulse step of the first cycle after a
// layout or a zoom. A deferred cache therefore makes none of the sprites
// itself: it lists the missing ones (every step of a glow at once), draws
// such a glow at the nearest step it has, and takes the sprites back once
// its owner had them made on a worker.

#include <QHash>
#include <QImage>
#include <QPointF>
#include <QRgb>
#include <QSet>

#include <vector>

class QPainter;

namespace velkaris {

class InterestGlowSprites {
public:
    static constexpr int kSteps = 16;
    static constexpr qint64 kByteLimit = 64LL * 1024 * 1024;

    struct Ring {
        double radius = 0;
        double width = 0;
        double opacity = 0;
        double sigma = 0;
    };
    // The glow of a circle of radius `r` at pulse value `pulse` (0 to 1):
    // from r + 2 to r + 5, width 3 to 7, opacity 0.35 to 0.8, blur sigma
    // 4 to 10.
    static Ring ring(double r, double pulse);
    // How far the glow reaches from the centre at its largest.
    static double reach(double r);
    // The pulse step a value is drawn at.
    static int stepOf(double pulse);

    // Starts a frame: the glows drawn from now on are the ones on screen,
    // whose sprites the exact cache keeps.
    void beginFrame() { ++m_frame; }
    // Draws the glow centred on `center` (content coordinates) at
    // `deviceScale` device pixels per content unit. A map at 1x or zoomed
    // out gets sprites at the device's own resolution, copied pixel for
    // pixel instead of scaled (the glow's centre then lands on the nearest
    // device pixel); while a gesture is under way (not `settled`) only when
    // the scale has not changed, as in a pan.
    void draw(QPainter& painter, const QPointF& center, double r, double pulse, QRgb color,
              double deviceScale, bool settled = false);

    // Sprites at one exact resolution, by radius bits, step and colour.
    struct ExactKey {
        quint64 radiusBits;
        int step;
        QRgb color;
        bool operator==(const ExactKey&) const = default;
    };
    friend size_t qHash(const ExactKey& key, size_t seed) {
        return qHashMulti(seed, key.radiusBits, key.step, key.color);
    }
    // Sprites to make off the interface thread, and the sprites made.
    // Sprites scaled when drawn, at one of four resolutions (1/8 to 1 pixel
    // per content unit), by whole radius, step, resolution level and colour.
    static constexpr int kLevels = 4;
    struct ScaledKey {
        int radius;
        int step;
        int level;
        QRgb color;
        quint64 bits() const {
            return (quint64(quint32(radius)) << 40) | (quint64(step) << 34) | (quint64(level) << 32) |
                   quint64(color & 0xFFFFFFu);
        }
        static ScaledKey of(quint64 bits) {
            return {int(bits >> 40), int((bits >> 34) & 0x3F), int((bits >> 32) & 0x3), QRgb(bits & 0xFFFFFFu)};
        }
        static double resolutionOf(int level) { return 1.0 / double(1 << (kLevels - 1 - level)); }
    };
    struct Batch {
        std::vector<ExactKey> keys;
        double resolution = 0;
        double ratio = 0;
        std::vector<quint64> scaled;
    };
    struct Made {
        QHash<ExactKey, QImage> sprites;
        double resolution = 0;
        double ratio = 0;
        QHash<quint64, QImage> scaled;
    };

    void setDeferred(bool deferred) { m_deferred = deferred; }
    bool hasWanted() const { return !m_wanted.isEmpty() || !m_wantedScaled.isEmpty(); }
    // Whether a glow waits for its sprites (wanted or being made).
    bool isWaiting() const {
        return hasWanted() || !m_making.isEmpty() || !m_makingScaled.isEmpty();
    }
    // The wanted sprites, now counted as being made.
    Batch takeWanted();
    // Safe on any thread.
    static Made make(const Batch& batch);
    // Sprites of another resolution than the current one are dropped.
    void add(Made made);

    int count() const { return int(m_sprites.size() + m_exact.size()); }
    qint64 bytes() const { return m_bytes + m_exactBytes; }
    void clear();

private:
    // The side of a sprite's square, in pixels.
    static int spriteSide(double radius, int step, double resolution);
    static QImage makeSprite(double radius, int step, QRgb color, double resolution);
    // False when the painter does not allow a pixel-for-pixel copy.
    bool drawExact(QPainter& painter, const QPointF& center, double r, int step, QRgb color, bool settled);

    QHash<quint64, QImage> m_sprites;
    qint64 m_bytes = 0;
    void insertScaled(quint64 key, QImage sprite);
    // A sprite of the same glow at another resolution or the nearest step;
    // `resolution` is set to the one it was made at.
    const QImage* nearestScaled(quint64 key, double* resolution) const;
    // A sprite of the same glow at the nearest step there is one for.
    const QImage* nearestExact(const ExactKey& key) const;

    // One glow at the exact resolution: its radius and colour.
    struct ExactGlow {
        quint64 radiusBits;
        QRgb color;
        bool operator==(const ExactGlow&) const = default;
    };
    friend size_t qHash(const ExactGlow& glow, size_t seed) {
        return qHashMulti(seed, glow.radiusBits, glow.color);
    }
    // The frame a glow was last drawn in and the bytes of all its steps,
    // counted from the moment its sprites are wanted.
    struct ExactUse {
        quint64 frame = 0;
        qint64 bytes = 0;
    };
    // Whether `bytes` more fit, after dropping glows not drawn in this frame
    // (those drawn longest ago first).
    bool makeExactRoom(qint64 bytes);
    void dropExact(const ExactGlow& glow);

    // Sprites at the exact resolution of the current zoom; emptied when the
    // resolution changes.
    QHash<ExactKey, QImage> m_exact;
    QHash<ExactGlow, ExactUse> m_exactGlows;
    double m_exactResolution = 0;
    double m_exactRatio = 0;
    qint64 m_exactBytes = 0;
    quint64 m_frame = 0;
    bool m_deferred = false;
    QSet<ExactKey> m_wanted;
    QSet<ExactKey> m_making;
    QSet<quint64> m_wantedScaled;
    QSet<quint64> m_makingScaled;
};

} // namespace velkaris
