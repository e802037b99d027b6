#pragma once

// The note a parse makes of an e-mail: the cleaned subject and the Markdown
// body (possibly empty).

#include <QString>

namespace velkaris {

struct ParsedEmailContent {
    QString subject;
    QString body;
    bool operator==(const ParsedEmailContent&) const = default;
};

} // namespace velkaris
