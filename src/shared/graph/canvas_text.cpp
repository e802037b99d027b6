#include "shared/graph/canvas_text.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QTextLine>

#include <cmath>

namespace velkaris {

namespace {
// A line of `text` laid out without a width limit, in layout units.
double canvasTextNaturalWidth(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
        layout.endLayout();
        return 0;
    }
    line.setNumColumns(int(text.size()));
    layout.endLayout();
    return line.naturalTextWidth();
}

QString canvasTextElide(const QString& text, const QFont& font, double width, bool force = false) {
    if (!force && canvasTextNaturalWidth(text, font) <= width)
        return text;
    const QString ellipsis(QChar(0x2026));
    // Longest prefix that fits with the ellipsis (binary search over UTF-16
    // units, never splitting a surrogate pair).
    qsizetype lo = 0, hi = text.size();
    while (lo < hi) {
        const qsizetype mid = (lo + hi + 1) / 2;
        if (canvasTextNaturalWidth(text.left(mid).trimmed() + ellipsis, font) <= width)
            lo = mid;
        else
            hi = mid - 1;
    }
    if (lo > 0 && text[lo - 1].isHighSurrogate())
        --lo;
    return text.left(lo).trimmed() + ellipsis;
}
} // namespace

QFont CanvasText::layoutFont() const {
    QFont font = m_style.family.isEmpty() ? QGuiApplication::font() : QFont(m_style.family);
    const int pixels = std::max(1, int(std::lround(m_style.pixelSize * kOversize)));
    font.setPixelSize(pixels);
    font.setWeight(QFont::Weight(m_style.weight));
    font.setLetterSpacing(QFont::AbsoluteSpacing, m_style.letterSpacing * pixels / m_style.pixelSize);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    return font;
}

CanvasText::CanvasText(const QString& text, const CanvasTextStyle& style) : m_text(text), m_style(style) {
    if (m_style.pixelSize <= 0)
        m_style.pixelSize = 1;
    const QFont font = layoutFont();
    m_scale = m_style.pixelSize / double(font.pixelSize());
    const QFontMetricsF metrics(font);
    const double advance = m_style.lineHeight > 0 ? m_style.lineHeight * font.pixelSize() : metrics.height();
    const double limit = m_style.maxWidth > 0 ? m_style.maxWidth / m_scale : 0;

    // One line per paragraph without a limit; wrapped lines with one.
    QStringList lines;
    const QStringList paragraphs = text.split(QChar(u'\n'));
    for (const QString& paragraph : paragraphs) {
        if (limit <= 0) {
            lines.push_back(paragraph);
            continue;
        }
        QTextLayout layout(paragraph, font);
        QTextOption option;
        // Lines break between words only: a word too long for the width is
        // cut with "…" on its line, never split into two halves.
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        bool any = false;
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(limit);
            lines.push_back(paragraph.mid(line.textStart(), line.textLength()).trimmed());
            any = true;
        }
        layout.endLayout();
        if (!any)
            lines.push_back(QString());
    }
    if (m_style.maxLines > 0 && lines.size() > m_style.maxLines) {
        m_cut = true;
        QStringList kept = lines.mid(0, m_style.maxLines);
        // The last kept line takes the rest of the text so the ellipsis
        // follows what it cut.
        kept.last() = lines.mid(m_style.maxLines - 1).join(QChar(u' '));
        lines = kept;
        if (m_style.ellipsis && limit <= 0)
            lines.last() += QChar(0x2026);
    }
    double width = 0;
    double y = 0;
    // Only lines left out mark the last line as cut; a too-wide word on an
    // earlier line is cut on its own line.
    const bool linesDropped = m_cut;
    for (int i = 0; i < lines.size(); ++i) {
        QString shown = lines[i];
        if (limit > 0 && m_style.ellipsis) {
            const bool last = i == lines.size() - 1;
            if (last && linesDropped)
                shown = canvasTextElide(shown, font, limit, true);
            else if (canvasTextNaturalWidth(shown, font) > limit) {
                shown = canvasTextElide(shown, font, limit);
                m_cut = true;
            }
        }
        const double lineWidth = canvasTextNaturalWidth(shown, font);
        width = std::max(width, lineWidth);
        m_lines.push_back({shown, y, lineWidth});
        y += advance;
    }
    const double height = m_lines.empty() ? 0 : (y - advance + std::max(advance, metrics.height()));
    m_size = QSizeF(width * m_scale, height * m_scale);
}

QString CanvasText::shownText() const {
    QStringList parts;
    for (const Line& line : m_lines)
        parts.push_back(line.text);
    return parts.join(QChar(u'\n'));
}

void CanvasText::draw(QPainter& painter, const QPointF& topLeft, const QColor& color) const {
    if (m_lines.empty())
        return;
    const QFont font = layoutFont();
    painter.save();
    painter.translate(topLeft);
    painter.scale(m_scale, m_scale);
    painter.setFont(font);
    painter.setPen(color);
    const QFontMetricsF metrics(font);
    const double full = m_size.width() / m_scale;
    for (const Line& line : m_lines) {
        const double x = m_style.centered ? (full - line.width) / 2 : 0;
        painter.drawText(QPointF(x, line.y + metrics.ascent()), line.text);
    }
    painter.restore();
}

} // namespace velkaris
