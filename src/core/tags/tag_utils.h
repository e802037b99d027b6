#pragma once

// Tag spelling and the reserved tags that carry behaviour. All operations are
// pure functions over texts and lists.

#include "shared/utils/instant.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace velkaris {

class TagUtils {
public:
    // Trimmed, then upper-cased by full Unicode rules (ß becomes SS).
    static QString normalize(const QString& tag);
    // Each normalised; empties and later repeats dropped; order kept.
    static QStringList normalizeAll(const QStringList& tags);
    // normalizeAll joined with ", ".
    static QString join(const QStringList& tags);
    static QStringList parseCommaSeparated(const QString& text);
};

// The membership tests below upper-case each tag but do not trim it.

class DraftTag {
public:
    static inline const QString kTag = QStringLiteral("DRAFT");
    static bool isDraft(const QStringList& tags);
    // The other tags exactly as passed.
    static QStringList withoutDraft(const QStringList& tags);
    static QStringList withDraft(const QStringList& tags);
};

class TrashTag {
public:
    static inline const QString kTag = QStringLiteral("TRASH");
    static inline const QString kLinePrefix = QStringLiteral("trashedAt=");
    // Whole days an entry stays in the trash before the purge deletes it.
    static constexpr int kPurgeDays = 30;
    static constexpr std::int64_t kDayMicros = 86'400'000'000LL;

    static bool isTrashed(const QStringList& tags);
    // The first trash time line decides; an unparsable one gives none.
    static std::optional<Instant> trashedAt(const QString& metadata);
    static Instant effectiveTrashedAt(const QString& metadata, Instant fallback);
    // Every trash time line removed and a new one put first.
    static QString stampTrashedAt(const QString& metadata, Instant time);
    static QString clearTrashedAt(const QString& metadata);
    // Whole days elapsed from `since` to `now`, rounded toward zero.
    static std::int64_t wholeDaysBetween(Instant since, Instant now);
    // 30 minus the whole days elapsed, clamped to 0..30.
    static int daysUntilPurge(Instant trashedAt, Instant now);
};

class PrivateTag {
public:
    static bool isPrivate(const QStringList& tags);
};

class SystemTags {
public:
    static inline const QString kTopicsSync = QStringLiteral("SYSTEM_TOPICS_SYNC");
    static bool isSystem(const QString& tag);
    static bool isSystemEntry(const QStringList& tags);
};

// Tags that never become or join a topic.
class SpecialTopicTags {
public:
    static bool isSpecial(const QString& tag);
    static QStringList excludeSpecial(const QStringList& tags);
};

} // namespace velkaris
