#pragma once

// Text on the map canvases, measured and drawn by the same layout so that
// a measured box and the drawn text agree at any size. A font is drawn at
// the nearest whole pixel size (13.7 px comes out as 14 px), so the text is
// laid out with an eight times larger whole-pixel font and scaled down:
// fractional sizes keep their true widths, and the text stays smooth under
// every zoom of the canvas.

#include <QColor>
#include <QFont>
#include <QSizeF>
#include <QString>
#include <QTextLayout>

#include <memory>
#include <vector>

class QPainter;

namespace velkaris {

struct CanvasTextStyle {
    QString family; // empty: the application font's family
    double pixelSize = 14;
    int weight = QFont::Normal;
    double letterSpacing = 0;
    // Line advance as a factor of the pixel size; 0 for the font's own.
    double lineHeight = 0;
    // Wrapping width; 0 or less for no limit (one line per paragraph).
    double maxWidth = 0;
    // At most this many lines; 0 for any number.
    int maxLines = 0;
    // Cut text ends with "…" on its last line.
    bool ellipsis = true;
    // Each line centred in the text's width (else left-aligned).
    bool centered = false;
};

class CanvasText {
public:
    CanvasText() = default;
    CanvasText(const QString& text, const CanvasTextStyle& style);

    const QString& text() const { return m_text; }
    // What is shown, after any cut.
    QString shownText() const;
    QSizeF size() const { return m_size; }
    double width() const { return m_size.width(); }
    double height() const { return m_size.height(); }
    int lineCount() const { return int(m_lines.size()); }
    // Whether text was cut (lines beyond the maximum, or a line too wide).
    bool linesCut() const { return m_cut; }

    // Draws the text with its top-left corner at `topLeft`.
    void draw(QPainter& painter, const QPointF& topLeft, const QColor& color) const;

    // The oversize factor of the layout font.
    static constexpr int kOversize = 8;

private:
    struct Line {
        QString text;
        double y = 0;     // top, in layout units
        double width = 0; // in layout units
    };
    QFont layoutFont() const;

    QString m_text;
    CanvasTextStyle m_style;
    double m_scale = 1; // layout units to logical pixels
    std::vector<Line> m_lines;
    QSizeF m_size;
    bool m_cut = false;
};

} // namespace velkaris
