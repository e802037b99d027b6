/*
 * Turns icon names into glyphs of an embedded font and draws them in a chosen colour. A name is
 * looked up in a sorted table, and its code point is drawn as text with the font that is
 * registered on first use. The direct painting, the pixmaps and the icon engine all end in
 * `FontIcon::paint`, so size, centring and the handling of unknown names are decided there. The
 * icon engine keeps the name and colours rather than a picture, and draws again for each size it
 * is asked for.
 */
#include "shared/widgets/font_icon.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QIconEngine>
#include <QLoggingCategory>
#include <QPainter>

#include <algorithm>
#include <string_view>

namespace velkaris {

namespace font_icon_detail {

struct NamedCodePoint {
    std::string_view name;
    char32_t codePoint;
};

// Sorted by name (byte order), generated from the font package's list.
constexpr NamedCodePoint kIconCodePoints[] = {
#include "shared/widgets/icon_font_codepoints.inc"
};

const QString& loadedFamily() {
    // The static initialiser runs once, so the font is registered a single time. A failure is
    // remembered as well: the family then stays empty, and neither the loading nor the warning is
    // repeated.
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/icons/MaterialIcons-Regular.ttf"));
        const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        if (families.isEmpty()) {
            qWarning("icon font could not be loaded from the resources; icons will be blank");
            return QString();
        }
        return families.first();
    }();
    return family;
}

// Draws in the colour the icon was made for, sharp at whatever size a button
// or menu asks for.
class FontIconEngine : public QIconEngine {
public:
    FontIconEngine(QString name, QColor color, QColor disabledColor)
        : m_name(std::move(name)), m_color(color), m_disabledColor(disabledColor) {}

    // Only the disabled mode changes the colour; the active and selected modes and the on/off
    // state look like the normal icon.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        FontIcon::paint(*painter, m_name, rect, mode == QIcon::Disabled ? m_disabledColor : m_color);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pm(size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        QPixmap pm(size * scale);
        pm.setDevicePixelRatio(scale);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }
    QIconEngine* clone() const override { return new FontIconEngine(m_name, m_color, m_disabledColor); }
    QString key() const override { return QStringLiteral("velkaris-font-icon"); }

private:
    QString m_name;
    QColor m_color;
    QColor m_disabledColor;
};

} // namespace font_icon_detail

// Narrows the name to bytes and finds it by binary search, which relies on the table staying in
// byte order. An unsorted entry could be missed although it is there.
char32_t FontIcon::codePoint(QStringView name) {
    using font_icon_detail::kIconCodePoints;
    // Names are ASCII; anything else cannot be in the table.
    std::string key;
    key.reserve(size_t(name.size()));
    for (QChar c : name) {
        if (c.unicode() > 0x7f)
            return 0;
        key.push_back(char(c.unicode()));
    }
    const auto* end = std::end(kIconCodePoints);
    // The search gives the first entry not less than the key, which may be the end or a different
    // name, so the result counts only after the check for equality.
    const auto* it = std::lower_bound(std::begin(kIconCodePoints), end, std::string_view(key),
                                      [](const auto& entry, std::string_view k) { return entry.name < k; });
    return it != end && it->name == key ? it->codePoint : 0;
}

QString FontIcon::family() {
    return font_icon_detail::loadedFamily();
}

QFont FontIcon::font(int pixelSize) {
    QFont f(family());
    f.setPixelSize(std::max(1, pixelSize));
    // Without font merging a glyph missing from the icon font is not replaced by one from another
    // font, which could show an unrelated symbol. Hinting is turned off so that the outlines are
    // not bent to the pixel grid.
    f.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferAntialias));
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

void FontIcon::paint(QPainter& painter, QStringView name, const QRectF& target, const QColor& color) {
    const char32_t cp = codePoint(name);
    // Returns before the painter is touched, so an unknown name or an empty target leaves the
    // drawing as it was.
    if (cp == 0 || target.isEmpty())
        return;
    const qreal side = std::min(target.width(), target.height());
    const QFont f = font(int(std::lround(side)));
    const QFontMetricsF fm(f);
    const QString glyph = QString::fromUcs4(&cp, 1);
    // Every icon is drawn on the font's em square: centre that square (its
    // advance wide, ascent plus descent high), not the glyph's own ink, so
    // icons of different shapes line up.
    const qreal width = fm.horizontalAdvance(glyph);
    const qreal height = fm.ascent() + fm.descent();
    // Text is drawn from the left end of its baseline, so the ascent is added to the top of the
    // centred square. For a target centred at (12, 12) with an advance of 24, an ascent of 20 and
    // a descent of 4, the origin is (0, 20).
    const QPointF origin(target.center().x() - width / 2, target.center().y() - height / 2 + fm.ascent());
    painter.save();
    painter.setFont(f);
    painter.setPen(color);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.drawText(origin, glyph);
    painter.restore();
}

QPixmap FontIcon::pixmap(QStringView name, int size, const QColor& color, qreal devicePixelRatio) {
    // The pixmap holds size times ratio real pixels, while the painter keeps working in logical
    // ones: size 24 at ratio 1.5 gives 36 by 36 pixels, and the icon is still painted into a 24 by
    // 24 square.
    QPixmap pm(QSize(size, size) * devicePixelRatio);
    pm.setDevicePixelRatio(devicePixelRatio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paint(p, name, QRectF(0, 0, size, size), color);
    return pm;
}

QIcon FontIcon::icon(QStringView name, const QColor& color, const QColor& disabledColor) {
    QColor disabled = disabledColor;
    // An invalid colour stands for "not given". The fallback scales the colour's own alpha, so an
    // icon at alpha 0.5 is drawn at 0.19 when disabled.
    if (!disabled.isValid()) {
        disabled = color;
        disabled.setAlphaF(color.alphaF() * 0.38f);
    }
    // QIcon takes ownership of the engine, so it is not deleted here.
    return QIcon(new font_icon_detail::FontIconEngine(name.toString(), color, disabled));
}

} // namespace velkaris
