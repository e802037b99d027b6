#pragma once

// What a web page says about itself: its title, description and preview
// image, read from its head (or, when the page cannot be read, guessed from
// the address alone).

#include <QString>

#include <optional>

namespace velkaris {

struct UrlMetadata {
    // The text the caller asked for, unchanged.
    QString url;
    std::optional<QString> title;
    std::optional<QString> description;
    // As the page writes it: possibly relative, never resolved here.
    std::optional<QString> imageUrl;

    bool operator==(const UrlMetadata&) const = default;
};

} // namespace velkaris
