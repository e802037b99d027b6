#pragma once

// The orders of the topic screen's entry list: newest first, by label, or
// most read first. Ties always fall back to the smaller entry id, so the
// order is the same on every load.

#include "shared/utils/instant.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace velkaris {

enum class TopicEntrySortMode { createdAt, alphabetical, importance };

class TopicEntrySortModes {
public:
    static QString name(TopicEntrySortMode mode);
    // "alphabetical" and "importance" as such; any other text is createdAt.
    static TopicEntrySortMode fromStored(const QString& text);
};

// A sorted copy of `entries`; the labels are compared lower-cased.
template <class E>
std::vector<E> sortTopicDetailEntries(std::vector<E> entries, TopicEntrySortMode mode,
                                      const std::function<Instant(const E&)>& createdAt,
                                      const std::function<std::int64_t(const E&)>& id,
                                      const std::function<QString(const E&)>& label,
                                      const std::function<int(const E&)>& viewCount) {
    switch (mode) {
    case TopicEntrySortMode::createdAt:
        std::stable_sort(entries.begin(), entries.end(), [&](const E& a, const E& b) {
            if (createdAt(a) != createdAt(b))
                return createdAt(a) > createdAt(b);
            return id(a) < id(b);
        });
        break;
    case TopicEntrySortMode::alphabetical: {
        std::vector<std::pair<QString, E>> keyed;
        keyed.reserve(entries.size());
        for (E& e : entries)
            keyed.emplace_back(label(e).toLower(), std::move(e));
        std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
            if (a.first != b.first)
                return a.first < b.first;
            return id(a.second) < id(b.second);
        });
        entries.clear();
        for (auto& [key, e] : keyed)
            entries.push_back(std::move(e));
        break;
    }
    case TopicEntrySortMode::importance:
        std::stable_sort(entries.begin(), entries.end(), [&](const E& a, const E& b) {
            if (viewCount(a) != viewCount(b))
                return viewCount(a) > viewCount(b);
            if (createdAt(a) != createdAt(b))
                return createdAt(a) > createdAt(b);
            return id(a) < id(b);
        });
        break;
    }
    return entries;
}

} // namespace velkaris
