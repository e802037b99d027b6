/*
 * Works out what a link's page metadata changes in a capture, then applies the tag part. The plan
 * only reads its inputs and fills in the fields that should change. Its tag proposals build on the
 * title and body it has just chosen, so those steps come first. The second step edits the caller's
 * three tag lists in place.
 */
#include "features/capture/domain/capture_link_enrichment.h"

#include "core/share/url_metadata_service.h"
#include "core/tags/tag_utils.h"
#include "core/url/url_utils.h"

namespace velkaris {

CaptureLinkEnrichmentUpdate CaptureLinkEnrichment::plan(const QString& body, const QStringList& tagCatalog,
                                                        const UrlMetadata& metadata, const QString& source,
                                                        bool tagsEditedByUser, const QString& title,
                                                        const QString& link) {
    CaptureLinkEnrichmentUpdate update;
    update.urlOnly = UrlUtils::isUrlOnlyContent(body, link);

    // A title the user or the sharer gave stays; a useless one is replaced.
    const QString currentTitle = title.trimmed();
    const bool replaceable = currentTitle.isEmpty() || UrlMetadataService::isXAuthorTitle(currentTitle) ||
                             UrlMetadataService::isYouTubeGenericTitle(currentTitle) ||
                             currentTitle == link.trimmed();
    if (metadata.title && replaceable)
        update.title = metadata.title;

    // Text written around the link is kept: the body is replaced only when it holds nothing but
    // the link.
    if (update.urlOnly)
        update.body = UrlMetadataService::entryBodyFromMetadata(metadata, link);
    if (source.trimmed().isEmpty())
        update.source = link;

    if (tagsEditedByUser) {
        // Cleared only after the body was planned, so a bare link still gets its new body, while
        // the tags stay as the user left them.
        update.urlOnly = false;
    } else {
        update.tags = UrlMetadataService::suggestTagsFromMetadata(metadata, update.body.value_or(body),
                                                                  tagCatalog, update.title.value_or(title));
    }
    return update;
}

void CaptureLinkEnrichment::applyTagUpdate(QStringList& established, QStringList& suggested,
                                           QStringList& tags, const CaptureLinkEnrichmentUpdate& update) {
    if (update.urlOnly) {
        // The chips are rebuilt from the established names. With WORK established, NEWS suggested
        // and VIDEO proposed, NEWS goes and the chips end as WORK, VIDEO.
        const QStringList kept = established;
        QStringList stillSuggested;
        for (const QString& tag : suggested) {
            if (kept.contains(tag))
                stillSuggested << tag;
        }
        suggested = stillSuggested;
        tags = TagUtils::normalizeAll(kept) + suggested;
    }
    QStringList proposed = TagUtils::normalizeAll(update.tags);
    proposed.removeAll(TrashTag::kTag);
    QStringList collected;
    for (const QString& tag : proposed) {
        if (established.contains(tag) || tags.contains(tag))
            continue;
        // A name can still be in the suggested list without a chip; it then gets its chip back but
        // no second entry.
        if (!suggested.contains(tag))
            suggested << tag;
        collected << tag;
    }
    tags += TagUtils::normalizeAll(collected);
}

} // namespace velkaris
