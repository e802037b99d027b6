#pragma once

// Where fetched e-mails become entries or wait for approval. One inbox check
// reads the settings and the password, fetches the whitelisted unseen
// messages and either imports them at once or queues them; accepting and
// dismissing a queued e-mail mark its message id processed, so that it is
// never offered again.
//
// Automatic import trusts only what the receiving server vouched for: a mail
// whose sender it did not authenticate joins the queue even then, since its
// From line is only the message's own claim.
//
// The stored password goes only to the account it was saved for: after the
// server, port or user name changed, a check asks for the password again
// instead of sending it to a server that may be mistyped.

#include "core/di/provider_container.h"
#include "features/email/data/email_sync_outcome.h"
#include "features/email/domain/pending_email_import.h"

#include <QCoroTask>
#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>

namespace velkaris {

class EmailImportService {
public:
    // Without a container only subclasses (test doubles) are usable.
    explicit EmailImportService(ProviderContainer* container = nullptr) : m_container(container) {}
    virtual ~EmailImportService() = default;

    // One inbox check; its caller runs it as the background job "email-sync".
    QCoro::Task<EmailSyncOutcome> syncInbox();
    // Creates the entry as the background job "email-accept", marks the
    // message processed and removes it from the queue; the new entry's id.
    // A message processed meanwhile (imported by a check, accepted twice)
    // only leaves the queue: none, and no second entry.
    QCoro::Task<std::optional<std::int64_t>> acceptPending(PendingEmailImport record);
    // Marks the message processed and removes it from the queue (no lock).
    virtual QCoro::Task<> dismissPending(QString messageId);
    // The entry alone: tags suggested for the mail and aligned with the
    // collection's tags, the subject as title, metadata and source.
    QCoro::Task<std::int64_t> createEntryFromPending(PendingEmailImport record);

private:
    ProviderContainer& container() const;
    void markProcessed(const QString& messageId);
    QCoro::Task<> removeFromPending(QSet<QString> messageIds);

    ProviderContainer* m_container;
};

inline const Provider<EmailImportService> emailImportServiceProvider{
    "emailImportServiceProvider", [](Ref& ref) { return std::make_shared<EmailImportService>(&ref.container()); }};

} // namespace velkaris
