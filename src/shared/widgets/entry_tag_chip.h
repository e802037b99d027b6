#pragma once

// One tag of an entry as a small slanted chip: bold text on a left-to-right
// gradient, cut to a parallelogram whose sides lean by 3 points. Trashed tags
// are red (even on a proven entry), tags of proven entries green, others amber.

#include <QColor>
#include <QPainterPath>
#include <QWidget>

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
