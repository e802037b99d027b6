#pragma once

// The outcome of one fetch: the converted, not yet processed, whitelisted
// messages in the server's order, or the text of what went wrong.

#include "features/email/domain/pending_email_import.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace velkaris {

struct EmailFetchResult {
    std::vector<PendingEmailImport> messages;
    std::optional<QString> error;
    // Ids of the messages whose sender the receiving server authenticated;
    // kept beside the records, never stored with them.
    QSet<QString> authenticatedMessageIds;
    // The unseen messages from whitelisted senders that the headers showed
    // (the connection test reads no body).
    int whitelistedUnseen = 0;
    // The unseen messages whose message id is processed, by UID, with the
    // mailbox's UIDVALIDITY: what the next fetch need not look at again.
    qint64 uidValidity = 0;
    QList<qint64> processedUids;
};

} // namespace velkaris
