#pragma once

// Where a topic card's faded background comes from: an image attachment's
// file, else the link of the best ranked entry that has one; never both.

#include <QString>

#include <optional>

namespace velkaris {

struct MindboardBackgroundSource {
    std::optional<QString> imagePath;
    std::optional<QString> linkUrl;

    bool operator==(const MindboardBackgroundSource&) const = default;
};

} // namespace velkaris
