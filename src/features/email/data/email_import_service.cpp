#include "features/email/data/email_import_service.h"

#include "core/entry/entries_repository.h"
#include "core/tags/tag_suggestion_aligner.h"
#include "core/tags/tag_suggestion_engine.h"
#include "core/tasks/background_task_lock.h"
#include "features/email/data/email_imap_service.h"
#include "features/email/data/email_import_providers.h"
#include "features/email/data/email_password_storage.h"
#include "features/email/data/email_preferences.h"
#include "features/email/data/pending_email_store.h"
#include "shared/utils/clock.h"
#include "shared/utils/unicode_trim.h"

#include <stdexcept>

namespace velkaris {

ProviderContainer& EmailImportService::container() const {
    if (!m_container) throw std::logic_error("EmailImportService has no provider container");
    return *m_container;
}

QCoro::Task<EmailSyncOutcome> EmailImportService::syncInbox() {
    ProviderContainer& c = container();
    const auto prefs = c.read(emailPreferencesProvider);
    EmailSyncOutcome outcome;
    if (!prefs->enabled() || !prefs->isConfigured()) co_return outcome;

    const ImapAccount account = prefs->imapAccount();
    const auto passwordStorage = c.read(emailPasswordStorageProvider);
    const std::optional<QString> password = co_await passwordStorage->readPassword();
    if (!password || password->isEmpty() || !prefs->passwordBelongsTo(account)) {
        outcome.error = QStringLiteral("Missing IMAP password");
        co_return outcome;
    }

    const auto store = c.read(pendingEmailStoreProvider);
    co_await store->load();
    const bool autoImport = prefs->autoImport();
    EmailFetchRequest request;
    request.processedMessageIds = prefs->processedMessageIds();
    // Queued mails are not downloaded again: their bodies are stored. Under
    // automatic import their headers still show whether they may go in.
    for (const PendingEmailImport& p : store->records())
        request.queuedMessageIds.insert(p.messageId);
    request.host = account.host;
    request.port = account.port;
    request.useSsl = prefs->imapUseSsl();
    request.username = account.username;
    request.password = *password;
    request.whitelist = prefs->whitelist();
    request.allowPlaintextLogin = prefs->plaintextLoginAllowedFor(account);
    request.processedUids = prefs->processedUidsFor(account);

    const auto imap = c.read(emailImapServiceProvider);
    const EmailFetchResult fetched = co_await imap->fetchUnseen(request);
    if (fetched.error) {
        outcome.error = fetched.error;
        co_return outcome;
    }
    const auto clock = c.read(clockProvider);
    // Only unseen messages are listed, so the list stays as short as the
    // mailbox's unseen part.
    if (fetched.uidValidity != 0)
        prefs->setProcessedUids(account, ImapProcessedUids{fetched.uidValidity, fetched.processedUids});

    std::vector<PendingEmailImport> toQueue;
    QSet<QString> imported;
    if (autoImport) {
        // What the server vouched for goes in: the new mails, and queued ones
        // whose headers show the same (from their stored bodies).
        std::vector<PendingEmailImport> candidates;
        for (const PendingEmailImport& queued : store->records()) {
            if (fetched.authenticatedMessageIds.contains(queued.messageId)) candidates.push_back(queued);
        }
        for (const PendingEmailImport& message : fetched.messages) {
            if (fetched.authenticatedMessageIds.contains(message.messageId)) candidates.push_back(message);
            else toQueue.push_back(message);
        }
        for (const PendingEmailImport& message : candidates) {
            // A dismissal or acceptance made while the check waited counts.
            if (imported.contains(message.messageId) || prefs->processedMessageIds().contains(message.messageId))
                continue;
            co_await createEntryFromPending(message);
            // Recorded at once: should a later entry fail, this message is
            // not imported a second time by the next check.
            markProcessed(message.messageId);
            imported.insert(message.messageId);
            ++outcome.imported;
        }
    } else {
        toQueue = fetched.messages;
    }

    if (!toQueue.empty() || !imported.isEmpty()) {
        // Merged into the queue as it is now, not as it was before the fetch:
        // a dismissal made meanwhile stays made, and an imported mail leaves.
        const OrderedStringSet processed = prefs->processedMessageIds();
        std::vector<PendingEmailImport> pending = store->records();
        std::erase_if(pending, [&](const PendingEmailImport& p) { return processed.contains(p.messageId); });
        for (const PendingEmailImport& message : toQueue) {
            if (processed.contains(message.messageId)) continue;
            auto same = std::find_if(pending.begin(), pending.end(),
                                     [&](const PendingEmailImport& p) { return p.messageId == message.messageId; });
            if (same != pending.end()) *same = message;
            else pending.push_back(message);
            ++outcome.queued;
        }
        store->replace(std::move(pending));
    }
    prefs->setLastSync(clock->now());
    if (!fetched.messages.empty() || !imported.isEmpty()) c.invalidate(pendingEmailImportsProvider);
    co_return outcome;
}

QCoro::Task<std::int64_t> EmailImportService::createEntryFromPending(PendingEmailImport record) {
    ProviderContainer& c = container();
    const auto entries = c.read(entriesRepositoryProvider);
    const QStringList suggestions =
        TagSuggestionEngine::suggestForEmail(record.content, record.fromAddress, record.subject);
    const QStringList catalog = co_await entries->getAllTagNames();
    const QStringList tags = TagSuggestionAligner::alignWithCatalog(catalog, suggestions);
    const std::optional<QString> title =
        record.subject.isEmpty() ? std::nullopt : std::optional<QString>(record.subject);
    AddEntryOptions options;
    options.metadata = record.metadata;
    options.source = record.source;
    const std::int64_t id = co_await entries->addEntry(record.content, tags, title, options);
    co_return id;
}

QCoro::Task<std::optional<std::int64_t>> EmailImportService::acceptPending(PendingEmailImport record) {
    const auto lock = container().read(backgroundTaskLockProvider);
    std::function<QCoro::Task<std::optional<std::int64_t>>()> job =
        [this, record]() -> QCoro::Task<std::optional<std::int64_t>> {
        // The job may have waited behind a check that imported this very mail.
        QSet<QString> ids;
        ids.insert(record.messageId);
        if (container().read(emailPreferencesProvider)->processedMessageIds().contains(record.messageId)) {
            co_await removeFromPending(ids);
            co_return std::nullopt;
        }
        const std::int64_t id = co_await createEntryFromPending(record);
        markProcessed(record.messageId);
        co_await removeFromPending(ids);
        co_return id;
    };
    const QString jobName = QStringLiteral("email-accept");
    const std::optional<std::int64_t> id = co_await lock->run<std::optional<std::int64_t>>(jobName, std::move(job));
    co_return id;
}

QCoro::Task<> EmailImportService::dismissPending(QString messageId) {
    markProcessed(messageId);
    QSet<QString> ids;
    ids.insert(messageId);
    co_await removeFromPending(ids);
}

void EmailImportService::markProcessed(const QString& messageId) {
    const auto prefs = container().read(emailPreferencesProvider);
    OrderedStringSet ids = prefs->processedMessageIds();
    if (ids.insert(messageId)) prefs->setProcessedMessageIds(ids);
}

QCoro::Task<> EmailImportService::removeFromPending(QSet<QString> messageIds) {
    ProviderContainer& c = container();
    const auto store = c.read(pendingEmailStoreProvider);
    co_await store->load();
    std::vector<PendingEmailImport> pending = store->records();
    std::erase_if(pending, [&](const PendingEmailImport& p) { return messageIds.contains(p.messageId); });
    store->replace(std::move(pending));
    c.invalidate(pendingEmailImportsProvider);
}

} // namespace velkaris
