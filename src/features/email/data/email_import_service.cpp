#include "features/email/data/email_import_service.h"

#include "core/entry/entries_repository.h"
#include "core/tags/tag_suggestion_aligner.h"
#include "core/tags/tag_suggestion_engine.h"
#include "core/tasks/background_task_lock.h"
#include "features/email/data/email_imap_service.h"
#include "features/email/data/email_import_providers.h"
#include "features/email/data/email_password_storage.h"
#include "features/email/data/email_preferences.h"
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

    const auto passwordStorage = c.read(emailPasswordStorageProvider);
    const std::optional<QString> password = co_await passwordStorage->readPassword();
    if (!password || password->isEmpty()) {
        outcome.error = QStringLiteral("Missing IMAP password");
        co_return outcome;
    }

    EmailFetchRequest request;
    request.processedMessageIds = prefs->processedMessageIds();
    // Every queued record is stored again in the form today's parser gives it.
    prefs->setPendingImports(prefs->pendingImports());
    request.host = UnicodeTrim::trimmed(prefs->imapHost());
    request.port = prefs->imapPort();
    request.useSsl = prefs->imapUseSsl();
    request.username = UnicodeTrim::trimmed(prefs->imapUsername());
    request.password = *password;
    request.whitelist = prefs->whitelist();

    const auto imap = c.read(emailImapServiceProvider);
    const EmailFetchResult fetched = co_await imap->fetchUnseen(request);
    if (fetched.error) {
        outcome.error = fetched.error;
        co_return outcome;
    }
    const auto clock = c.read(clockProvider);
    if (fetched.messages.empty()) {
        prefs->setLastSync(clock->now());
        co_return outcome;
    }

    std::vector<PendingEmailImport> toQueue;
    if (prefs->autoImport()) {
        for (const PendingEmailImport& message : fetched.messages) {
            if (!fetched.authenticatedMessageIds.contains(message.messageId)) {
                toQueue.push_back(message);
                continue;
            }
            co_await createEntryFromPending(message);
            // Recorded at once: should a later entry fail, this message is
            // not imported a second time by the next check.
            markProcessed(message.messageId);
            ++outcome.imported;
        }
    } else {
        toQueue = fetched.messages;
    }

    if (!toQueue.empty()) {
        // Merged into the list as it is now, not as it was before the fetch:
        // a dismissal made meanwhile stays made.
        const OrderedStringSet processed = prefs->processedMessageIds();
        std::vector<PendingEmailImport> pending = prefs->pendingImports();
        std::erase_if(pending, [&](const PendingEmailImport& p) { return processed.contains(p.messageId); });
        for (const PendingEmailImport& message : toQueue) {
            if (processed.contains(message.messageId)) continue;
            auto same = std::find_if(pending.begin(), pending.end(),
                                     [&](const PendingEmailImport& p) { return p.messageId == message.messageId; });
            if (same != pending.end()) *same = message;
            else pending.push_back(message);
            ++outcome.queued;
        }
        prefs->setPendingImports(pending);
    }
    prefs->setLastSync(clock->now());
    c.invalidate(pendingEmailImportsProvider);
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

QCoro::Task<std::int64_t> EmailImportService::acceptPending(PendingEmailImport record) {
    const auto lock = container().read(backgroundTaskLockProvider);
    std::function<QCoro::Task<std::int64_t>()> job = [this, record]() -> QCoro::Task<std::int64_t> {
        const std::int64_t id = co_await createEntryFromPending(record);
        markProcessed(record.messageId);
        removeFromPending(record.messageId);
        co_return id;
    };
    const QString jobName = QStringLiteral("email-accept");
    const std::int64_t id = co_await lock->run<std::int64_t>(jobName, std::move(job));
    co_return id;
}

QCoro::Task<> EmailImportService::dismissPending(QString messageId) {
    markProcessed(messageId);
    removeFromPending(messageId);
    co_return;
}

void EmailImportService::markProcessed(const QString& messageId) {
    const auto prefs = container().read(emailPreferencesProvider);
    OrderedStringSet ids = prefs->processedMessageIds();
    if (ids.insert(messageId)) prefs->setProcessedMessageIds(ids);
}

void EmailImportService::removeFromPending(const QString& messageId) {
    ProviderContainer& c = container();
    const auto prefs = c.read(emailPreferencesProvider);
    std::vector<PendingEmailImport> pending = prefs->pendingImports();
    std::erase_if(pending, [&](const PendingEmailImport& p) { return p.messageId == messageId; });
    prefs->setPendingImports(pending);
    c.invalidate(pendingEmailImportsProvider);
}

} // namespace velkaris
