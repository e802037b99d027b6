#pragma once

// One item of the word cloud: a tag or a word of titles and contents, with
// its weight. The text is upper case and is also what the cloud draws.

#include <QString>

namespace velkaris {

struct WordFrequency {
    QString word;
    int weight = 1;
    bool isTag = false;

    bool operator==(const WordFrequency&) const = default;
};

} // namespace velkaris
