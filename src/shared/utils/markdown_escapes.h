#pragma once

// Entry bodies are stored as markdown in which the writer puts a backslash
// before every character that markdown could read as markup: "10\.30 \-
// bring notes\!". The stored text stays exactly so (fingerprints, sync and
// proofs hash it), but whatever a person reads outside the rendered body, or
// takes out of the application (list previews, shared text, the clipboard),
// and whatever looks for links in it, reads the text with those escapes taken
// back, as a markdown reader would.

#include <QString>

namespace velkaris {

class MarkdownEscapes {
public:
    // A backslash before ASCII punctuation gives that character alone. Code
    // spans and fenced code blocks keep their backslashes, as markdown shows
    // them; a backslash before anything else stays.
    static QString unescape(const QString& markdown);
};

} // namespace velkaris
