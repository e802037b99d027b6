#pragma once

// One tag of an entry as a small slanted chip: bold text on a left-to-right
// gradient, cut to a parallelogram whose sides lean by 3 points. Trashed tags
// are red (even on a proven entry), tags of proven entries green, others amber.

#include <QColor>
#include <QPainterPath>
#include <QWidget>

class QPainter;

namespace velkaris {

class EntryTagChip : public QWidget {
    Q_OBJECT
public:
    static constexpr double kLean = 3;
    static constexpr double kLetterSpacing = 0.4;
    static constexpr double kLineHeight = 1.1;

    struct Look {
        QColor gradientStart;
        QColor gradientEnd;
        QColor text;
        bool operator==(const Look&) const = default;
    };

    EntryTagChip(const QString& tag, bool proven, double fontSize, QWidget* parent = nullptr);

    const QString& tag() const { return m_tag; }
    Look look() const { return lookFor(m_tag, m_proven); }
    QFont chipFont() const;

    static Look lookFor(const QString& tag, bool proven);
    // The clip of a chip of the given size: (3, 0), (w, 0), (w - 3, h), (0, h).
    static QPainterPath clipPath(const QSizeF& size);

    // The chip's font and size for a base font, and one chip drawn into
    // `rect`: lists that paint their rows themselves draw the same chip.
    static QFont chipFontFor(const QFont& base, double fontSize);
    static QSize sizeFor(const QString& tag, const QFont& chipFont, double fontSize);
    static void paintChip(QPainter& painter, const QRectF& rect, const QString& tag, bool proven,
                          const QFont& chipFont);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_tag;
    bool m_proven;
    double m_fontSize;
};

} // namespace velkaris
