#pragma once

// One fetched e-mail, ready to become an entry: imported at once or kept in
// the list of pending imports until the user approves it. The raw body is
// kept so that every read derives subject and content again with the current
// body parser; queued e-mails always show what today's parser makes of them.

#include "shared/utils/canonical_json_writer.h"
#include "shared/utils/instant.h"

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace velkaris {

class PendingEmailImport {
public:
    QString messageId;   // the Message-ID header value, the record's identity
    QString fromAddress; // lower case
    QString subject;
    QString content;  // the Markdown body of the entry
    QString metadata; // technical lines
    QString source;
    Instant receivedAt;
    std::optional<QString> rawBody; // the plain body before cleaning

    // The stored object: "messageId", "fromAddress", "subject", "content",
    // "metadata", "source", "receivedAt" (UTC ISO-8601) and, only when it has
    // content, "rawBody".
    void writeJson(CanonicalJsonWriter& out) const;
    QByteArray toJson() const;
    // Reads a stored object and refreshes it from its raw body. Fails with
    // JsonFormatException when an identity field, the date or a text field
    // holds the wrong kind of value.
    static PendingEmailImport fromJson(const nlohmann::ordered_json& object);

    // Subject and content derived again from the raw body; without one, a
    // content that is nothing but forwarded header lines gives way to the
    // subject; otherwise the record as it is.
    PendingEmailImport withFreshContent() const;
    PendingEmailImport copyWith(const QString& newContent,
                                const std::optional<QString>& newSubject = {}) const;

    bool operator==(const PendingEmailImport&) const = default;
};

} // namespace velkaris
