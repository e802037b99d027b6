#pragma once

// The one call that capture and e-mail import make to bring suggested tags in
// line with the existing catalog before showing or saving them.

#include <QStringList>

namespace velkaris {

class TagSuggestionAligner {
public:
    // With an empty catalog only normalised and de-duplicated, in input order.
    static QStringList alignWithCatalog(const QStringList& catalog, const QStringList& suggestions);
};

} // namespace velkaris
