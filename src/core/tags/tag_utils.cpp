#include "core/tags/tag_utils.h"

#include "core/tags/tag_normalizer.h"

#include <algorithm>

namespace velkaris {

namespace {

// `tag.toUpper() == upper` for an upper-case ASCII `upper`. Lists of 10,000
// rows ask this of every tag on each filtering, so an ASCII tag is compared
// in place in one pass that mostly ends at its first letter: upper-casing
// maps each character on its own, and an ASCII character to one character,
// so an ASCII start that already differs from (or runs past) `upper` decides.
// The first character beyond ASCII hands the rest to the full rules.
bool upperIs(QStringView tag, QStringView upper) {
    for (qsizetype i = 0; i < tag.size(); ++i) {
        char16_t c = tag[i].unicode();
        if (c >= 0x80) return tag.toString().toUpper() == upper;
        if (i >= upper.size()) return false;
        if (c >= u'a' && c <= u'z') c = char16_t(c - (u'a' - u'A'));
        if (c != upper[i].unicode()) return false;
    }
    return tag.size() == upper.size();
}

bool anyUpperIs(const QStringList& tags, std::initializer_list<QStringView> literals) {
    return std::any_of(tags.begin(), tags.end(), [&](const QString& t) {
        return std::any_of(literals.begin(), literals.end(), [&](QStringView l) { return upperIs(t, l); });
    });
}

bool isTrashLine(const QString& line) { return line.trimmed().startsWith(TrashTag::kLinePrefix); }

} // namespace

QString TagUtils::normalize(const QString& tag) { return TagNormalizer::normalize(tag); }

QStringList TagUtils::normalizeAll(const QStringList& tags) { return TagNormalizer::normalizeAll(tags); }

QString TagUtils::join(const QStringList& tags) { return normalizeAll(tags).join(QStringLiteral(", ")); }

QStringList TagUtils::parseCommaSeparated(const QString& text) { return normalizeAll(text.split(QLatin1Char(','))); }

bool DraftTag::isDraft(const QStringList& tags) { return anyUpperIs(tags, {u"DRAFT"}); }

QStringList DraftTag::withoutDraft(const QStringList& tags) {
    QStringList out;
    for (const QString& t : tags) {
        if (t.toUpper() != kTag) out << t;
    }
    return out;
}

QStringList DraftTag::withDraft(const QStringList& tags) { return withoutDraft(tags) << kTag; }

bool TrashTag::isTrashed(const QStringList& tags) { return anyUpperIs(tags, {u"TRASH"}); }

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
    return anyUpperIs(tags, {u"PRIVATE", u"PRIVAT"});
}

bool SystemTags::isSystem(const QString& tag) { return upperIs(tag, kTopicsSync); }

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
