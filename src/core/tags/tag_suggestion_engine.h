#pragma once

// Proposes tags for a captured link, page, PDF or imported e-mail: candidate
// words from the title, description, meta keywords, body text and link path
// are scored, tags the caller already trusts are pinned first, words that
// match the user's catalog are boosted, and a short list in tag normal form
// comes back. Pure: no state survives a call.

#include <QString>
#include <QStringList>

#include <functional>

namespace velkaris {

struct TagSuggestionRequest {
    // Tags the caller trusts (a link's host tag, a mail sender's tag); always first.
    QStringList pinnedTags;
    QString title;
    QString content;
    // Pages and PDFs: the body and the description weigh more than the link path.
    bool contentFirst = false;
    QString description;
    // The user's existing tags.
    QStringList existingCatalog;
    // Whole keyword phrases (meta keywords).
    QStringList keywordList;
    int maxTags = 5;
    // The decoded segments of the link's path.
    QStringList pathSegments;
};

class TagSuggestionEngine {
public:
    static QStringList suggest(const TagSuggestionRequest& request);
    // At most 5 tags, the first always "EMAIL".
    static QStringList suggestForEmail(const QString& content, const QString& fromAddress,
                                       const QString& subject);

    // Steps shared with callers that mine texts themselves.
    // The body of a text without its metadata block, markdown marks and
    // (optionally) quoted e-mail lines, white space collapsed.
    static QString prepareMiningText(const QString& text, bool stripEmailQuotes = false);
    // Meaningful upper-case words of `leastLength` to 18 characters in text
    // order, repeats kept; `visit` returns false to stop early.
    static void tokenize(const QString& text, qsizetype leastLength,
                         const std::function<bool(const QString&)>& visit);
    static QStringList tokenizePathSegments(const QStringList& segments);
    static bool looksLikeOpaqueSlug(QStringView text);
    // The tag of a known mail sender's domain, if any.
    static QStringList knownSenderTags(const QString& fromAddress);
    static bool isGenericWord(const QString& word);
};

} // namespace velkaris
