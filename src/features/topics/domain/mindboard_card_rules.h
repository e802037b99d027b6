#pragma once

// The rules that shape the list of mind board cards once they are sorted:
// which cards get a double cell and which card is the day's suggestion.

#include "features/topics/domain/mindboard_card.h"

#include <QString>

#include <vector>

namespace velkaris {

// Wide when several preview labels are long (more than 33 code points), tall
// when the topic has many entries and previews, the better fitting of the two
// when both hold.
MindboardCardExpansion chooseMindboardCardExpansion(int entryCount, const QStringList& previewLabels);

// The entry's trimmed title, else the trimmed first line of its content.
QString _mindboardPreviewLabel(const EntryWithTags& entry);

// Gives up to two (eight or more cards) or one eligible card, starred or with
// relevance of at least 12, its larger size; cards keep their places.
void _applyExceptionalCardSizing(std::vector<MindboardCard>& cards);

// Promotes one unstarred card a day (by UTC date) to the day's suggestion, at
// the front, or second behind a starred first card.
std::vector<MindboardCard> ensureRotatingMindboardSuggestion(std::vector<MindboardCard> cards, Instant now);

} // namespace velkaris
