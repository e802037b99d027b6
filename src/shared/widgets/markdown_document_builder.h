#pragma once

// Turns an entry's markdown (GitHub's dialect: tables, task lists,
// strikethrough, fenced code, bare web addresses) into a text document with
// the entry view's styles, from the parser's events. Raw HTML in the text is
// shown as text, never interpreted. Pictures become placeholders that the
// view fills in once loaded, or the "[Image unavailable: …]" text at once
// when their address is neither a web address nor a local file.

#include "shared/widgets/markdown_style.h"

#include <QString>
#include <QTextCursor>
#include <QTextFormat>

#include <vector>

class QTextDocument;

namespace velkaris {

struct MarkdownImageRequest {
    enum class Source { web, file };
    Source source = Source::web;
    QString uri;
    QString title;
    QString alt;
    // Selects the placeholder character in the document; positions follow edits.
    QTextCursor placeholder;
    // The placeholder's resource name in the document.
    QString resourceName;
};

class MarkdownDocumentBuilder {
public:
    // Block properties the view draws itself: the block-quote bar and the rule.
    static constexpr int kQuoteLevelProperty = QTextFormat::UserProperty + 11;
    static constexpr int kRuleProperty = QTextFormat::UserProperty + 12;
    static constexpr double kParagraphLineHeight = 1.45;
    static constexpr int kQuoteIndent = 16;
    // Space above and below every picture.
    static constexpr int kImageSpacing = 8;

    explicit MarkdownDocumentBuilder(MarkdownStyle style) : m_style(std::move(style)) {}

    // Replaces `document`'s content.
    void build(const QString& markdown, QTextDocument* document);
    // The pictures to load, in document order.
    std::vector<MarkdownImageRequest>& images() { return m_images; }

    // "[Image unavailable: " with the alt text, else the title, else the
    // address, and "]".
    static QString imageFallbackText(const QString& uri, const QString& title, const QString& alt);
    // Where a picture comes from by its address's scheme; none: the fallback.
    static std::optional<MarkdownImageRequest::Source> imageSourceFor(const QString& uri);

    const MarkdownStyle& style() const { return m_style; }

private:
    MarkdownStyle m_style;
    std::vector<MarkdownImageRequest> m_images;
};

} // namespace velkaris
