/*
 * Turns a received share payload into the content, metadata, source, tags and title of a new
 * entry. The link is searched for first, since both the content and the source depend on it.
 * Content gathers the text, the link and the streams as lines, while metadata gathers labelled
 * lines and leaves blank values out.
 */
#include "core/share/share_intent_formatter.h"

#include "core/tags/tag_utils.h"
#include "core/url/url_utils.h"
#include "shared/utils/unicode_trim.h"

namespace velkaris {

namespace share_formatter_detail {

bool isBlank(const std::optional<QString>& text) {
    return !text || UnicodeTrim::trimmedView(*text).isEmpty();
}

} // namespace share_formatter_detail

// Candidates are handed over in the order text, streams, extras; subject and title are not
// searched.
std::optional<QString> ShareIntentFormatter::extractUrl(const SharePayload& payload) {
    std::vector<std::optional<QString>> texts{payload.text};
    for (const QString& stream : payload.streams)
        texts.emplace_back(stream);
    for (const auto& extra : payload.extras)
        texts.emplace_back(extra.second);
    // Blank texts are skipped by the finder.
    return UrlUtils::findUrlInTexts(texts);
}

FormattedShare ShareIntentFormatter::format(const SharePayload& payload) {
    using share_formatter_detail::isBlank;
    FormattedShare out;
    const std::optional<QString> link = extractUrl(payload);

    QStringList lines;
    const QString text = payload.text ? UnicodeTrim::trimmed(*payload.text) : QString();
    if (!text.isEmpty())
        lines << text;
    // A link found in a stream or an extra gets its own line, but one already inside the text is
    // not repeated.
    if (link && (text.isEmpty() || !text.contains(*link)))
        lines << *link;
    // Compared with whole lines, so a stream equal to the link just added is dropped, while one
    // merely contained in a longer text is still added.
    for (const QString& stream : payload.streams) {
        if (!lines.contains(stream))
            lines << stream;
    }
    out.content = UnicodeTrim::trimmed(lines.join(QLatin1Char('\n')));

    QStringList metadata;
    const auto add = [&metadata](const QString& label, const std::optional<QString>& value) {
        if (isBlank(value))
            return;
        metadata << label + QStringLiteral(": ") + UnicodeTrim::trimmed(*value);
    };
    add(QStringLiteral("Aktion"), payload.action);
    add(QStringLiteral("MIME-Typ"), payload.mimeType);
    add(QStringLiteral("Quell-App"),
        payload.referringAppLabel ? payload.referringAppLabel : payload.referringPackage);
    // Without a label the package already fills the "Quell-App" line, so it gets its own line just
    // when a differing label took that place.
    if (payload.referringAppLabel && payload.referringAppLabel != payload.referringPackage) {
        add(QStringLiteral("Paket"), payload.referringPackage);
    }
    add(QStringLiteral("Betreff"), payload.subject);
    if (payload.title != payload.subject)
        add(QStringLiteral("Titel"), payload.title);
    for (const auto& [key, value] : payload.extras)
        add(key, value);
    out.metadata = UnicodeTrim::trimmed(metadata.join(QLatin1Char('\n')));

    // The link outranks the app's label, and the label its package; with none of them the source
    // keeps its default.
    if (link) {
        out.source = *link;
    } else if (payload.referringAppLabel) {
        out.source = *payload.referringAppLabel;
    } else if (payload.referringPackage) {
        out.source = *payload.referringPackage;
    }
    out.tags = TagUtils::join({kSharedTag});
    // The subject is preferred, and a blank one falls through to the title.
    for (const auto* candidate : {&payload.subject, &payload.title}) {
        if (!isBlank(*candidate)) {
            out.title = UnicodeTrim::trimmed(**candidate);
            break;
        }
    }
    return out;
}

} // namespace velkaris
