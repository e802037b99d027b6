#pragma once

// The whole topic state of a device as the compact JSON text that travels in
// the hidden topics entry:
//   {"v":1,"topics":[{"uid":..,"name":..,"nameOrigin":..,"starred":..,
//     "dismissed":..,"updatedAt":..,"members":[{"tag":..,"source":..,
//     "state":..,"updatedAt":..}]}]}
// Topics are written in their order, which the local build and merges keep
// sorted by uid; times are UTC ISO-8601 with milliseconds (and
// microseconds when they are not zero). Other devices compare these texts, so
// it is written byte for byte with the canonical writer.

#include "features/topics/domain/topics_sync_topic.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace velkaris {

struct TopicsSyncPayload {
    std::int64_t v = 1;
    std::vector<TopicsSyncTopic> topics;

    QByteArray encodeUtf8() const;
    QString encode() const { return QString::fromUtf8(encodeUtf8()); }
    // None for a text that is not a usable payload: blank, not JSON, not an
    // object, a version missing or not above 0, no topic list, or a value of
    // the wrong JSON type anywhere.
    static std::optional<TopicsSyncPayload> tryDecode(const QString& text);

    // Incoming topics replace local ones of the same uid only when strictly
    // newer; members merge by tag either way. The result is sorted by uid and
    // has version 1.
    static TopicsSyncPayload merge(const TopicsSyncPayload& local, const TopicsSyncPayload& incoming);
    static TopicsSyncTopic mergeTopic(const TopicsSyncTopic& local, const TopicsSyncTopic& incoming);
    // Each member of `other` replaces the base member of its tag when there is
    // none or it wins by TopicsSyncMember::isReplacedBy; sorted by tag.
    static std::vector<TopicsSyncMember> mergeMembers(const std::vector<TopicsSyncMember>& base,
                                                      const std::vector<TopicsSyncMember>& other);

    bool operator==(const TopicsSyncPayload&) const = default;
};

} // namespace velkaris
