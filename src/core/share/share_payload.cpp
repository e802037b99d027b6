/*
 * Turns the loosely typed map from the channel into a bounded payload. Text keys are strict and
 * throw on a wrong type, while the lists and the extras are lenient and skip entries they cannot
 * use. Most strings pass through one trim-and-cut helper, which turns blank text into an absent
 * value, so that `isEmpty` can test the subject and title for mere presence.
 */
#include "core/share/share_payload.h"

#include "core/share/share_payload_format_exception.h"
#include "shared/utils/unicode_trim.h"

namespace velkaris {

namespace share_payload_detail {

// The first `limit` code units, one fewer when the cut would split a pair.
QString cutTo(QStringView text, qsizetype limit) {
    if (text.size() <= limit)
        return text.toString();
    qsizetype end = limit;
    // `text[end]` exists because the text is longer than the limit here. With a limit of 5 and a
    // surrogate pair at indexes 4 and 5, the result is the first 4 units.
    if (end > 0 && text[end - 1].isHighSurrogate() && text[end].isLowSurrogate())
        --end;
    return text.first(end).toString();
}

// Trims before cutting, so surrounding blanks do not use up the limit; the cut result is not
// trimmed again. The result owns its characters, so a caller may pass a view of a temporary.
std::optional<QString> clamp(QStringView text, qsizetype limit) {
    const QStringView trimmed = UnicodeTrim::trimmedView(text);
    if (trimmed.isEmpty())
        return std::nullopt;
    return cutTo(trimmed, limit);
}

// A text key: absent or null gives none, a text is taken as it is, anything
// else makes the share unreadable.
std::optional<QString> textKey(const ChannelValue& map, const char* key) {
    const ChannelValue* value = map.find(QString::fromLatin1(key));
    if (!value || value->isNull())
        return std::nullopt;
    if (!value->isText())
        throw SharePayloadFormatException(QString::fromLatin1(key));
    return value->asText();
}

QStringList readStreams(const ChannelValue* value) {
    QStringList streams;
    if (!value || !value->isList())
        return streams;
    const auto& items = value->asList();
    // The bound counts items looked at, not items kept: of 25 items whose first 5 are null, at
    // most 15 streams come out.
    const qsizetype count =
        std::min<qsizetype>(static_cast<qsizetype>(items.size()), SharePayload::kMaxListItems);
    for (qsizetype i = 0; i < count; ++i) {
        const ChannelValue& item = items[static_cast<std::size_t>(i)];
        if (item.isNull())
            continue;
        if (auto stream = clamp(item.textForm(), SharePayload::kMaxTextLength))
            streams << *stream;
    }
    return streams;
}

std::vector<SharedAttachment> readFiles(const ChannelValue* value) {
    std::vector<SharedAttachment> files;
    if (!value || !value->isList())
        return files;
    const auto& items = value->asList();
    const qsizetype count =
        std::min<qsizetype>(static_cast<qsizetype>(items.size()), SharePayload::kMaxListItems);
    for (qsizetype i = 0; i < count; ++i) {
        const ChannelValue& item = items[static_cast<std::size_t>(i)];
        if (!item.isMap())
            continue;
        const ChannelValue* path = item.find(u"path");
        if (!path || path->isNull())
            continue;
        // The path is neither trimmed nor cut, since a changed path would name a different file.
        const QString pathText = path->textForm();
        if (pathText.isEmpty())
            continue;
        const ChannelValue* name = item.find(u"name");
        QString nameText;
        // A name that is present is kept even when it is empty; only an absent or null one is
        // derived from the path.
        if (name && !name->isNull()) {
            nameText = name->textForm();
        } else {
            // Without a slash `lastIndexOf` gives -1, so the name starts at 0 and is the whole
            // path; "/a/b.jpg" gives "b.jpg".
            nameText = pathText.mid(pathText.lastIndexOf(QLatin1Char('/')) + 1);
        }
        files.push_back({pathText, nameText});
    }
    return files;
}

std::vector<std::pair<QString, QString>> readExtras(const ChannelValue* value) {
    std::vector<std::pair<QString, QString>> extras;
    if (!value || !value->isMap())
        return extras;
    for (const auto& [rawKey, rawValue] : value->asMap()) {
        if (rawKey.isNull())
            continue;
        const auto key = clamp(rawKey.textForm(), SharePayload::kMaxExtraKeyLength);
        // Compared after trimming and with case: " link " passes as "link", "Link" does not.
        if (!key || !SharePayload::allowedExtrasKeys().contains(*key))
            continue;
        if (rawValue.isNull())
            continue;
        const auto text = clamp(rawValue.textForm(), SharePayload::kMaxExtraValueLength);
        // Skipped before the lookup below, so a blank repeat of a key does not erase the value
        // already kept.
        if (!text)
            continue;
        // A linear search is enough, as the allowed keys limit the list to five entries.
        auto existing =
            std::find_if(extras.begin(), extras.end(), [&](const auto& pair) { return pair.first == *key; });
        if (existing != extras.end()) {
            existing->second = *text;
        } else {
            extras.emplace_back(*key, *text);
        }
    }
    return extras;
}

// Trims again because the fields are public and a payload can be filled without `fromMap`.
bool blank(const std::optional<QString>& text) {
    return !text || UnicodeTrim::trimmedView(*text).isEmpty();
}

} // namespace share_payload_detail

const QStringList& SharePayload::allowedExtrasKeys() {
    static const QStringList keys{QStringLiteral("android.intent.extra.HTML_TEXT"),
                                  QStringLiteral("link_url"), QStringLiteral("url"), QStringLiteral("URL"),
                                  QStringLiteral("link")};
    return keys;
}

std::optional<QString> SharePayload::clampString(const std::optional<QString>& value, qsizetype limit) {
    if (!value)
        return std::nullopt;
    return share_payload_detail::clamp(*value, limit);
}

SharePayload SharePayload::fromMap(const ChannelValue& map) {
    namespace d = share_payload_detail;
    SharePayload payload;
    // Every text key is checked before anything is kept, so a bad share is
    // refused whole.
    payload.action = d::textKey(map, "action");
    // The type, action and referrer fields are kept as sent, without trimming or a bound; the
    // text, subject and title are clamped.
    payload.mimeType = d::textKey(map, "mimeType");
    payload.text = clampString(d::textKey(map, "text"), kMaxTextLength);
    payload.subject = clampString(d::textKey(map, "subject"), kMaxSubjectLength);
    payload.title = clampString(d::textKey(map, "title"), kMaxSubjectLength);
    payload.referringPackage = d::textKey(map, "referringPackage");
    payload.referringAppLabel = d::textKey(map, "referringAppLabel");
    payload.streams = d::readStreams(map.find(u"streams"));
    payload.files = d::readFiles(map.find(u"files"));
    payload.extras = d::readExtras(map.find(u"extras"));
    return payload;
}

bool SharePayload::isEmpty() const {
    return share_payload_detail::blank(text) && streams.isEmpty() && files.empty() && !subject && !title;
}

// Absent fields still take their place as empty parts, so a lone subject "a" differs from a lone
// title "a". Action, type, referrer, extras and file names are left out: shares that differ only
// in those count as the same.
QString SharePayload::dedupeFingerprint() const {
    QStringList parts{text.value_or(QString()), subject.value_or(QString()), title.value_or(QString())};
    parts << streams;
    for (const SharedAttachment& file : files)
        parts << file.path;
    return parts.join(QChar(0x1F));
}

} // namespace velkaris
