#pragma once

// Pages write their preview picture's address as they like: absolute,
// relative to the page, or without a scheme ("//cdn.example/p.jpg"). A card
// background needs an absolute web address.

#include <QString>

#include <optional>

namespace velkaris {

// An absolute http or https address for `imageUrl` as written on the page at
// `pageUrl`, or none.
std::optional<QString> absoluteMindboardImageUrl(const QString& pageUrl,
                                                 const std::optional<QString>& imageUrl);

} // namespace velkaris
