#pragma once

// Finds web addresses in entry text.

#include <QRegularExpression>
#include <QString>

#include <optional>
#include <vector>

namespace velkaris {

class UrlUtils {
public:
    // The characters that count as white space in addresses and handles: the
    // full Unicode set of blanks and line breaks plus the byte-order mark, as
    // a character-class body (without the brackets).
    static const QString& whitespaceClassBody();

    // http or https, "://", then everything up to the first blank, angle or
    // square or curly bracket, quotation mark, "|", "\", "^" or "`".
    static const QRegularExpression& urlPattern();

    // A match of the pattern without the closing round brackets it has no
    // opening one for: in "[guide](https://host/page.html)" or "(see
    // https://host/page)" the bracket ends the markdown or the sentence, not
    // the address, while "https://host/wiki/Term_(topic)" keeps its own.
    static QString withoutUnbalancedClosers(const QString& match);
    // The same, and without the punctuation that ends the sentence around the
    // address ("see https://host/page." or "…/page!"): a full stop, comma,
    // colon, semicolon, question or exclamation mark, quote, or emphasis mark
    // at its very end belongs to the text, as markdown readers link it.
    static QString withoutTrailingPunctuation(const QString& match);

    // The first address, without unbalanced closing brackets and without the
    // punctuation that ends its sentence.
    static std::optional<QString> findFirstUrl(const QString& text);
    // The first address in the first text (in order) that holds one; absent
    // and blank texts are skipped.
    static std::optional<QString> findUrlInTexts(const std::vector<std::optional<QString>>& texts);
    // Whether `content` is nothing but `url` (blank lines around it allowed).
    static bool isUrlOnlyContent(const QString& content, const QString& url);
};

} // namespace velkaris
