/*
 * Brings tags to one spelling, so that plain string comparison is enough to find repeats. Lists
 * are cleaned in one pass that keeps the first of each.
 */
#include "core/tags/tag_normalizer.h"

#include "shared/utils/unicode_trim.h"

#include <QSet>

namespace velkaris {

QString TagNormalizer::normalize(const QString& tag) {
    return UnicodeTrim::trimmedView(tag).toString().toUpper();
}

QStringList TagNormalizer::normalizeAll(const QStringList& tags) {
    QStringList out;
    out.reserve(tags.size());
    // Entries carry a handful of tags: a linear look-up beats hashing there.
    constexpr qsizetype kLinearLimit = 16;
    QSet<QString> seen;
    // Chosen by the input's size, so one way of checking holds for the whole pass.
    const bool useSet = tags.size() > kLinearLimit;
    for (const QString& tag : tags) {
        QString n = normalize(tag);
        if (n.isEmpty())
            continue;
        if (useSet) {
            if (seen.contains(n))
                continue;
            // Must happen before `n` is moved into the list below.
            seen.insert(n);
        } else if (out.contains(n)) {
            continue;
        }
        out.append(std::move(n));
    }
    return out;
}

} // namespace velkaris
