/*
 * Wraps a text at the widget's width, cuts it to a number of lines and paints those lines.
 * linesFor does the wrapping and cutting; the height calculation and paintEvent both reach it
 * through visibleLines, so the space asked for and the lines drawn agree. The lines are not cached
 * but worked out at each call.
 */
#include "shared/widgets/clamped_text_label.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

namespace velkaris {

ClampedTextLabel::ClampedTextLabel(int maxLines, QWidget* parent) : QWidget(parent), m_maxLines(maxLines) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ClampedTextLabel::setText(const QString& text) {
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void ClampedTextLabel::setColor(const QColor& color) {
    m_color = color;
    update();
}

QStringList ClampedTextLabel::visibleLines(int width) const {
    return linesFor(m_text, font(), width, m_maxLines);
}

QStringList ClampedTextLabel::linesFor(const QString& text, const QFont& font, int width, int maxLines) {
    QStringList out;
    if (text.isEmpty() || width <= 0)
        return out;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // With maxLines 3, two lines are stored as wrapped and the third takes everything from its
        // start to the end of the text.
        if (out.size() == maxLines - 1) {
            // The last allowed line takes the rest of the text, cut to fit.
            const QString rest = text.mid(line.textStart()).simplified();
            // elidedText returns a text that fits unchanged, so the ellipsis appears only when
            // something is cut.
            out << QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
            break;
        }
        out << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return out;
}

int ClampedTextLabel::heightForWidth(int width) const {
    const int lines = int(visibleLines(width).size());
    // Rounded up so that the last line is not clipped: 3 lines at a spacing of 17.3 give 51.9,
    // hence 52.
    return int(std::ceil(lines * QFontMetricsF(font()).lineSpacing()));
}

QSize ClampedTextLabel::sizeHint() const {
    const int width = std::max(this->width(), 200);
    return {width, heightForWidth(width)};
}

QSize ClampedTextLabel::minimumSizeHint() const {
    // At width 0 linesFor returns no lines, so 1 is the least width measured.
    return {0, heightForWidth(std::max(width(), 1))};
}

void ClampedTextLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(m_color.isValid() ? m_color : palette().color(QPalette::WindowText));
    const QFontMetricsF metrics(font());
    // drawText places the baseline at y, so the first line starts one ascent below the top.
    double y = metrics.ascent();
    for (const QString& line : visibleLines(width())) {
        painter.drawText(QPointF(0, y), line);
        y += metrics.lineSpacing();
    }
}

void ClampedTextLabel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateGeometry();
}

} // namespace velkaris
