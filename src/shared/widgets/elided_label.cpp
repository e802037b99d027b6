/*
 * Keeps the full text apart from the QLabel's own text, which holds just what fits, and cuts it
 * afresh when the text, width or font changes.
 */
#include "shared/widgets/elided_label.h"

#include <QEvent>
#include <QFontMetrics>

namespace velkaris {

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setFullText(text);
}

void ElidedLabel::setFullText(const QString& text) {
    m_full = text;
    setToolTip(text);
    setAccessibleName(text);
    updateGeometry();
    refit();
}

// Measured from the full text: a hint taken from the cut text would keep a once narrowed label
// from asking for its room back.
QSize ElidedLabel::sizeHint() const {
    const QFontMetrics m(font());
    return {m.horizontalAdvance(m_full) + 2, m.height()};
}

// Lets a layout squeeze the label down to the ellipsis alone.
QSize ElidedLabel::minimumSizeHint() const {
    const QFontMetrics m(font());
    return {m.horizontalAdvance(QStringLiteral("\u2026")) + 2, m.height()};
}

void ElidedLabel::refit() {
    const QString shown = QFontMetrics(font()).elidedText(m_full, Qt::ElideRight, std::max(0, contentsRect().width()));
    if (shown != text()) QLabel::setText(shown);
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    refit();
}

void ElidedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        refit();
    }
}

} // namespace velkaris
