/*
 * Shapes a finished card list in two independent steps. Sizing walks the cards in order and spends
 * a small allowance of double cells on those whose labels or entry counts call for one. The daily
 * suggestion picks a card by arithmetic on the date, with no stored state, and moves it to the
 * front area of the list.
 */
#include "features/topics/domain/mindboard_card_rules.h"

#include "shared/utils/markdown_escapes.h"

#include <QDateTime>

#include <algorithm>

namespace velkaris {

namespace mindboard_card_rules_detail {

// A label needs this many code points to count as long.
constexpr qsizetype kLongLabelCodePoints = 34;

// A surrogate pair counts once, so an emoji outside the basic plane is one character; an unpaired
// surrogate also counts as one.
qsizetype codePointCount(const QString& text) {
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

} // namespace mindboard_card_rules_detail

MindboardCardExpansion chooseMindboardCardExpansion(int entryCount, const QStringList& previewLabels) {
    int kept = 0;
    int longLabels = 0;
    for (const QString& label : previewLabels) {
        const QString trimmed = label.trimmed();
        // Blank labels count neither as long nor towards the eight that a tall card needs.
        if (trimmed.isEmpty())
            continue;
        ++kept;
        if (mindboard_card_rules_detail::codePointCount(trimmed) >=
            mindboard_card_rules_detail::kLongLabelCodePoints)
            ++longLabels;
    }
    const bool manyLong = longLabels >= 2;
    const bool deep = entryCount >= 12 && kept >= 8;
    // Each side is measured against its own threshold, and a tie goes to wide. Three long labels
    // and 24 entries compare 1.5 with 2.0, giving tall; two and 12 compare 1.0 with 1.0, giving
    // wide.
    if (manyLong && deep)
        return longLabels / 2.0 >= entryCount / 12.0 ? MindboardCardExpansion::wide
                                                     : MindboardCardExpansion::tall;
    if (manyLong)
        return MindboardCardExpansion::wide;
    if (deep)
        return MindboardCardExpansion::tall;
    return MindboardCardExpansion::none;
}

QString _mindboardPreviewLabel(const EntryWithTags& entry) {
    const QString title = entry.entry.title.value_or(QString()).trimmed();
    if (!title.isEmpty())
        return title;
    return MarkdownEscapes::unescape(entry.entry.content.section(QLatin1Char('\n'), 0, 0)).trimmed();
}

void _applyExceptionalCardSizing(std::vector<MindboardCard>& cards) {
    // Spent only when a card really grows, so an eligible card with too little to show leaves its
    // turn to a later one. List order decides who comes first.
    int allowance = cards.size() >= 8 ? 2 : 1;
    for (auto& card : cards) {
        if (allowance == 0)
            break;
        if (!card.topic.starred && card.relevance < 12.0)
            continue;
        QStringList labels;
        for (const auto& entry : card.previewEntries)
            labels.append(_mindboardPreviewLabel(entry));
        switch (chooseMindboardCardExpansion(card.entryCount, labels)) {
        case MindboardCardExpansion::none:
            break;
        case MindboardCardExpansion::wide:
            card.columnSpan = 2;
            card.rowSpan = 1;
            --allowance;
            break;
        case MindboardCardExpansion::tall:
            card.columnSpan = 1;
            card.rowSpan = 2;
            --allowance;
            break;
        }
    }
}

std::vector<MindboardCard> ensureRotatingMindboardSuggestion(std::vector<MindboardCard> cards, Instant now) {
    if (cards.size() < 2)
        return cards;
    // These point into `cards`, which must stay unchanged until the choice has been copied out.
    std::vector<const MindboardCard*> candidates;
    for (const auto& card : cards) {
        if (!card.topic.starred && card.kind == MindboardCardKind::recommended && card.entryCount > 0)
            candidates.push_back(&card);
    }
    // Without a recommended card, any unstarred card with entries may stand in.
    if (candidates.empty()) {
        for (const auto& card : cards) {
            if (!card.topic.starred && card.entryCount > 0)
                candidates.push_back(&card);
        }
    }
    if (candidates.empty())
        return cards;
    // Relevance and then uid give an order that doesn't depend on how the cards were sorted on
    // arrival, which the index below relies on.
    std::sort(candidates.begin(), candidates.end(), [](const MindboardCard* a, const MindboardCard* b) {
        if (a->relevance != b->relevance)
            return a->relevance < b->relevance;
        return a->topic.uid < b->topic.uid;
    });
    // The day is the UTC date, so every device shows the same suggestion and
    // it changes at midnight UTC.
    const QDate today = now.toUtcDateTime().date();
    const qint64 dayOfYear = QDate(today.year(), 1, 1).daysTo(today);
    // The day of the year starts at 0, so 2 January 2025 gives 2025001; with four candidates that
    // picks index 1. The key grows by one a day within a year, stepping through the candidates in
    // turn while they stay the same.
    const qint64 key = static_cast<qint64>(today.year()) * 1000 + dayOfYear;
    const auto count = static_cast<qint64>(candidates.size());
    // A copy, because the loop below moves the cards the candidates point to. The second modulo
    // keeps the index from being negative.
    MindboardCard chosen = *candidates[static_cast<size_t>(((key % count) + count) % count)];

    std::vector<MindboardCard> result;
    result.reserve(cards.size());
    for (auto& card : cards) {
        if (card.topic.uid != chosen.topic.uid)
            result.push_back(std::move(card));
    }
    if (chosen.kind != MindboardCardKind::recommended) {
        chosen.kind = MindboardCardKind::recommended;
        chosen.columnSpan = 1;
        chosen.rowSpan = 1;
    }
    const size_t at = !result.empty() && result.front().topic.starred ? 1 : 0;
    result.insert(result.begin() + static_cast<std::ptrdiff_t>(at), std::move(chosen));
    return result;
}

} // namespace velkaris
