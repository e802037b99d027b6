#pragma once

// Technical lines kept at the end of an entry's content below a separator
// line "── Metadaten ──" or "── Metadata ──" (each framed by two U+2500 and a
// blank). split() tells the body from that block.

#include <QString>

namespace velkaris {

class MetadataBlock {
public:
    struct Parts {
        QString body;
        QString metadata;
    };

    static const QString& germanSeparator();
    static const QString& englishSeparator();

    // The first line whose trimmed text is a separator splits the text; the
    // separator belongs to neither part and both parts are trimmed. Without a
    // separator the text comes back unchanged as the body.
    static Parts split(const QString& text);
};

} // namespace velkaris
