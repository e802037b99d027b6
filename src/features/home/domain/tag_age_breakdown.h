#pragma once

// How many of the visible entries carry a tag, split by how recently they
// were changed: today, within a week, within a month, or longer ago. For the
// treemap, rare tags can be folded into one "Other" breakdown.

#include "core/entry/entry_with_tags.h"
#include "shared/domain/tag_entry_ref.h"

#include <QList>

#include <functional>
#include <vector>

namespace velkaris {

enum class TagAgeBucket { rest, month, week, today };

struct TagAgeBreakdown {
    QString tag;
    // The entries that carry the tag, in the order they came; for the folded
    // tag, the distinct entries of all folded tags. Implicitly shared: the
    // folding and every treemap tile copy breakdowns, never their entries.
    QList<EntryWithTags> entries;
    int todayCount = 0;
    int weekCount = 0;
    int monthCount = 0;
    int restCount = 0;
    bool isOther = false;
    int otherTagCount = 0;

    int total() const { return todayCount + weekCount + monthCount + restCount; }
    int count(TagAgeBucket bucket) const;

    // One reference per entry, in order. The label is the trimmed title, else
    // the trimmed content, cut to 80 characters and "…"; a screen that lists
    // private entries passes its own labeller (the locked private label).
    std::vector<TagEntryRef>
    toEntryRefs(const std::function<QString(const EntryWithTags&)>& label = {}) const;
    static QString entryLabel(const EntryWithTags& entry);
};

} // namespace velkaris
