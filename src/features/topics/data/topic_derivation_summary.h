#pragma once

// What one derivation run did. Nothing in the application depends on these
// counts; they serve logs, tests and diagnostics.

namespace velkaris {

struct TopicDerivationSummary {
    // Topics the rules derived from the collection.
    int derived = 0;
    // Visible topics after the run minus before, kept between 0 and `derived`.
    int added = 0;
    // Derived topics that continued a stored topic.
    int continued = 0;

    bool operator==(const TopicDerivationSummary&) const = default;
};

} // namespace velkaris
