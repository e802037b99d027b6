/*
 * Builds the entry store on its database worker and gives tests two ways to reach the data. add
 * and get go through the repository and its rules, while the other row helpers send statements
 * straight to the worker to set up states under test control, such as duplicate attachments or a
 * revision without a root. Both ways use the same worker and block until the job is done, so a
 * test sees its earlier writes.
 */
#pragma once

// A fresh entry store on a real database file in a temporary folder, with a
// fake clock; shared by the entry store's test files.

#include "core/database/app_database.h"
#include "core/entry/entries_repository.h"

#include <QDir>
#include <QFile>

#include "support/test_support.h"

#include <gtest/gtest.h>

namespace velkaris::test {

// 2024-03-05 10:00:00 UTC
inline const Instant kStart = Instant::fromSeconds(1709632800);

class EntriesRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString path = m_dir.file("entries.db");
        m_worker = std::make_shared<DbWorker>([path] { return SqlConnection::open(path); });
        // Set before the repository receives the worker, so the hook is in place before any
        // statement of a test runs.
        m_worker->setOpeningHook(AppDatabase::openingHook());
        m_clock = std::make_shared<FakeClock>(kStart);
        // The digests are read from the same folder storeFile writes to; with another folder no
        // picture would ever match.
        m_repo = std::make_unique<EntriesRepository>(m_worker, m_clock,
                                                     AttachmentDedupe::storedFileDigest(attachmentsFolder()));
    }

    template <class F> auto sql(F f) { return syncWait(m_worker->run(std::move(f))); }
    std::int64_t add(const QString& content, const QStringList& tags = {}, AddEntryOptions o = {}) {
        return syncWait(m_repo->addEntry(content, tags, std::nullopt, o));
    }
    // The result is dereferenced unchecked, so the id must exist.
    EntryWithTags get(std::int64_t id) { return *syncWait(m_repo->getEntryWithTags(id)); }
    // updated serves as creation and update time alike, and the last field links the row to its
    // root.
    std::int64_t addRevision(std::int64_t root, const QString& content, const QStringList& tags, Instant updated) {
        return sql([=](SqlConnection& c) {
            NewEntry n{content, tags, std::nullopt, {}, {}, updated, updated, root};
            return EntryStoreStatements(c).insertEntry(n);
        });
    }
    std::int64_t count(const QString& query) {
        // The query must return one integer; std::get throws for any other type.
        return std::get<std::int64_t>(*sql([query](SqlConnection& c) { return c.scalar(query); }));
    }
    // A revision whose root row does not exist.
    std::int64_t addOrphan(std::int64_t missingRoot) {
        return sql([=](SqlConnection& c) {
            c.exec("PRAGMA foreign_keys = OFF");
            NewEntry n{"orphan", {"ORPHANED"}, std::nullopt, {}, {}, kStart, kStart, missingRoot};
            const auto id = EntryStoreStatements(c).insertEntry(n);
            c.exec("PRAGMA foreign_keys = ON");
            return id;
        });
    }
    QString attachmentsFolder() const { return m_dir.file("attachments"); }
    // Puts a file into the attachments folder, as the attachment storage would.
    void storeFile(const QString& relativePath, const QByteArray& bytes) {
        QDir().mkpath(attachmentsFolder());
        QFile file(QDir(attachmentsFolder()).filePath(relativePath));
        // ASSERT_TRUE needs a function returning void and leaves just this helper, not the test.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // Writes an attachment row as it is, without the store's duplicate checks.
    std::int64_t plantAttachment(std::int64_t entryId, const QString& fileName, const QString& path,
                                 const QString& kind, int secondsAfterStart = 0) {
        // MIME type and size are not set and fall to the column defaults. Times are stored as
        // seconds, so the offset is added directly.
        return sql([=](SqlConnection& c) {
            c.execute("INSERT INTO attachments (entry_id, file_name, relative_path, kind, created_at) "
                      "VALUES (?, ?, ?, ?, ?)",
                      {entryId, fileName, path, kind, kStart.seconds() + secondsAfterStart});
            return c.lastInsertRowId();
        });
    }
    void addProof(std::int64_t entryId, const QString& status, int secondsAfterStart = 0) {
        sql([=](SqlConnection& c) {
            c.execute("INSERT INTO entry_proofs (entry_id, content_hash, binding_hash, submitter_address, status, "
                      "created_at) VALUES (?, 'h', 'b', '', ?, ?)",
                      {entryId, status, kStart.seconds() + secondsAfterStart});
        });
    }

    // Members are destroyed in reverse order, so the repository and this fixture's hold on the
    // worker go before the folder containing the database.
    velkaris::test::TempDir m_dir;
    std::shared_ptr<DbWorker> m_worker;
    std::shared_ptr<FakeClock> m_clock;
    std::unique_ptr<EntriesRepository> m_repo;
};

} // namespace velkaris::test
