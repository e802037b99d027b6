#pragma once

// What a new capture that holds a link takes from the page's metadata: a
// title, a body made of the description and the link, the link as source,
// and suggested tags. Planning is pure; the screen applies the plan.

#include "core/share/url_metadata.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace velkaris {

struct CaptureLinkEnrichmentUpdate {
    std::optional<QString> title;  // none: leave the title
    std::optional<QString> body;   // none: leave the body
    std::optional<QString> source; // none: leave the source
    QStringList tags;              // proposed names, may be empty
    // The body was nothing but the link and the user has not edited tags:
    // earlier suggestions are dropped before the new ones are added.
    bool urlOnly = false;

    bool hasChanges() const { return title || body || source || !tags.isEmpty() || urlOnly; }
    bool operator==(const CaptureLinkEnrichmentUpdate&) const = default;
};

class CaptureLinkEnrichment {
public:
    static CaptureLinkEnrichmentUpdate plan(const QString& body, const QStringList& tagCatalog,
                                            const UrlMetadata& metadata, const QString& source,
                                            bool tagsEditedByUser, const QString& title, const QString& link);
    // Changes the established and suggested sets and the chip list in place.
    static void applyTagUpdate(QStringList& established, QStringList& suggested, QStringList& tags,
                               const CaptureLinkEnrichmentUpdate& update);
};

} // namespace velkaris
