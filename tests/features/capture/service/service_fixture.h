/*
 * Gives tests two separate ways to prepare data: some helpers write rows through the store, others
 * write files straight into the attachments folder, so a test can have a row without a file or a
 * file without a row. SetUp runs the base class first, takes over its worker and clock, then
 * creates the storage and after it the store, which needs the storage's folder. A derived fixture
 * has to call this SetUp before it builds services from these members. The helpers that add rows
 * move the fake clock on first, so rows made one after another get rising times.
 */
#pragma once

// A real entry store on a temporary database and an attachments folder beside
// it, with recorders in place of the system opener and the share sheet.

#include "core/entry/entries_repository_fixture.h"
#include "core/attachments/attachment_import_tracker.h"
#include "core/attachments/attachment_storage.h"
#include "platform/share_sheet.h"
#include "platform/system_opener.h"
#include "support/recording_system_opener.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

namespace velkaris::test {

class RecordingShareSheet : public ShareSheet {
public:
    // Records the call and finishes without suspending, so a caller that awaits it goes on at
    // once.
    QCoro::Task<> shareFile(QString path, QString suggestedName, QString mimeType, QString subject) override {
        shared.append({path, suggestedName, mimeType});
        subjects.append(subject);
        co_return;
    }
    // One list per call, holding path, suggested name and MIME type in that order. The subject of
    // the same call has the same index in `subjects`.
    QList<QStringList> shared;
    QStringList subjects;
};

class AttachmentServiceFixture : public EntriesRepositoryTest {
protected:
    void SetUp() override {
        EntriesRepositoryTest::SetUp();
        worker = m_worker;
        clock = m_clock;
        storage = std::make_shared<AttachmentStorage>(m_dir.file("documents"));
        // The duplicate check gets the folder of the same storage, so a relative path in a row
        // leads both to the same file.
        store = std::make_shared<EntriesRepository>(m_worker, m_clock,
                                                    AttachmentDedupe::storedFileDigest(storage->folderPath()));
        // writeStored() opens files directly, and QFile does not create a folder that does not
        // exist.
        QDir().mkpath(storage->folderPath());
    }

    std::int64_t addEntry(const QString& content, std::optional<QString> title = std::nullopt) {
        clock->advanceMillis(1000);
        return syncWait(store->addEntry(content, {}, std::move(title)));
    }
    // A revision row of `root`, as a fork of a proven root makes it.
    std::int64_t addRevision(std::int64_t root, const QString& content, std::optional<QString> title) {
        clock->advanceMillis(1000);
        // Named with its class because the function here hides the one in the base. That call
        // takes no title, so a given one is written afterwards by SQL.
        const std::int64_t id = EntriesRepositoryTest::addRevision(root, content, {}, clock->now());
        if (title) {
            sql([id, title](SqlConnection& c) {
                return c.execute("UPDATE entries SET title = ? WHERE id = ?", {*title, id});
            });
        }
        return id;
    }
    // The size is read from disk, so the file should be written first. Without a file the size is
    // 0 and the row is still added, which some tests rely on.
    Attachment attach(std::int64_t entry, const QString& fileName, const QString& relativePath,
                      const QString& mime = "image/png", const QString& kind = "image") {
        clock->advanceMillis(1000);
        return syncWait(store->insertAttachment(entry, fileName, kind, mime, relativePath,
                                                QFileInfo(storage->resolve(relativePath)).size()));
    }
    int rowCount() { return int(count("SELECT count(*) FROM attachments")); }

    QString writeStored(const QString& relativePath, const QByteArray& bytes) {
        QFile file(storage->resolve(relativePath));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    // Gives an empty array both for an empty file and for one that cannot be opened.
    QByteArray readStored(const QString& relativePath) const {
        QFile file(storage->resolve(relativePath));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Sorted by name and without folders, so tests can compare the whole list.
    QStringList storedFiles() const { return QDir(storage->folderPath()).entryList(QDir::Files, QDir::Name); }
    // Files the clean-up may take: written well before it starts.
    void ageStoredFiles() {
        const QDateTime old = QDateTime::currentDateTimeUtc().addSecs(-3600);
        for (const QString& name : storedFiles()) {
            QFile file(storage->resolve(name));
            // ReadWrite keeps the content; WriteOnly alone would empty the file. It has to be open
            // for its time to be set.
            EXPECT_TRUE(file.open(QIODevice::ReadWrite));
            EXPECT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
        }
    }

    std::shared_ptr<DbWorker> worker;
    std::shared_ptr<FakeClock> clock;
    // Shared with the services (the fixture's own store is not).
    std::shared_ptr<EntriesRepository> store;
    std::shared_ptr<AttachmentStorage> storage;
    std::shared_ptr<AttachmentImportTracker> imports = std::make_shared<AttachmentImportTracker>();
};

} // namespace velkaris::test
