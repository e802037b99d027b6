#include "core/tags/tag_utils.h"

#include "core/tags/tag_normalizer.h"

#include <algorithm>

namespace velkaris {

namespace {

bool anyUpperIs(const QStringList& tags, std::initializer_list<QLatin1String> literals) {
    return std::any_of(tags.begin(), tags.end(), [&](const QString& t) {
        const QString up = t.toUpper();
        return std::any_of(literals.begin(), literals.end(), [&](QLatin1String l) { return up == l; });
    });
}

bool isTrashLine(const QString& line) { return line.trimmed().startsWith(TrashTag::kLinePrefix); }

} // namespace

QString TagUtils::normalize(const QString& tag) { return TagNormalizer::normalize(tag); }

QStringList TagUtils::normalizeAll(const QStringList& tags) { return TagNormalizer::normalizeAll(tags); }

QString TagUtils::join(const QStringList& tags) { return normalizeAll(tags).join(QStringLiteral(", ")); }

QStringList TagUtils::parseCommaSeparated(const QString& text) { return normalizeAll(text.split(QLatin1Char(','))); }

bool DraftTag::isDraft(const QStringList& tags) { return anyUpperIs(tags, {QLatin1String("DRAFT")}); }

QStringList DraftTag::withoutDraft(const QStringList& tags) {
    QStringList out;
    for (const QString& t : tags) {
        if (t.toUpper() != kTag) out << t;
    }
    return out;
}

QStringList DraftTag::withDraft(const QStringList& tags) { return withoutDraft(tags) << kTag; }

bool TrashTag::isTrashed(const QStringList& tags) { return anyUpperIs(tags, {QLatin1String("TRASH")}); }

std::optional<Instant> TrashTag::trashedAt(const QString& metadata) {
    for (const QString& line : metadata.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (!trimmed.startsWith(kLinePrefix)) continue;
        return Instant::parseIso(trimmed.mid(kLinePrefix.size()).trimmed());
    }
    return std::nullopt;
}

Instant TrashTag::effectiveTrashedAt(const QString& metadata, Instant fallback) {
    return trashedAt(metadata).value_or(fallback);
}

QString TrashTag::clearTrashedAt(const QString& metadata) {
    QStringList kept;
    for (const QString& line : metadata.split(QLatin1Char('\n'))) {
        if (!isTrashLine(line)) kept << line;
    }
    return kept.join(QLatin1Char('\n')).trimmed();
}

QString TrashTag::stampTrashedAt(const QString& metadata, Instant time) {
    const QString rest = clearTrashedAt(metadata);
    const QString line = kLinePrefix + time.toIsoUtc();
    return rest.isEmpty() ? line : line + QLatin1Char('\n') + rest;
}

std::int64_t TrashTag::wholeDaysBetween(Instant since, Instant now) {
    // Division in C++ rounds toward zero, as the purge rule asks.
    return (now.micros() - since.micros()) / kDayMicros;
}

int TrashTag::daysUntilPurge(Instant trashedAt, Instant now) {
    const std::int64_t left = kPurgeDays - wholeDaysBetween(trashedAt, now);
    return static_cast<int>(std::clamp<std::int64_t>(left, 0, kPurgeDays));
}

bool PrivateTag::isPrivate(const QStringList& tags) {
    return anyUpperIs(tags, {QLatin1String("PRIVATE"), QLatin1String("PRIVAT")});
}

bool SystemTags::isSystem(const QString& tag) { return tag.toUpper() == kTopicsSync; }

bool SystemTags::isSystemEntry(const QStringList& tags) {
    return std::any_of(tags.begin(), tags.end(), [](const QString& t) { return isSystem(t); });
}

bool SpecialTopicTags::isSpecial(const QString& tag) {
    static const QStringList special{"TRASH",   "DRAFT",  "TODO",  "BIRTHDAY", "GEBURTSTAG",
                                     "PRIVATE", "PRIVAT", "SYSTEM_TOPICS_SYNC"};
    return special.contains(tag.toUpper());
}

QStringList SpecialTopicTags::excludeSpecial(const QStringList& tags) {
    QStringList out;
    for (const QString& t : tags) {
        if (!isSpecial(t)) out << t;
    }
    return out;
}

} // namespace velkaris
