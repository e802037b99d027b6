#include "features/birthdays/data/birthday_providers.h"

#include "core/tags/tag_utils.h"
#include "shared/utils/unicode_trim.h"

namespace velkaris {

bool hasBirthdayTag(const QStringList& tags) {
    for (const QString& tag : tags) {
        const QString t = UnicodeTrim::trimmed(tag).toUpper();
        if (t == QLatin1String("BIRTHDAY") || t == QLatin1String("GEBURTSTAG")) return true;
    }
    return false;
}

EntryList birthdayEntriesOf(const EntryList& rows) {
    EntryList out;
    for (const auto& row : rows) {
        if (!TrashTag::isTrashed(row.tags) && hasBirthdayTag(row.tags)) out.push_back(row);
    }
    return out;
}

BirthdayViewList birthdayViewsOf(const EntryList& birthdayEntries) {
    BirthdayViewList out;
    for (const auto& row : birthdayEntries) {
        for (const QString& line : row.entry.content.split(QLatin1Char('\n'))) {
            const QString text = UnicodeTrim::trimmed(line);
            if (!text.isEmpty()) out.push_back({row.entry.id, text});
        }
    }
    return out;
}

} // namespace velkaris
