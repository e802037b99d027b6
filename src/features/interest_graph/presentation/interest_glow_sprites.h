#pragma once

// The glow around a tag used today: a ring stroked in the tag's colour and
// blurred, growing and brightening with the pulse. QPainter cannot blur, so
// each glow is a pre-blurred sprite with the circle itself left clear, made
// once per ring radius, pulse step,
// colour and resolution and then only drawn (a scaled image copy per frame).
// Sprites are made at no more than one pixel per content unit (a blur has
// no fine detail to lose when it is magnified) and at a quarter or less of
// that when the map is zoomed out. The cache is emptied when it grows past
// its byte limit.

#include <QHash>
#include <QImage>
#include <QPointF>
#include <QRgb>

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

    // Draws the glow centred on `center` (content coordinates) at
    // `deviceScale` device pixels per content unit. A map zoomed out to a
    // pixel per unit or less gets sprites at the device's own resolution,
    // copied pixel for pixel instead of scaled (the glow's centre then lands
    // on the nearest device pixel); while a gesture is under way (not
    // `settled`) only when the scale has not changed, as in a pan.
    void draw(QPainter& painter, const QPointF& center, double r, double pulse, QRgb color,
              double deviceScale, bool settled = false);

    int count() const { return int(m_sprites.size() + m_exact.size()); }
    qint64 bytes() const { return m_bytes + m_exactBytes; }
    void clear();

private:
    static QImage makeSprite(double radius, int step, QRgb color, double resolution);
    // False when the painter does not allow a pixel-for-pixel copy.
    bool drawExact(QPainter& painter, const QPointF& center, double r, int step, QRgb color, bool settled);

    QHash<quint64, QImage> m_sprites;
    qint64 m_bytes = 0;
    // Sprites at one exact resolution (of the current zoom), by radius bits,
    // step and colour; emptied when the resolution changes.
    struct ExactKey {
        quint64 radiusBits;
        int step;
        QRgb color;
        bool operator==(const ExactKey&) const = default;
    };
    friend size_t qHash(const ExactKey& key, size_t seed) {
        return qHashMulti(seed, key.radiusBits, key.step, key.color);
    }
    QHash<ExactKey, QImage> m_exact;
    double m_exactResolution = 0;
    double m_exactRatio = 0;
    qint64 m_exactBytes = 0;
};

} // namespace velkaris
