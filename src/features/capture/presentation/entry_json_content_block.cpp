/*
 * Shows a text in a monospace view on a rounded, faintly tinted block. setText() keeps the string
 * and render() puts it into the view's document together with font, line height and text colour.
 * Because that colour is stored in the document, a palette change runs render() again from the
 * kept string. The block and its outline are painted from the current scheme each time.
 */
#include "features/capture/presentation/entry_json_content_block.h"

#include "shared/widgets/auto_height_text_browser.h"
#include "shared/widgets/kit_theme.h"

#include <QEvent>
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace velkaris {

EntryJsonContentBlock::EntryJsonContentBlock(bool compact, QWidget* parent)
    : QFrame(parent), m_compact(compact) {
    auto* column = new QVBoxLayout(this);
    const int margin = compact ? 10 : 12;
    column->setContentsMargins(margin, margin, margin, margin);
    m_view = new AutoHeightTextBrowser(OpenLink(), this);
    m_view->setObjectName(QStringLiteral("entryJsonText"));
    m_view->setLineWrapMode(QTextEdit::WidgetWidth);
    // Breaks between words where possible and inside a word only when it is wider than the view,
    // so long unbroken values stay within the block.
    m_view->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    column->addWidget(m_view);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void EntryJsonContentBlock::setText(const QString& text) {
    // Equal text is skipped to spare a new layout. An empty document is always rendered, which
    // covers the first call.
    if (text == m_text && !m_view->document()->isEmpty())
        return;
    m_text = text;
    render();
}

// The order matters: setPlainText() replaces the whole content, so line height and colour have to
// be merged in after it.
void EntryJsonContentBlock::render() {
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(m_compact ? kitTextPixelSize(KitTextRole::bodySmall)
                                : kitTextPixelSize(KitTextRole::bodyMedium));
    QTextDocument* doc = m_view->document();
    doc->setDefaultFont(mono);
    m_view->setPlainText(m_text);
    // Line height 1.4 on every line.
    QTextCursor cursor(doc);
    // Without a selection the formats would reach only the block at the cursor; selecting the
    // document covers every line.
    cursor.select(QTextCursor::Document);
    QTextBlockFormat block;
    // Proportional height is a percentage, so 140 means 1.4 times the natural height.
    block.setLineHeight(140, QTextBlockFormat::ProportionalHeight);
    cursor.mergeBlockFormat(block);
    QTextCharFormat chars;
    chars.setForeground(KitColorScheme::of(this).onSurface);
    cursor.mergeCharFormat(chars);
}

void EntryJsonContentBlock::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        render();
}

void EntryJsonContentBlock::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const KitColorScheme& s = KitColorScheme::of(this);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    // A thin veil over whatever lies behind: white at 14 of 255 (about 5%) in dark mode, black at
    // 10 of 255 (about 4%) in light mode.
    p.fillPath(path, s.dark ? QColor(255, 255, 255, 14) : QColor(0, 0, 0, 10));
    p.setPen(QPen(s.outlineVariant(), 1));
    p.drawPath(path);
}

} // namespace velkaris
