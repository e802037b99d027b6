/*
 * Renders a plain string into the browser's document as runs of plain text and links. setText
 * stores the string, font and colour, and render rebuilds the whole document from them, so a
 * palette change can repeat the rendering without the caller. Addresses come from the shared URL
 * pattern, and only their character format sets them apart from the text around them.
 */
#include "shared/widgets/linkable_text.h"

#include "core/url/url_utils.h"
#include "shared/widgets/kit_theme.h"

#include <QEvent>
#include <QTextCursor>
#include <QTextDocument>

namespace velkaris {

LinkableText::LinkableText(OpenLink openLink, QWidget* parent)
    : AutoHeightTextBrowser(std::move(openLink), parent) {}

void LinkableText::setText(const QString& text, const QFont& font, const QColor& color) {
    m_text = text;
    m_font = font;
    m_color = color;
    render();
}

void LinkableText::render() {
    QTextDocument* doc = document();
    doc->clear();
    QTextCharFormat plain;
    plain.setFont(m_font);
    // The fallback colour is looked up on each render and so follows the palette; a colour given
    // to setText stays.
    plain.setForeground(m_color.isValid() ? m_color : lookSource()->palette().color(QPalette::WindowText));
    QTextCharFormat link = plain;
    const QColor primary = KitColorScheme::of(lookSource()).primary;
    link.setForeground(primary);
    link.setFontUnderline(true);
    link.setUnderlineColor(withOpacity(primary, 0.5));
    link.setAnchor(true);

    QTextCursor cursor(doc);
    cursor.setBlockCharFormat(plain);
    qsizetype at = 0;
    auto matches = UrlUtils::urlPattern().globalMatch(m_text);
    while (matches.hasNext()) {
        const auto match = matches.next();
        if (match.capturedStart() > at)
            cursor.insertText(m_text.mid(at, match.capturedStart() - at), plain);
        const QString url = UrlUtils::withoutUnbalancedClosers(match.captured());
        link.setAnchorHref(url);
        cursor.insertText(url, link);
        // Advances by the trimmed address, not by the match: if 19 of 20 matched characters were
        // kept, the last one goes out with the next plain run instead of being lost.
        at = match.capturedStart() + url.size();
    }
    if (at < m_text.size())
        cursor.insertText(m_text.mid(at), plain);
}

void LinkableText::changeEvent(QEvent* event) {
    AutoHeightTextBrowser::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        render();
}

} // namespace velkaris
