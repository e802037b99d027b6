/*
 * Gives a test an isolated app whose services are the real ones, while the time, keys, dialogs and
 * proof requests come from fakes the test can steer. The constructor creates the folder, sets up
 * the database worker and then places the overrides, which must be in the container before a
 * helper reads a provider from it. The helpers block on the asynchronous calls with syncWait, so a
 * test reads as plain sequential steps. The fakes are shared pointers held by both fixture and
 * container, so changing one later also reaches the services.
 */
#pragma once

// A whole library for the backup tests: a provider container over a real
// database file and attachments folder in a temporary folder, in-memory
// preferences and key store, a fixed clock, and scripted file dialogs.

#include "core/database/app_database.h"
#include "core/database/database_provider.h"
#include "core/di/provider_container.h"
#include "core/entry/entries_repository.h"
#include "core/files/app_directories.h"
#include "core/settings/preference_store.h"
#include "features/backup/data/backup_service.h"
#include "core/attachments/attachment_storage.h"
#include "features/email/data/email_auto_runner.h"
#include "features/proof/data/proof_reconciliation_auto_runner.h"
#include "platform/file_dialogs.h"
#include "platform/in_memory_key_store.h"
#include "platform/key_store.h"
#include "shared/utils/clock.h"

#include "support/test_support.h"

#include <QDir>

namespace velkaris::test {

// Answers each dialog with what the test put in, and counts the calls.
struct ScriptedFileDialogs : FileDialogs {
    // Empty until a test fills them; an unset answer comes back as std::nullopt, and a set one is
    // given again on later calls.
    std::optional<PickedFile> openAnswer;
    std::optional<QString> saveAnswer;
    std::optional<QString> folderAnswer;
    int openCalls = 0;
    int saveCalls = 0;
    QString lastSuggestedName;
    std::optional<QString> lastInitialDirectory;

    QCoro::Task<std::optional<PickedFile>> openFile(QWidget*, QString, QStringList) override {
        ++openCalls;
        // A copy: co_return would move the member out.
        std::optional<PickedFile> answer = openAnswer;
        co_return answer;
    }
    QCoro::Task<std::optional<QString>> saveFileLocation(QWidget*, QString, QString suggestedName,
                                                         std::optional<QString> initialDirectory,
                                                         QStringList) override {
        ++saveCalls;
        lastSuggestedName = suggestedName;
        lastInitialDirectory = initialDirectory;
        std::optional<QString> answer = saveAnswer;
        co_return answer;
    }
    QCoro::Task<std::optional<QString>> pickFolder(QWidget*, QString, std::optional<QString>) override {
        std::optional<QString> answer = folderAnswer;
        co_return answer;
    }
};

// Counts the reconciliation requests instead of asking the chain.
struct CountingProofRunner : ProofReconciliationAutoRunner {
    int requests = 0;
    // Both values of the flag count alike.
    void tick(bool) override { ++requests; }
};

// Members are destroyed in reverse order: the container first, then the worker, and the temporary
// folder last, so the fixture lets go of the database before its folder.
struct BackupLibrary {
    BackupLibrary() {
        dirs = AppDirectories::under(dir.path());
        QDir().mkpath(dirs.documents());
        const QString path = dirs.documents() + QStringLiteral("/velkaris.db");
        // The path is captured by copy because the opener may run after the constructor's local is
        // gone.
        worker = std::make_shared<DbWorker>([path] { return SqlConnection::open(path); });
        worker->setOpeningHook(AppDatabase::openingHook());
        container.overrideWithValue(sharedPreferencesProvider, prefs);
        container.overrideWithValue(appDirectoriesProvider, std::make_shared<AppDirectories>(dirs));
        container.overrideWithValue(databaseProvider, worker);
        // The interface is named explicitly because the pointer's own type is the derived fake.
        container.overrideWithValue<Clock>(clockProvider, clock);
        container.overrideWithValue<KeyStore>(keyStoreProvider, keys);
        container.overrideWithValue<FileDialogs>(fileDialogsProvider, dialogs);
        container.overrideWithValue<ProofReconciliationAutoRunner>(proofReconciliationAutoRunnerProvider,
                                                                   proofs);
    }

    EntriesRepository& entries() { return *container.read(entriesRepositoryProvider); }
    AttachmentStorage& files() { return *container.read(attachmentStorageProvider); }
    BackupService& service() { return *container.read(backupServiceProvider); }
    template <class F> auto sql(F f) { return syncWait(worker->run(std::move(f))); }
    // The query must yield an integer, such as a COUNT; std::get throws on another type.
    std::int64_t count(const QString& query) {
        return std::get<std::int64_t>(*sql([query](SqlConnection& c) { return c.scalar(query); }));
    }
    // Each entry a second after the one before.
    std::int64_t add(const QString& content, const QStringList& tags = {}) {
        // The clock moves before the insert, so the first entry is added at 1772356501 and the
        // second at 1772356502, with no ties in time.
        clock->advanceMillis(1000);
        return syncWait(entries().addEntry(content, tags, std::nullopt));
    }
    void attach(std::int64_t entryId, const QByteArray& bytes, const QString& name, const QString& mime) {
        // The file is imported first because the row needs the kind, type, path and size that the
        // storage reports back.
        const StoredFile stored = syncWait(files().importBytes(bytes, name, mime));
        syncWait(entries().insertAttachment(entryId, name, stored.kind, stored.mimeType, stored.relativePath,
                                            stored.sizeBytes));
    }
    QStringList storedFiles() { return QDir(files().folderPath()).entryList(QDir::Files, QDir::Name); }
    // The user's entries' contents, sorted; the hidden topics entry (JSON)
    // is left out.
    QStringList userContents() {
        // The filter looks at the first character alone, so a test entry starting with a brace
        // would be dropped too. Duplicates stay in the list.
        QStringList out;
        for (const auto& e : syncWait(entries().getAllEntriesWithTags()))
            if (!e.entry.content.startsWith(QLatin1Char('{')))
                out << e.entry.content;
        out.sort();
        return out;
    }

    TempDir dir;
    // A placeholder; the constructor replaces it once the temporary folder's path is known.
    AppDirectories dirs = AppDirectories::under(QString());
    std::shared_ptr<PreferenceStore> prefs = std::make_shared<PreferenceStore>();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(Instant::fromSeconds(1772356500));
    std::shared_ptr<InMemoryKeyStore> keys = std::make_shared<InMemoryKeyStore>();
    std::shared_ptr<ScriptedFileDialogs> dialogs = std::make_shared<ScriptedFileDialogs>();
    std::shared_ptr<CountingProofRunner> proofs = std::make_shared<CountingProofRunner>();
    std::shared_ptr<DbWorker> worker;
    ProviderContainer container;
};

} // namespace velkaris::test
