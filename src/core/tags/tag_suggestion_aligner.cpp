/*
 * Builds a fresh matcher from the catalog on each call and lets it resolve and rank the
 * suggestions; without a catalog it only normalises them.
 */
#include "core/tags/tag_suggestion_aligner.h"

#include "core/tags/tag_catalog_matcher.h"
#include "core/tags/tag_normalizer.h"

namespace velkaris {

QStringList TagSuggestionAligner::alignWithCatalog(const QStringList& catalog,
                                                   const QStringList& suggestions) {
    if (catalog.isEmpty())
        return TagNormalizer::normalizeAll(suggestions);
    return TagCatalogMatcher::fromTags(catalog).alignAndRank(suggestions);
}

} // namespace velkaris
