/*
 * Builds ready-styled widgets for pages of running text. Each text block takes a context widget,
 * from which it reads the base font and the colour scheme; the context does not become the parent,
 * so the caller has to put the result into a layout. Colours are fixed when a block is made, so a
 * page must build its blocks again after a palette change. Body text goes through one HTML helper
 * that escapes it and sets the line height, and the bullet list reuses the paragraph for its
 * items.
 */
#include "reading_page_blocks.h"

#include "shared/widgets/app_logo.h"
#include "shared/widgets/kit_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velkaris {

namespace reading_page_blocks_impl {
// Escaping must come before the line breaks are inserted, or the <br> tags would be escaped too
// and shown as text: "a<b", a newline and "c" become "a&lt;b<br>c". Colour and text are filled in
// by one arg call, so a "%1" within the text is left alone.
QString bodyHtml(const QString& text, const QColor& color) {
    return QStringLiteral("<p style=\"line-height:%1%; color:%2; margin:0\">%3</p>")
        .arg(ReadingPageBlocks::kLineHeightPercent)
        .arg(color.name(), text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")));
}
} // namespace reading_page_blocks_impl
using namespace reading_page_blocks_impl;

QLabel* ReadingPageBlocks::heading(const QString& text, QWidget* context, bool accent) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    QFont f = kitFont(KitTextRole::titleMedium, context->font());
    // Set after kitFont so that it overrides the weight of the title style.
    f.setWeight(QFont::DemiBold);
    label->setFont(f);
    const KitColorScheme& scheme = KitColorScheme::of(context);
    label->setStyleSheet(QStringLiteral("color: %1;").arg((accent ? scheme.primary : scheme.onSurface).name()));
    label->setContentsMargins(0, 8, 0, 0);
    return label;
}

QLabel* ReadingPageBlocks::lead(const QString& text, QWidget* context) {
    QLabel* label = heading(text, context);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(KitColorScheme::of(context).onSurface.name()));
    return label;
}

// Uses rich text because a QLabel has no line height setting of its own. For the same reason the
// colour is written into the HTML rather than into a style sheet.
QLabel* ReadingPageBlocks::paragraph(const QString& text, QWidget* context, bool secondary) {
    auto* label = new QLabel;
    label->setWordWrap(true);
    label->setTextFormat(Qt::RichText);
    QFont f = context->font();
    f.setPixelSize(kBodyPixelSize);
    label->setFont(f);
    const KitColorScheme& scheme = KitColorScheme::of(context);
    label->setText(bodyHtml(text, secondary ? scheme.onSurfaceVariant() : scheme.onSurface));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QLabel* ReadingPageBlocks::smallHeading(const QString& text, QWidget* context) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    QFont f = context->font();
    // Smaller than the 16 pixel body text; weight and accent colour make it stand out as a
    // heading.
    f.setPixelSize(14);
    f.setWeight(QFont::Bold);
    label->setFont(f);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(KitColorScheme::of(context).primary.name()));
    label->setContentsMargins(0, 8, 0, 0);
    return label;
}

// Each item gets its own row, so wrapped lines stay clear of the dot. An empty list gives an empty
// widget.
QWidget* ReadingPageBlocks::bullets(const QStringList& items, QWidget* context) {
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const QColor dot = KitColorScheme::of(context).primary;
    for (const QString& item : items) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        auto* mark = new QLabel(QString::fromUtf8("\u25CF"));
        QFont small = context->font();
        // The small glyph sits at the top of its row, and the margin below moves it down towards
        // the middle of the item's first line, which is taller than the dot.
        small.setPixelSize(9);
        mark->setFont(small);
        mark->setStyleSheet(QStringLiteral("color: %1; margin-top: 7px;").arg(dot.name()));
        mark->setAlignment(Qt::AlignTop);
        row->addWidget(mark, 0, Qt::AlignTop);
        row->addWidget(paragraph(item, context), 1);
        column->addLayout(row);
    }
    return list;
}

// Equal stretches on both sides keep the logo in the middle at any width.
QWidget* ReadingPageBlocks::centredLogo(int size) {
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    row->addWidget(new AppLogo(size));
    row->addStretch(1);
    return holder;
}

} // namespace velkaris
