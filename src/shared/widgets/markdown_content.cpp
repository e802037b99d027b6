/*
 * Shows a markdown text in the browser's document and fills in its pictures as they arrive.
 * rebuild has the builder write the text with small placeholders, then loadImages starts one
 * coroutine per picture, each of which replaces its placeholder with the picture or a text. A
 * generation number ties the coroutines to the rebuild that started them, so results for an
 * earlier text are dropped. Resizing only refits the pictures, while a palette change builds
 * everything again. Quote bars and rules are not part of the text: paintEvent draws them from
 * properties the builder left on the blocks.
 */
#include "shared/widgets/markdown_content.h"

#include "core/url/social_linkify.h"
#include "shared/utils/network_image_loader.h"
#include "shared/utils/raster_image_decoder.h"
#include "shared/widgets/markdown_document_builder.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QWindow>

#include <cmath>

namespace velkaris {

MarkdownContent::MarkdownContent(OpenLink openLink, QWidget* parent)
    : AutoHeightTextBrowser(std::move(openLink), parent) {}

int MarkdownContent::markdownImageCacheWidth(double logicalWidth, double devicePixelRatio) {
    // Half again the physical width keeps pictures sharp when the window grows
    // a little; the bounds keep tiny windows legible and large ones cheap.
    const int width = int(std::ceil(logicalWidth * devicePixelRatio * 1.5));
    // A 500 pixel window at ratio 1 gives 750; 100 pixels give 150, raised to 256; 1000 pixels at
    // ratio 2 give 3000, cut to 1200.
    return std::clamp(width, 256, 1200);
}

int MarkdownContent::markdownImageCacheWidth() const {
    const QWidget* top = window();
    return markdownImageCacheWidth(top ? top->width() : width(), devicePixelRatioF());
}

void MarkdownContent::setMarkdown(const QString& markdown, const QFont& baseFont) {
    m_markdown = markdown;
    m_base = baseFont;
    rebuild();
}

void MarkdownContent::rebuild() {
    // Makes the loads still running stale before their placeholders vanish with the old text. The
    // shown pictures go for the same reason: their cursors point into that text.
    ++m_generation;
    m_shown.clear();
    MarkdownDocumentBuilder builder(MarkdownStyle::forWidget(lookSource(), m_base));
    // One edit for the whole body: the shown document is laid out after
    // every change, and a change per inserted run made a long body cost
    // seconds (each one re-laid everything before it).
    QTextCursor batch(document());
    batch.beginEditBlock();
    builder.build(SocialLinkify::apply(m_markdown), document());
    batch.endEditBlock();
    loadImages(std::move(builder.images()));
    fitImages();
    viewport()->update();
}

void MarkdownContent::loadImages(std::vector<MarkdownImageRequest> requests) {
    // The full count is set before any load starts, so a load that finishes at once cannot bring
    // it to zero while others have yet to begin.
    m_pending = int(requests.size());
    if (m_pending == 0) {
        // Without pictures the signal comes from inside setMarkdown, so a listener has to be
        // connected before that call.
        Q_EMIT imagesSettled();
        return;
    }
    const int cacheWidth = markdownImageCacheWidth();
    for (MarkdownImageRequest& request : requests) {
        // The lambda captures nothing and takes everything by value: the closure is gone after
        // this pass of the loop, while the parameters live on in the coroutine's frame.
        auto run = [](QPointer<MarkdownContent> self, quint64 generation, MarkdownImageRequest request,
                      int cacheWidth) -> QCoro::Task<> {
            QImage image;
            if (request.source == MarkdownImageRequest::Source::web) {
                const QUrl url(request.uri.trimmed());
                image = co_await NetworkImageLoader::load(url, cacheWidth);
            } else {
                const QString path = QUrl(request.uri.trimmed()).toLocalFile();
                image = co_await RasterImageDecoder::decodeFileAsync(path, cacheWidth, true);
            }
            // The widget may have been destroyed or its text rebuilt during the wait. Leaving here
            // also keeps a stale load from lowering m_pending, which by now counts the new text's
            // pictures.
            if (!self || self->m_generation != generation)
                co_return;
            if (image.isNull()) {
                QTextCharFormat text;
                text.setFont(self->m_base);
                text.setForeground(self->lookSource()->palette().color(QPalette::WindowText));
                // The placeholder has the picture's character selected, so inserting the text
                // replaces it.
                request.placeholder.insertText(
                    MarkdownDocumentBuilder::imageFallbackText(request.uri, request.title, request.alt),
                    text);
            } else {
                // The resource is added before showImage writes its name into the text, so the
                // layout finds the picture when it looks the name up.
                self->document()->addResource(QTextDocument::ImageResource, QUrl(request.resourceName),
                                              image);
                // Turns decoded pixels into logical ones: 1200 pixels at ratio 2 are shown 600
                // wide.
                const double ratio = std::max(1.0, self->devicePixelRatioF());
                self->showImage({request.placeholder, request.resourceName,
                                 QSizeF(image.width() / ratio, image.height() / ratio)});
            }
            self->imageDone();
        };
        [[maybe_unused]] auto task =
            run(QPointer<MarkdownContent>(this), m_generation, std::move(request), cacheWidth);
    }
}

void MarkdownContent::imageDone() {
    if (--m_pending == 0)
        Q_EMIT imagesSettled();
}

void MarkdownContent::showImage(ShownImage image) {
    m_shown.push_back(std::move(image));
    fitImages();
}

// Pictures keep their own size but never grow wider than the text column.
void MarkdownContent::fitImages() {
    const double available = std::max(1, viewport()->width());
    for (ShownImage& shown : m_shown) {
        QSizeF size = shown.naturalSize;
        // Both sides shrink by the same factor: 900 by 300 in a column of 600 becomes 600 by 200.
        // The start is always naturalSize, so a picture grows back when the column widens.
        if (size.width() > available)
            size *= available / size.width();
        QTextImageFormat format;
        format.setName(shown.resourceName);
        format.setWidth(size.width());
        format.setHeight(size.height());
        shown.placeholder.setCharFormat(format);
    }
}

void MarkdownContent::resizeEvent(QResizeEvent* event) {
    AutoHeightTextBrowser::resizeEvent(event);
    fitImages();
}

void MarkdownContent::changeEvent(QEvent* event) {
    AutoHeightTextBrowser::changeEvent(event);
    // The styles follow the theme: a new palette renders the text anew.
    if (event->type() == QEvent::PaletteChange && !m_markdown.isNull())
        rebuild();
}

void MarkdownContent::paintEvent(QPaintEvent* event) {
    AutoHeightTextBrowser::paintEvent(event);
    const MarkdownStyle style = MarkdownStyle::forWidget(lookSource(), m_base);
    QColor bar = style.primary;
    bar.setAlphaF(0.5f * bar.alphaF());
    QColor rule = style.outlineVariant;
    rule.setAlphaF(0.6f * rule.alphaF());
    QPainter painter(viewport());
    // The layout gives block positions in document coordinates; the scroll offset turns them into
    // those of the viewport.
    const QPointF offset(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    QAbstractTextDocumentLayout* layout = document()->documentLayout();
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat format = block.blockFormat();
        const int quoteLevel = format.intProperty(MarkdownDocumentBuilder::kQuoteLevelProperty);
        const bool isRule = format.boolProperty(MarkdownDocumentBuilder::kRuleProperty);
        if (quoteLevel <= 0 && !isRule)
            continue;
        const QRectF rect = layout->blockBoundingRect(block).translated(offset);
        if (!rect.intersects(event->rect()))
            continue;
        if (isRule) {
            painter.fillRect(QRectF(rect.left() + format.leftMargin(), rect.center().y(),
                                    rect.width() - format.leftMargin(), 1),
                             rule);
        }
        // Level 2 draws two bars, at the left edge and one kQuoteIndent further in, both within
        // the left margin the builder gives quoted paragraphs.
        for (int level = 0; level < quoteLevel; ++level) {
            // The bar runs beside the block and its space below, so the bars of
            // a quote's paragraphs join into one.
            painter.fillRect(QRectF(rect.left() + level * MarkdownDocumentBuilder::kQuoteIndent, rect.top(),
                                    3, rect.height()),
                             bar);
        }
    }
}

} // namespace velkaris
