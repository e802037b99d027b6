#pragma once

// Endpoint texts with their secrets hidden, for screens a developer may
// share: provider keys ride in query values and in long path segments
// (".../v3/<key>"), witness keys are secrets of their own.

#include <QString>

#include <optional>

namespace velkaris {

// The scheme, "://", host and path, and of the query only the parameter
// names ("?a=…&b=…"); port, user information and fragment are left out.
// Path segments of 16 or more letters and digits keep only their first and
// last four characters. A text that is no URI stays as it is. Everything but
// the parameter names passes the secret redaction.
QString maskRpcUrl(const QString& url);

// Each comma-separated key as its first and last four characters around
// "…" ("…" alone for keys shorter than 9), joined with ", ". No value or a
// blank text comes back unchanged.
std::optional<QString> maskWitnessKeys(const std::optional<QString>& keys);

} // namespace velkaris
