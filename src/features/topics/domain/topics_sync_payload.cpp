/*
 * Writes topic state as canonical JSON, reads such text back and merges two states. Decoding goes
 * from payload to topic to member: an incomplete topic or member comes back as none and is left
 * out, while a wrongly typed text or version throws up to tryDecode, which then gives up the whole
 * text. Merging settles a topic's own fields by its change time and its members separately by tag,
 * so both sides can contribute to one topic. Merged topics are sorted by uid and merged members by
 * tag.
 */
#include "features/topics/domain/topics_sync_payload.h"

#include "core/tags/tag_utils.h"
#include "features/topics/domain/topics_sync_format_error.h"
#include "shared/utils/iso_utc_text.h"
#include "shared/utils/unicode_trim.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>

namespace velkaris {

namespace topics_sync_json {

using Json = nlohmann::ordered_json;

// A member that must be a text when present; JSON null counts as missing.
std::optional<QString> optionalText(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw TopicsSyncFormatError(std::string("not a text: ") + key);
    // The size is passed along, so a text with a zero character inside is not cut short there.
    const std::string& text = it->get_ref<const std::string&>();
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The instant of a member given as ISO-8601 text; none for anything else.
std::optional<Instant> isoTime(const Json& object, const char* key) {
    const auto it = object.find(key);
    // Unlike optionalText, a number or another wrong type is not an error here: it gives none, and
    // only the topic or member that holds it is dropped.
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    const std::string& text = it->get_ref<const std::string&>();
    return Instant::parseIso(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

// The format version: a number, truncated; 0 when missing. A number that no
// 64-bit integer can hold gives none, like any other unusable version.
std::optional<std::int64_t> version(const Json& object) {
    const auto it = object.find("v");
    // The 0 for a missing version is refused by tryDecode, which wants a version above 0.
    if (it == object.end() || it->is_null())
        return 0;
    if (it->is_number_integer()) {
        // is_number_integer also holds for unsigned numbers, so they are told apart here. Without
        // the range check, a value above the signed maximum would turn negative in the cast.
        if (it->is_number_unsigned()) {
            const auto u = it->get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                return std::nullopt;
            return static_cast<std::int64_t>(u);
        }
        return it->get<std::int64_t>();
    }
    if (it->is_number_float()) {
        // 1.9 becomes 1 and is accepted by tryDecode; 0.9 becomes 0 and is refused.
        const double d = std::trunc(it->get<double>());
        // Casting a double outside the 64-bit range is undefined, so the bound sits a little below
        // 2^63, which is about 9.22e18.
        if (!std::isfinite(d) || d >= 9.2e18 || d <= -9.2e18)
            return std::nullopt;
        return static_cast<std::int64_t>(d);
    }
    throw TopicsSyncFormatError("the version is not a number");
}

void writeTime(CanonicalJsonWriter& out, Instant t) {
    out.value(IsoUtcText::format(t));
}

} // namespace topics_sync_json

void TopicsSyncMember::toJson(CanonicalJsonWriter& out) const {
    out.beginObject();
    out.member(u"tag", tag).member(u"source", source).member(u"state", state);
    out.key(u"updatedAt");
    topics_sync_json::writeTime(out, updatedAt);
    out.endObject();
}

std::optional<TopicsSyncMember> TopicsSyncMember::tryParse(const nlohmann::ordered_json& value) {
    using namespace topics_sync_json;
    if (!value.is_object())
        return std::nullopt;
    const auto tag = optionalText(value, "tag");
    const auto source = optionalText(value, "source");
    const auto state = optionalText(value, "state");
    const auto time = isoTime(value, "updatedAt");
    // All three texts are read before this test, so a number as `state` throws even when `tag` is
    // missing.
    if (!tag || !source || !state || !time)
        return std::nullopt;
    TopicsSyncMember member{TagUtils::normalize(*tag), UnicodeTrim::trimmed(*source),
                            UnicodeTrim::trimmed(*state), *time};
    // The test looks at the normalized tag, because that is the form in which rows are matched and
    // merged.
    if (member.tag.isEmpty())
        return std::nullopt;
    return member;
}

bool TopicsSyncMember::isReplacedBy(const TopicsSyncMember& other) const {
    if (other.updatedAt > updatedAt)
        return true;
    // At equal times a manual row replaces an automatic one, never the reverse. If both are manual
    // or both automatic, the row already held stays, so callers must mind which row they ask.
    return other.updatedAt == updatedAt && other.source == QLatin1String("manual") &&
           source != QLatin1String("manual");
}

void TopicsSyncTopic::toJson(CanonicalJsonWriter& out) const {
    out.beginObject();
    out.member(u"uid", uid).member(u"name", name).member(u"nameOrigin", nameOrigin);
    out.member(u"starred", starred).member(u"dismissed", dismissed);
    out.key(u"updatedAt");
    topics_sync_json::writeTime(out, updatedAt);
    out.key(u"members").beginArray();
    for (const TopicsSyncMember& m : members)
        m.toJson(out);
    out.endArray();
    out.endObject();
}

std::optional<TopicsSyncTopic> TopicsSyncTopic::tryParse(const nlohmann::ordered_json& value) {
    using namespace topics_sync_json;
    if (!value.is_object())
        return std::nullopt;
    const auto uid = optionalText(value, "uid");
    const auto name = optionalText(value, "name");
    const auto origin = optionalText(value, "nameOrigin");
    const auto starredIt = value.find("starred");
    const auto dismissedIt = value.find("dismissed");
    const auto time = isoTime(value, "updatedAt");

    TopicsSyncTopic topic;
    topic.uid = uid ? UnicodeTrim::trimmed(*uid) : QString();
    topic.name = name ? UnicodeTrim::trimmed(*name) : QString();
    // A missing origin counts as "auto", while an origin that is present is kept as written, apart
    // from trimming.
    topic.nameOrigin = origin ? UnicodeTrim::trimmed(*origin) : QStringLiteral("auto");
    // The type is checked before get<bool>, which throws for other types. A flag that is missing
    // or not a boolean thus reads as false and does not reject the text.
    topic.starred = starredIt != value.end() && starredIt->is_boolean() && starredIt->get<bool>();
    topic.dismissed = dismissedIt != value.end() && dismissedIt->is_boolean() && dismissedIt->get<bool>();

    // Members are read before the topic's own checks, so a wrong type in a
    // member rejects the text even when the topic itself would be dropped.
    const auto membersIt = value.find("members");
    // A member list that is missing or not an array leaves the topic without members; the topic
    // itself is still kept.
    if (membersIt != value.end() && membersIt->is_array()) {
        // A tag listed twice would break the one-row-per-tag rule of the
        // member table; keep the row the member merge rule prefers.
        QHash<QString, size_t> indexOfTag;
        for (const auto& element : *membersIt) {
            auto member = TopicsSyncMember::tryParse(element);
            if (!member)
                continue;
            const auto known = indexOfTag.constFind(member->tag);
            if (known == indexOfTag.cend()) {
                // The size before the push is the index the new row will get. Indexes stay valid
                // when the vector grows, where pointers to rows would not.
                indexOfTag.insert(member->tag, topic.members.size());
                topic.members.push_back(std::move(*member));
            } else if (topic.members[*known].isReplacedBy(*member)) {
                topic.members[*known] = std::move(*member);
            }
        }
    }
    // The uid must have characters left after trimming, but the name only has to be present: a
    // topic with an empty name is kept.
    if (topic.uid.isEmpty() || !name || !time)
        return std::nullopt;
    topic.updatedAt = *time;
    return topic;
}

QByteArray TopicsSyncPayload::encodeUtf8() const {
    // About 80 bytes per member and 150 per topic.
    qsizetype expected = 32;
    // A topic with two members adds 150 + 160 to the base of 32, so 342 bytes are expected.
    for (const TopicsSyncTopic& t : topics)
        expected += 150 + 80 * static_cast<qsizetype>(t.members.size());
    CanonicalJsonWriter out(expected);
    out.beginObject();
    out.member(u"v", v);
    // Sorted here rather than trusted from the caller: other devices compare
    // these bytes, and an order that depends on who built the list would give
    // one topic state two texts and two fingerprints.
    std::vector<const TopicsSyncTopic*> byUid;
    // Sorting pointers leaves this const payload untouched and copies no topic. They stay valid
    // because `topics` does not change during the call.
    byUid.reserve(topics.size());
    for (const TopicsSyncTopic& t : topics)
        byUid.push_back(&t);
    std::stable_sort(byUid.begin(), byUid.end(),
                     [](const TopicsSyncTopic* a, const TopicsSyncTopic* b) { return a->uid < b->uid; });
    out.key(u"topics").beginArray();
    for (const TopicsSyncTopic* t : byUid)
        t->toJson(out);
    out.endArray();
    out.endObject();
    return out.take();
}

std::optional<TopicsSyncPayload> TopicsSyncPayload::tryDecode(const QString& text) {
    const QString trimmed = UnicodeTrim::trimmed(text);
    if (trimmed.isEmpty())
        return std::nullopt;
    try {
        const QByteArray utf8 = trimmed.toUtf8();
        // Text that is not JSON makes the parser throw, which ends in the first handler below.
        const auto json = nlohmann::ordered_json::parse(utf8.constBegin(), utf8.constEnd());
        if (!json.is_object())
            return std::nullopt;
        const auto v = topics_sync_json::version(json);
        if (!v || *v <= 0)
            return std::nullopt;
        const auto topicsIt = json.find("topics");
        if (topicsIt == json.end() || !topicsIt->is_array())
            return std::nullopt;
        TopicsSyncPayload payload;
        payload.v = *v;
        for (const auto& element : *topicsIt) {
            // A topic that gives none is skipped without failing the text, so the result may hold
            // fewer topics than the array, or none at all.
            if (auto topic = TopicsSyncTopic::tryParse(element))
                payload.topics.push_back(std::move(*topic));
        }
        return payload;
    } catch (const nlohmann::ordered_json::exception&) {
        // Two handlers are needed because TopicsSyncFormatError derives from std::runtime_error
        // and not from the JSON library's exception.
        return std::nullopt;
    } catch (const TopicsSyncFormatError&) {
        return std::nullopt;
    }
}

std::vector<TopicsSyncMember> TopicsSyncPayload::mergeMembers(const std::vector<TopicsSyncMember>& base,
                                                              const std::vector<TopicsSyncMember>& other) {
    std::vector<TopicsSyncMember> merged = base;
    QHash<QString, size_t> indexOfTag;
    // Maps each base tag to its position, so every row of `other` finds its counterpart without a
    // search through the list.
    for (size_t i = 0; i < merged.size(); ++i)
        indexOfTag.insert(merged[i].tag, i);
    for (const TopicsSyncMember& m : other) {
        const auto it = indexOfTag.constFind(m.tag);
        if (it == indexOfTag.cend()) {
            // The new tag is indexed too, so a later row of `other` with the same tag competes
            // with this one and is not added twice.
            indexOfTag.insert(m.tag, merged.size());
            merged.push_back(m);
        } else if (merged[*it].isReplacedBy(m)) {
            merged[*it] = m;
        }
    }
    std::stable_sort(merged.begin(), merged.end(),
                     [](const TopicsSyncMember& a, const TopicsSyncMember& b) { return a.tag < b.tag; });
    return merged;
}

TopicsSyncTopic TopicsSyncPayload::mergeTopic(const TopicsSyncTopic& local, const TopicsSyncTopic& incoming) {
    // Strictly newer, so at equal times the local name, star and dismissal stay.
    const bool incomingWins = incoming.updatedAt > local.updatedAt;
    const TopicsSyncTopic& winner = incomingWins ? incoming : local;
    const TopicsSyncTopic& loser = incomingWins ? local : incoming;
    TopicsSyncTopic merged = winner;
    // Replaces the members copied from the winner with the union of both sides. If the local topic
    // changed at 10:00 and the incoming one at 9:00, but an incoming member changed at 11:00, the
    // local name stays and that member row still comes in.
    merged.members = mergeMembers(loser.members, winner.members);
    return merged;
}

TopicsSyncPayload TopicsSyncPayload::merge(const TopicsSyncPayload& local,
                                           const TopicsSyncPayload& incoming) {
    TopicsSyncPayload result;
    // The result is version 1 whatever versions the two inputs carry.
    result.v = 1;
    result.topics = local.topics;
    QHash<QString, size_t> indexOfUid;
    for (size_t i = 0; i < result.topics.size(); ++i)
        indexOfUid.insert(result.topics[i].uid, i);
    for (const TopicsSyncTopic& topic : incoming.topics) {
        const auto it = indexOfUid.constFind(topic.uid);
        if (it != indexOfUid.cend()) {
            // mergeTopic returns a finished new topic before the assignment, so reading and
            // overwriting the same slot do not clash.
            result.topics[*it] = mergeTopic(result.topics[*it], topic);
        } else {
            result.topics.push_back(topic);
        }
    }
    // Topics found only in `incoming` were appended at the end, so the order by uid has to be
    // restored here.
    std::stable_sort(result.topics.begin(), result.topics.end(),
                     [](const TopicsSyncTopic& a, const TopicsSyncTopic& b) { return a.uid < b.uid; });
    return result;
}

} // namespace velkaris
